// The effect description table (see effect_descriptions.h).
#include <algorithm>
#include <cstring>

#include "kximage/effect_descriptions.h"

namespace {

// The runners take the arguments by const reference, so the 256-entry levels table inside them is
// not copied for each call and no runner can alter the caller's values.
typedef const ST_EffectArgs& A;

// The weights add up to 16 (eight ones and an 8), the same 16 the Soften row passes to Filter with
// them. Change one and the other has to follow, or flat areas change brightness.
const long kSoften[9] = {1, 1, 1, 1, 8, 1, 1, 1, 1};
// Eight times -1 plus 15 gives 7, which is the 7 the Sharpen row passes along with this kernel.
const long kSharpen[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};
// Two opposite corners with weights -1 and 1 cancel out where the picture is flat, so only
// differences along that diagonal count. The Emboss row passes 127 as the last argument, a mid
// grey for those flat areas.
const long kEmboss[9] = {0, 0, -1, 0, 0, 0, 1, 0, 0};

// Has the same signature as the RUN lambdas, so its name can stand directly in the table's last
// required column. The arguments are ignored, hence the unnamed parameter. The mask is a local
// that lives until InPaint has returned.
bool RemoveWatermark(CKXImage& p, A) {
  // A picture whose mask finds nothing is still in-painted with the empty mask.
  CxImage mask;
  p.GetImageMask(&mask);
  return p.InPaint(&mask, 3.0, 1);
}

// Packs v[0..3], given as red, green, blue and a fourth byte, into an RGBQUAD, whose members start
// with blue; that is why the indices run 2, 1, 0, 3. For example v = {255, 128, 0, 0} becomes {0,
// 128, 255, 0}. Only the low byte of each value is kept, with no clamping: 300 turns into 44 and
// -1 into 255.
RGBQUAD ColourOfValues(A a) {
  return RGBQUAD{BYTE(a.v[2] & 0xFF), BYTE(a.v[1] & 0xFF), BYTE(a.v[0] & 0xFF), BYTE(a.v[3] & 0xFF)};
}

// Opens a runner that captures nothing, so it can be stored as a plain function pointer. The
// bodies rely on the parameter names p (the picture) and a (the arguments); those that need no
// arguments say (void)a to keep the compiler quiet about it.
#define RUN [](CKXImage & p, A a) -> bool
// A value whose limits do not depend on the picture. The empty u"" literal joins with the label
// and makes the whole string UTF-16, so the label has to be a string literal.
#define V(label, lo, hi, start) ST_EffectValue{u"" label, lo, hi, start, EFFECT_RANGE_FIXED}
// As V, but with the rule that Range() applies. Under the two short-side rules the hi given here
// is replaced by one computed from the picture, so the 2 written as hi for "Raise Frame" is not
// its real limit.
#define VR(label, lo, hi, start, rule) ST_EffectValue{u"" label, lo, hi, start, rule}
// Fills the values column of rows that describe no values; their count is 0, so neither
// StartArgs() nor Range() reads it.
#define NONE ST_EffectValue{nullptr, 0, 0, 0, EFFECT_RANGE_FIXED}

// Each row ties a family and type, a unique name and the described values to the runner that
// carries the effect out. Lookups return the first match, so a family and type pair or a name used
// twice would hide the later row. The name may not be null, because it goes to strcmp; the strings
// after it may. Trailing members left out of a row take their defaults. A runner may read more
// than its row describes: "Threshold" describes no value yet uses v[4], and "ThresholdDialog"
// describes one but also reads v[1], so callers must fill those slots themselves.
const ST_EffectDescription kTable[] = {
    // ---- one number ----
    {EFFECT_ONE_OPTION, 0, "BlurRadial", "BlurRadial", u"Radial Blur", 1, {V("Angle", 1, 45, 10)},
     RUN { (void)a; return p.EffectBlurRadial(a.v[0], 0.0, 0.0); }},
    {EFFECT_ONE_OPTION, 1, "BlurZoom", "BlurZoom", u"Zoom Blur", 1, {V("Length", 1, 100, 30)},
     RUN { return p.EffectBlurZoom(a.v[0], 0.0, 0.0); }},
    {EFFECT_ONE_OPTION, 2, "Illusion", "Illusion", u"Illusion", 1, {V("Amount", 2, 10, 3)},
     RUN { return p.EffectIllusion(a.v[0]); }},
    {EFFECT_ONE_OPTION, 3, "Mosaic", "Mosaic", u"Mosaic", 1, {V("Size", 2, 100, 10)},
     RUN { return p.EffectMosaic(a.v[0]); }, true, 1u},
    {EFFECT_ONE_OPTION, 4, "Noisify", "Noisify", u"Noisy", 1, {V("Level", 1, 100, 50)},
     RUN { return p.EffectNoisify(std::min(100L, std::max(1L, a.v[0])), false); }},
    {EFFECT_ONE_OPTION, 5, "Posterize", "Posterize", u"Posterize", 1, {V("Level", 2, 20, 4)},
     RUN { return p.EffectPosterize(a.v[0]); }, true},
    {EFFECT_ONE_OPTION, 6, "RaiseFrame", "RaiseFrame", u"Raise Frame", 1,
     {VR("Size", 2, 2, 10, EFFECT_RANGE_HALF_SHORT_SIDE)}, RUN { return p.EffectRaiseFrame(std::max(1L, a.v[0])); }},
    {EFFECT_ONE_OPTION, 7, "Splash", "Splash", u"Splash", 1, {V("Size", 3, 64, 3)},
     RUN { return p.EffectSplash(a.v[0]); }},
    {EFFECT_ONE_OPTION, 8, "Shift", "Shift", u"Shift", 1, {V("Size", 2, 50, 10)},
     RUN { return p.EffectShift(a.v[0]); }},
    {EFFECT_ONE_OPTION, 9, "Bulge", "Bulge", u"Bulge", 1, {V("Level", -200, 100, 100)},
     RUN {
       // The centre is the integer halves of the picture's size.
       return p.EffectBulge(a.v[0], double(long(p.GetWidth()) / 2), double(long(p.GetHeight()) / 2));
     }},
    {EFFECT_ONE_OPTION, 10, "Gamma", "Gamma", u"Gamma", 1, {V("Gamma", 1, 200, 100)},
     RUN { return p.EffectGamma(a.v[0]); }, true},
    {EFFECT_ONE_OPTION, 11, "GaussianBlur", nullptr, u"Gaussian Blur", 1, {V("Radius", 1, 100, 1)},
     RUN { return p.GaussianBlur(float(a.v[0])); }, true, 1u},
    {EFFECT_ONE_OPTION, 12, "BackgroundDeficiency", nullptr, u"Selective Focus", 1, {V("Radius", 1, 12, 10)},
     RUN { return p.EffectBackgroundDeficiency(float(a.v[0])); }},
    {EFFECT_ONE_OPTION, 13, "Feather", nullptr, u"Feather", 1, {V("Feather", 1, 500, 4)},
     RUN { return p.EffectFeather(a.v[0]); }},
    {EFFECT_ONE_OPTION, 14, "NlMeansDenoising", nullptr, u"Denoising", 1, {V("Strength", 3, 100, 10)},
     RUN { return p.NlMeansDenoising(float(a.v[0])); }},
    {EFFECT_ONE_OPTION, 15, "SetTransparent", nullptr, u"Set Transparent", 1, {V("Alpha", 0, 100, 50)},
     RUN { return p.IsValid() && p.AlphaSetFromSelection(EffectPercentToAlpha(a.v[0])); }},

    // ---- two numbers ----
    {EFFECT_TWO_OPTION, 0, "BlurMotion", "BlurMotion", u"Motion Blur", 2,
     {V("Length", 1, 200, 20), V("Angle", 0, 360, 0)}, RUN { return p.EffectBlurMotion(a.v[0], a.v[1]); }, true, 1u},
    {EFFECT_TWO_OPTION, 1, "3DGrid", "Grid3D", u"3DGrid", 2,
     {VR("Size", 2, 2, 10, EFFECT_RANGE_SHORT_SIDE), V("Depth", 32, 128, 128)},
     RUN { return p.Effect3DGrid(std::max(1L, a.v[0]), a.v[1]); }},
    {EFFECT_TWO_OPTION, 2, "TileReflection", "TileReflection", u"Glass Tile", 2,
     {VR("Size", 2, 2, 100, EFFECT_RANGE_SHORT_SIDE), V("Amount", -20, 20, 20)},
     RUN { return p.EffectTileReflection(a.v[0], a.v[1], 45); }},
    {EFFECT_TWO_OPTION, 3, "Ribbon", "Ribbon", u"Ribbon", 2, {V("Amplitude", 0, 100, 30), V("Frequency", 0, 100, 30)},
     RUN { return p.EffectRibbon(a.v[0], a.v[1]); }},
    {EFFECT_TWO_OPTION, 4, "Twist", "Twist", u"Twist", 2, {V("Twist", -45, 45, 20), V("Size", 1, 200, 200)},
     RUN { return p.EffectTwist(a.v[0], a.v[1], 0.0, 0.0); }},
    {EFFECT_TWO_OPTION, 5, "Wave", "Wave", u"Wave", 2, {V("Wavelength", 1, 50, 6), V("Amplitude", 1, 50, 6)},
     RUN { return p.EffectWave(a.v[0], a.v[1], 0.0); }},
    {EFFECT_TWO_OPTION, 6, "Ripple", "Ripple", u"Ripple", 2, {V("Length", 1, 100, 38), V("Amount", 1, 100, 15)},
     RUN { return p.EffectRipple(a.v[0], a.v[1], true); }},
    {EFFECT_TWO_OPTION, 7, "BrightnessContrast", "BrightnessContrast", u"Brightness / Contrast", 2,
     {V("Brightness", -100, 100, 0), V("Contrast", -100, 100, 0)},
     RUN { return p.EffectBrightnessContrast(a.v[0], a.v[1]); }, true},
    {EFFECT_TWO_OPTION, 8, "HueSaturation", "HueSaturation", u"Hue / Saturation", 2,
     {V("Hue", -100, 100, 0), V("Saturation", -100, 100, 0)},
     RUN { return p.EffectHueSaturation(a.v[0], a.v[1]); }, true},
    {EFFECT_TWO_OPTION, 9, "OilPaint", nullptr, u"Oil Paint", 2, {V("Radius", 0, 10, 4), V("Intensity", 0, 250, 20)},
     RUN { return p.EffectOilPaint(a.v[0], float(a.v[1])); }},
    {EFFECT_TWO_OPTION, 10, "PencilSketch", nullptr, u"Pencil Sketch", 2, {V("Size", 1, 20, 5), V("Details", -20, 20, 3)},
     RUN { return p.EffectPencilSketch(a.v[0], a.v[1]); }},

    // ---- chosen by the opener (p1..p5 are v[0..4], d1 d2 are d[0..1]) ----
    {EFFECT_NO_OPTION, 0, "GrayScale", "GrayScale", nullptr, 0, {NONE}, RUN { (void)a; return p.EffectGrayScale(); }},
    {EFFECT_NO_OPTION, 1, "Negative", nullptr, nullptr, 0, {NONE}, RUN { (void)a; return p.Negative(); }},
    {EFFECT_NO_OPTION, 2, "ShiftRGB", "ShiftRGB", nullptr, 3, {V("Red", -255, 255, 0), V("Green", -255, 255, 0), V("Blue", -255, 255, 0)},
     RUN { return p.EffectShiftRGB(a.v[0], a.v[1], a.v[2]); }},
    {EFFECT_NO_OPTION, 3, "Threshold", "Threshold", nullptr, 0, {NONE}, RUN { return p.EffectThreshold(a.v[4]); }},
    {EFFECT_NO_OPTION, 4, "Posterize4", nullptr, nullptr, 0, {NONE}, RUN { return p.EffectPosterize(a.v[4]); }},
    {EFFECT_NO_OPTION, 5, "HalftoneM3", "HalftoneM3", nullptr, 0, {NONE}, RUN { (void)a; return p.EffectHalftoneM3(); }},
    {EFFECT_NO_OPTION, 6, "Solarize", "Solarize", nullptr, 0, {NONE}, RUN { return p.EffectSolarize(a.v[4]); }},
    {EFFECT_NO_OPTION, 7, "ColorTone", "ColorTone", nullptr, 0, {NONE},
     RUN { return p.EffectColorTone(ColourOfValues(a), a.v[4]); }},
    {EFFECT_NO_OPTION, 8, "Soften", nullptr, nullptr, 0, {NONE}, RUN { (void)a; return p.Filter(kSoften, 3, 16, 0); }},
    {EFFECT_NO_OPTION, 9, "Sharpen", nullptr, nullptr, 0, {NONE}, RUN { (void)a; return p.Filter(kSharpen, 3, 7, 0); }},
    {EFFECT_NO_OPTION, 10, "Noise", nullptr, nullptr, 0, {NONE}, RUN { return p.Noise(a.v[4]); }},
    {EFFECT_NO_OPTION, 11, "BrightnessContrast5", nullptr, nullptr, 0, {NONE},
     RUN { return p.EffectBrightnessContrast(a.v[0], a.v[4]); }},
    {EFFECT_NO_OPTION, 12, "HueSaturation5", nullptr, nullptr, 0, {NONE},
     RUN { return p.EffectHueSaturation(a.v[0], a.v[4]); }},
    {EFFECT_NO_OPTION, 13, "Edge", nullptr, nullptr, 0, {NONE}, RUN { (void)a; return p.Edge(2); }},
    {EFFECT_NO_OPTION, 14, "Emboss", nullptr, nullptr, 0, {NONE}, RUN { (void)a; return p.Filter(kEmboss, 3, -1, 127); }},
    {EFFECT_NO_OPTION, 15, "SkinSanding", "SkinSanding", nullptr, 0, {NONE}, RUN { return p.SkinSanding(a.d[0], a.d[1]); }},
    {EFFECT_NO_OPTION, 16, "RemoveWatermark", nullptr, nullptr, 0, {NONE}, RemoveWatermark},
    {EFFECT_NO_OPTION, 17, "AutoControst", "AutoControst", nullptr, 0, {NONE}, RUN { (void)a; return p.AutoControst(); }},
    {EFFECT_NO_OPTION, 18, "AutoLevel", "AutoLevel", nullptr, 0, {NONE}, RUN { (void)a; return p.AutoLevel(); }},
    {EFFECT_NO_OPTION, 19, "DetailEnhance", nullptr, nullptr, 0, {NONE}, RUN { (void)a; return p.DetailEnhance(10.0f, 0.15f); }},
    {EFFECT_NO_OPTION, 20, "EyeEnlarge", "EyeEnlarge", nullptr, 0, {NONE}, RUN { (void)a; return p.EyeEnlarge(); }},
    {EFFECT_NO_OPTION, 21, "FaceLift", "FaceLift", nullptr, 0, {NONE}, RUN { (void)a; return p.FaceLift(); }},

    // ---- dialogs with controls of their own ----
    {EFFECT_OWN_DIALOG, 0, "AdjustRGB", nullptr, u"RGB Value", 3,
     {V("Red", -255, 255, 0), V("Green", -255, 255, 0), V("Blue", -255, 255, 0)},
     RUN { return p.EffectAdjustRGB(a.v[0], a.v[1], a.v[2]); }},
    // v: red, green, blue, preserve luminosity, tone region.
    {EFFECT_OWN_DIALOG, 1, "ColorBalance", nullptr, u"Color Balance", 3,
     {V("Red", -100, 100, 0), V("Green", -100, 100, 0), V("Blue", -100, 100, 0)},
     RUN { return p.EffectColorBalance(a.v[3] != 0, a.v[4], a.v[0], a.v[1], a.v[2]); }},
    // v: in black, in white, out black, out white, channel; d[0] gamma.
    {EFFECT_OWN_DIALOG, 2, "ColorLevel", nullptr, u"Color Level", 0, {NONE},
     RUN {
       return p.EffectColorLevel(DWORD(a.v[0]), float(a.d[0]), DWORD(a.v[1]), DWORD(a.v[2]), DWORD(a.v[3]), a.v[4]);
     }},
    {EFFECT_OWN_DIALOG, 3, "ColorToneDialog", nullptr, u"Color Tone", 1, {V("Saturation", 0, 255, 200)},
     RUN { return p.EffectColorTone(a.colour, a.v[0]); }},
    // v: level, preserve colours below it.
    {EFFECT_OWN_DIALOG, 4, "ThresholdDialog", nullptr, u"Threshold", 1, {V("Level", 0, 255, 128)},
     RUN {
       if (!a.v[1]) return p.EffectThreshold(a.v[0]);
       return p.EffectThreshold2(BYTE(a.v[0]), true, RGBQUAD{255, 255, 255, 255}, true);
     }},
    // v: opacity, width, orientation (0 horizontal, 1 vertical).
    {EFFECT_OWN_DIALOG, 5, "Blinds", "Blinds", u"Blinds", 2,
     {V("Opacity", 1, 100, 50), VR("Width", 1, 1, 100, EFFECT_RANGE_FIXED)},
     RUN { return p.EffectBlinds(a.v[2] ? 1 : 0, a.v[1], a.v[0], a.colour); }},
    {EFFECT_OWN_DIALOG, 6, "Supernova", nullptr, u"Sunshine", 2, {V("Radius", 1, 999, 10), V("Spokes", 1, 360, 100)},
     RUN { return p.EffectSupernova(a.centre, a.colour, a.v[0], a.v[1]); }},
    // v: tolerance, opacity in percent.
    {EFFECT_OWN_DIALOG, 7, "SetTransparentColor", nullptr, u"Transparent color", 2,
     {V("Tolerance", 0, 100, 0), V("Opacity", 0, 100, 0)},
     RUN { return p.SetTransparentColor(a.colour, a.v[0], EffectPercentToAlpha(a.v[1])); }},
    {EFFECT_OWN_DIALOG, 8, "BGBlurMotion", nullptr, u"Selective Focus", 2, {V("Length", 1, 200, 20), V("Angle", 0, 360, 0)},
     RUN { return p.EffectBGBlurMotion(a.v[0], a.v[1]); }},
    {EFFECT_OWN_DIALOG, 9, "LensFlare", nullptr, u"Lens Flare", 0, {NONE}, RUN { return p.EffectLensFlare(a.centre); }},
    // v[0]: channel mask.
    {EFFECT_OWN_DIALOG, 10, "Curve", nullptr, u"Curve", 0, {NONE}, RUN { return p.EffectCurve(a.levels, a.v[0]); }},
};

#undef RUN
#undef V
#undef VR
#undef NONE

}  // namespace

