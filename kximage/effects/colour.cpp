// Colour adjustments, fills and light effects.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "kximage/effects/common.h"

using namespace kx::fx;

// Each effect here recolours the picture in place and returns a bool, with anything thrown in its
// body ending in CallFailed through a function-level catch. Arguments are checked or clamped
// first, constants and tables are worked out once, and a lambda then does the pixel arithmetic.
// PerPixel lambdas see one pixel's blue, green and red; MapRows lambdas get a whole row and step
// through it by the channel count. SetTransparentColor differs by walking the rows itself and
// writing the fourth byte instead of the colours.
bool CKXImage::EffectColorTone(RGBQUAD color, long amount) try {
  amount = std::min(255L, std::max(0L, amount));
  // With nothing to blend, the result is still that of Prepare, not a plain true.
  if (amount == 0) return Prepare(*this);
  const int cl = Luma(color.rgbRed, color.rgbGreen, color.rgbBlue);
  // The tint is kept as offsets from the colour's own luma, so it can be added to a pixel's luma
  // without bringing the tint's brightness along.
  const int dr = color.rgbRed - cl, dg = color.rgbGreen - cl, db = color.rgbBlue - cl;
  return PerPixel(*this, [&](BYTE& b, BYTE& g, BYTE& r) {
    int l = Luma(r, g, b);
    // The tint fades towards black and white so highlights stay light.
    int k = 255 - std::abs(2 * l - 255);
    // At l = 128, k is 254 and nearly the whole offset applies; at 0 or 255, k is 0 and the target
    // is plain grey. Targets may leave 0..255, so clamping waits until after the blend.
    int tr = l + dr * k / 255, tg = l + dg * k / 255, tb = l + db * k / 255;
    r = kx::ClampByte(r + (tr - r) * amount / 255);
    g = kx::ClampByte(g + (tg - g) * amount / 255);
    b = kx::ClampByte(b + (tb - b) * amount / 255);
  });
} catch (...) {
  return CallFailed(this);
}

namespace {

#if defined(__SSE2__)
// Eight pixels of the hue/saturation turn at once. Each step is the same
// float operation as RgbToHsl / HslToRgb and the scalar kernel, in the same
// order, with the branches turned into selects, so the bytes are the same.
// Built for AVX2 and for plain SSE2, picked at load time; neither may fuse
// a multiply and an add, which would round differently.
typedef float F8 __attribute__((vector_size(32)));
typedef int I8 __attribute__((vector_size(32)));

// Each pointer covers eight ints that are read and then overwritten. dh is in sixths of a turn and
// must stay within one turn, because wrap6 corrects by a single 6.
__attribute__((target_clones("avx2", "default"))) void HueSaturation8(int* pb, int* pg, int* pr, float dh,
                                                                       float ds) {
  const F8 zero = F8{} + 0.0f, one = zero + 1.0f, two = zero + 2.0f, six = zero + 6.0f;
  // Vectors go to the helpers by reference: by value, a 32-byte vector
  // would cross a call of the plain SSE2 build.
  auto load = [](const int* v, F8& level) {
    I8 x;
    // memcpy puts no alignment demand on the caller's arrays, which a direct 32-byte vector access
    // would.
    std::memcpy(&x, v, sizeof x);
    level = __builtin_convertvector(x, F8) / 255.0f;
  };
  auto store = [](const F8& level, int* v) {
    // The conversion truncates, so adding 0.5 rounds these non-negative levels to the nearest
    // integer.
    const I8 x = __builtin_convertvector(level * 255.0f + 0.5f, I8);
    std::memcpy(v, &x, sizeof x);
  };
  // t wrapped into [0, 6) the way HueToChannel does it: two steps in turn.
  auto wrap6 = [&](F8& t) {
    t = t < 0.0f ? t + 6.0f : t;
    // This must follow the addition: a tiny negative t plus 6 can round to exactly 6, which this
    // step turns into 0.
    t = t >= six ? t - 6.0f : t;
  };
  auto channel = [&](const F8& p, const F8& q, const F8& at, int* out) {
    F8 t = at;
    wrap6(t);
    const F8 qp = q - p;
    // The selects run from the widest range to the narrowest, later ones overriding: rising below
    // 1, q up to 3, falling up to 4, then p. For t = 3.5 the result is halfway between p and q.
    F8 v = t < 4.0f ? p + qp * (4.0f - t) : p;
    v = t < 3.0f ? q : v;
    v = t < 1.0f ? p + qp * t : v;
    store(v, out);
  };
  F8 rf, gf, bf;
  load(pr, rf);
  load(pg, gf);
  load(pb, bf);
  const F8 gb = gf < bf ? bf : gf, gbn = gf < bf ? gf : bf;
  const F8 mx = rf < gb ? gb : rf, mn = gbn < rf ? gbn : rf;  // std::max / std::min
  const F8 l = (mx + mn) / 2.0f;
  const F8 d = mx - mn;
  const I8 grey = d <= 0.0f;
  // Black and white lanes compute 0 / 0 here, and every grey lane divides by zero in the hue
  // below. The grey mask replaces both results with zero before they are used.
  F8 s = d / (l > 0.5f ? two - mx - mn : mx + mn);
  // Hue sector by the largest channel, red first as in RgbToHsl.
  const I8 isR = mx == rf, isG = mx == gf;
  const F8 num = isR ? gf - bf : (isG ? bf - rf : rf - gf);
  // The 6 keeps a red-led hue from going negative: r = 1, g = 0, b = 0.5 gives -0.5 + 6 = 5.5.
  const F8 off = isR ? (gf < bf ? six : zero) : (isG ? two : zero + 4.0f);
  F8 h = num / d + off;
  h = grey ? zero : h;
  s = grey ? zero : s;
  h = h + dh;
  wrap6(h);
  // The extra factor s makes a boost fade out near grey, so noise in neutral areas gains no
  // colour. With s = 0.5, ds = 1 gives 0.75 and ds = -0.5 gives 0.25.
  s = ds >= 0 ? s + (1.0f - s) * ds * s : s * (1 + ds);
  s = s > 0.0f ? s : zero;  // std::max(0.0f, s)
  s = s < 1.0f ? s : one;   // std::min(1.0f, s)
  // With s == 0, q == p == l, so the grey case needs no lane of its own.
  const F8 q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
  const F8 p = 2.0f * l - q;
  const F8 hr = h + 2.0f, hb = h - 2.0f;
  channel(p, q, hr, pr);
  channel(p, q, h, pg);
  channel(p, q, hb, pb);
}
#endif

}  // namespace

