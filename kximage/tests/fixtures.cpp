/*
 * Builds repeatable test pictures, measures how far two pictures differ, and gives tests folders,
 * whole-file access and a way to run other programs. A typical test saves a picture into a fresh
 * folder, lets an outside tool read or write it through the process runner, then loads the result
 * and compares pixels. The folder list is the one piece of state kept between calls; its
 * destructor deletes the folders at normal process exit, so their files last across tests.
 */
#include "fixtures.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/win/text.h"

extern char** environ;

namespace kxt {

CKXImage Pattern(long w, long h, WORD bpp) {
  CKXImage img;
  img.Create(w, h, bpp);
  if (bpp == 1) {
    img.SetPaletteColor(1, 255, 255, 255);
    // x / 3 gives bands three pixels wide and the xor with y flips them from row to row: in row 0
    // pixels 0 to 2 get index 0 and pixels 3 to 5 get index 1.
    for (long y = 0; y < h; ++y)
      for (long x = 0; x < w; ++x) img.SetPixelIndex(x, y, static_cast<BYTE>(((x / 3) ^ y) & 1));
    return img;
  }
  if (bpp <= 8) {
    // The casts keep the low byte, so entries go on varying past 255: entry 7 has red 7 * 37 =
    // 259, stored as 3.
    for (DWORD i = 0; i < img.GetNumColors(); ++i)
      img.SetPaletteColor(static_cast<BYTE>(i), static_cast<BYTE>(i * 37), static_cast<BYTE>(255 - i * 11), static_cast<BYTE>(i * 5));
    for (long y = 0; y < h; ++y)
      for (long x = 0; x < w; ++x) img.SetPixelIndex(x, y, static_cast<BYTE>((x + 3 * y) % img.GetNumColors()));
    return img;
  }
  // The divisors are at least 1, so a picture one pixel wide or high doesn't divide by zero. At w
  // = 23, x = 11 gives 11 * 255 / 22 = 127 in blue, the first field of RGBQUAD.
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      RGBQUAD c{static_cast<BYTE>(x * 255 / std::max(1L, w - 1)), static_cast<BYTE>(y * 255 / std::max(1L, h - 1)),
                static_cast<BYTE>((x * 7 + y * 13) & 255), static_cast<BYTE>(bpp == 32 ? (x + y) * 255 / std::max(1L, w + h - 2) : 255)};
      img.SetPixelColor(x, y, c, true);
    }
  return img;
}

CKXImage Solid(long w, long h, WORD bpp, RGBQUAD c) {
  CKXImage img;
  img.Create(w, h, bpp);
  if (bpp == 8) img.SetGrayPalette();
  img.SetRectColor(0, 0, w, h, c, true);
  return img;
}

int MaxDiff(const CxImage& a, const CxImage& b, bool withAlpha) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return -1;
  int m = 0;
  for (long y = 0; y < static_cast<long>(a.GetHeight()); ++y)
    for (long x = 0; x < static_cast<long>(a.GetWidth()); ++x) {
      RGBQUAD p = a.GetPixelColor(x, y, true), q = b.GetPixelColor(x, y, true);
      m = std::max(m, std::abs(p.rgbRed - q.rgbRed));
      m = std::max(m, std::abs(p.rgbGreen - q.rgbGreen));
      m = std::max(m, std::abs(p.rgbBlue - q.rgbBlue));
      if (withAlpha) m = std::max(m, std::abs(p.rgbReserved - q.rgbReserved));
    }
  return m;
}

double MeanDiff(const CxImage& a, const CxImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return -1;
  double sum = 0;
  for (long y = 0; y < static_cast<long>(a.GetHeight()); ++y)
    for (long x = 0; x < static_cast<long>(a.GetWidth()); ++x) {
      RGBQUAD p = a.GetPixelColor(x, y, false), q = b.GetPixelColor(x, y, false);
      sum += std::abs(p.rgbRed - q.rgbRed) + std::abs(p.rgbGreen - q.rgbGreen) + std::abs(p.rgbBlue - q.rgbBlue);
    }
  return sum / (3.0 * a.GetWidth() * a.GetHeight());
}

namespace {
struct TempDirs {
  std::vector<std::string> dirs;
  ~TempDirs() {
    for (const auto& d : dirs) std::filesystem::remove_all(d);
  }
};
TempDirs g_temp;
}  // namespace

std::string TempDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/kximage-test-XXXXXX";
  // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
  // copy.
  std::vector<char> tmpl(base.begin(), base.end());
  tmpl.push_back(0);
  const char* d = mkdtemp(tmpl.data());
  if (!d) return std::string();
  g_temp.dirs.push_back(d);
  return d;
}

std::u16string W(const std::string& s) { return qv::FromUtf8(s); }

int Run(const std::vector<std::string>& argv, std::string* out) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
  posix_spawn_file_actions_addclose(&fa, pipefd[0]);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent must drop its own write end before reading: while a copy stays open here, read
  // waits for more instead of returning 0 once the child has exited.
  close(pipefd[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof(buf))) > 0) text.append(buf, static_cast<size_t>(n));
  close(pipefd[0]);
  // After a failed spawn there is no child to wait for, so this returns before waitpid, with *out
  // untouched.
  if (rc != 0) return -1;
  int status = 0;
  // The output was drained first, since a child blocked on a full pipe would not exit and this
  // wait would hang.
  waitpid(pid, &status, 0);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveTool(const std::string& name) {
  std::string out;
  return Run({"sh", "-c", "command -v " + name}, &out) == 0 && !out.empty();
}

std::string Convert() {
  // Prefer Debian's ImageMagick over anything earlier on PATH.
  if (access("/usr/bin/convert-im6.q16", X_OK) == 0) return "/usr/bin/convert-im6.q16";
  if (access("/usr/bin/convert", X_OK) == 0) return "/usr/bin/convert";
  return "convert";
}

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool WriteAll(const std::string& path, const std::vector<unsigned char>& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}

}  // namespace kxt
