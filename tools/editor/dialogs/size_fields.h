// A width and height pair whose other field follows the one typed when the
// ratio is kept; neither goes below one pixel.
#pragma once

#include <algorithm>
#include <cmath>

namespace editor {
inline void FollowSize(int& w, int& h, double ratio, bool keep, bool widthTyped) {
  if (keep && widthTyped && ratio > 0) h = int(std::floor(w / ratio));
  if (keep && !widthTyped) w = int(std::floor(h * ratio));
  w = std::max(1, w);
  h = std::max(1, h);
}
}  // namespace editor
