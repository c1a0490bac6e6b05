/*
 * Starts programs as child processes, collects their standard output and exit code, and makes and
 * probes the pictures and folders that the tests hand to them. Batch, Identify and IdentifySize
 * all go through Run, so a failed start shows up as a nonzero rc or an empty string, not as an
 * exception. Folders from TempDir are noted in one static list and deleted at program end.
 */
#include "batch_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win/arch_suffix.h"
#include "platform/win/text.h"

extern char** environ;

namespace bt {

RunResult Run(const std::string& program, const std::vector<std::string>& args, const std::string& dir) {
  RunResult r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  // Error output is dropped, so r.out holds standard output alone and can be compared byte for
  // byte.
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  pid_t pid = 0;
  int err = posix_spawnp(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent's write end has to be closed before reading: while it is open, read never reports
  // the end of the pipe.
  close(fds[1]);
  if (err == 0) {
    // Drain the pipe before waitpid. A child that fills the pipe blocks until someone reads, so
    // waiting first could hang both.
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which no normal exit code can equal.
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  close(fds[0]);
  return r;
}

RunResult Batch(const std::vector<std::string>& args, const std::string& dir) {
  const char* bin = std::getenv("QV_BIN_DIR");
  return Run(std::string(bin ? bin : "build/bin") + "/QVBatch" QV_ARCH_SUFFIX, args, dir);
}

std::string Identify(const std::string& path) {
  // The first frame's format only.
  RunResult r = Run("identify", {"-format", "%m\n", path + "[0]"});
  return r.rc == 0 ? r.out.substr(0, r.out.find('\n')) : "";
}

std::string IdentifySize(const std::string& path) {
  RunResult r = Run("identify", {"-format", "%wx%h", path + "[0]"});
  return r.rc == 0 ? r.out : "";
}

namespace {
// Every folder made for a test goes when the test program ends.
struct TempDirs {
  ~TempDirs() {
    std::error_code ec;
    for (const std::string& d : dirs) std::filesystem::remove_all(d, ec);
  }
  std::vector<std::string> dirs;
} gTempDirs;
}  // namespace

std::string TempDir() {
  // A writable array, because mkdtemp puts the final name over the X's in place.
  char tmpl[] = "/tmp/qvbatch_testXXXXXX";
  const char* d = mkdtemp(tmpl);
  if (!d) return "";
  gTempDirs.dirs.push_back(d);
  return d;
}

std::u16string W(const std::string& s) { return qv::FromUtf8(s); }

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary);
  f << data;
}

// Blue grows with x, green with y, red with their sum. At width 40, the last column has blue 39 *
// 255 / 40 = 248.
CKXImage Ramp(long w, long h) {
  CKXImage img;
  img.Create(w, h, 24);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x)
      img.SetPixelColor(x, y, RGBQUAD{BYTE(x * 255 / w), BYTE(y * 255 / h), BYTE((x + y) % 256), 255});
  return img;
}

CKXImage Flat(long w, long h, RGBQUAD c) {
  CKXImage img;
  img.Create(w, h, 24);
  img.SetRectColor(0, 0, w, h, c);
  return img;
}

bool Save(CxImage& img, const std::string& path, DWORD type) { return img.Save(W(path).c_str(), type); }

// Pixel rows count from the bottom: in a picture 400 high, row 397 from the top is 400 - 1 - 397 =
// 2.
RGBQUAD PixelTopDown(const CxImage& img, long x, long y) {
  return img.GetPixelColor(x, static_cast<long>(img.GetHeight()) - 1 - y, true);
}

bool Near(RGBQUAD a, RGBQUAD b, int t) {
  return std::abs(a.rgbRed - b.rgbRed) <= t && std::abs(a.rgbGreen - b.rgbGreen) <= t &&
         std::abs(a.rgbBlue - b.rgbBlue) <= t;
}

}  // namespace bt