// Builds arguments from the row's start values; "Twist", for instance, gets v[0] = 20 and v[1] =
// 200. Start values are not fitted to a picture: "TileReflection" starts at size 100, although
// Range() allows only 60 when the short side is 60 pixels. A caller that needs a value within
// limits has to clamp it.
ST_EffectArgs ST_EffectDescription::StartArgs() const {
  ST_EffectArgs a;
  // Stops at three as well as at nValues, as rows describe at most three values. Slots past that,
  // such as the v[4] some runners read, keep what ST_EffectArgs starts with.
  for (int i = 0; i < nValues && i < 3; ++i) a.v[i] = values[i].nStart;
  // The identity table, each level mapped to itself, so that "Curve" starts from a curve that
  // changes no level.
  for (int i = 0; i < 256; ++i) a.levels[i] = BYTE(i);
  return a;
}

// Gives the limits of value i for a picture of w x h pixels. Both outputs are written on every
// path, and lo never exceeds hi on return.
void ST_EffectDescription::Range(int i, long w, long h, int& lo, int& hi) const {
  lo = hi = 0;
  // An index the row does not describe yields the range 0..0 set above, and the values array is
  // not touched.
  if (i < 0 || i >= nValues) return;
  const ST_EffectValue& v = values[i];
  lo = v.nMin;
  hi = v.nMax;
  const long side = std::min(w, h);
  // Integer halving: a 641 x 481 picture has a short side of 481, so hi becomes 240.
  if (v.rule == EFFECT_RANGE_HALF_SHORT_SIDE) hi = int(side / 2);
  if (v.rule == EFFECT_RANGE_SHORT_SIDE) hi = int(side);
  // On tiny or empty pictures the computed limit can drop below the minimum. With a 3 x 3 picture
  // and the half-side rule hi would be 1 against a lo of 2; raising it to 2 leaves a range of one
  // value instead of an inverted one.
  hi = std::max(lo, hi);
}

