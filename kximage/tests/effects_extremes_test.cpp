// Values no caller should pass, passed anyway (a command line or a preset
// file can): every effect clamps or refuses them, never crashes, never
// runs away, and a refusal leaves the picture as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "fixtures.h"

namespace {

// Tries each effect in a table with extreme integer and floating values and checks that it neither
// throws, crashes nor hangs. Ops() builds the table, the test forks one child for each entry, and
// RunAll in that child walks 8 x 7 = 56 value pairs, each on its own copy of the same source
// picture. What goes wrong in a child reaches the parent only as an exit status or a signal, so
// the checks after waitpid are what make the test itself fail.
struct Op {
  const char* name;
  // l feeds the integer values, d the floating ones.
  std::function<bool(CKXImage&, long l, double d)> run;
};

// Each lambda fits one effect's signature to the common (l, d) form. An effect that uses only l
// still runs for every pair, so it sees each integer seven times. A new effect needs only an entry
// here, and its name is what failure messages show.
std::vector<Op> Ops() {
  // RGBQUAD lists blue, green, red, alpha, so this is a green. The lambdas capture it by value
  // because they outlive this local.
  const RGBQUAD c{10, 200, 30, 255};
  return {
      {"InvertedImage", [](CKXImage& i, long, double d) { return i.EffectInvertedImage(float(d), float(d), 0.5f); }},
      {"ShiftRGB", [](CKXImage& i, long l, double) { return i.EffectShiftRGB(l, -l, l); }},
      {"Threshold", [](CKXImage& i, long l, double) { return i.EffectThreshold(l); }},
      {"Posterize", [](CKXImage& i, long l, double) { return i.EffectPosterize(l); }},
      {"Solarize", [](CKXImage& i, long l, double) { return i.EffectSolarize(l); }},
      {"Gamma", [](CKXImage& i, long l, double) { return i.EffectGamma(l); }},
      {"ColorTone", [c](CKXImage& i, long l, double) { return i.EffectColorTone(c, l); }},
      {"BrightnessContrast", [](CKXImage& i, long l, double) { return i.EffectBrightnessContrast(l, -l); }},
      {"HueSaturation", [](CKXImage& i, long l, double) { return i.EffectHueSaturation(l, l); }},
      {"AdjustRGB", [](CKXImage& i, long l, double) { return i.EffectAdjustRGB(l, l, -l); }},
      {"ColorBalance", [](CKXImage& i, long l, double) { return i.EffectColorBalance(true, l, l, -l, l); }},
      {"ColorLevel",
       [](CKXImage& i, long l, double d) {
         // The DWORD casts wrap negative values: l = 3 passes 3 as the first level and 4294967293
         // as the third, while l = -1 passes 4294967295 and 1, which puts the first above the
         // third.
         return i.EffectColorLevel(DWORD(l), float(d), DWORD(-l), DWORD(l), DWORD(l), l);
       }},
      {"FillGradient", [c](CKXImage& i, long l, double) { return i.FillGradient(c, c, l); }},
      {"Blinds", [c](CKXImage& i, long l, double) { return i.EffectBlinds(l, l, l, c); }},
      {"Supernova",
       [c](CKXImage& i, long l, double) { return i.EffectSupernova(POINT{LONG(l), LONG(-l)}, c, l, l); }},
      {"LensFlare", [](CKXImage& i, long l, double) { return i.EffectLensFlare(POINT{LONG(l), LONG(l)}); }},
      {"SetTransparentColor", [c](CKXImage& i, long l, double) { return i.SetTransparentColor(c, l, 128); }},
      {"BlurRadial", [](CKXImage& i, long l, double d) { return i.EffectBlurRadial(l, d, d); }},
      {"BlurZoom", [](CKXImage& i, long l, double d) { return i.EffectBlurZoom(l, d, -d); }},
      {"BlurMotion", [](CKXImage& i, long l, double) { return i.EffectBlurMotion(l, l); }},
      {"Feather", [](CKXImage& i, long l, double) { return i.EffectFeather(l); }},
      {"BackgroundDeficiency", [](CKXImage& i, long, double d) { return i.EffectBackgroundDeficiency(float(d)); }},
      {"BGBlurMotion", [](CKXImage& i, long l, double) { return i.EffectBGBlurMotion(l, -l); }},
      {"Bulge", [](CKXImage& i, long l, double d) { return i.EffectBulge(l, d, d); }},
      {"Twist", [](CKXImage& i, long l, double d) { return i.EffectTwist(l, l, d, d); }},
      {"Wave", [](CKXImage& i, long l, double d) { return i.EffectWave(l, l, d); }},
      {"Ripple", [](CKXImage& i, long l, double) { return i.EffectRipple(l, l, true); }},
      {"Ribbon", [](CKXImage& i, long l, double) { return i.EffectRibbon(l, l); }},
      {"Shift", [](CKXImage& i, long l, double) { return i.EffectShift(l); }},
      {"Illusion", [](CKXImage& i, long l, double) { return i.EffectIllusion(l); }},
      {"Mosaic", [](CKXImage& i, long l, double) { return i.EffectMosaic(l); }},
      {"Splash", [](CKXImage& i, long l, double) { return i.EffectSplash(l); }},
      {"TileReflection", [](CKXImage& i, long l, double) { return i.EffectTileReflection(l, l, l); }},
      {"RaiseFrame", [](CKXImage& i, long l, double) { return i.EffectRaiseFrame(l); }},
      {"3DGrid", [](CKXImage& i, long l, double) { return i.Effect3DGrid(l, l); }},
      {"Noisify", [](CKXImage& i, long l, double) { return i.EffectNoisify(l, false); }},
      {"OilPaint", [](CKXImage& i, long l, double d) { return i.EffectOilPaint(l, float(d)); }},
      {"PencilSketch", [](CKXImage& i, long l, double) { return i.EffectPencilSketch(l, l); }},
      {"NlMeansDenoising", [](CKXImage& i, long, double d) { return i.NlMeansDenoising(float(d)); }},
      {"DetailEnhance", [](CKXImage& i, long, double d) { return i.DetailEnhance(float(d), float(d)); }},
      {"SkinSanding", [](CKXImage& i, long, double d) { return i.SkinSanding(d, d); }},
      {"RemoveAcne", [](CKXImage& i, long l, double) { return i.RemoveAcne(l, l, l, l); }},
      {"RedEyeRemove", [](CKXImage& i, long, double d) { return i.RedEyeRemove(float(d)); }},
      {"WarperGrow", [](CKXImage& i, long l, double d) { return i.WarperGrow(float(d), float(d), l); }},
      {"WarperShrink", [](CKXImage& i, long l, double d) { return i.WarperShrink(float(d), float(-d), l); }},
      {"AnimationScreen", [c](CKXImage& i, long l, double) { return i.AnimationScreen(l, l, c, true, l); }},
      {"AnimationGradient", [c](CKXImage& i, long l, double) { return i.AnimationGradient(c, l, l); }},
      {"Edge", [](CKXImage& i, long l, double) { return i.Edge(l); }},
      {"Noise", [](CKXImage& i, long l, double) { return i.Noise(l); }},
      {"GaussianBlur", [](CKXImage& i, long, double d) { return i.GaussianBlur(float(d)); }},
      {"Rotate", [](CKXImage& i, long, double d) { return i.Rotate(float(d)); }},
      {"Resample", [](CKXImage& i, long l, double) { return i.Zoom(l, l); }},
      {"Expand", [c](CKXImage& i, long l, double) { return i.ExpandKX(l, l, -l, l, c); }},
      {"CropZoom", [](CKXImage& i, long l, double) { return i.CropZoomIncFrame(l, l); }},
  };
}

// Every value pair on one effect, in a child process, so that one crash or
// one effect that never ends names itself and the others still run.
void RunAll(const Op& op, const CKXImage& src) {
  const double inf = std::numeric_limits<double>::infinity();
  // The LONG_ limits differ from the INT_ ones only where long is wider than int; there they show
  // up an effect that narrows its argument before checking it. The small values give effects a
  // chance to accept and do real work.
  const long longs[] = {LONG_MIN, INT_MIN, -1, 0, 1, 3, INT_MAX, LONG_MAX};
  // 1e308 is finite as a double but beyond the largest float, about 3.4e38, so it also strains the
  // float(d) casts in the table.
  const double doubles[] = {std::nan(""), inf, -inf, 1e308, -1e308, 0.0, 2.5};
  for (long l : longs)
    for (double d : doubles) {
      // A new copy for each pair keeps an accepted call, which may resize or recolour the picture,
      // from affecting the next pair.
      CKXImage img(src);
      bool ok = true;
      // A throw leaves RunAll at once, so the remaining pairs of this effect are skipped. The
      // failure stays recorded in the child, which then exits with 1.
      ASSERT_NO_THROW(ok = op.run(img, l, d)) << op.name << " " << l << " " << d;
      if (!ok) {
        // A refusal changes nothing (the size especially).
        EXPECT_EQ(img.GetWidth(), src.GetWidth()) << op.name << " " << l << " " << d;
        EXPECT_EQ(img.GetHeight(), src.GetHeight()) << op.name << " " << l << " " << d;
      } else {
        // Accepted calls such as Rotate or Expand may rightly change the size, so only validity is
        // asked for here.
        EXPECT_TRUE(img.IsValid()) << op.name << " " << l << " " << d;
      }
    }
}

TEST(EffectExtremes, NoValueCrashesOrRunsAway) {
  const CKXImage src = kxt::Pattern(24, 16, 24);
  for (const Op& op : Ops()) {
    // Text still sitting in stdio buffers would be copied into the child by fork and could then be
    // printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      // SIGALRM ends a process by default, so an endless effect appears to the parent as a death
      // by signal. The limit covers all 56 pairs of one effect together.
      alarm(120);  // generous: every pair on a 24 x 16 picture takes well under a second
      RunAll(op, src);
      // Without an exit here the child would go on round the loop and fork children of its own.
      // _exit also skips the exit handlers inherited from the parent.
      _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    // Waiting here means the effects run one after another, never side by side.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << op.name << " ended by signal " << WTERMSIG(status);
    // WEXITSTATUS has a meaning only after a normal exit. A child ended by a signal counts as 0
    // here because the check above has already reported it.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 0, 0) << op.name;
  }
}

}  // namespace
