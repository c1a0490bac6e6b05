// Blurs: flat stays flat, the mean is kept, ImageMagick's -blur agrees, and
// the directional blurs spread along their direction only; the line blurs
// give the bytes of their plain per-pixel forms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "effects_support.h"

// The sigmas lie on both sides of 3, where the blur changes from a direct kernel to box passes, so
// both forms are held to these rules. A flat picture must come back exactly, which catches weights
// that don't add up to one or a rounding that drifts.
TEST(EffectBlur, GaussianKeepsFlatFlatAndTheMean) {
  for (float sigma : {0.8f, 2.0f, 5.0f, 12.0f}) {
    SCOPED_TRACE(sigma);
    CKXImage flat = kxe::Flat(50, 30, RGBQUAD{17, 128, 233, 255});
    const CKXImage before(flat);
    ASSERT_TRUE(flat.GaussianBlur(sigma));
    EXPECT_EQ(kxt::MaxDiff(flat, before), 0);
    CKXImage img = kxt::Pattern(160, 120, 24);
    const double mean = kxe::Mean(img, 2);
    ASSERT_TRUE(img.GaussianBlur(sigma));
    EXPECT_NEAR(kxe::Mean(img, 2), mean, 1.5);
  }
}

TEST(EffectBlur, GaussianIntoADestinationLeavesTheSource) {
  CKXImage img = kxt::Pattern(40, 30, 24);
  const CKXImage before(img);
  CxImage dst;
  ASSERT_TRUE(img.GaussianBlur(3.0f, &dst));
  EXPECT_EQ(kxt::MaxDiff(img, before), 0);
  EXPECT_GT(kxt::MaxDiff(dst, before), 0);
}

