// Point operations on the tones: tables, thresholds, levels, curves and the
// automatic stretches.
#include <algorithm>
#include <cmath>

#include "kximage/effects/common.h"

using namespace kx::fx;

namespace {

// Most operations here reduce to a table of 256 output values, built once and handed to ApplyLut
// with the blue table first, then green, then red. Those that need a pixel's luminance or its
// position go pixel by pixel through PerPixel, MapRows or ForEachRow instead. The automatic
// stretches first count the selected pixels, turn the counts into a low and a high level, and end
// in the same table step. Arguments are checked or clamped before a table is built, since several
// of the formulas divide by them.
bool SameLut(CKXImage& img, const BYTE* lut) { return ApplyLut(img, lut, lut, lut); }

// Bit 1 of channel picks red, 2 green and 4 blue, so 5 changes red and blue. A channel left out
// gets the identity table.
void ChannelLuts(const BYTE* lut, long channel, BYTE* lb, BYTE* lg, BYTE* lr) {
  for (int i = 0; i < 256; ++i) {
    lr[i] = (channel & 1) ? lut[i] : BYTE(i);
    lg[i] = (channel & 2) ? lut[i] : BYTE(i);
    lb[i] = (channel & 4) ? lut[i] : BYTE(i);
  }
}

// Low and high levels with `clip` of the counted pixels cut at each end.
void Bounds(const long* hist, long total, double clip, int& lo, int& hi) {
  // With 1500 pixels and a clip of 0.001 the cut is 1, so lo stops at the first level where the
  // running count reaches 2. A cut of 0 still skips empty levels.
  long cut = long(total * clip), acc = 0;
  lo = 0;
  while (lo < 255 && (acc += hist[lo]) <= cut) ++lo;
  acc = 0;
  hi = 255;
  while (hi > 0 && (acc += hist[hi]) <= cut) --hi;
  // With nothing counted the scans run past each other, to 255 and 0. Making them equal has
  // StretchLut return the identity.
  if (hi < lo) hi = lo;
}

void StretchLut(int lo, int hi, BYTE* lut) {
  for (int i = 0; i < 256; ++i) {
    // A single-level range would divide by zero, so it maps to itself. Otherwise 50..200 spreads
    // over 0..255: 125 gives 127.5, rounded to 128, and levels outside the range clamp.
    if (hi <= lo) lut[i] = BYTE(i);
    else lut[i] = kx::ClampByte(long(std::lround((i - lo) * 255.0 / (hi - lo))));
  }
}

// Histograms of the selected pixels: blue, green, red, luminance.
long SelectedHistogram(const CxImage& img, long hist[4][256]) {
  std::fill(&hist[0][0], &hist[0][0] + 4 * 256, 0L);
  const long w = img.GetWidth(), h = img.GetHeight();
  const int c = img.GetBpp() / 8;
  long total = 0;
  for (long y = 0; y < h; ++y) {
    const BYTE* p = img.GetBits(y);
    const BYTE* sel = img.GetSelectionMask() ? img.GetSelectionMask() + size_t(y) * w : nullptr;
    for (long x = 0; x < w; ++x, p += c) {
      // Any nonzero selection byte counts as a whole pixel here, however weakly it is selected.
      if (sel && !sel[x]) continue;
      ++hist[0][p[0]];
      ++hist[1][p[1]];
      ++hist[2][p[2]];
      ++hist[3][Luma(p[2], p[1], p[0])];
      ++total;
    }
  }
  return total;
}

}  // namespace

bool CxImage::Negative() try {
  if (!IsValid()) return false;
  // Only the palette entries change; the pixel indices stay, and so does each entry's reserved
  // byte.
  if (GetBpp() < 24) {  // a palette picture inverts its palette
    for (DWORD i = 0; i < GetNumColors(); ++i) {
      RGBQUAD c = GetPaletteColor(BYTE(i));
      SetPaletteColor(BYTE(i), BYTE(255 - c.rgbRed), BYTE(255 - c.rgbGreen), BYTE(255 - c.rgbBlue), c.rgbReserved);
    }
    return true;
  }
  BYTE lut[256];
  for (int i = 0; i < 256; ++i) lut[i] = BYTE(255 - i);
  return ApplyLut(*this, lut, lut, lut);
} catch (...) {
  return CallFailed(this);
}

