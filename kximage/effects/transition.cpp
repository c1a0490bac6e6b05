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

// The other picture's rows at img's depth: its own when they already match
// (and it is not img, which is being rewritten), else a converted copy's.
class OtherRows {
 public:
  bool Open(const CxImage& img, const CxImage* other) {
    if (other && other != &img && other->IsValid() && other->GetWidth() == img.GetWidth() &&
        other->GetHeight() == img.GetHeight() && other->GetBpp() == img.GetBpp()) {
      m_pic = other;
      return true;
    }
    if (!Matching(img, other, m_copy)) return false;
    m_pic = &m_copy;
    return true;
  }
  const BYTE* Row(long y) const { return static_cast<const CxImage*>(m_pic)->GetBits(DWORD(y)); }

 private:
  const CxImage* m_pic = nullptr;
  CxImage m_copy;
};

// row(y, out) writes the colour bytes of each new row: straight into the
// picture when there is no selection to blend by, else through MapRows.
template <class Row>
bool WriteRows(CxImage& img, Row row) {
  if (!img.GetSelectionMask()) {
    img.GetBits(0);  // a shared picture takes its own rows before the workers write
    return kx::ForEachRow(img, [&](long y, const BYTE*) { row(y, img.GetBits(DWORD(y))); });
  }
  return MapRows(img, row);
}

// n pixels' colours from src to dst (which may overlap); a 32-bit pixel's
// alpha byte stays.
void MoveColours(BYTE* dst, const BYTE* src, long n, size_t c) {
  if (c == 3) {
    std::memmove(dst, src, size_t(n) * 3);
  } else if (dst <= src) {
    for (long i = 0; i < n; ++i) std::memmove(dst + i * c, src + i * c, 3);
  } else {
    for (long i = n - 1; i >= 0; --i) std::memmove(dst + i * c, src + i * c, 3);
  }
}

// Erase: the part of this picture not yet shown comes from other (or is
// colour, in blue, green, red order).
bool Erase(CxImage& img, long type, long step, const OtherRows* other, const BYTE* colour, bool bForward, long steps) {
  const long w = img.GetWidth(), h = img.GetHeight();
  const int c = Channels(img);
  const float f = Shown(step, steps);
  const long edgeX = long(w * f), edgeY = long(h * f);
  return WriteRows(img, [&](long y, BYTE* out) {
    // The hidden columns [x0, x1) of this row.
    long x0 = 0, x1 = w;
    if (type == 1) {
      if (bForward) x0 = edgeX;  // Left: revealed from the left
      else x1 = w - edgeX;
    } else if (bForward ? y >= h - edgeY : y < edgeY) {  // Down: revealed from the top
      x1 = 0;
    }
    if (x1 <= x0) return;
    if (other) {
      MoveColours(out + x0 * c, other->Row(y) + x0 * c, x1 - x0, size_t(c));
      return;
    }
    for (long x = x0; x < x1; ++x) std::memcpy(out + x * c, colour, 3);
  });
}

}  // namespace

bool CKXImage::AnimationScreen(long type, long step, const CxImage* other, bool bForward, long steps) try {
  OtherRows o;
  if (!StepArgs(*this, type, step, steps) || !o.Open(*this, other)) return false;
  return Erase(*this, type, step, &o, nullptr, bForward, steps);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::AnimationScreen(long type, long step, RGBQUAD color, bool bForward, long steps) try {
  if (!StepArgs(*this, type, step, steps)) return false;
  const BYTE colour[3] = {color.rgbBlue, color.rgbGreen, color.rgbRed};
  return Erase(*this, type, step, nullptr, colour, bForward, steps);
} catch (...) {
  return CallFailed(this);
}

bool CKXImage::AnimationScreen2(long type, long step, const CxImage* other, bool bForward, long steps) try {
  OtherRows prev;
  if (!StepArgs(*this, type, step, steps) || !prev.Open(*this, other)) return false;
  const long w = GetWidth(), h = GetHeight();
  const size_t c = size_t(Channels(*this));
  const float f = Shown(step, steps);
  // This picture slides in and pushes the previous one out.
  const long sx = long(w * f), sy = long(h * f);
  if (type == 1) {
    // Within a row: this picture's part moved first (it is read from the row itself).
    return WriteRows(*this, [&](long y, BYTE* out) {
      const BYTE* p = prev.Row(y);
      if (bForward) {  // enters from the left
        MoveColours(out, out + (w - sx) * c, sx, c);
        MoveColours(out + sx * c, p, w - sx, c);
      } else {
        MoveColours(out + (w - sx) * c, out, sx, c);
        MoveColours(out, p + sx * c, w - sx, c);
      }
    });
  }
  Snapshot cur(*this);  // rows move up or down
  return WriteRows(*this, [&](long y, BYTE* out) {
    const long v = bForward ? y + (sy - h) : y - (sy - h);  // Down: enters from the top
    const BYTE* p = (v >= 0 && v < h) ? cur.Row(v) : prev.Row(bForward ? y + sy : y - sy);
    MoveColours(out, p, w, c);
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
