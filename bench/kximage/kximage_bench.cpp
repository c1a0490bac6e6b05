// Speed and memory of the picture library beside libjpeg-turbo's tools,
// libvips, ImageMagick and gifsicle, on pictures made here.
//
//   kximage_bench [work folder]
//
// Everything runs twice in one go: on all the processors this process may
// use, then pinned to processors 0 and 1 (ours through the row pool's
// size and affinity, the others under taskset with their thread limits
// set to 2). Each line gives the best wall time of ours and of the other
// program at both counts and the ratio theirs / ours (above 1: ours is
// faster). Lines are marked "whole processes" when both sides are started
// as programs, "in process" when both are timed inside their process.
// Peak memory of ours above the process's start is set against the
// picture buffers the operation needs.
#include <spawn.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kximage/core/parallel.h"
#include "kximage/kximage.h"
#include "kximage/quantizer.h"
#include "kximage/ximagegif.h"
#include "platform/win/text.h"

extern char** environ;

namespace {

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Best wall time of `runs` calls.
double Best(int runs, const std::function<void()>& fn) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    double t = NowMs();
    fn();
    best = std::min(best, NowMs() - t);
  }
  return best;
}

bool Have(const std::string& tool) {
  std::string cmd = "command -v " + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs argv with stdout to a file (or /dev/null); -1 when it failed.
// Pass 1 runs on every usable processor, pass 2 on processors 0 and 1.
int g_pass = 0;
std::string g_self;  // folder of this program, for kx_jpeg_tool

double RunTool(int runs, const std::vector<std::string>& argv0, const std::string& stdoutPath = "/dev/null") {
  double best = 1e30;
  std::vector<std::string> argv = argv0;
  if (g_pass == 1) argv.insert(argv.begin(), {"taskset", "-c", "0,1"});
  for (int i = 0; i < runs; ++i) {
    std::vector<char*> a;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    double t = NowMs();
    if (posix_spawnp(&pid, a[0], &fa, nullptr, a.data(), environ) != 0) return -1;
    int st = 0;
    waitpid(pid, &st, 0);
    double dt = NowMs() - t;
    posix_spawn_file_actions_destroy(&fa);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) return -1;
    best = std::min(best, dt);
  }
  return best;
}

long StatusKiB(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long v = -1;
  size_t n = std::strlen(field);
  while (std::fgets(line, sizeof(line), f))
    if (std::strncmp(line, field, n) == 0) v = std::atol(line + n);
  std::fclose(f);
  return v;
}

// Peak resident memory (MiB) of fn above the resident size before it: the
// kernel's high-water mark is reset first.
double PeakMiB(const std::function<void()>& fn) {
  FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return -1;
  std::fputs("5", f);
  std::fclose(f);
  long before = StatusKiB("VmRSS:");
  fn();
  long peak = StatusKiB("VmHWM:");
  return before < 0 || peak < 0 ? -1 : (peak - before) / 1024.0;
}

struct Row {
  std::string what, other, note;
  double ours[2] = {-1, -1}, theirs[2] = {-1, -1};
};
std::vector<Row> g_rows;
std::vector<std::string> g_memory;

// Records one comparison of the current pass; printed at the end.
void Line(const char* what, double ours, const char* other, double theirs, const char* note = "") {
  for (Row& r : g_rows)
    if (r.what == what && r.other == other) {
      r.ours[g_pass] = ours;
      r.theirs[g_pass] = theirs;
      return;
    }
  Row r;
  r.what = what;
  r.other = other;
  r.note = note;
  r.ours[g_pass] = ours;
  r.theirs[g_pass] = theirs;
  g_rows.push_back(r);
}

void Memory(const char* what, double peak, double buffers) {
  if (g_pass != 0) return;
  char line[200];
  std::snprintf(line, sizeof(line), "%-34s peak %7.1f MiB above start; picture buffers %7.1f MiB (%.2fx)", what, peak,
                buffers, buffers > 0 ? peak / buffers : 0);
  g_memory.push_back(line);
}

void PrintRows(int cores) {
  std::printf("\n%-36s %-28s %9s %9s %6s | %9s %9s %6s\n", "", "", "ours ms", "peer ms", "ratio", "ours ms", "peer ms",
              "ratio");
  std::printf("%-36s %-28s %26s%d | %26s\n", "operation", "peer", "processors: ", cores, "processors: 2");
  auto cell = [](double o, double t) {
    if (o > 0 && t > 0) std::printf(" %9.1f %9.1f %6.2f", o, t, t / o);
    else std::printf(" %9.1f %9s %6s", o, "n/a", "");
  };
  for (const Row& r : g_rows) {
    std::printf("%-36s %-28s", r.what.c_str(), r.other.c_str());
    cell(r.ours[0], r.theirs[0]);
    std::printf(" |");
    cell(r.ours[1], r.theirs[1]);
    std::printf("  %s\n", r.note.c_str());
  }
  std::printf("ratio = peer time / our time (above 1: ours is faster)\n\n");
  for (const auto& m : g_memory) std::printf("%s\n", m.c_str());
}