bool CxImage::ShiftRGB(long r, long g, long b) try {
  BYTE lr[256], lg[256], lb[256];
  for (int i = 0; i < 256; ++i) {
    lr[i] = kx::ClampByte(i + r);
    lg[i] = kx::ClampByte(i + g);
    lb[i] = kx::ClampByte(i + b);
  }
  return ApplyLut(*this, lb, lg, lr);
} catch (...) {
  return CallFailed(this);
}

bool CxImage::Noise(long level) try {
  // No noise to add is still a success, provided Prepare succeeds.
  if (level <= 0) return Prepare(*this);
  if (!Prepare(*this)) return false;
  level = std::min(level, 1024L);  // beyond every channel's range already
  const long w = GetWidth();
  const int c = Channels(*this);
  const uint32_t span = uint32_t(level + 1);
  // Independent uniform noise per channel, seeded by the pixel's place.
  return MapRows(*this, [&](long y, BYTE* out) {
    for (long x = 0; x < w; ++x) {
      // The hash depends only on place and level, so rows can be done in any order and a repeat
      // gives the same noise.
      uint32_t h = Hash(uint32_t(x), uint32_t(y), uint32_t(level));
      BYTE* p = out + x * c;
      // Taking off half the level centres the noise: level 10 gives offsets of -5 to 5.
      p[0] = kx::ClampByte(p[0] + long(h % span) - level / 2);
      p[1] = kx::ClampByte(p[1] + long((h >> 10) % span) - level / 2);
      p[2] = kx::ClampByte(p[2] + long((h >> 20) % span) - level / 2);
    }
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectGrayScale() try {
  // The luminance is worked out before the first assignment, so all three references are still
  // unchanged when read.
  return PerPixel(*this, [](BYTE& b, BYTE& g, BYTE& r) { b = g = r = BYTE(Luma(r, g, b)); });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectInvert() { return Negative(); }

bool CKXImage::EffectShiftRGB(long r, long g, long b) { return ShiftRGB(r, g, b); }

bool CKXImage::EffectThreshold(long level) try {
  return PerPixel(*this, [&](BYTE& b, BYTE& g, BYTE& r) { b = g = r = Luma(r, g, b) >= level ? 255 : 0; });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectThreshold2(BYTE level, bool bPreserveBelow, RGBQUAD color, bool bSetAlpha) try {
  if (!Prepare(*this)) return false;
  const bool alpha = bSetAlpha && IsValid32bits();
  const long w = GetWidth();
  const int c = Channels(*this);
  long y0, y1;
  RowSpan(*this, y0, y1);
  return kx::ForEachRow(*this, y0, y1, [&](long y, const BYTE* sel) {
    BYTE* p = GetBits(y);
    for (long x = 0; x < w; ++x, p += c) {
      // Pixels are rewritten in place with no blending, so a partial selection is cut at 128.
      if (sel && sel[x] < 128) continue;
      bool below = Luma(p[2], p[1], p[0]) < level;
      if (below && bPreserveBelow) continue;
      if (below) {
        p[0] = p[1] = p[2] = 0;
      } else {
        p[0] = color.rgbBlue;
        p[1] = color.rgbGreen;
        p[2] = color.rgbRed;
        // Only pixels at or above the level take the new alpha; blackened ones keep theirs.
        if (alpha) p[3] = color.rgbReserved;
      }
    }
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectPosterize(long levels) try {
  if (levels < 2) return false;
  levels = std::min(levels, 256L);
  BYTE lut[256];
  // The inner rounding picks the nearest step, the outer spreads the steps over 0..255. With 4
  // levels, 100 falls on step 1 and becomes 85. At least 2 levels are needed, or levels - 1 would
  // be zero.
  for (int i = 0; i < 256; ++i) lut[i] = BYTE(std::lround(std::lround(i * (levels - 1) / 255.0) * 255.0 / (levels - 1)));
  return SameLut(*this, lut);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectSolarize(long level) try {
  BYTE lut[256];
  // At level 128, 200 becomes 55 while 100 stays. A negative level inverts everything.
  for (int i = 0; i < 256; ++i) lut[i] = i > level ? BYTE(255 - i) : BYTE(i);
  return SameLut(*this, lut);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectHalftoneM3() try {
  if (!Prepare(*this)) return false;
  // 3x3 ordered dither: nine grey steps as clustered dots.
  static const int m[3][3] = {{6, 8, 4}, {1, 0, 3}, {5, 2, 7}};
  const long w = GetWidth();
  const int c = Channels(*this);
  return MapRows(*this, [&](long y, BYTE* out) {
    for (long x = 0; x < w; ++x) {
      BYTE* p = out + x * c;
      int l = Luma(p[2], p[1], p[0]);
      // Thresholds run from 14 to 240, so pure black stays black and pure white stays white. A
      // flat luminance of 128 passes five of the nine cells.
      int t = (m[y % 3][x % 3] * 2 + 1) * 255 / 18;
      p[0] = p[1] = p[2] = l > t ? 255 : 0;
    }
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectGamma(long value) try {
  if (value <= 0) return false;
  double g = value / 100.0;
  BYTE lut[256];
  // The value is a percentage: 100 changes nothing, and 200 takes the square root, lifting 64 to
  // 128.
  for (int i = 0; i < 256; ++i) lut[i] = kx::ClampByte(std::lround(255.0 * std::pow(i / 255.0, 1.0 / g)));
  return SameLut(*this, lut);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectBrightnessContrast(long brightness, long contrast) try {
  brightness = std::min(100L, std::max(-100L, brightness));
  contrast = std::min(100L, std::max(-100L, contrast));
  // Contrast -100 gives a factor of 0, flat grey before brightness; 50 gives 2. The floor of 1 in
  // the divisor caps the factor at 100 and avoids dividing by zero.
  double f = contrast < 0 ? (100.0 + contrast) / 100.0 : 100.0 / std::max(1.0, 100.0 - contrast);
  double off = brightness * 2.55;
  BYTE lut[256];
  // Contrast pivots on 127.5, so with factor 2 and no brightness 100 becomes 73.
  for (int i = 0; i < 256; ++i) lut[i] = kx::ClampByte(std::lround((i - 127.5) * f + 127.5 + off));
  return SameLut(*this, lut);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectAdjustRGB(long red, long green, long blue) { return ShiftRGB(red, green, blue); }

bool CKXImage::EffectColorLevel(DWORD inBlack, float gamma, DWORD inWhite, DWORD outBlack, DWORD outWhite,
                                DWORD channel) {
  if (inBlack > 255 || inWhite > 255 || outBlack > 255 || outWhite > 255 || gamma <= 0.0f) return false;
  BYTE lut[256];
  for (int i = 0; i < 256; ++i) {
    // The casts to double keep levels below inBlack negative instead of wrapping as unsigned. An
    // empty or reversed input range becomes a hard step at inBlack.
    double t = inWhite > inBlack ? (double(i) - inBlack) / (double(inWhite) - inBlack) : (i >= long(inBlack) ? 1 : 0);
    // Clamping must come before the power, which has no real result for a negative base and a
    // fractional exponent.
    t = std::min(1.0, std::max(0.0, t));
    t = std::pow(t, 1.0 / gamma);
    // An outBlack above outWhite reverses the tones. Input 50..200 to output 20..220 at gamma 1
    // takes 125 to 120.
    lut[i] = kx::ClampByte(std::lround(outBlack + t * (double(outWhite) - outBlack)));
  }
  BYTE lb[256], lg[256], lr[256];
  ChannelLuts(lut, long(channel), lb, lg, lr);
  return ApplyLut(*this, lb, lg, lr);
}

// levels must hold 256 entries, as the table is indexed by every byte value.
bool CKXImage::EffectCurve(const BYTE* levels, long channel) try {
  if (!levels) return false;
  BYTE lb[256], lg[256], lr[256];
  ChannelLuts(levels, channel, lb, lg, lr);
  return ApplyLut(*this, lb, lg, lr);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::AutoLevel() try {
  if (!Prepare(*this)) return false;
  long hist[4][256];
  long total = SelectedHistogram(*this, hist);
  BYTE l[3][256];
  for (int k = 0; k < 3; ++k) {
    int lo, hi;
    // Each channel finds its own range, so the colour balance can shift.
    Bounds(hist[k], total, 0.001, lo, hi);
    StretchLut(lo, hi, l[k]);
  }
  return ApplyLut(*this, l[0], l[1], l[2]);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::AutoControst() try {
  if (!Prepare(*this)) return false;
  long hist[4][256];
  long total = SelectedHistogram(*this, hist);
  int lo, hi;
  // One range from the luminance serves all three channels, so a channel value outside it is
  // clipped.
  Bounds(hist[3], total, 0.005, lo, hi);
  BYTE lut[256];
  StretchLut(lo, hi, lut);
  return SameLut(*this, lut);
} catch (...) {
  return CallFailed(this);
}
