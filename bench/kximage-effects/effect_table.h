// Every effect of the picture library with typical values, for the
// benchmark and the gallery. A null run means "needs a face".
#pragma once

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kximage/effect_descriptions.h"
#include "kximage/kximage.h"
#include "kximage/warper.h"

// Builds a deterministic test picture and a list of named calls that each run one picture effect
// with fixed settings. EffectTable gathers the list: described effects come first, with arguments
// prepared by BenchArgs, then those rows from HandRows whose names are not yet taken. The name is
// therefore the key that decides which of two rows survives. A row's call works on the picture it
// is handed, so timing or comparing effects calls for a fresh copy for each run.
struct EffectRow {
  std::string name;
  // Returns the effect's own success flag. Test it before calling, since an empty std::function
  // throws std::bad_function_call.
  std::function<bool(CKXImage&)> run;
};

// A busy test picture: gradients, discs, stripes and grain.
inline CKXImage SamplePicture(long w, long h) {
  CKXImage img;
  // 24 bits matches the loop below, which writes three bytes per pixel and steps p by 3.
  img.Create(w, h, 24);
  for (long y = 0; y < h; ++y) {
    // The row address is fetched again for each y, because bitmap rows may end in padding that p
    // does not step over.
    BYTE* p = img.GetBits(y);
    for (long x = 0; x < w; ++x, p += 3) {
      double u = double(x) / w, v = double(y) / h;
      // Distance is measured in fractions of width and height, so the disc keeps its relative
      // place at any size and becomes an ellipse when the picture is not square.
      double disc = std::hypot(u - 0.35, v - 0.55) < 0.2 ? 1 : 0;
      // Integer division makes 40-pixel cells, and the parity of their sum alternates both ways.
      // At (45, 10) the sum is 1 and 0.15 is added; at (45, 45) it is 2 and nothing is.
      double stripes = (long(x / 40 + y / 40) & 1) ? 0.15 : 0;
      // Hashing the position instead of drawing random numbers gives the same grain on every run.
      // Keeping the top 5 of 32 bits limits n to 0..31.
      unsigned n = unsigned(x * 2654435761u ^ y * 40503u) >> 27;
      // The factor (1 - disc) switches the gradient off inside the disc, where the flat colour
      // replaces it.
      p[0] = BYTE(std::min(255.0, 255 * (0.2 + 0.5 * v + stripes) * (1 - disc) + 60 * disc + n));
      p[1] = BYTE(std::min(255.0, 255 * (0.3 + 0.4 * u) * (1 - disc) + 140 * disc + n));
      // The upper clamp matters here: inside the disc 240 plus grain of up to 31 can reach 271,
      // which does not fit a BYTE.
      p[2] = BYTE(std::min(255.0, 255 * (0.6 - 0.4 * v + stripes) * (1 - disc) + 240 * disc + n));
    }
  }
  return img;
}

