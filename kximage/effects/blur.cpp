// Blurs and convolutions. The long line blurs (motion, spin, zoom) are built
// from passes that each average two shifted copies, halving the shift every
// pass: n passes give 2^n evenly spaced samples for the price of 2n.
#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "kximage/effects/common.h"

using namespace kx::fx;

namespace {

// One pass: out(p) = (in(a(p)) + in(b(p))) / 2, maps giving source points.
template <class MapA, class MapB>
bool PairPass(CxImage& owner, Snapshot& buf, MapA a, MapB b) {
  Snapshot src = buf;
  const long w = buf.w;
  const int c = buf.c;
  return kx::ForEachLine(owner, buf.h, [&](long y) {
    BYTE* out = buf.Row(y);
    BYTE pa[4], pb[4];
    for (long x = 0; x < w; ++x) {
      float ax, ay, bx, by;
      a(x, y, ax, ay);
      b(x, y, bx, by);
      Bilinear(src, ax, ay, pa);
      Bilinear(src, bx, by, pb);
      for (int k = 0; k < c; ++k) out[x * c + k] = BYTE((pa[k] + pb[k] + 1) >> 1);
    }
  });
}

int PassesFor(double span) { return span <= 1.0 ? 0 : std::min(12, int(std::ceil(std::log2(span)))); }

// Copies buf into the picture through the selection (alpha kept).
bool Commit(CxImage& img, const Snapshot& buf) {
  const size_t n = size_t(buf.stride);
  return MapRows(img, [&](long y, BYTE* out) { std::memcpy(out, buf.Row(y), n); });
}

// Mixes blurred into the picture by weight (0 keeps the picture), ignoring
// the selection: the selective-focus effects are about it.
bool MixByWeight(CxImage& img, const Snapshot& blurred, const std::vector<BYTE>& weight) {
  const long w = img.GetWidth();
  const int c = Channels(img);
  return kx::ForEachRow(img, 0, img.GetHeight(), [&](long y, const BYTE*) {
    BYTE* p = img.GetBits(y);
    const BYTE* q = blurred.Row(y);
    const BYTE* m = &weight[size_t(y) * w];
    for (long x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) p[x * c + k] = BYTE(p[x * c + k] + (int(q[x * c + k]) - p[x * c + k]) * m[x] / 255);
  });
}

// Blur weight outside the focus (the selection, or a centred ellipse).
std::vector<BYTE> FocusWeight(const CxImage& img, float soft) {
  const long w = img.GetWidth(), h = img.GetHeight();
  cv::Mat focus(int(h), int(w), CV_8U);
  if (img.SelectionIsValid()) {
    std::memcpy(focus.data, img.GetSelectionMask(), size_t(w) * h);
  } else {
    focus = cv::Scalar(0);
    cv::ellipse(focus, cv::Point(int(w / 2), int(h / 2)), cv::Size(int(w / 4), int(h / 4)), 0, 0, 360, cv::Scalar(255),
                cv::FILLED);
  }
  cv::Mat outside = 255 - focus, dist;
  cv::Mat bin = focus < 128;
  cv::distanceTransform(bin, dist, cv::DIST_L2, 3);
  std::vector<BYTE> weight(size_t(w) * h);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      float d = dist.at<float>(int(y), int(x)) / std::max(1.0f, soft);
      weight[size_t(y) * w + x] = BYTE(std::min(1.0f, d) * 255);
    }
  return weight;
}

bool MotionBuffer(CxImage& owner, Snapshot& buf, long length, long angle) {
  const float a = float(angle * M_PI / 180.0);
  const float dx = std::cos(a), dy = std::sin(a);
  double d = length;
  for (int n = PassesFor(length); n > 0; --n) {
    d /= 2;
    const float hx = float(dx * d / 2), hy = float(dy * d / 2);
    if (!PairPass(owner, buf, [&](long x, long y, float& sx, float& sy) { sx = x - hx; sy = y - hy; },
                  [&](long x, long y, float& sx, float& sy) { sx = x + hx; sy = y + hy; }))
      return false;
  }
  return true;
}

}  // namespace

bool CxImage::Filter(const long* kernel, long Ksize, long Kfactor, long Koffset) {
  if (!kernel || Ksize < 1 || Ksize % 2 == 0 || Ksize > 15 || !Prepare(*this)) return false;
  if (Kfactor == 0) Kfactor = 1;
  Snapshot src(*this);
  const long w = src.w, h = src.h, r = Ksize / 2;
  const int c = src.c;
  return MapRows(*this, [&](long y, BYTE* out) {
    for (long x = 0; x < w; ++x) {
      long acc[3] = {0, 0, 0};
      for (long j = -r; j <= r; ++j) {
        const BYTE* row = src.Row(std::min(std::max(y + j, 0L), h - 1));
        // Kernels are given top row first; rows here count from the bottom.
        const long* k = kernel + (r - j) * Ksize + r;
        for (long i = -r; i <= r; ++i) {
          const BYTE* p = row + std::min(std::max(x + i, 0L), w - 1) * c;
          acc[0] += k[i] * p[0];
          acc[1] += k[i] * p[1];
          acc[2] += k[i] * p[2];
        }
      }
      for (int ch = 0; ch < 3; ++ch) out[x * c + ch] = kx::ClampByte(acc[ch] / Kfactor + Koffset);
    }
  });
}

