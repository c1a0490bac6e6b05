// ImageWarper: the liquify push of the brush tools. A Warper works on an
// ImageData (a copy of a picture's rows, in the picture's own row order,
// bottom row first): BeginWarp at the press, UpdateWarp at every drag
// step (pushing the pixels under the brush from the last point towards
// the new one) and EndWarp at the release.
#pragma once

#include <vector>

#include "platform/win/wintypes.h"

namespace ImageWarper {

struct ImageData {
  int width = 0, height = 0;
  int bytesPerPixel = 0;  // 3 or 4
  int stride = 0;         // bytes per row, at least width * bytesPerPixel
  std::vector<BYTE> pixels;
  // Storage for width x height pixels; false for sizes it cannot hold.
  bool Resize(int w, int h, int bpp, int rowStride);
  BYTE* Row(int y) { return pixels.data() + size_t(y) * stride; }
  const BYTE* Row(int y) const { return pixels.data() + size_t(y) * stride; }
};

// A changed rectangle: x, y in data rows (y counts rows of the data, the
// bottom row of a picture first), its pixels in the same row order.
struct Region {
  int x = 0, y = 0, width = 0, height = 0;
  int stride = 0;
  std::vector<BYTE> pixels;
};

class Warper {
 public:
  explicit Warper(ImageData& data) : m_data(data) {}
  // start: the pressed pixel; size: brush diameter; mode 0 push (others are
  // kept for later kinds and push as well). False on bad input.
  bool BeginWarp(POINT start, long size, long mode = 0);
  // Pushes from the last point to pt; the changed region, or null when
  // nothing changed (same point, no warp begun). Valid until the next call.
  const Region* UpdateWarp(POINT pt);
  // Ends the stroke (region: the last one UpdateWarp gave, may be null).
  bool EndWarp(const Region* region);
  bool IsWarping() const { return m_active; }

 private:
  ImageData& m_data;
  bool m_active = false;
  POINT m_last{0, 0};
  long m_radius = 0;
  Region m_region;
};

}  // namespace ImageWarper