inline std::vector<EffectRow> HandRows() {
  // These tables are static so that the lambdas can use them without a capture and they stay valid
  // after the function returns.
  static const long emboss[9] = {0, 0, -1, 0, 0, 0, 1, 0, 0};
  // The weights add up to 15 - 8 = 7, the number passed along with this kernel; the soften weights
  // likewise add up to 8 + 8 = 16.
  static const long sharpen[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};
  static const long soften[9] = {1, 1, 1, 1, 8, 1, 1, 1, 1};
  static BYTE curve[256];
  // A power below 1 lifts the middle tones and leaves the ends fixed: 0 stays 0, 64 becomes 96 and
  // 255 stays 255.
  for (int i = 0; i < 256; ++i) curve[i] = BYTE(255.0 * std::pow(i / 255.0, 0.7));
  static const DWORD shadow[3] = {0xCC800044, 0xCC800044, 0xCC800044};
  return {
      {"Filter_Emboss", [](CKXImage& i) { return i.Filter(emboss, 3, -1, 127); }},
      {"Filter_Sharpen", [](CKXImage& i) { return i.Filter(sharpen, 3, 7, 0); }},
      {"Filter_Soften", [](CKXImage& i) { return i.Filter(soften, 3, 16, 0); }},
      {"Edge", [](CKXImage& i) { return i.Edge(2); }},
      {"Negative", [](CKXImage& i) { return i.Negative(); }},
      {"Noise", [](CKXImage& i) { return i.Noise(50); }},
      {"GaussianBlur_8", [](CKXImage& i) { return i.GaussianBlur(8.0f); }},
      {"GaussianBlur_2", [](CKXImage& i) { return i.GaussianBlur(2.0f); }},
      {"ShiftRGB", [](CKXImage& i) { return i.ShiftRGB(30, 0, -30); }},
      {"GrayScale", [](CKXImage& i) { return i.EffectGrayScale(); }},
      {"InvertedImage", [](CKXImage& i) { return i.EffectInvertedImage(0.4f, 0.6f, 0.0f); }},
      {"Threshold", [](CKXImage& i) { return i.EffectThreshold(128); }},
      {"Threshold2", [](CKXImage& i) { return i.EffectThreshold2(128, true, RGBQUAD{255, 255, 255, 255}, true); }},
      {"Posterize", [](CKXImage& i) { return i.EffectPosterize(4); }},
      {"Solarize", [](CKXImage& i) { return i.EffectSolarize(128); }},
      {"HalftoneM3", [](CKXImage& i) { return i.EffectHalftoneM3(); }},
      {"Gamma", [](CKXImage& i) { return i.EffectGamma(180); }},
      {"ColorTone", [](CKXImage& i) { return i.EffectColorTone(RGBQUAD{0, 255, 0, 0}, 200); }},
      {"BrightnessContrast", [](CKXImage& i) { return i.EffectBrightnessContrast(10, 40); }},
      {"HueSaturation", [](CKXImage& i) { return i.EffectHueSaturation(20, 40); }},
      {"AdjustRGB", [](CKXImage& i) { return i.EffectAdjustRGB(40, 0, -20); }},
      {"ColorBalance", [](CKXImage& i) { return i.EffectColorBalance(true, 1, 60, -20, -40); }},
      {"ColorLevel", [](CKXImage& i) { return i.EffectColorLevel(30, 1.3f, 220, 0, 255, 7); }},
      {"Curve", [](CKXImage& i) { return i.EffectCurve(curve, 7); }},
      {"AutoLevel", [](CKXImage& i) { return i.AutoLevel(); }},
      {"AutoControst", [](CKXImage& i) { return i.AutoControst(); }},
      {"FillGradient", [](CKXImage& i) { return i.FillGradient(RGBQUAD{192, 128, 32, 255}, RGBQUAD{255, 255, 255, 255}, 1); }},
      {"Blinds", [](CKXImage& i) { return i.EffectBlinds(0, 40, 60, RGBQUAD{255, 255, 255, 255}); }},
      {"Supernova", [](CKXImage& i) {
         // The point is taken from the picture's size, so it keeps its relative place at any
         // resolution.
         return i.EffectSupernova(POINT{LONG(i.GetWidth() / 3), LONG(i.GetHeight() * 2 / 3)}, RGBQUAD{255, 255, 60, 255}, 40, 100);
       }},
      {"LensFlare", [](CKXImage& i) { return i.EffectLensFlare(POINT{LONG(i.GetWidth() / 5), LONG(i.GetHeight() * 4 / 5)}); }},
      {"SetTransparentColor", [](CKXImage& i) { return i.SetTransparentColor(i.GetPixelColor(0, 0), 20, 0); }},
      {"BlurRadial", [](CKXImage& i) { return i.EffectBlurRadial(10); }},
      {"BlurZoom", [](CKXImage& i) { return i.EffectBlurZoom(30); }},
      {"BlurMotion", [](CKXImage& i) { return i.EffectBlurMotion(20, 0); }},
      {"Feather", [](CKXImage& i) { return i.EffectFeather(20); }},
      {"BackgroundDeficiency", [](CKXImage& i) { return i.EffectBackgroundDeficiency(10.0f); }},
      {"BGBlurMotion", [](CKXImage& i) { return i.EffectBGBlurMotion(40, 0); }},
      {"Bulge", [](CKXImage& i) { return i.EffectBulge(100, i.GetWidth() / 2, i.GetHeight() / 2); }},
      {"Twist", [](CKXImage& i) { return i.EffectTwist(20, 200); }},
      {"Wave", [](CKXImage& i) { return i.EffectWave(6, 6); }},
      {"Ripple", [](CKXImage& i) { return i.EffectRipple(38, 15, true); }},
      {"Ribbon", [](CKXImage& i) { return i.EffectRibbon(30, 30); }},
      {"Shift", [](CKXImage& i) { return i.EffectShift(10); }},
      {"Illusion", [](CKXImage& i) { return i.EffectIllusion(3); }},
      {"Mosaic", [](CKXImage& i) { return i.EffectMosaic(16); }},
      {"Splash", [](CKXImage& i) { return i.EffectSplash(5); }},
      {"TileReflection", [](CKXImage& i) { return i.EffectTileReflection(100, 20, 45); }},
      {"RaiseFrame", [](CKXImage& i) { return i.EffectRaiseFrame(20); }},
      {"3DGrid", [](CKXImage& i) { return i.Effect3DGrid(60, 128); }},
      {"Noisify", [](CKXImage& i) { return i.EffectNoisify(50, false); }},
      {"OilPaint", [](CKXImage& i) { return i.EffectOilPaint(4, 20.0f); }},
      {"PencilSketch", [](CKXImage& i) { return i.EffectPencilSketch(5, 3); }},
      {"NlMeansDenoising", [](CKXImage& i) { return i.NlMeansDenoising(10.0f); }},
      {"RemoveWatermark", [](CKXImage& i) {
         CxImage mask;
         // The && stops at a mask that could not be made, so InPaint never runs with one and the
         // row reports failure.
         return i.GetImageMask(&mask) && i.InPaint(&mask, 3.0, 1);
       }},
      {"DetailEnhance", [](CKXImage& i) { return i.DetailEnhance(10.0f, 0.15f); }},
      {"Cutout", [](CKXImage& i) {
         const long w = i.GetWidth(), h = i.GetHeight();
         CxImage m;
         m.Create(w, h, 32);
         // The mask is cleared first, as the marks painted afterwards have to lie on top of it.
         m.SetRectColor(0, 0, w, h, RGBQUAD{0, 0, 0, 0}, true);
         m.SetRectColor(0, 0, w / 10, h * 3 / 10, RGBQUAD{0, 0, 255, 255}, true);
         m.SetRectColor(w * 9 / 10, 0, w, h * 3 / 10, RGBQUAD{0, 0, 255, 255}, true);
         // Multiplying before dividing keeps the rounding small. On a 1000 x 800 picture this box
         // runs from (400, 160) to (600, 640), between two marks at the left and right edges.
         m.SetRectColor(w * 4 / 10, h * 2 / 10, w * 6 / 10, h * 8 / 10, RGBQUAD{0, 255, 0, 255}, true);
         return i.Cutout(&m, 500, 500);
       }},
      {"Resynthesizer", [](CKXImage& i) {
         const long w = i.GetWidth(), h = i.GetHeight();
         CxImage m;
         m.Create(w, h, 32);
         m.SetRectColor(0, 0, w, h, RGBQUAD{0, 0, 0, 0}, true);
         // On a 1000 x 800 picture the marked box runs from (250, 400) to (350, 480). Its alpha is
         // 160, unlike the opaque marks used for Cutout.
         m.SetRectColor(w / 4, h / 2, w / 4 + w / 10, h / 2 + h / 10, RGBQUAD{0, 0, 255, 160}, true);
         return i.Resynthesizer(&m);
       }},
      {"SkinSanding", [](CKXImage& i) { return i.SkinSanding(4.0, 8.0); }},
      {"EyeEnlarge", [](CKXImage& i) { return i.EyeEnlarge(); }},
      {"FaceLift", [](CKXImage& i) { return i.FaceLift(); }},
      {"RemoveAcne", [](CKXImage& i) { return i.RemoveAcne(i.GetWidth() / 2, i.GetHeight() / 2, 40, 40); }},
      {"RedEyeRemove", [](CKXImage& i) { return i.RedEyeRemove(0.8f); }},
      {"EyeShadow", [](CKXImage& i) { return i.EyeShadow(u"", shadow); }},
      {"Blush", [](CKXImage& i) { return i.Blush(u"", 0x4C0000FF); }},
      {"LipGloss", [](CKXImage& i) { return i.LipGloss(RGBQUAD{255, 0, 255, 76}); }},
      {"WarperGrow", [](CKXImage& i) { return i.WarperGrow(i.GetWidth() / 2.0f, i.GetHeight() / 2.0f, 300); }},
      {"WarperShrink", [](CKXImage& i) { return i.WarperShrink(i.GetWidth() / 2.0f, i.GetHeight() / 2.0f, 300); }},
      {"WarperPush", [](CKXImage& i) {
         ImageWarper::ImageData d;
         // The buffer gets the picture's own row stride, so the copies of GetEffWidth bytes below
         // fit each row in both directions. A failed Resize leaves the picture untouched.
         if (!d.Resize(int(i.GetWidth()), int(i.GetHeight()), i.GetBpp() / 8, int(i.GetEffWidth()))) return false;
         for (long y = 0; y < long(i.GetHeight()); ++y) std::memcpy(d.Row(int(y)), i.GetBits(y), i.GetEffWidth());
         ImageWarper::Warper w(d);
         POINT p{LONG(i.GetWidth() / 2), LONG(i.GetHeight() / 2)};
         w.BeginWarp(p, 200, 0);
         // Each point is a position, not a step: the drag moves 8 pixels at a time and ends 80 to
         // the right of its start.
         for (int k = 1; k <= 10; ++k) w.UpdateWarp(POINT{p.x + k * 8, p.y});
         w.EndWarp(nullptr);
         // The warp happens in the buffer, so the picture changes only with this copy back, made
         // after the stroke has ended.
         for (long y = 0; y < long(i.GetHeight()); ++y) std::memcpy(i.GetBits(y), d.Row(int(y)), i.GetEffWidth());
         return true;
       }},
      {"AnimationScreen", [](CKXImage& i) { return i.AnimationScreen(1, 3, RGBQUAD{0, 0, 0, 255}, true, 5); }},
      {"AnimationScreen2", [](CKXImage& i) {
         // An inverted copy serves as the second picture, so that the two clearly differ.
         CKXImage other(i);
         other.EffectInvert();
         return i.AnimationScreen2(1, 3, &other, true, 5);
       }},
      {"AnimationGradient", [](CKXImage& i) { return i.AnimationGradient(RGBQUAD{0, 0, 0, 255}, 3, 5); }},
  };
}

