// Times every effect on a generated 1920 x 1080 picture, on all usable
// processors and pinned to processors 0 and 1, and sets each effect that
// ImageMagick can match beside the convert operation that gives the
// nearest picture: its time with convert's start, read and write taken off
// (so both sides are the operation alone), the ratio IM / ours (above 1:
// ours is faster) and the PSNR between the two results.
// Usage: effects_bench [repeats] [name filter]
#include <spawn.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "bench/kximage-effects/effect_table.h"
#include "kximage/core/parallel.h"

extern char** environ;

namespace {

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool g_pinned = false;

// Milliseconds of one run of argv (no shell); negative when it fails.
// Pinned runs go through taskset with ImageMagick's threads limited to 2.
double TimeRun(const std::vector<std::string>& argv0) {
  std::vector<std::string> argv = argv0;
  if (g_pinned) argv.insert(argv.begin(), {"taskset", "-c", "0,1"});
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  double t0 = Now();
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  double t = Now() - t0;
  return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? t : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string Convert() {
  if (access("/usr/bin/convert-im6.q16", X_OK) == 0) return "/usr/bin/convert-im6.q16";
  return "convert";
}

// The portrait for the face operations, padded to 1920 x 1080.
bool Portrait(CKXImage& img) {
  const char* path = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
  if (access(path, R_OK) != 0 || !img.Load(u"/usr/lib/python3/dist-packages/skimage/data/astronaut.png")) return false;
  return img.Zoom(1080, 1080) && img.ExpandKX(420, 0, 420, 0, RGBQUAD{200, 200, 200, 255});
}

// PSNR over the colour channels (dB; 99 when equal, -1 on size mismatch).
double Psnr(const CxImage& a, const CxImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return -1;
  double se = 0;
  const long w = a.GetWidth(), h = a.GetHeight();
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      RGBQUAD p = a.GetPixelColor(x, y, false), q = b.GetPixelColor(x, y, false);
      double dr = p.rgbRed - q.rgbRed, dg = p.rgbGreen - q.rgbGreen, db = p.rgbBlue - q.rgbBlue;
      se += dr * dr + dg * dg + db * db;
    }
  if (se == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (se / (3.0 * w * h)));
}

// Pinned to processors 0 and 1, or back to the mask the program started with.
void Pin(bool two) {
  static cpu_set_t start;
  static bool saved = sched_getaffinity(0, sizeof(start), &start) == 0;
  cpu_set_t set = start;
  if (two) {
    CPU_ZERO(&set);
    CPU_SET(0, &set);
    CPU_SET(1, &set);
    setenv("MAGICK_THREAD_LIMIT", "2", 1);
  } else {
    if (!saved)
      for (int c = 0; c < CPU_SETSIZE; ++c) CPU_SET(c, &set);
    unsetenv("MAGICK_THREAD_LIMIT");
  }
  sched_setaffinity(0, sizeof(set), &set);
  kx::SetPoolSize(two ? 2 : 0);
  g_pinned = two;
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
  const std::string filter = argc > 2 ? argv[2] : "";
  const CKXImage sample = SamplePicture(1920, 1080);
  CKXImage portrait;
  const bool havePortrait = Portrait(portrait);
  const char* faceOps[] = {"SkinSanding", "EyeEnlarge", "FaceLift", "RedEyeRemove", "EyeShadow", "Blush", "LipGloss"};
  const int allCores = kx::PoolSize();
  std::printf("picture 1920x1080, median of %d runs, load average at start: ", repeats);
  std::fflush(stdout);
  TimeRun({"sh", "-c", "cut -d' ' -f1-3 /proc/loadavg"});
  std::printf("%-22s %10s %10s\n", "effect", "ms", "ms");
  std::printf("%-22s %10d %10d  (processors)\n", "", allCores, 2);
  std::map<std::string, double> ours[2];
  std::map<std::string, CKXImage> results;
  for (const EffectRow& row : EffectTable()) {
    if (!filter.empty() && row.name.find(filter) == std::string::npos) continue;
    bool face = std::find(std::begin(faceOps), std::end(faceOps), row.name) != std::end(faceOps);
    const CKXImage& src = face && havePortrait ? portrait : sample;
    bool ok = true;
    for (int pass = 0; pass < 2; ++pass) {
      Pin(pass == 1);
      std::vector<double> times;
      for (int r = 0; r < repeats; ++r) {
        CKXImage img(src);
        double t0 = Now();
        ok = row.run(img) && ok;
        times.push_back(Now() - t0);
        if (pass == 0 && r == 0) results[row.name] = img;
      }
      ours[pass][row.name] = Median(times);
    }
    std::printf("%-22s %10.1f %10.1f%s\n", row.name.c_str(), ours[0][row.name], ours[1][row.name],
                ok ? "" : "  (returned false)");
  }
  Pin(false);

  // ImageMagick operations that make the nearest picture to ours. The
  // contrast slopes: ours is 100 / (100 - c), ImageMagick's
  // tan(pi (c' + 100) / 400); c' = 31.2 gives our slope for c = 40.
  std::string box21 = "21x1:";
  for (int i = 0; i < 21; ++i) box21 += i ? ",1" : "1";
  struct Pair {
    const char* ours;
    std::vector<std::string> args;
  } pairs[] = {
      {"GaussianBlur_8", {"-blur", "0x8"}},
      {"GaussianBlur_2", {"-blur", "0x2"}},
      {"BlurMotion", {"-define", "convolve:scale=!", "-morphology", "Convolve", box21}},
      {"BlurRadial", {"-radial-blur", "10"}},
      {"Twist", {"-swirl", "180"}},
      {"Bulge", {"-implode", "-0.5"}},
      {"Wave", {"-wave", "6x60"}},
      {"OilPaint", {"-paint", "4"}},
      {"Filter_Emboss", {"-emboss", "1"}},
      {"Posterize", {"+dither", "-posterize", "4"}},
      {"Solarize", {"-solarize", "50%"}},
      {"Threshold", {"-grayscale", "Rec601Luma", "-threshold", "50%"}},
      {"Gamma", {"-gamma", "1.8"}},
      {"AutoLevel", {"-auto-level"}},
      {"HueSaturation", {"-modulate", "100,140,120"}},
      {"BrightnessContrast", {"-brightness-contrast", "10x31.2"}},
      {"GrayScale", {"-grayscale", "Rec601Luma"}},
      {"Negative", {"-negate"}},
  };
  std::string dir = "/tmp/kx-effects-bench-" + std::to_string(getpid()), in = dir + "/in.bmp", outBmp = dir + "/out.bmp";
  std::u16string in16(in.begin(), in.end());
  if (TimeRun({"mkdir", "-p", dir}) < 0 || !CKXImage(sample).Save(in16.c_str(), CXIMAGE_FORMAT_BMP)) {
    std::printf("no ImageMagick comparison (cannot write %s)\n", in.c_str());
    return 0;
  }
  std::printf("\nImageMagick (%s): its start, read and write of the same BMP taken off\n", Convert().c_str());
  std::printf("%-20s %-40s %8s %8s %6s | %8s %8s %6s | %8s\n", "effect", "convert", "ours ms", "IM ms", "ratio", "ours ms",
              "IM ms", "ratio", "PSNR");
  std::printf("%-20s %-40s %24d | %24d |\n", "", "", allCores, 2);
  for (const Pair& p : pairs) {
    if (!ours[0].count(p.ours)) continue;
    double im[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass) {
      Pin(pass == 1);
      std::vector<double> base;
      for (int r = 0; r < repeats; ++r) base.push_back(TimeRun({Convert(), in, "BMP3:" + outBmp}));
      const double baseline = Median(base);
      // Cheap operations are chained ten times in one run so that their own
      // time stands out of the start-up and read time.
      for (int chain : {1, 10}) {
        std::vector<double> times;
        std::vector<std::string> args = {Convert(), in};
        for (int k = 0; k < chain; ++k) args.insert(args.end(), p.args.begin(), p.args.end());
        args.push_back("BMP3:" + outBmp);
        for (int r = 0; r < repeats; ++r) times.push_back(TimeRun(args));
        im[pass] = std::max(0.01, (Median(times) - baseline) / chain);
        if (chain == 1 && (im[pass] > 300 || baseline < 0)) break;
      }
    }
    Pin(false);
    // The picture of a single application, for the distance.
    std::vector<std::string> one = {Convert(), in};
    one.insert(one.end(), p.args.begin(), p.args.end());
    one.push_back("BMP3:" + outBmp);
    double dB = -1;
    CKXImage theirs;
    std::u16string out16(outBmp.begin(), outBmp.end());
    if (TimeRun(one) >= 0 && theirs.Load(out16.c_str())) dB = Psnr(results[p.ours], theirs);
    std::string args;
    for (const auto& a : p.args) args += (a.size() > 24 ? a.substr(0, 21) + "..." : a) + " ";
    std::printf("%-20s %-40s %8.1f %8.1f %6.2f | %8.1f %8.1f %6.2f | %5.1f dB\n", p.ours, args.c_str(), ours[0][p.ours],
                im[0], im[0] / ours[0][p.ours], ours[1][p.ours], im[1], im[1] / ours[1][p.ours], dB);
  }
  std::printf("ratio = ImageMagick's time / ours (above 1: ours is faster); PSNR between our result and IM's\n");
  TimeRun({"rm", "-rf", dir});
  return 0;
}
