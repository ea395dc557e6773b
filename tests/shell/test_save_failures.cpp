// Saving over an existing drawing when the write cannot finish: a full disk,
// a file size limit, a folder or file system that refuses writing, a kill in
// the middle of the write. Each time the old file must stay byte for byte as
// it was, and what the failed save leaves behind must never pass for it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/db/database.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> namesIn(const fs::path& d) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A drawing of `lines` lines, written out as the host writes a drawing of that
// size (about 200 bytes a line).
std::string drawingOfLines(int lines) {
  std::string s = "0\nSECTION\n2\nENTITIES\n";
  for (int i = 0; i < lines; ++i) {
    const std::string y = std::to_string(i);
    s += "0\nLINE\n8\n0\n10\n0.0\n20\n" + y + ".0\n30\n0.0\n11\n100.0\n21\n" + y + ".5\n31\n0.0\n";
  }
  return s + "0\nENDSEC\n0\nEOF\n";
}

// The drawing being replaced: a small one of the host's own writing.
const char* kOldDrawing =
    "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n40.0\n21\n30.0\n31\n0.0\n"
    "0\nENDSEC\n0\nEOF\n";

// How the child that runs drafthost is limited.
struct ChildLimits {
  std::optional<rlim_t> fileSize;  // RLIMIT_FSIZE, with SIGXFSZ ignored
  std::optional<uid_t> user;       // setgid/setuid before exec
};

// Exit status 127 from the child: drafthost could not be started.
constexpr int kExecFailed = 127;

pid_t startHost(const std::vector<std::string>& args, const fs::path& out, const fs::path& err,
                const ChildLimits& limits) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int in = ::open("/dev/null", O_RDONLY);
  if (o < 0 || e < 0 || in < 0) ::_exit(kExecFailed);
  ::dup2(in, 0);
  ::dup2(o, 1);
  ::dup2(e, 2);
  if (limits.fileSize) {
    ::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails with EFBIG instead
    struct rlimit r = {*limits.fileSize, *limits.fileSize};
    if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(kExecFailed);
  }
  if (limits.user) {
    if (::setgid(*limits.user) != 0 || ::setuid(*limits.user) != 0) ::_exit(kExecFailed);
  }
  std::vector<char*> argv;
  std::string host = std::string(VQ_BIN_DIR) + "/drafthost";
  argv.push_back(host.data());
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(host.c_str(), argv.data());
  ::_exit(kExecFailed);
}

struct HostRun {
  int exitCode = -1;
  std::string out, err;
};

class SaveFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');  // a parameterised test's "Name/param"
    dir = fs::temp_directory_path() / ("vq_save_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "save");
    target = dir / "save" / "drawing.dxf";
    std::ofstream(target, std::ios::binary) << kOldDrawing;
  }
  void TearDown() override {
    if (mounted) ::umount2((dir / "save").c_str(), MNT_DETACH);
    ::chmod((dir / "save").c_str(), 0755);
    fs::remove_all(dir);
  }

  // A tmpfs of `bytes` over the save folder, holding the old drawing; false
  // when this process may not mount.
  bool mountSmallDisk(size_t bytes, bool readOnly, std::string& why) {
    const std::string opts = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", (dir / "save").c_str(), "tmpfs", 0, opts.c_str()) != 0) {
      why = std::string("mounting a tmpfs needs privilege here: ") + std::strerror(errno);
      return false;
    }
    mounted = true;
    std::ofstream(target, std::ios::binary) << kOldDrawing;
    if (readOnly &&
        ::mount("tmpfs", (dir / "save").c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, opts.c_str()) != 0) {
      why = std::string("remounting the tmpfs read-only failed: ") + std::strerror(errno);
      return false;
    }
    return true;
  }

  // drafthost reads `input` and saves it over the target.
  HostRun save(const fs::path& input, const ChildLimits& limits = {}) {
    fs::path so = dir / "stdout.txt", se = dir / "stderr.txt";
    pid_t pid = startHost({"--no-module", input.string(), "-o", target.string()}, so, se, limits);
    int status = 0;
    ::waitpid(pid, &status, 0);
    HostRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(so);
    r.err = slurp(se);
    return r;
  }

  fs::path writeInput(int lines) {
    fs::path p = dir / "input.dxf";
    std::ofstream(p, std::ios::binary) << drawingOfLines(lines);
    return p;
  }

  fs::path dir, target;
  bool mounted = false;
};

}  // namespace

// How the save is kept from finishing, and what drafthost says then.
struct Refusal {
  const char* name;
  enum Way { kFileSizeLimit, kFullDisk, kReadOnlyFileSystem, kReadOnlyFolder } way;
  int lines;           // of the drawing saved
  const char* reason;  // after "drafthost: TARGET: "; %s is the save folder
};

