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

  // Writes `content` as the whole file. False with error() naming the path and
  // the system's reason.
  bool write(std::string_view content);
  const std::string& error() const { return mError; }
  const std::string& path() const { return mPath; }

 private:
  bool fail(const std::string& what, int err);
  std::string mPath;
  std::string mError;
};
