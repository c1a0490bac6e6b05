// Times every effect on a generated 1920 x 1080 picture (all cores) and,
// for the operations ImageMagick shares, runs convert on the same picture
// and prints the ratio. Usage: effects_bench [repeats]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "bench/kximage-effects/effect_table.h"
#include "kximage/core/parallel.h"

extern char** environ;

namespace {

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Milliseconds of one run of argv (no shell); negative when it fails.
double TimeRun(const std::vector<std::string>& argv) {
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

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
  const CKXImage sample = SamplePicture(1920, 1080);
  CKXImage portrait;
  const bool havePortrait = Portrait(portrait);
  const char* faceOps[] = {"SkinSanding", "EyeEnlarge", "FaceLift", "RedEyeRemove", "EyeShadow", "Blush", "LipGloss"};
  std::printf("picture 1920x1080, %d worker threads, median of %d runs\n", kx::PoolSize(), repeats);
  std::printf("%-22s %10s\n", "effect", "ms");
  std::map<std::string, double> ours;
  for (const EffectRow& row : EffectTable()) {
    bool face = std::find(std::begin(faceOps), std::end(faceOps), row.name) != std::end(faceOps);
    const CKXImage& src = face && havePortrait ? portrait : sample;
    std::vector<double> times;
    bool ok = true;
    for (int r = 0; r < repeats; ++r) {
      CKXImage img(src);
      double t0 = Now();
      ok = row.run(img) && ok;
      times.push_back(Now() - t0);
    }
    ours[row.name] = Median(times);
    std::printf("%-22s %10.1f%s\n", row.name.c_str(), ours[row.name], ok ? "" : "  (returned false)");
  }

  // ImageMagick: the same picture as BMP; its decode time is measured alone
  // and taken off, so the ratio compares the operations.
  struct Pair {
    const char* ours;
    std::vector<std::string> args;
  } pairs[] = {
      {"GaussianBlur_8", {"-blur", "0x8"}},
      {"BlurMotion", {"-motion-blur", "0x7+0"}},
      {"BlurRadial", {"-radial-blur", "10"}},
      {"Twist", {"-swirl", "180"}},
      {"Bulge", {"-implode", "-0.5"}},
      {"Wave", {"-wave", "6x60"}},
      {"OilPaint", {"-paint", "4"}},
      {"PencilSketch", {"-sketch", "0x5+45"}},
      {"Filter_Emboss", {"-emboss", "1"}},
      {"Posterize", {"+dither", "-posterize", "4"}},
      {"Solarize", {"-solarize", "50%"}},
      {"Threshold", {"-threshold", "50%"}},
      {"Gamma", {"-gamma", "1.8"}},
      {"AutoLevel", {"-auto-level"}},
      {"HueSaturation", {"-modulate", "100,140,110"}},
      {"BrightnessContrast", {"-sigmoidal-contrast", "3x50%"}},
  };
  std::string dir = "/tmp/kx-effects-bench-" + std::to_string(getpid()), in = dir + "/in.bmp";
  std::string inW(in);
  std::u16string in16(inW.begin(), inW.end());
  if (TimeRun({"mkdir", "-p", dir}) < 0 || !CKXImage(sample).Save(in16.c_str(), CXIMAGE_FORMAT_BMP)) {
    std::printf("no ImageMagick comparison (cannot write %s)\n", in.c_str());
    return 0;
  }
  std::vector<double> base;
  for (int r = 0; r < repeats; ++r) base.push_back(TimeRun({Convert(), in, "null:"}));
  const double baseline = Median(base);
  if (baseline < 0) {
    std::printf("no ImageMagick comparison (convert missing)\n");
    return 0;
  }
  std::printf("\nImageMagick (%s), its read time %.1f ms taken off\n", Convert().c_str(), baseline);
  std::printf("%-22s %-28s %10s %10s %8s\n", "effect", "convert", "ours ms", "IM ms", "IM/ours");
  for (const Pair& p : pairs) {
    // Cheap operations are chained ten times in one run so that their own
    // time stands out of the start-up and read time.
    double im = 0;
    for (int chain : {1, 10}) {
      std::vector<double> times;
      std::vector<std::string> argv = {Convert(), in};
      for (int k = 0; k < chain; ++k) argv.insert(argv.end(), p.args.begin(), p.args.end());
      argv.push_back("null:");
      for (int r = 0; r < repeats; ++r) times.push_back(TimeRun(argv));
      im = std::max(0.01, (Median(times) - baseline) / chain);
      if (chain == 1 && im > 300) break;
    }
    std::string args;
    for (const auto& a : p.args) args += a + " ";
    std::printf("%-22s %-28s %10.1f %10.1f %8.2f\n", p.ours, args.c_str(), ours[p.ours], im, im / ours[p.ours]);
  }
  TimeRun({"rm", "-rf", dir});
  return 0;
}