// Pins this process to processors 0 and 1 and resizes the row pool; the
// peers' own thread pools are told the same.
void PinToTwo() {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(0, &set);
  CPU_SET(1, &set);
  sched_setaffinity(0, sizeof(set), &set);
  kx::SetPoolSize(2);
  setenv("VIPS_CONCURRENCY", "2", 1);
  setenv("MAGICK_THREAD_LIMIT", "2", 1);
  setenv("OMP_NUM_THREADS", "2", 1);
}

// tjbench's single-thread decode of the file (in process), in ms.
double TjbenchDecode(const std::string& jpg, double megapixels) {
  std::string cmd = std::string(g_pass == 1 ? "taskset -c 0,1 " : "") + "tjbench '" + jpg +
                    "' -benchtime 2 -warmup 1 -quiet 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char line[512];
  double best = -1;
  // Last column of its table: decompression throughput, megapixels/s.
  while (std::fgets(line, sizeof(line), p)) {
    char* last = nullptr;
    for (char* t = std::strtok(line, " \t\n"); t; t = std::strtok(nullptr, " \t\n")) last = t;
    double mps = last ? std::atof(last) : 0;
    if (mps > 0) best = megapixels / mps * 1000;
  }
  pclose(p);
  return best;
}

// A photo-like 24-bit picture: smooth gradients with detail and noise.
CKXImage MakePicture(long w, long h) {
  CKXImage img;
  img.Create(w, h, 24);
  unsigned seed = 12345;
  for (long y = 0; y < h; ++y) {
    BYTE* p = img.GetBits(y);
    for (long x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      int n = static_cast<int>((seed >> 16) & 15) - 8;
      int r = static_cast<int>(x * 255 / w) + n, g = static_cast<int>(y * 255 / h) + n;
      int b = static_cast<int>(((x / 40 + y / 40) & 1) ? 200 : 60) + n;
      p[x * 3] = static_cast<BYTE>(std::max(0, std::min(255, b)));
      p[x * 3 + 1] = static_cast<BYTE>(std::max(0, std::min(255, g)));
      p[x * 3 + 2] = static_cast<BYTE>(std::max(0, std::min(255, r)));
    }
  }
  return img;
}

std::u16string W(const std::string& s) { return qv::FromUtf8(s); }

}  // namespace