bool CKXImage::EffectHueSaturation(long hue, long saturation) try {
  if (!Prepare(*this)) return false;
  if (hue == 0 && saturation == 0) return true;
  // Hue is limited to 100 either way, which means half a turn: 100 * 1.8 / 60 = 3 sextants.
  const float dh = std::min(100L, std::max(-100L, hue)) * 1.8f / 60.0f;
  const float ds = std::min(100L, std::max(-100L, saturation)) / 100.0f;
#if defined(__SSE2__)
  return PerPixelBy<8>(*this, [&](int* b, int* g, int* r) { HueSaturation8(b, g, r, dh, ds); });
#else
  return PerPixel(*this, [&](BYTE& b, BYTE& g, BYTE& r) {
    float h, s, l;
    RgbToHsl(r, g, b, h, s, l);
    h += dh;
    if (h < 0) h += 6;
    if (h >= 6) h -= 6;
    s = ds >= 0 ? s + (1 - s) * ds * s : s * (1 + ds);
    int R, G, B;
    HslToRgb(h, std::min(1.0f, std::max(0.0f, s)), l, R, G, B);
    r = kx::ClampByte(R);
    g = kx::ClampByte(G);
    b = kx::ClampByte(B);
  });
#endif
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectColorBalance(bool bPreserveLuminosity, long region, long red, long green, long blue) try {
  if (!Prepare(*this)) return false;
  if (region < 0 || region > 2) return false;
  if (red == 0 && green == 0 && blue == 0) return true;
  // Weight of each tone over the lightness, as photo editors shape it.
  float wt[256];
  for (int i = 0; i < 256; ++i) {
    float l = i / 255.0f;
    // The dark weight runs from 1.0 at black through 0.15 at mid-grey to 0 at white. Region 2
    // mirrors it, while region 1 peaks at mid-grey and is zero below 0.1 and above 0.9.
    if (region == 0) wt[i] = std::min(1.0f, std::max(0.0f, 1.0f - l / 0.5f)) * 0.7f + 0.3f * (1 - l);
    else if (region == 1) wt[i] = std::max(0.0f, 1.0f - std::fabs(l - 0.5f) * 2.5f);
    else wt[i] = std::min(1.0f, std::max(0.0f, (l - 0.5f) / 0.5f)) * 0.7f + 0.3f * l;
  }
  // A shift of 100 moves a channel by up to 128 levels at full weight.
  const float kr = red * 1.28f, kg = green * 1.28f, kb = blue * 1.28f;
  return PerPixel(*this, [&](BYTE& b, BYTE& g, BYTE& r) {
    int l0 = Luma(r, g, b);
    float w = wt[l0];
    int R = kx::ClampByte(std::lround(r + kr * w)), G = kx::ClampByte(std::lround(g + kg * w)),
        B = kx::ClampByte(std::lround(b + kb * w));
    if (bPreserveLuminosity) {
      float h, s, l, h2, s2, l2;
      RgbToHsl(r, g, b, h, s, l);
      RgbToHsl(R, G, B, h2, s2, l2);
      // Hue and saturation come from the shifted colour, lightness from the untouched r, g, b.
      // This is HSL lightness, not the luma that picked the weight.
      HslToRgb(h2, s2, l, R, G, B);
    }
    r = kx::ClampByte(R);
    g = kx::ClampByte(G);
    b = kx::ClampByte(B);
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::FillGradient(RGBQUAD a, RGBQUAD b, long mode) try {
  if (!Prepare(*this) || mode < 0 || mode > 3) return false;
  const long w = GetWidth(), h = GetHeight();
  const int c = Channels(*this);
  const float diag = float(w + h);
  return MapRows(*this, [&](long y, BYTE* out) {
    for (long x = 0; x < w; ++x) {
      float t;
      // Dividing by w - 1 makes the last column exactly b; a single column has no span and takes
      // a.
      if (mode == 0) t = w > 1 ? float(x) / (w - 1) : 0;
      else if (mode == 1) t = h > 1 ? float(y) / (h - 1) : 0;
      else if (mode == 2) t = std::min(1.0f, std::hypot(x - w / 2.0f, y - h / 2.0f) / (std::hypot(float(w), float(h)) / 2));
      else t = float(x + (h - 1 - y)) / diag;
      BYTE* p = out + x * c;
      // With t in 0..1 the rounded value stays within a byte, so no clamp is needed. A fourth
      // channel is left alone.
      p[0] = BYTE(a.rgbBlue + (b.rgbBlue - a.rgbBlue) * t + 0.5f);
      p[1] = BYTE(a.rgbGreen + (b.rgbGreen - a.rgbGreen) * t + 0.5f);
      p[2] = BYTE(a.rgbRed + (b.rgbRed - a.rgbRed) * t + 0.5f);
    }
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectBlinds(long type, long width, long opacity, RGBQUAD color) try {
  if (!Prepare(*this) || width < 1 || (type != 0 && type != 1)) return false;
  opacity = std::min(100L, std::max(0L, opacity));
  const long w = GetWidth();
  const int c = Channels(*this);
  return MapRows(*this, [&](long y, BYTE* out) {
    for (long x = 0; x < w; ++x) {
      long pos = type == 0 ? y : x;
      // Each slat darkens towards its lower edge like a turned blade.
      int k = int(opacity * 255 * (pos % width) / (100 * width));
      BYTE* p = out + x * c;
      p[0] = BYTE(p[0] + (color.rgbBlue - p[0]) * k / 255);
      p[1] = BYTE(p[1] + (color.rgbGreen - p[1]) * k / 255);
      p[2] = BYTE(p[2] + (color.rgbRed - p[2]) * k / 255);
    }
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectSupernova(POINT center, RGBQUAD color, long radius, long spokes) try {
  if (!Prepare(*this) || radius < 1 || spokes < 1 || spokes > 3600) return false;
  std::vector<float> spoke(spokes + 1);
  for (long i = 0; i < spokes; ++i) spoke[i] = 0.3f + 0.7f * (Hash(uint32_t(i), 17, uint32_t(spokes)) % 1000) / 1000.0f;
  // The extra entry repeats the first, so interpolation closes the circle without a seam.
  spoke[spokes] = spoke[0];
  const long w = GetWidth();
  const int c = Channels(*this);
  const float cr = color.rgbRed / 255.0f, cg = color.rgbGreen / 255.0f, cb = color.rgbBlue / 255.0f;
  return MapRows(*this, [&](long y, BYTE* out) {
    for (long x = 0; x < w; ++x) {
      float u = float(x - center.x) / radius, v = float(y - center.y) / radius;
      float l = std::sqrt(u * u + v * v);
      float t = (std::atan2(u, v) / (2 * float(M_PI)) + 0.5f) * spokes;
      // An angle of exactly pi gives t = spokes; capping i leaves f = 1, which reads the closing
      // entry and stays inside the table.
      long i = std::min(long(t), spokes - 1);
      float f = t - i;
      float s = spoke[i] * (1 - f) + spoke[i + 1] * f;
      // The core is solid white out to about 0.95 of the radius, then falls with the square of
      // distance, to about 0.1 at three radii. The 0.001 avoids dividing by zero at the centre.
      float core = std::min(1.0f, 0.9f / (l * l + 0.001f));
      float ray = std::min(1.0f, s * s / (l + 0.001f) * 0.9f);
      BYTE* p = out + x * c;
      float rgb[3] = {cb, cg, cr};
      for (int k = 0; k < 3; ++k) {
        float v0 = p[k] / 255.0f;
        // The ray tints towards the colour first and the core whitens afterwards, so the centre
        // ends white whatever the colour.
        float o = v0 * (1 - ray) + rgb[k] * ray;
        o = o * (1 - core) + core;
        p[k] = kx::ClampByte(std::lround(o * 255));
      }
    }
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::EffectLensFlare(POINT center) try {
  if (!Prepare(*this)) return false;
  const long w = GetWidth(), h = GetHeight();
  const int c = Channels(*this);
  // Sizes below are in thousandths of the picture's diagonal, so the flare keeps its proportions
  // at any resolution.
  const float scale = std::hypot(float(w), float(h)) / 1000.0f;
  // Reflections along the line from the flare through the picture's centre.
  struct Disc { float pos, radius, r, g, b, k; };
  static const Disc discs[] = {{0.6f, 30, 0.3f, 0.6f, 1.0f, 0.25f}, {0.9f, 14, 1.0f, 0.8f, 0.3f, 0.35f},
                               {1.2f, 45, 0.4f, 1.0f, 0.5f, 0.18f}, {1.45f, 20, 1.0f, 0.4f, 0.6f, 0.3f},
                               {1.8f, 70, 0.6f, 0.5f, 1.0f, 0.12f}};
  const float dx = w / 2.0f - center.x, dy = h / 2.0f - center.y;
  return MapRows(*this, [&](long y, BYTE* out) {
    for (long x = 0; x < w; ++x) {
      float ux = float(x - center.x), uy = float(y - center.y), d = std::sqrt(ux * ux + uy * uy) / scale;
      float add[3] = {0, 0, 0};
      float ring = (d - 160.0f) / 12.0f;
      // The halo is a soft ring 160 units from the flare; beyond a squared offset of 30 its
      // exponential is negligible and is skipped.
      float glow = std::exp(-d / 40.0f), halo = ring * ring < 30 ? std::exp(-ring * ring) * 0.35f : 0.0f;
      add[0] += glow * 0.85f + halo * 0.6f;
      add[1] += glow * 0.9f + halo * 0.8f;
      add[2] += glow + halo;
      for (const Disc& q : discs) {
        // A pos of 0 would sit on the flare, 0.5 on the picture's centre and 1 on the mirrored
        // point. With w = 1000 and center.x = 200, pos 0.6 lands at x = 560.
        float qx = center.x + dx * q.pos * 2, qy = center.y + dy * q.pos * 2;
        float r = q.radius * scale, ex = x - qx, ey = y - qy, e2 = ex * ex + ey * ey;
        if (e2 < r * r) {
          // Discs are brighter at the rim, rising from 0.6 of their strength in the middle to full
          // at the edge.
          float k = q.k * (0.6f + 0.4f * std::sqrt(e2) / r);
          add[0] += q.b * k;
          add[1] += q.g * k;
          add[2] += q.r * k;
        }
      }
      BYTE* p = out + x * c;
      for (int k = 0; k < 3; ++k) {  // screen blend
        // Overlapping lights can add up past 1, which would make the screen blend turn back down,
        // so the sum is capped first.
        float v = p[k] / 255.0f, a = std::min(1.0f, add[k]);
        p[k] = kx::ClampByte(std::lround((1 - (1 - v) * (1 - a)) * 255));
      }
    }
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::SetTransparentColor(RGBQUAD color, long tolerance, BYTE opacity) try {
  if (!Prepare(*this)) return false;
  // The loop steps four bytes per pixel and writes p[3], so the picture must be 32-bit before any
  // row is fetched.
  if (!IsValid32bits() && !Convert24To32()) return false;
  const long w = GetWidth();
  // Tolerance is a percentage of the channel range: 10 becomes 25 levels, and 0 demands an exact
  // match.
  const int tol = int(std::min(100L, std::max(0L, tolerance)) * 255 / 100);
  long y0, y1;
  RowSpan(*this, y0, y1);
  return kx::ForEachRow(*this, y0, y1, [&](long y, const BYTE* sel) {
    BYTE* p = GetBits(y);
    for (long x = 0; x < w; ++x, p += 4) {
      // A null sel lets the whole row through; otherwise pixels selected less than half keep their
      // alpha.
      if (sel && sel[x] < 128) continue;
      // The distance is the largest single channel difference, so one channel outside the
      // tolerance is enough to reject a pixel.
      int d = std::max(std::abs(p[0] - color.rgbBlue), std::max(std::abs(p[1] - color.rgbGreen), std::abs(p[2] - color.rgbRed)));
      if (d <= tol) p[3] = opacity;
    }
  });
} catch (...) {
  return CallFailed(this);
}