// The edge setting makes ImageMagick repeat the border pixels as the references below do, and the
// radius 0 in "0x1.5" lets it choose its own kernel size. The kernels are not identical, so only
// the mean difference is limited.
TEST(EffectBlur, GaussianAgreesWithImageMagick) {
  if (!kxt::HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  CKXImage src = kxt::Pattern(96, 64, 24);
  for (auto [sigma, arg] : {std::pair<float, const char*>{1.5f, "0x1.5"}, {8.0f, "0x8"}}) {
    SCOPED_TRACE(arg);
    CKXImage ours(src), theirs;
    ASSERT_TRUE(ours.GaussianBlur(sigma));
    ASSERT_TRUE(kxe::Magick(src, {"-virtual-pixel", "edge", "-blur", arg}, theirs));
    EXPECT_LT(kxt::MeanDiff(ours, theirs), 1.5);
  }
}

// A single white dot shows where the blur carries light. Length 16 takes four passes with offsets
// of 4, 2, 1 and 0.5, which reach 7.5 pixels each way, so a pixel 6 away along the angle is lit
// and one 6 away across it stays black.
TEST(EffectBlur, MotionBlurSpreadsAlongItsAngleOnly) {
  CKXImage img = kxe::Flat(61, 61, RGBQUAD{0, 0, 0, 255});
  img.SetPixelColor(30, 30, RGBQUAD{255, 255, 255, 255});
  CKXImage vertical(img);
  ASSERT_TRUE(img.EffectBlurMotion(16, 0));
  EXPECT_GT(img.GetPixelColor(36, 30).rgbRed, 0);
  EXPECT_EQ(img.GetPixelColor(30, 36).rgbRed, 0);
  ASSERT_TRUE(vertical.EffectBlurMotion(16, 90));
  EXPECT_GT(vertical.GetPixelColor(30, 36).rgbRed, 0);
  EXPECT_EQ(vertical.GetPixelColor(36, 30).rgbRed, 0);
}

// Samples at the centre of a turn or a zoom stay where they are, hence the small tolerance there;
// the mean difference proves that the rest of the picture moved.
TEST(EffectBlur, RadialAndZoomKeepTheirCentre) {
  CKXImage img = kxt::Pattern(64, 64, 24);
  CKXImage spin(img), zoom(img);
  ASSERT_TRUE(spin.EffectBlurRadial(30, 32, 32));
  ASSERT_TRUE(zoom.EffectBlurZoom(50, 32, 32));
  // The centre pixel hardly moves; the corners are smeared.
  EXPECT_LE(std::abs(spin.GetPixelColor(32, 32).rgbRed - img.GetPixelColor(32, 32).rgbRed), 8);
  EXPECT_LE(std::abs(zoom.GetPixelColor(32, 32).rgbRed - img.GetPixelColor(32, 32).rgbRed), 8);
  EXPECT_GT(kxt::MeanDiff(spin, img), 2.0);
  EXPECT_GT(kxt::MeanDiff(zoom, img), 2.0);
}

// The probe at (30, 20) is 20 pixels from the nearest edge, well beyond the feather of 8, so it
// must stay fully opaque, while the left edge has to be nearly transparent.
TEST(EffectBlur, FeatherFadesTheEdgesOfTheAlpha) {
  CKXImage img = kxe::Flat(60, 40, RGBQUAD{10, 200, 30, 255}, 24);
  ASSERT_TRUE(img.EffectFeather(8));
  EXPECT_TRUE(img.IsValid32bits());
  EXPECT_LT(img.AlphaGet(0, 20), 40);
  EXPECT_EQ(img.AlphaGet(30, 20), 255);
  EXPECT_EQ(img.GetPixelColor(0, 20).rgbGreen, 200);  // colour untouched
}

// Here the selection protects: the ellipse is centred on (40, 30), which must not change, and the
// blur falls outside it. The noise gives the blur something to alter there.
TEST(EffectBlur, SelectiveFocusKeepsTheSelectionSharp) {
  CKXImage img = kxt::Pattern(80, 60, 24);
  img.Noise(120);
  const CKXImage before(img);
  RECT r{20, 45, 60, 15};
  ASSERT_TRUE(img.SelectionAddEllipse(r, 255));
  ASSERT_TRUE(img.EffectBackgroundDeficiency(4.0f));
  EXPECT_EQ(img.GetPixelColor(40, 30).rgbRed, before.GetPixelColor(40, 30).rgbRed);
  EXPECT_NE(kxt::MaxDiff(img, before), 0);
  // Two opposite corners are added up, so one pixel that happens to blur to its old value doesn't
  // fail the test.
  int far = std::abs(img.GetPixelColor(2, 2).rgbRed - before.GetPixelColor(2, 2).rgbRed) +
            std::abs(img.GetPixelColor(77, 57).rgbBlue - before.GetPixelColor(77, 57).rgbBlue);
  EXPECT_GT(far, 0);
}

namespace {

// The long line blurs written plainly, one pixel at a time, as they were
// before their loops were reworked for speed: each pass averages two
// bilinear samples of the previous pass. The fast forms must give the
// same bytes.
struct Plain {
  long w, h;
  int c;
  std::vector<BYTE> px;
  explicit Plain(const CxImage& img) : w(img.GetWidth()), h(img.GetHeight()), c(img.GetBpp() / 8) {
    // Rows are packed without their padding, so pixel (x, y) starts at (y * w + x) * c. A 97 pixel
    // row at 24 bits gives 291 bytes here against 292 in the picture.
    for (long y = 0; y < h; ++y) px.insert(px.end(), img.GetBits(y), img.GetBits(y) + w * c);
  }
  // Clamping repeats the edge pixels, which lets Tap ask for ix + 1 or iy + 1 past the last column
  // or row.
  int At(long x, long y, int k) const {
    x = std::min(std::max(x, 0L), w - 1);
    y = std::min(std::max(y, 0L), h - 1);
    return px[size_t(y * w + x) * c + k];
  }
  // Sample at whole (ix, iy) plus fractions fx/256, fy/256, weight 65536.
  int Tap(long ix, long iy, int fx, int fy, int k) const {
    // The weights add up to 256 in each direction, 65536 together. The largest sum is 255 * 65536
    // = 16711680, so two taps plus the rounding term still fit in an int.
    const int top = At(ix, iy, k) * (256 - fx) + At(ix + 1, iy, k) * fx;
    const int bot = At(ix, iy + 1, k) * (256 - fx) + At(ix + 1, iy + 1, k) * fx;
    return top * (256 - fy) + bot * fy;
  }
  // Sample at a 16.16 point clamped to the picture.
  int Fixed(long sx, long sy, int k) const {
    // The point is clamped before it is split, so beyond the edge the fraction becomes 0 and the
    // edge pixel is taken alone. Of the 16 fraction bits only the upper 8 are used: 1.5 is 98304,
    // which gives pixel 1 and fraction 128.
    sx = std::min(std::max(sx, 0L), (w - 1) << 16);
    sy = std::min(std::max(sy, 0L), (h - 1) << 16);
    return Tap(sx >> 16, sy >> 16, int((sx >> 8) & 255), int((sy >> 8) & 255), k);
  }
  // The picture must already have the size and depth of this one; its row padding is left alone.
  void Into(CxImage& img) const {
    for (long y = 0; y < h; ++y) std::copy_n(&px[size_t(y * w) * c], w * c, img.GetBits(y));
  }
};

// Each pass doubles the number of samples, so the count is the base 2 logarithm of the span,
// rounded up: 20 gives 5, and 150 gives 8. A span of 1 or less needs no pass, and 12 is the
// ceiling.
int Passes(double span) { return span <= 1.0 ? 0 : std::min(12, int(std::ceil(std::log2(span)))); }

// Each pass halves d and averages two samples d / 2 either side of the pixel. Length 20 uses
// offsets 5, 2.5, 1.25, 0.625 and 0.3125, so five passes do the work of 32 samples spread evenly
// along the line.
void PlainMotion(Plain& p, long length, long angle) {
  const float a = float(angle * M_PI / 180.0), dx = std::cos(a), dy = std::sin(a);
  double d = length;
  for (int n = Passes(length); n > 0; --n) {
    d /= 2;
    const float hx = float(dx * d / 2), hy = float(dy * d / 2);
    // Floor, not truncation, keeps the fraction from going negative: -2.5 becomes -3 and 128. A
    // tiny negative offset can round to a fraction of 256, and Tap then takes the right-hand
    // neighbour in full, which is still correct.
    auto split = [](float v, long& i, int& f) {
      i = long(std::floor(v));
      f = int((v - i) * 256);
    };
    long iax, iay, ibx, iby;
    int fax, fay, fbx, fby;
    split(-hx, iax, fax), split(-hy, iay, fay), split(hx, ibx, fbx), split(hy, iby, fby);
    // Reading from a copy keeps pixels already written in this pass from feeding into later ones.
    Plain src = p;
    for (long y = 0; y < p.h; ++y)
      for (long x = 0; x < p.w; ++x)
        for (int k = 0; k < p.c; ++k)
          p.px[size_t(y * p.w + x) * p.c + k] =
              BYTE((src.Tap(x + iax, y + iay, fax, fay, k) + src.Tap(x + ibx, y + iby, fbx, fby, k) + 65536) >> 17);
  }
}

// Two affine maps (ax, bx, cx, ay, by, cy) stepped along the row in 16.16.
void PlainAffine(Plain& p, const float (&A)[6], const float (&B)[6]) {
  Plain src = p;
  for (long y = 0; y < p.h; ++y) {
    // Start points and steps are truncated to 16.16 once per row and then added up, so the
    // truncation error grows along the row. Working out each point afresh from x would be more
    // exact but would give other bytes than the stepped form.
    long pts[4] = {long((A[1] * y + A[2]) * 65536), long((A[4] * y + A[5]) * 65536),
                   long((B[1] * y + B[2]) * 65536), long((B[4] * y + B[5]) * 65536)};
    const long steps[4] = {long(A[0] * 65536), long(A[3] * 65536), long(B[0] * 65536), long(B[3] * 65536)};
    for (long x = 0; x < p.w; ++x) {
      for (int k = 0; k < p.c; ++k)
        p.px[size_t(y * p.w + x) * p.c + k] =
            BYTE((src.Fixed(pts[0], pts[1], k) + src.Fixed(pts[2], pts[3], k) + 65536) >> 17);
      // The points advance only after all channels are done, since the channels of a pixel share
      // them.
      for (int i = 0; i < 4; ++i) pts[i] += steps[i];
    }
  }
}

void PlainRadial(Plain& p, long angle, float cx, float cy) {
  double t = angle * M_PI / 180.0;
  // The distance from the centre to the farthest corner. Times the angle in radians it is the
  // longest arc in pixels, which sets the number of passes: 10 degrees about the middle of 97 x 61
  // gives 57.3 * 0.1745, about 10, so 4 passes.
  const double reach = std::hypot(std::max<double>(cx, p.w - cx), std::max<double>(cy, p.h - cy));
  for (int n = Passes(t * reach); n > 0; --n) {
    t /= 2;
    const float cs = float(std::cos(t / 2)), sn = float(std::sin(t / 2));
    // The two maps turn by t / 2 in opposite directions. Their constant terms keep the centre
    // fixed: putting x = cx and y = cy into the first gives cx * cs - cy * sn + cx - cx * cs + cy
    // * sn = cx.
    PlainAffine(p, {cs, -sn, cx - cx * cs + cy * sn, sn, cs, cy - cx * sn - cy * cs},
                {cs, sn, cx - cx * cs - cy * sn, -sn, cs, cy + cx * sn - cy * cs});
  }
}

void PlainZoom(Plain& p, long length, float cx, float cy) {
  const double reach = std::hypot(std::max<double>(cx, p.w - cx), std::max<double>(cy, p.h - cy));
  // Scaling works in logarithms so that halving r takes the square root of the scale. Length 30
  // means a scale of 0.7, and the first pass uses 0.837. The cap at 90 keeps the logarithm finite
  // for length 100, which therefore behaves as 90.
  double r = -std::log(1.0 - std::min(90L, length) / 100.0);
  for (int n = Passes(reach * (1 - std::exp(-r))); n > 0; --n) {
    r /= 2;
    const float f = float(std::exp(-r));
    // One sample stays in place and the other moves towards the centre, so the zoom smears one way
    // only, unlike the two-sided turn.
    PlainAffine(p, {1, 0, 0, 0, 1, 0}, {f, 0, cx * (1 - f), 0, f, cy * (1 - f)});
  }
}

}  // namespace

TEST(EffectBlur, LineBlursGiveThePlainFormsBytes) {
  // A picture of each depth, and thin ones where every column is an edge.
  const struct {
    long w, h;
    WORD bpp;
  } pictures[] = {{97, 61, 24}, {97, 61, 32}, {1, 9, 24}, {9, 1, 24}, {2, 3, 32}};
  for (const auto& pic : pictures) {
    const WORD bpp = pic.bpp;
    const CKXImage src = kxt::Pattern(pic.w, pic.h, bpp);
    // Both members of a case must be given the same parameters. A centre of 0, 0 asks the blur for
    // the middle of the picture, so the plain form gets w / 2 and h / 2. Lengths 2, 3 and 151 take
    // 1, 2 and 8 passes.
    struct Case {
      const char* name;
      std::function<bool(CKXImage&)> fast;
      std::function<void(Plain&)> plain;
    } cases[] = {
        {"motion 20/0", [](CKXImage& i) { return i.EffectBlurMotion(20, 0); }, [](Plain& p) { PlainMotion(p, 20, 0); }},
        {"motion 37/33", [](CKXImage& i) { return i.EffectBlurMotion(37, 33); }, [](Plain& p) { PlainMotion(p, 37, 33); }},
        {"motion 150/200", [](CKXImage& i) { return i.EffectBlurMotion(150, 200); },
         [](Plain& p) { PlainMotion(p, 150, 200); }},
        {"motion 2/0", [](CKXImage& i) { return i.EffectBlurMotion(2, 0); }, [](Plain& p) { PlainMotion(p, 2, 0); }},
        {"motion 3/0", [](CKXImage& i) { return i.EffectBlurMotion(3, 0); }, [](Plain& p) { PlainMotion(p, 3, 0); }},
        {"motion 151/0", [](CKXImage& i) { return i.EffectBlurMotion(151, 0); },
         [](Plain& p) { PlainMotion(p, 151, 0); }},
        {"motion 20/180", [](CKXImage& i) { return i.EffectBlurMotion(20, 180); },
         [](Plain& p) { PlainMotion(p, 20, 180); }},
        {"motion 20/90", [](CKXImage& i) { return i.EffectBlurMotion(20, 90); }, [](Plain& p) { PlainMotion(p, 20, 90); }},
        {"radial 10", [](CKXImage& i) { return i.EffectBlurRadial(10, 0, 0); },
         [](Plain& p) { PlainRadial(p, 10, p.w / 2.0f, p.h / 2.0f); }},
        {"radial 45 off centre", [](CKXImage& i) { return i.EffectBlurRadial(45, 20, 50); },
         [](Plain& p) { PlainRadial(p, 45, 20, 50); }},
        {"zoom 30", [](CKXImage& i) { return i.EffectBlurZoom(30, 0, 0); },
         [](Plain& p) { PlainZoom(p, 30, p.w / 2.0f, p.h / 2.0f); }},
        {"zoom 100 off centre", [](CKXImage& i) { return i.EffectBlurZoom(100, 80, 5); },
         [](Plain& p) { PlainZoom(p, 100, 80, 5); }},
    };
    for (const Case& c : cases) {
      CKXImage fast(src), expected(src);
      ASSERT_TRUE(c.fast(fast)) << c.name;
      Plain p(src);
      c.plain(p);
      p.Into(expected);
      EXPECT_EQ(kxt::MaxDiff(fast, expected), 0) << c.name << " at " << bpp << " bits, " << pic.w << " x " << pic.h;
      // Without this, two forms that both did nothing would agree. The thin pictures are left out.
      if (pic.w > 9) {
        EXPECT_GT(kxt::MeanDiff(fast, src), 1.0) << c.name;
      }
    }
  }
}

namespace {

// The large-sigma blur as it was first written: three rounds of one
// horizontal and one vertical box pass, each rounded to bytes, with the
// edges repeated. The fused passes must stay within rounding of it.
void ReferenceBoxBlur(CxImage& img, float sigma, int channels) {
  // Three boxes of width w have a variance of 3 * (w * w - 1) / 12; solving that for sigma squared
  // gives the ideal width. It is rarely odd and whole, so the passes mix the odd widths wl and wu
  // around it.
  float wIdeal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int wl = int(std::floor(wIdeal));
  if (wl % 2 == 0) --wl;
  const int wu = wl + 2;
  // The number of passes that use the narrower box. Sigma 8 has an ideal width of 16.03, so wl is
  // 15 and wu 17; m is -96 / -64 = 1.5, rounded to 2, and the widths run 15, 15, 17.
  const int m = int(std::round((12 * sigma * sigma - 3 * wl * wl - 12 * wl - 9) / (-4 * wl - 4)));
  const long w = img.GetWidth(), h = img.GetHeight();
  const int c = img.GetBpp() / 8;
  auto at = [&](long x, long y) { return img.GetBits(std::min(std::max(y, 0L), h - 1)) + std::min(std::max(x, 0L), w - 1) * c; };
  for (int pass = 0; pass < 3; ++pass) {
    const int r = ((pass < m ? wl : wu) - 1) / 2, norm = 2 * r + 1;
    // The radius is limited to the picture's size on each axis, and the divisor nn follows it.
    // Sigma 90 on 64 x 40 cuts radii of about 90 to 64 across and 40 down, which changes the
    // result.
    const int rx = int(std::min<long>(r, w)), ry = int(std::min<long>(r, h));
    std::vector<BYTE> out(size_t(w) * h * c);
    for (int axis = 0; axis < 2; ++axis) {
      const int rr = axis == 0 ? rx : ry, nn = 2 * rr + 1;
      (void)norm;
      for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x)
          for (int k = 0; k < channels; ++k) {
            int sum = 0;
            for (int i = -rr; i <= rr; ++i) sum += axis == 0 ? at(x + i, y)[k] : at(x, y + i)[k];
            // Adding half the divisor rounds to nearest; this happens after each axis, so six
            // times in all.
            out[(size_t(y) * w + x) * c + k] = BYTE((sum + nn / 2) / nn);
          }
      // The result goes back only once the whole axis is done, because the sums read the picture
      // itself. Copying just the given channels leaves an alpha byte untouched.
      for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x)
          for (int k = 0; k < channels; ++k) img.GetBits(y)[x * c + k] = out[(size_t(y) * w + x) * c + k];
    }
  }
}