int main(int argc, char** argv) {
  // Large blocks straight from and back to the system, so resident sizes
  // show what each operation holds.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 20);
  std::string dir = argc > 1 ? argv[1] : "/tmp/kximage-bench";
  std::system(("mkdir -p '" + dir + "'").c_str());
  const long W6 = 6000, H4 = 4000;
  const double mib24 = W6 * 3.0 * H4 / (1 << 20);
  std::printf("kximage benchmark, %ldx%ld (24 MP), %d worker threads, load average at start: ", W6, H4, kx::PoolSize());
  std::fflush(stdout);
  std::system("cut -d' ' -f1-3 /proc/loadavg");
  g_self = argv[0];
  g_self = g_self.find('/') == std::string::npos ? "." : g_self.substr(0, g_self.rfind('/'));
  CKXImage big = MakePicture(W6, H4);
  const std::string ppm = dir + "/big.ppm", jpg = dir + "/big.jpg", vimg = dir + "/big.v";
  big.SaveFile(W(ppm).c_str(), CXIMAGE_FORMAT_PNM);
  big.SetJpegQuality(90);
  std::vector<BYTE> jpeg;
  big.Encode(jpeg, CXIMAGE_FORMAT_JPG);
  big.SaveFile(W(jpg).c_str(), CXIMAGE_FORMAT_JPG);
  {
    CKXImage small = MakePicture(64, 64);
    small.SetJpegQuality(90);
    small.SaveFile(W(dir + "/small.ppm").c_str(), CXIMAGE_FORMAT_PNM);
    small.SaveFile(W(dir + "/small.jpg").c_str(), CXIMAGE_FORMAT_JPG);
  }
  const bool vips = Have("vips"), magick = Have("convert-im6.q16") || Have("convert"), gifsicle = Have("gifsicle");
  const std::string convert = Have("convert-im6.q16") ? "convert-im6.q16" : "convert";
  if (vips) RunTool(1, {"vips", "copy", ppm, vimg});

  const int allCores = kx::PoolSize();
  for (g_pass = 0; g_pass < 2; ++g_pass) {
  if (g_pass == 1) PinToTwo();
  std::fprintf(stderr, "pass %d: %d workers\n", g_pass + 1, kx::PoolSize());
  // JPEG decode and encode: in process beside tjbench (one thread, as our
  // decoder), as whole processes beside djpeg, cjpeg and vips copy.
  double ours = Best(5, [&] {
    CKXImage d;
    d.Decode(jpeg.data(), jpeg.size(), CXIMAGE_FORMAT_JPG);
  });
  Line("JPEG decode 24 MP, in process", ours, "tjbench", Have("tjbench") ? TjbenchDecode(jpg, W6 * H4 / 1e6) : -1,
       "(both decode into a BGR buffer)");
  Memory("JPEG decode", PeakMiB([&] {
           CKXImage d;
           d.Decode(jpeg.data(), jpeg.size(), CXIMAGE_FORMAT_JPG);
         }),
         mib24);
  const std::string tool = g_self + "/kx_jpeg_tool";
  const bool haveTool = access(tool.c_str(), X_OK) == 0;
  if (haveTool) {
    Line("JPEG to PPM 24 MP, whole processes", RunTool(5, {tool, "decode", jpg, dir + "/d1.ppm"}), "djpeg",
         Have("djpeg") ? RunTool(5, {"djpeg", "-outfile", dir + "/d2.ppm", jpg}) : -1);
    Line("PPM to JPEG q90, whole processes", RunTool(5, {tool, "encode", ppm, dir + "/e1.jpg", "90"}),
         "cjpeg -quality 90 -sample 1x1",
         Have("cjpeg") ? RunTool(5, {"cjpeg", "-quality", "90", "-sample", "1x1", "-outfile", dir + "/e2.jpg", ppm}) : -1,
         "(full-resolution colour on both sides)");
    Line("JPEG copy q90, whole processes", RunTool(5, {tool, "copy", jpg, dir + "/c1.jpg", "90"}), "vips copy",
         vips ? RunTool(5, {"vips", "copy", jpg, dir + "/c2.jpg[Q=90]"}) : -1);
    // A 64 x 64 picture: the start of the process is nearly all there is.
    const std::string sppm = dir + "/small.ppm", sjpg = dir + "/small.jpg";
    Line("JPEG 64x64 to PPM, whole processes", RunTool(20, {tool, "decode", sjpg, dir + "/sd1.ppm"}), "djpeg",
         Have("djpeg") ? RunTool(20, {"djpeg", "-outfile", dir + "/sd2.ppm", sjpg}) : -1, "(start-up)");
    Line("PPM 64x64 to JPEG q90, whole processes", RunTool(20, {tool, "encode", sppm, dir + "/se1.jpg", "90"}),
         "cjpeg -quality 90 -sample 1x1",
         Have("cjpeg") ? RunTool(20, {"cjpeg", "-quality", "90", "-sample", "1x1", "-outfile", dir + "/se2.jpg", sppm}) : -1,
         "(start-up)");
    Line("JPEG copy 64x64 q90, whole processes", RunTool(20, {tool, "copy", sjpg, dir + "/sc1.jpg", "90"}), "vips copy",
         vips ? RunTool(20, {"vips", "copy", sjpg, dir + "/sc2.jpg[Q=90]"}) : -1, "(start-up)");
  }
  ours = Best(5, [&] {
    std::vector<BYTE> out;
    big.Encode(out, CXIMAGE_FORMAT_JPG);
  });
  Memory("JPEG encode", PeakMiB([&] {
           std::vector<BYTE> out;
           big.Encode(out, CXIMAGE_FORMAT_JPG);
         }),
         jpeg.size() / double(1 << 20));

  // Reduced-size decode: 1/8 by DCT scaling, then to 750 wide.
  ours = Best(3, [&] {
    CKXImage d;
    d.SetJpegScale(8);
    d.Decode(jpeg.data(), jpeg.size(), CXIMAGE_FORMAT_JPG);
    d.Zoom(750, 500);
  });
  Line("reduced decode to 750 wide", ours, "(ours only)", -1);

  // Resize to 1920 wide.
  ours = Best(5, [&] {
    CKXImage d;
    big.Resample(1920, 1280, 2, &d);
  });
  double vipsT = vips ? RunTool(5, {"vips", "resize", vimg, dir + "/r.v", "0.32"}) : -1;
  double vipsCopy = vips ? RunTool(5, {"vips", "copy", vimg, dir + "/c.v"}) : -1;
  Line("Zoom 24 MP to 1920 bicubic, in process", ours, "vips resize - vips copy",
       vipsT > 0 && vipsCopy > 0 ? vipsT - vipsCopy : -1, "(peer's start, read, write taken off)");
  double imT = magick ? RunTool(2, {convert, ppm, "-resize", "1920x", dir + "/r.ppm"}) : -1;
  double imCopy = magick ? RunTool(2, {convert, ppm, dir + "/c.ppm"}) : -1;
  const double imZoom = imT > 0 && imCopy > 0 ? imT - imCopy : -1;
  Line("Zoom 24 MP to 1920 bicubic, in process", ours, "convert -resize - copy", imZoom,
       "(peer's start, read, write taken off)");
  Memory("Zoom", PeakMiB([&] {
           CKXImage d;
           big.Resample(1920, 1280, 2, &d);
         }),
         1920 * 3.0 * 1280 / (1 << 20) + 1920 * 3.0 * H4 / (1 << 20));
  ours = Best(3, [&] {
    CKXImage d;
    big.Resample(1920, 1280, 3, &d);
  });
  Line("Zoom 24 MP to 1920 Lanczos-3, in process", ours, "convert -resize - copy", imZoom, "(IM's default filter)");

  // Rotations.
  ours = Best(3, [&] {
    CKXImage d;
    big.RotateRight(&d);
  });
  double im90 = magick ? RunTool(2, {convert, ppm, "-rotate", "90", dir + "/r90.ppm"}) : -1;
  Line("rotate 90, in process", ours, "convert -rotate 90 - copy", im90 > 0 && imCopy > 0 ? im90 - imCopy : -1);
  Memory("rotate 90", PeakMiB([&] {
           CKXImage d;
           big.RotateRight(&d);
         }),
         mib24);
  ours = Best(3, [&] {
    CKXImage d;
    big.Rotate2(17, &d, RGBQUAD{255, 255, 255, 255}, true, false);
  });
  double im17 = magick ? RunTool(2, {convert, ppm, "-rotate", "17", dir + "/r17.ppm"}) : -1;
  Line("rotate 17 bilinear, in process", ours, "convert -rotate 17 - copy", im17 > 0 && imCopy > 0 ? im17 - imCopy : -1);
  Memory("rotate 17", PeakMiB([&] {
           CKXImage d;
           big.Rotate2(17, &d, RGBQUAD{255, 255, 255, 255}, true, false);
         }),
         mib24 * 1.6);

  // GIF of 100 frames, 320x240, one shared palette.
  std::vector<CKXImage> frames;
  std::vector<std::string> framePaths, gifFrames;
  for (int i = 0; i < 100; ++i) {
    CKXImage f = MakePicture(320, 240);
    f.SetRectColor(i * 3, 0, i * 3 + 20, 240, RGBQUAD{0, 0, 255, 0});
    frames.push_back(f);
    std::string p = dir + "/f" + std::to_string(1000 + i) + ".ppm";
    f.SaveFile(W(p).c_str(), CXIMAGE_FORMAT_PNM);
    framePaths.push_back(p);
  }
  auto encodeGif = [&] {
    CQuantizer q(256, 7);
    for (auto& f : frames) q.ProcessImage(f.GetDIB());
    RGBQUAD pal[256] = {};
    q.SetColorTable(pal);
    std::vector<CKXImage> eight(frames);
    std::vector<CxImage*> ptrs;
    for (auto& f : eight) {
      f.DecreaseBpp(8, false, pal, 256);
      f.SetFrameDelay(10);
      ptrs.push_back(&f);
    }
    CxMemFile mem;
    CxImageGIF gif;
    gif.SetLoops(-1);
    gif.Encode(&mem, ptrs.data(), static_cast<int>(ptrs.size()), false, false);
  };
  ours = Best(2, encodeGif);
  std::vector<std::string> im = {convert, "-delay", "10"};
  im.insert(im.end(), framePaths.begin(), framePaths.end());
  im.push_back(dir + "/im.gif");
  Line("GIF 100 frames 320x240", ours, "convert frames.ppm gif", magick ? RunTool(1, im) : -1, "(ours in process, peer whole process)");
  if (gifsicle && magick) {
    for (int i = 0; i < 100; ++i) {
      std::string g = dir + "/g" + std::to_string(1000 + i) + ".gif";
      frames[i].SaveFile(W(g).c_str(), CXIMAGE_FORMAT_GIF);
      gifFrames.push_back(g);
    }
    std::vector<std::string> gs = {"gifsicle", "--colors", "256", "--delay", "10", "--loopcount=forever"};
    gs.insert(gs.end(), gifFrames.begin(), gifFrames.end());
    Line("GIF 100 frames 320x240", ours, "gifsicle --colors 256", RunTool(2, gs), "(ours in process; gifsicle whole process from GIF frames)");
  }
  }
  PrintRows(allCores);
  return 0;
}
