// Transition steps of the animation builder: step `step` of `steps`
// shows (steps - step + 1) / (steps + 1) of this picture, so the last
// step before the frame itself shows nearly all of it.
#include <algorithm>

#include "kximage/effects/common.h"

using namespace kx::fx;

namespace {

float Shown(long step, long steps) { return float(steps - step + 1) / float(steps + 1); }

bool StepArgs(CxImage& img, long type, long step, long steps) {
  return Prepare(img) && (type == 0 || type == 1) && steps >= 1 && step >= 1 && step <= steps;
}

// other as a same-size picture of img's depth, in o.
bool Matching(const CxImage& img, const CxImage* other, CxImage& o) {
  if (!other || !other->IsValid() || other->GetWidth() != img.GetWidth() || other->GetHeight() != img.GetHeight())
    return false;
  o.Copy(*other);
  if (!Prepare(o)) return false;
  return o.GetBpp() == img.GetBpp() || (img.GetBpp() == 32 ? o.Convert24To32() : o.Convert32To24());
}

// A source of the other picture's pixels (or a colour), same size as img.
struct Other {
  const CxImage* pic = nullptr;
  Snapshot* snap = nullptr;
  BYTE colour[4] = {0, 0, 0, 255};
  const BYTE* At(long x, long y) const { return snap ? snap->At(x, y) : colour; }
};

// Erase: the part of this picture not yet shown comes from other.
bool Erase(CxImage& img, long type, long step, const Other& other, bool bForward, long steps) {
  const long w = img.GetWidth(), h = img.GetHeight();
  const int c = Channels(img);
  const float f = Shown(step, steps);
  const long edgeX = long(w * f), edgeY = long(h * f);
  return MapRows(img, [&](long y, BYTE* out) {
    for (long x = 0; x < w; ++x) {
      bool shown;
      if (type == 1) shown = bForward ? x < edgeX : x >= w - edgeX;  // Left: revealed from the left
      else shown = bForward ? y >= h - edgeY : y < edgeY;             // Down: revealed from the top
      if (!shown) std::memcpy(out + x * c, other.At(x, y), size_t(std::min(c, 3)));
    }
  });
}

}  // namespace

bool CKXImage::AnimationScreen(long type, long step, const CxImage* other, bool bForward, long steps) try {
  CxImage o;
  if (!StepArgs(*this, type, step, steps) || !Matching(*this, other, o)) return false;
  Snapshot snap(o);
  Other src;
  src.snap = &snap;
  return Erase(*this, type, step, src, bForward, steps);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::AnimationScreen(long type, long step, RGBQUAD color, bool bForward, long steps) try {
  if (!StepArgs(*this, type, step, steps)) return false;
  Other src;
  src.colour[0] = color.rgbBlue;
  src.colour[1] = color.rgbGreen;
  src.colour[2] = color.rgbRed;
  return Erase(*this, type, step, src, bForward, steps);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::AnimationScreen2(long type, long step, const CxImage* other, bool bForward, long steps) try {
  CxImage o;
  if (!StepArgs(*this, type, step, steps) || !Matching(*this, other, o)) return false;
  Snapshot prev(o), cur(*this);
  const long w = GetWidth(), h = GetHeight();
  const int c = Channels(*this);
  const float f = Shown(step, steps);
  // This picture slides in and pushes the previous one out.
  const long sx = long(w * f), sy = long(h * f);
  return MapRows(*this, [&](long y, BYTE* out) {
    for (long x = 0; x < w; ++x) {
      const BYTE* p;
      if (type == 1) {
        long u = bForward ? x - (sx - w) : x + (sx - w);  // position in this picture
        p = (u >= 0 && u < w) ? cur.At(u, y) : prev.At(bForward ? x - sx : x + sx, y);
      } else {
        long v = bForward ? y + (sy - h) : y - (sy - h);  // Down: enters from the top
        p = (v >= 0 && v < h) ? cur.At(x, v) : prev.At(x, bForward ? y + sy : y - sy);
      }
      std::memcpy(out + x * c, p, size_t(c));
    }
  });
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::AnimationGradient(RGBQUAD color, long step, long steps) try {
  if (!StepArgs(*this, 0, step, steps)) return false;
  const int k = int(Shown(step, steps) * 256);
  const int col[3] = {color.rgbBlue, color.rgbGreen, color.rgbRed};
  return PerPixel(*this, [&](BYTE& b, BYTE& g, BYTE& r) {
    b = BYTE((b * k + col[0] * (256 - k)) >> 8);
    g = BYTE((g * k + col[1] * (256 - k)) >> 8);
    r = BYTE((r * k + col[2] * (256 - k)) >> 8);
  });
} catch (...) {
  return CallFailed(this);
}