// The small-sigma blur in doubles with no rounding between the passes:
// taps out to ceil(3 sigma), weights exp(-i^2 / 2 sigma^2) normalised,
// edges repeated.
void ReferenceDirectBlur(CxImage& img, float sigma, int channels) {
  // Sigma 0.8 reaches 3 pixels and so has 7 taps; sigma 3 reaches 9 and has 19.
  const int rad = std::max(1, int(std::ceil(sigma * 3)));
  std::vector<double> k(2 * rad + 1);
  double total = 0;
  for (int i = -rad; i <= rad; ++i) total += k[i + rad] = std::exp(-(i * i) / (2.0 * sigma * sigma));
  for (double& v : k) v /= total;
  const long w = img.GetWidth(), h = img.GetHeight();
  const int c = img.GetBpp() / 8;
  auto clamp = [](long v, long n) { return std::min(std::max(v, 0L), n - 1); };
  // Keeping the horizontal result in doubles leaves a single rounding, at the very end. It also
  // lets the second pass write straight into the picture, which it no longer reads.
  std::vector<double> across(size_t(w) * h * c);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x)
      for (int q = 0; q < channels; ++q) {
        double a = 0;
        for (int i = -rad; i <= rad; ++i) a += k[i + rad] * img.GetBits(y)[clamp(x + i, w) * c + q];
        across[(size_t(y) * w + x) * c + q] = a;
      }
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x)
      for (int q = 0; q < channels; ++q) {
        double a = 0;
        for (int i = -rad; i <= rad; ++i) a += k[i + rad] * across[(size_t(clamp(y + i, h)) * w + x) * c + q];
        img.GetBits(y)[x * c + q] = BYTE(std::min(255.0, a + 0.5));
      }
}