bool CxImage::Edge(long Ksize) {
  if (!Prepare(*this)) return false;
  const long r = std::max(1L, Ksize / 2);
  Snapshot src(*this);
  const long w = src.w, h = src.h;
  const int c = src.c;
  return MapRows(*this, [&](long y, BYTE* out) {
    for (long x = 0; x < w; ++x) {
      int mn[3] = {255, 255, 255}, mx[3] = {0, 0, 0};
      for (long j = -r; j <= r; ++j) {
        const BYTE* row = src.Row(std::min(std::max(y + j, 0L), h - 1));
        for (long i = -r; i <= r; ++i) {
          const BYTE* p = row + std::min(std::max(x + i, 0L), w - 1) * c;
          for (int k = 0; k < 3; ++k) {
            mn[k] = std::min(mn[k], int(p[k]));
            mx[k] = std::max(mx[k], int(p[k]));
          }
        }
      }
      for (int k = 0; k < 3; ++k) out[x * c + k] = BYTE(mx[k] - mn[k]);
    }
  });
}

bool CxImage::GaussianBlur(float radius, CxImage* iDst) {
  if (!IsValid() || radius < 0.0f) return false;
  if (iDst && iDst != this) {
    if (!iDst->Copy(*this)) return false;
    return iDst->GaussianBlur(radius, nullptr);
  }
  if (!Prepare(*this)) return false;
  Snapshot buf(*this);
  if (!BlurBuffer(*this, buf, radius)) return false;
  return Commit(*this, buf);
}

bool CKXImage::EffectBlurMotion(long length, long angle) {
  if (!Prepare(*this) || length < 0) return false;
  Snapshot buf(*this);
  if (!MotionBuffer(*this, buf, length, angle)) return false;
  return Commit(*this, buf);
}

bool CKXImage::EffectBlurRadial(long angle, double cx, double cy) {
  if (!Prepare(*this) || angle < 0) return false;
  Centre(*this, cx, cy);
  Snapshot buf(*this);
  const double reach = std::hypot(std::max(cx, buf.w - cx), std::max(cy, buf.h - cy));
  double t = angle * M_PI / 180.0;
  for (int n = PassesFor(t * reach); n > 0; --n) {
    t /= 2;
    const float cs = float(std::cos(t / 2)), sn = float(std::sin(t / 2));
    const float fx = float(cx), fy = float(cy);
    if (!PairPass(*this, buf,
                  [&](long x, long y, float& sx, float& sy) {
                    float u = x - fx, v = y - fy;
                    sx = fx + u * cs - v * sn;
                    sy = fy + u * sn + v * cs;
                  },
                  [&](long x, long y, float& sx, float& sy) {
                    float u = x - fx, v = y - fy;
                    sx = fx + u * cs + v * sn;
                    sy = fy - u * sn + v * cs;
                  }))
      return false;
  }
  return Commit(*this, buf);
}

bool CKXImage::EffectBlurZoom(long length, double cx, double cy) {
  if (!Prepare(*this) || length < 0) return false;
  Centre(*this, cx, cy);
  Snapshot buf(*this);
  const double reach = std::hypot(std::max(cx, buf.w - cx), std::max(cy, buf.h - cy));
  // Samples from the pixel towards the centre, up to length % of the way (at most 90 %).
  double r = -std::log(1.0 - std::min(90L, length) / 100.0);
  for (int n = PassesFor(reach * (1 - std::exp(-r))); n > 0; --n) {
    r /= 2;
    const float f = float(std::exp(-r)), fx = float(cx), fy = float(cy);
    if (!PairPass(*this, buf, [&](long x, long y, float& sx, float& sy) { sx = float(x); sy = float(y); },
                  [&](long x, long y, float& sx, float& sy) {
                    sx = fx + (x - fx) * f;
                    sy = fy + (y - fy) * f;
                  }))
      return false;
  }
  return Commit(*this, buf);
}

bool CKXImage::EffectFeather(long radius) {
  if (!Prepare(*this) || radius < 1) return false;
  if (!IsValid32bits() && !Convert24To32()) return false;
  const long w = GetWidth(), h = GetHeight();
  // Distance to the nearest transparent pixel or to the picture's edge.
  cv::Mat solid(int(h) + 2, int(w) + 2, CV_8U, cv::Scalar(0)), dist;
  for (long y = 0; y < h; ++y) {
    const BYTE* p = GetBits(y);
    BYTE* m = solid.ptr<BYTE>(int(y) + 1) + 1;
    for (long x = 0; x < w; ++x) m[x] = p[x * 4 + 3] >= 128 ? 255 : 0;
  }
  cv::distanceTransform(solid, dist, cv::DIST_L2, 3);
  return MapRows(*this, [&](long y, BYTE* out) {
    const float* d = dist.ptr<float>(int(y) + 1) + 1;
    for (long x = 0; x < w; ++x) {
      float t = std::min(1.0f, d[x] / radius);
      t = t * t * (3 - 2 * t);
      out[x * 4 + 3] = BYTE(out[x * 4 + 3] * t + 0.5f);
    }
  }, true);
}

bool CKXImage::EffectBackgroundDeficiency(float radius) {
  if (!Prepare(*this) || radius <= 0.0f) return false;
  Snapshot buf(*this);
  if (!BlurBuffer(*this, buf, radius)) return false;
  std::vector<BYTE> weight = FocusWeight(*this, radius * 4);
  return MixByWeight(*this, buf, weight);
}

bool CKXImage::EffectBGBlurMotion(long length, long angle) {
  if (!Prepare(*this) || length < 0) return false;
  Snapshot buf(*this);
  if (!MotionBuffer(*this, buf, length, angle)) return false;
  std::vector<BYTE> weight = FocusWeight(*this, std::max(4.0f, length / 2.0f));
  return MixByWeight(*this, buf, weight);
}
