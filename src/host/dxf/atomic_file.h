// Replaces a file so that anyone reading it sees either the old content or the
// whole new one: the content goes to a temporary file in the target's folder
// (so the rename stays on one file system), is flushed to disk, and is renamed
// over the target. On failure the temporary is removed and the target is left
// as it was.
#pragma once
#include <string>
#include <string_view>

class AtomicFile {
 public:
  explicit AtomicFile(std::string path) : mPath(std::move(path)) {}
  ~AtomicFile() { abandon(); }
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Writes `content` as the whole file. False with error() naming the path and
  // the system's reason.
  bool write(std::string_view content);

  // The same in pieces, for content made as it is written: begin() makes the
  // temporary file, append() adds to it, commit() flushes it and puts it in
  // place. After a failure (or abandon()) the temporary is gone and later
  // calls fail.
  bool begin();
  bool append(std::string_view chunk);
  bool commit();
  void abandon();

  const std::string& error() const { return mError; }
  const std::string& path() const { return mPath; }

 private:
  bool fail(const std::string& what, int err);
  bool drop(const std::string& what, int err);  // abandon() and fail()
  std::string mPath;
  std::string mError;
  std::string mDir;  // of the target, with its '/' ("." for none)
  std::string mTmp;
  int mFd = -1;
};