// Both pictures need the same size, but their depths may differ. Equal pictures return 99, since
// the ratio would otherwise divide by zero. The limit of 45 used below means a mean squared error
// of about 2.06, or 1.4 levels.
double Psnr(const CxImage& a, const CxImage& b, int channels) {
  double se = 0;
  long n = 0;
  for (long y = 0; y < long(a.GetHeight()); ++y)
    for (long x = 0; x < long(a.GetWidth()); ++x)
      for (int k = 0; k < channels; ++k, ++n) {
        const double d = double(a.GetBits(y)[x * (a.GetBpp() / 8) + k]) - b.GetBits(y)[x * (b.GetBpp() / 8) + k];
        se += d * d;
      }
  return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (se / double(n)));
}

}  // namespace

// Large sigmas (above 3) are three fused box passes, within rounding of the
// plain box passes; small ones the direct kernel with each pass rounded to
// bytes, within one level of the unrounded kernel. The alpha is kept.
TEST(EffectBlur, GaussianStaysWithinRoundingOfItsPlainForm) {
  struct Case {
    long w, h;
    WORD bpp;
    float sigma;
  } cases[] = {{1, 300, 24, 6.0f},   {300, 1, 24, 6.0f},   {257, 131, 24, 8.0f}, {257, 131, 32, 8.0f},
               {64, 40, 24, 90.0f},  {97, 61, 32, 4.5f},   {1, 200, 24, 2.0f},   {200, 1, 24, 2.0f},
               {3, 2, 32, 3.0f},     {257, 131, 24, 0.8f}, {257, 131, 24, 3.0f}, {257, 131, 32, 1.5f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << "x" << k.bpp << " sigma " << k.sigma);
    CKXImage src = kxt::Pattern(k.w, k.h, k.bpp);
    CKXImage ours(src), ref(src);
    ASSERT_TRUE(ours.GaussianBlur(k.sigma));
    // A sigma of exactly 3 belongs to the direct kernel, and two cases sit on that border.
    if (k.sigma > 3.0f) {
      ReferenceBoxBlur(ref, k.sigma, 3);
      EXPECT_GE(Psnr(ours, ref, 3), 45.0);
      EXPECT_LE(kxt::MaxDiff(ours, ref), 3);
    } else {
      ReferenceDirectBlur(ref, k.sigma, 3);
      EXPECT_LE(kxt::MaxDiff(ours, ref), 1);
    }
    if (k.w > 9 || k.h > 9) {
      EXPECT_GT(kxt::MeanDiff(ours, src), 0.5);
    }
    if (k.bpp == 32) {  // the alpha byte is kept
      for (long y = 0; y < k.h; ++y)
        for (long x = 0; x < k.w; ++x) ASSERT_EQ(ours.GetBits(y)[x * 4 + 3], src.GetBits(y)[x * 4 + 3]);
    }
  }
}

