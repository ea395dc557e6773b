// A small INI library: a document read from a file as a whole, looked up and
// changed in memory, and written back as a whole.
//
// Sections and keys live in maps ordered by a case-insensitive comparison of
// their names (ASCII letters only, as the C runtime does in the C locale), so
// lookups ignore case and the file is always written in sorted order. Names are
// trimmed of spaces and tabs before every lookup and store; the spelling kept is
// that of the first store.
#pragma once

#include <map>
#include <string>

// Compares two names as a case-insensitive wide comparison in the C locale:
// A-Z are taken as a-z, everything else as it is, then code unit by code unit
// in UTF-16 order. Gives <0, 0 or >0.
int iniCompareNames(const std::wstring& a, const std::wstring& b);

struct IniNameLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return iniCompareNames(a, b) < 0;
  }
};

// Removes spaces and tabs at both ends.
std::wstring iniTrimName(const std::wstring& name);

class IniDocument;
class IniSection;

class IniKey {
 public:
  IniKey(const std::wstring& name, IniSection& section) : mName(name), mSection(section) {}
  IniKey(const IniKey&) = delete;
  IniKey& operator=(const IniKey&) = delete;

  const std::wstring& name() const { return mName; }
  const std::wstring& value() const { return mValue; }
  // Stores the text unchanged (no trimming).
  void setValue(const std::wstring& value) { mValue = value; }
  IniSection& section() const { return mSection; }

 private:
  std::wstring mName;
  std::wstring mValue;
  IniSection& mSection;
};

class IniSection {
 public:
  using KeyMap = std::map<std::wstring, IniKey, IniNameLess>;

  IniSection(IniDocument& document, const std::wstring& name) : mDocument(document), mName(name) {}
  IniSection(const IniSection&) = delete;
  IniSection& operator=(const IniSection&) = delete;

  IniDocument& document() const { return mDocument; }
  const std::wstring& name() const { return mName; }
  const KeyMap& keys() const { return mKeys; }

  // Lookup by trimmed name ignoring ASCII case; nullptr when there is none.
  IniKey* findKey(const std::wstring& name);
  const IniKey* findKey(const std::wstring& name) const;
  // As findKey; adds a key with an empty value under the trimmed name when there is none.
  IniKey& getOrCreateKey(const std::wstring& name);

 private:
  IniDocument& mDocument;
  std::wstring mName;
  KeyMap mKeys;
};

class IniDocument {
 public:
  using SectionMap = std::map<std::wstring, IniSection, IniNameLess>;

  IniDocument() = default;
  // Sections and keys refer back to their owners, so a document stays where it was made.
  IniDocument(const IniDocument&) = delete;
  IniDocument& operator=(const IniDocument&) = delete;

  const std::wstring& path() const { return mPath; }
  void setPath(const std::wstring& path) { mPath = path; }
  const SectionMap& sections() const { return mSections; }

  void clear() { mSections.clear(); }

  // Reads the file at `path` (the stored path when empty; a non-empty path is
  // stored first). When the file cannot be read the document is left as it was
  // and false is returned; otherwise its sections are replaced by the file's.
  bool load(const std::wstring& path = std::wstring());

  // Writes the whole document to `path` (same rule for the path) and replaces
  // the file only once everything was written. False when the file or its
  // folder cannot be written; the file is then unchanged.
  bool save(const std::wstring& path = std::wstring());

  // Parses INI text already decoded to wide characters, as `load` does after
  // reading (clears the document first).
  void parse(const std::wstring& text);
  // The text `save` writes, as bytes (UTF-8, CRLF line ends, no byte-order mark).
  std::string serialize() const;

  IniSection* findSection(const std::wstring& name);
  const IniSection* findSection(const std::wstring& name) const;
  IniSection& getOrCreateSection(const std::wstring& name);
  void removeSection(const std::wstring& name);

  // The value of the key in the section; "0" when either does not exist.
  std::wstring getValue(const std::wstring& section, const std::wstring& key) const;

 private:
  std::wstring mPath;
  SectionMap mSections;
};
