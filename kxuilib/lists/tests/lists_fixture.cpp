/*
 * Gives the list tests scratch folders, generated pictures and raw file contents, and runs
 * external programs. TempFolder creates its directory with mkdtemp and removes it by running rm
 * through RunTool, while WritePicture saves what Ramp paints. ThumbFolder keeps one TempFolder in
 * a static and points gThumbnailCache at it on the first call only.
 */
#include "kxuilib/lists/tests/lists_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "kxuilib/lists/thumbnail_cache.h"

namespace liststest {

TempFolder::TempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string t = std::string(base && *base ? base : "/tmp") + "/qvlistsXXXXXX";
  std::vector<char> buf(t.begin(), t.end());
  buf.push_back(0);
  // mkdtemp fills in the name inside the buffer. On failure path_ stays empty, and the destructor
  // then removes nothing.
  if (mkdtemp(buf.data())) path_ = buf.data();
}

TempFolder::~TempFolder() {
  if (!path_.empty()) RunTool({"rm", "-rf", path_});
}

CKXImage Ramp(long w, long h, int seed) {
  CKXImage img;
  img.Create(w, h, 24);
  for (long y = 0; y < h; ++y) {
    BYTE* row = img.GetBits(y);
    for (long x = 0; x < w; ++x) {
      // The ramp ends at 255 and the seed shifts it with wrapping: seed 1 makes the last column
      // 255 + 37 = 292, stored as 36.
      row[x * 3] = static_cast<BYTE>((x * 255 / (w > 1 ? w - 1 : 1) + seed * 37) & 0xFF);
      row[x * 3 + 1] = static_cast<BYTE>((y * 255 / (h > 1 ? h - 1 : 1) + seed * 91) & 0xFF);
      row[x * 3 + 2] = static_cast<BYTE>((seed * 53 + (x ^ y)) & 0xFF);
    }
  }
  return img;
}

bool WritePicture(const std::string& path, long w, long h, int seed, DWORD type) {
  CKXImage img = Ramp(w, h, seed);
  img.SetJpegQuality(85);
  return img.SaveFile(W(path).c_str(), type);
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
  return static_cast<bool>(f);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

int RunTool(const std::vector<std::string>& argv, std::string* out) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 1);
    close(pipefd[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // The read loop ends only when no write end is open, so the parent closes its own.
  close(pipefd[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof(buf))) > 0) text.append(buf, n);
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ThumbFolder() {
  static TempFolder* folder = [] {
    auto* f = new TempFolder;
    gThumbnailCache.Init(W(f->path()).c_str());
    return f;
  }();
  return folder->path();
}

}  // namespace liststest