TEST(EffectBlur, GaussianWithASelectionBlursOnlyInsideIt) {
  for (WORD bpp : {WORD(24), WORD(32)}) {
    for (float sigma : {10.0f, 2.0f}) {
      SCOPED_TRACE(testing::Message() << bpp << " bits, sigma " << sigma);
      CKXImage img = kxt::Pattern(200, 120, bpp);
      const CKXImage before(img);
      const RECT r{40, 90, 160, 30};  // top above bottom
      ASSERT_TRUE(img.SelectionAddRect(r, 255));
      ASSERT_TRUE(img.GaussianBlur(sigma));
      // Outside the selection not even a rounding difference is allowed.
      EXPECT_EQ(kxe::MaxDiffOutside(img, before, r), 0);
      // Matching the blur of the whole picture means that samples near the selection's border must
      // still read the unselected pixels beyond it.
      CKXImage whole(before);
      ASSERT_TRUE(whole.GaussianBlur(sigma));
      // Inside, the same blur as the whole picture's.
      int worst = 0;
      // The comparison stays one pixel inside the rectangle, rows 31 to 88 and columns 41 to 158.
      for (long y = r.bottom + 1; y < r.top - 1; ++y)
        for (long x = r.left + 1; x < r.right - 1; ++x)
          for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(int(img.GetBits(y)[x * (bpp / 8) + k]) - whole.GetBits(y)[x * (bpp / 8) + k]));
      EXPECT_EQ(worst, 0);
    }
  }
}

