// Liquify warps: the point grow and shrink of CKXImage and the push warper.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "kximage/effects/common.h"
#include "kximage/warper.h"

using namespace kx::fx;

namespace {

// Magnifies (strength > 0) or shrinks the disc of radius around (cx, cy).
bool PointWarp(CKXImage& img, float cx, float cy, long size, float strength) {
  if (!Prepare(img) || size < 2) return false;
  const float r = size / 2.0f;
  if (cx < -r || cy < -r || cx > img.GetWidth() + r || cy > img.GetHeight() + r) return false;
  return Distort(img, [&](long x, long y, float& sx, float& sy) {
    float u = x - cx, v = y - cy, d2 = u * u + v * v;
    sx = float(x);
    sy = float(y);
    if (d2 >= r * r) return;
    float k = 1 - strength * (1 - d2 / (r * r));
    sx = cx + u * k;
    sy = cy + v * k;
  });
}

}  // namespace

bool CKXImage::WarperGrow(float x, float y, long size) { return PointWarp(*this, x, y, size, 0.3f); }
bool CKXImage::WarperShrink(float x, float y, long size) { return PointWarp(*this, x, y, size, -0.3f); }

namespace ImageWarper {

bool ImageData::Resize(int w, int h, int bpp, int rowStride) {
  if (w <= 0 || h <= 0 || (bpp != 3 && bpp != 4) || rowStride < w * bpp || w > 65535 || h > 65535) return false;
  width = w;
  height = h;
  bytesPerPixel = bpp;
  stride = rowStride;
  pixels.assign(size_t(rowStride) * h, 0);
  return true;
}

bool Warper::BeginWarp(POINT start, long size, long) {
  if (m_data.pixels.empty() || size < 2) return false;
  m_last = start;
  m_radius = std::max(1L, size / 2);
  m_active = true;
  return true;
}

const Region* Warper::UpdateWarp(POINT pt) {
  if (!m_active || (pt.x == m_last.x && pt.y == m_last.y)) return nullptr;
  const float dx = float(pt.x - m_last.x), dy = float(pt.y - m_last.y);
  const float cx = float(m_last.x), cy = float(m_last.y), r = float(m_radius);
  const int c = m_data.bytesPerPixel;
  int x0 = std::max(0, int(std::floor(cx - r))), x1 = std::min(m_data.width, int(std::ceil(cx + r)) + 1);
  int y0 = std::max(0, int(std::floor(cy - r))), y1 = std::min(m_data.height, int(std::ceil(cy + r)) + 1);
  m_last = pt;
  if (x0 >= x1 || y0 >= y1) return nullptr;
  // Read from a copy of the area around the brush (the push looks back by
  // up to the step length).
  // Only that area is copied: a whole picture per mouse step is too slow.
  const int pad = int(std::ceil(std::max(std::fabs(dx), std::fabs(dy)))) + 2;
  const int sx0 = std::max(0, x0 - pad), sx1 = std::min(m_data.width, x1 + pad);
  const int sy0 = std::max(0, y0 - pad), sy1 = std::min(m_data.height, y1 + pad);
  kx::fx::Snapshot src(sx1 - sx0, sy1 - sy0, c);
  for (int y = sy0; y < sy1; ++y) std::memcpy(src.Row(y - sy0), m_data.Row(y) + size_t(sx0) * c, size_t(sx1 - sx0) * c);
  const float r2 = r * r, step2 = dx * dx + dy * dy;
  for (int y = y0; y < y1; ++y) {
    BYTE* row = m_data.Row(y);
    for (int x = x0; x < x1; ++x) {
      float u = x - cx, v = y - cy, d2 = u * u + v * v;
      if (d2 >= r2) continue;
      // Gustafsson's interactive warp: full push at the centre, none at the rim.
      float t = (r2 - d2) / (r2 - d2 + step2);
      t *= t;
      kx::fx::Bilinear(src, x - t * dx - sx0, y - t * dy - sy0, row + x * c);
    }
  }
  m_region.x = x0;
  m_region.y = y0;
  m_region.width = x1 - x0;
  m_region.height = y1 - y0;
  m_region.stride = ((m_region.width * c) + 3) & ~3;
  m_region.pixels.assign(size_t(m_region.stride) * m_region.height, 0);
  for (int y = 0; y < m_region.height; ++y)
    std::memcpy(&m_region.pixels[size_t(y) * m_region.stride], m_data.Row(y0 + y) + x0 * c, size_t(m_region.width) * c);
  return &m_region;
}

bool Warper::EndWarp(const Region*) {
  bool was = m_active;
  m_active = false;
  return was;
}

}  // namespace ImageWarper
