// Atomic replacement of a file; see atomic_file.h.
#include "host/dxf/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Permissions for a new file as an ordinary create would give: 0666 less the umask.
mode_t newFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

bool AtomicFile::fail(const std::string& what, int err) {
  mError = mPath + ": " + what + ": " + std::strerror(err);
  return false;
}

bool AtomicFile::drop(const std::string& what, int err) {
  abandon();
  return fail(what, err);
}

void AtomicFile::abandon() {
  if (mFd < 0) return;
  ::close(mFd);
  ::unlink(mTmp.c_str());
  mFd = -1;
}

bool AtomicFile::write(std::string_view content) { return begin() && append(content) && commit(); }

bool AtomicFile::begin() {
  abandon();
  mError.clear();
  if (mPath.empty()) return fail("cannot write file", ENOENT);
  if (mPath.size() >= PATH_MAX) {
    mError = mPath.substr(0, 64) + "...: path longer than PATH_MAX (" + std::to_string(PATH_MAX) + ")";
    return false;
  }
  size_t slash = mPath.rfind('/');
  mDir = slash == std::string::npos ? std::string(".") : mPath.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? mPath : mPath.substr(slash + 1);
  if (base.empty()) return fail("cannot write file", EISDIR);
  // Hidden, and short enough for NAME_MAX whatever the target's name.
  mTmp = (slash == std::string::npos ? std::string() : mDir) + "." + base.substr(0, 200);
  mTmp += ".XXXXXX";
  if (mTmp.size() >= PATH_MAX) return fail("cannot create a temporary file beside it", ENAMETOOLONG);

  int fd = mkostemp(mTmp.data(), O_CLOEXEC);
  if (fd < 0) return fail("cannot create a temporary file in '" + mDir + "'", errno);
  mFd = fd;

  // Keep the permissions of the file being replaced; a new file gets the usual ones.
  struct stat st;
  bool replacing = ::stat(mPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  mode_t mode = replacing ? (st.st_mode & 07777) : newFileMode();
  if (fchmod(mFd, mode) != 0) return drop("cannot set permissions of the temporary file", errno);
  return true;
}

bool AtomicFile::append(std::string_view chunk) {
  if (mFd < 0) return false;
  const char* p = chunk.data();
  size_t left = chunk.size();
  while (left > 0) {
    ssize_t n = ::write(mFd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return drop("cannot write the temporary file", errno);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

bool AtomicFile::commit() {
  if (mFd < 0) return false;
  if (fsync(mFd) != 0) return drop("cannot flush the temporary file", errno);
  const int fd = mFd;
  mFd = -1;
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(mTmp.c_str());
    return fail("cannot close the temporary file", err);
  }
  if (std::rename(mTmp.c_str(), mPath.c_str()) != 0) {
    int err = errno;
    ::unlink(mTmp.c_str());
    return fail("cannot replace the file", err);
  }
  // Make the rename itself durable; a failure here no longer endangers either file.
  int dfd = ::open(mDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    ::close(dfd);
  }
  return true;
}