TEST(EffectBlur, MotionWithASoftSelectionBlendsByItsLevels) {
  for (WORD bpp : {WORD(24), WORD(32)}) {
    for (long angle : {0L, 33L}) {
      SCOPED_TRACE(testing::Message() << bpp << " bits, angle " << angle);
      const CKXImage src = kxt::Pattern(90, 50, bpp);
      CKXImage img(src), whole(src);
      ASSERT_TRUE(img.SelectionAddRect(RECT{10, 40, 50, 20}, 255));
      ASSERT_TRUE(img.SelectionAddRect(RECT{45, 30, 80, 5}, 100));
      ASSERT_TRUE(img.EffectBlurMotion(25, angle));
      ASSERT_TRUE(whole.EffectBlurMotion(25, angle));
      const BYTE* mask = img.GetSelectionMask();
      ASSERT_NE(mask, nullptr);
      const int c = bpp / 8;
      int worst = 0, blended = 0;
      for (long y = 0; y < src.GetHeight(); ++y)
        for (long x = 0; x < src.GetWidth(); ++x) {
          // The mask has one byte per pixel and no row padding, so it is indexed by the width and
          // not by the stride.
          const int m = mask[y * src.GetWidth() + x];
          blended += m > 0 && m < 255;
          for (int k = 0; k < c; ++k) {
            const int d = src.GetBits(y)[x * c + k], s = whole.GetBits(y)[x * c + k];
            // Level 0 and the alpha byte keep the source, and 255 takes the blur exactly. Between
            // them the division truncates towards zero: from 50 to 200 at level 100 adds 58 and
            // gives 108, and from 200 to 50 gives 142.
            const int want = k == 3 || !m ? d : m == 255 ? s : d + ((s - d) * m) / 255;
            worst = std::max(worst, std::abs(want - img.GetBits(y)[x * c + k]));
          }
        }
      // Makes sure that partly selected pixels were really met, since otherwise the blend formula
      // would go untested.
      EXPECT_GT(blended, 0);
      EXPECT_EQ(worst, 0);
    }
  }
}