class SaveRefused : public SaveFailure, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SaveRefused, TheOldDrawingStaysAsItWas) {
  const Refusal& c = GetParam();
  fs::path input = writeInput(c.lines);
  ChildLimits limits;
  std::string why;
  switch (c.way) {
    case Refusal::kFileSizeLimit: limits.fileSize = rlim_t{16} << 10; break;
    case Refusal::kFullDisk:
      if (!mountSmallDisk(size_t{64} << 10, false, why)) GTEST_SKIP() << why;
      break;
    case Refusal::kReadOnlyFileSystem:
      if (!mountSmallDisk(size_t{64} << 10, true, why)) GTEST_SKIP() << why;
      break;
    case Refusal::kReadOnlyFolder:
      // Root passes over permissions: as root the save runs as another user
      // (nobody), whom the folder's mode does bind.
      ASSERT_EQ(::chmod((dir / "save").c_str(), 0555), 0);
      if (::geteuid() == 0) limits.user = 65534;
      break;
  }
  HostRun r = save(input, limits);
  if (r.exitCode == kExecFailed && limits.user)
    GTEST_SKIP() << "user 65534 cannot run " << VQ_BIN_DIR << "/drafthost here (a folder above it is closed)";
  std::string reason = c.reason;
  if (size_t at = reason.find("%s"); at != std::string::npos) reason.replace(at, 2, (dir / "save").string());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "drafthost: " + target.string() + ": " + reason + "\n");
  // The old drawing as it was, alone in its folder: the temporary was removed.
  EXPECT_EQ(slurp(target), kOldDrawing);
  EXPECT_EQ(namesIn(dir / "save"), std::vector<std::string>{"drawing.dxf"});
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SaveRefused,
    ::testing::Values(
        // Some 400 KB to write: beyond a limit of 16 KB and a disk of 64 KB.
        Refusal{"FileSizeLimit", Refusal::kFileSizeLimit, 2000, "cannot write the temporary file: File too large"},
        Refusal{"FullDisk", Refusal::kFullDisk, 2000, "cannot write the temporary file: No space left on device"},
        Refusal{"ReadOnlyFileSystem", Refusal::kReadOnlyFileSystem, 10,
                "cannot create a temporary file in '%s/': Read-only file system"},
        Refusal{"ReadOnlyFolder", Refusal::kReadOnlyFolder, 10,
                "cannot create a temporary file in '%s/': Permission denied"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// drafthost killed while it writes a large drawing over the old one: the old
// drawing is intact; the temporary the write left is hidden, never has the
// drawing's name, and the next save goes through beside it.
TEST_F(SaveFailure, AKillDuringTheWriteLeavesTheOldDrawing) {
  fs::path input = writeInput(40000);  // some 8 MB written, in chunks of 256 KB
  int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0) << std::strerror(errno);
  ASSERT_GE(::inotify_add_watch(watch, (dir / "save").c_str(), IN_MODIFY), 0) << std::strerror(errno);
  fs::path so = dir / "stdout.txt", se = dir / "stderr.txt";
  pid_t pid = startHost({"--no-module", input.string(), "-o", target.string()}, so, se, {});
  // The first bytes written to a file of the folder other than the target:
  // the temporary is being filled.
  std::string temporary;
  alignas(inotify_event) char buf[4096];
  while (temporary.empty()) {
    struct pollfd pfd = {watch, POLLIN, 0};
    if (::poll(&pfd, 1, 30000) != 1) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      FAIL() << "drafthost wrote nothing in 30 s: " << slurp(se);
    }
    ssize_t n = ::read(watch, buf, sizeof buf);
    ASSERT_GT(n, 0) << std::strerror(errno);
    for (char* p = buf; p < buf + n;) {
      auto* ev = reinterpret_cast<inotify_event*>(p);
      if (ev->len > 0 && std::string(ev->name) != "drawing.dxf") temporary = ev->name;
      p += sizeof(inotify_event) + ev->len;
    }
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(watch);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "drafthost ended before the kill";

  EXPECT_EQ(slurp(target), kOldDrawing);
  EXPECT_TRUE(std::regex_match(temporary, std::regex(R"(\.drawing\.dxf\.[A-Za-z0-9]{6})"))) << temporary;
  // The kill came in the middle of the write: the temporary is there, part written.
  EXPECT_EQ(namesIn(dir / "save"), (std::vector<std::string>{temporary, "drawing.dxf"}));
  EXPECT_LT(fs::file_size(dir / "save" / temporary), fs::file_size(input));

  // A drawing read from the folder is the old one.
  AcDbDatabase db(false);
  std::string err;
  ASSERT_EQ(db.readDxfFile(target.string(), &err), Acad::eOk) << err;

  HostRun again = save(writeInput(3));
  EXPECT_EQ(again.exitCode, 0) << again.err;
  AcDbDatabase saved(false);
  ASSERT_EQ(saved.readDxfFile(target.string(), &err), Acad::eOk) << err;
  EXPECT_NE(slurp(target), kOldDrawing);
  EXPECT_EQ(namesIn(dir / "save"), (std::vector<std::string>{temporary, "drawing.dxf"}));
}