// Hands out the static table itself, so the pointer stays valid for the whole run and the caller
// must not free it. The table has no end marker: a caller that walks it needs the count, though
// count may be null for one that does not.
const ST_EffectDescription* GetEffectDescriptions(int* count) {
  if (count) *count = int(sizeof(kTable) / sizeof(kTable[0]));
  return kTable;
}

// Both keys are needed, since type numbers start again at 0 in every family: type 5 is
// "Posterize", "Wave", "HalftoneM3" or "Blinds" depending on the family.
const ST_EffectDescription* FindEffectDescription(EFFECT_FAMILY family, int type) {
  // Iterating by reference matters here: the address returned is that of the table row, not of a
  // loop copy that would be gone after the return.
  for (const ST_EffectDescription& d : kTable)
    if (d.family == family && d.nType == type) return &d;
  return nullptr;
}

// Looks for an exact, case-sensitive match on the row's first string only. "3DGrid" is found,
// while "Grid3D", the second string of the same row, is not.
const ST_EffectDescription* FindEffectDescription(const char* name) {
  // strcmp must not be given a null pointer, so a null name is answered like an unknown one.
  if (!name) return nullptr;
  for (const ST_EffectDescription& d : kTable)
    if (std::strcmp(d.name, name) == 0) return &d;
  return nullptr;
}