// The values a benchmark run gives a described effect: its start values, and
// for the opener-chosen ones an ordinary strength.
inline ST_EffectArgs BenchArgs(const ST_EffectDescription& d) {
  // Order matters below: family values replace the start values, and the checks by name come last
  // so that they win over both.
  ST_EffectArgs a = d.StartArgs();
  if (d.family == EFFECT_NO_OPTION) {
    a.v[0] = 40;
    a.v[4] = 128;
    a.d[0] = 4.0;
    a.d[1] = 8.0;
  }
  if (d.family == EFFECT_OWN_DIALOG) {
    a.colour = RGBQUAD{255, 255, 60, 255};
    // Same curve formula as in HandRows.
    for (int i = 0; i < 256; ++i) a.levels[i] = BYTE(255.0 * std::pow(i / 255.0, 0.7));
  }
  // Wrapping the name in std::string makes == compare the text and not pointers.
  if (std::string(d.name) == "ColorLevel") {
    // v[0] and v[2] are not set here and keep what the steps above left in them.
    a.v[1] = 220;
    a.v[3] = 255;
    a.v[4] = 7;
    a.d[0] = 1.3;
  }
  if (std::string(d.name) == "Curve") a.v[0] = 7;
  // Start values that change the picture, the same as the peers are given.
  if (std::string(d.name) == "Gamma") a.v[0] = 180;
  // The same pair, 10 and 40, as in the hand-written row of this name.
  if (std::string(d.name) == "BrightnessContrast") {
    a.v[0] = 10;
    a.v[1] = 40;
  }
  if (std::string(d.name) == "HueSaturation") {
    a.v[0] = 20;
    a.v[1] = 40;
  }
  return a;
}

// Every described effect (the effect description table), then the library's
// other operations under names of their own.
inline std::vector<EffectRow> EffectTable() {
  std::vector<EffectRow> rows;
  int n = 0;
  const ST_EffectDescription* table = GetEffectDescriptions(&n);
  for (int i = 0; i < n; ++i) {
    // The lambda keeps this pointer, so the description table must outlive the returned rows. The
    // arguments are captured by value and prepared once, outside the effect's run.
    const ST_EffectDescription* d = &table[i];
    const ST_EffectArgs args = BenchArgs(*d);
    rows.push_back({d->name, [d, args](CKXImage& img) { return d->run(img, args); }});
  }
  for (EffectRow& r : HandRows()) {
    bool described = false;
    // The search also covers hand rows already added, so of two with the same name the first
    // stays. Names must match exactly, including case.
    for (const EffectRow& x : rows) described = described || x.name == r.name;
    // The move comes after the name check, because it may leave r.name empty.
    if (!described) rows.push_back(std::move(r));
  }
  return rows;
}
