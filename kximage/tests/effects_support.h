// Fixtures of the effect tests (header only): grey ramps, flat pictures,
// channel means and ranges, ImageMagick runs, differences outside a box.
#pragma once

#include <algorithm>
#include <string>

#include "fixtures.h"

namespace kxe {


// Grey ramp: column x has level x * 255 / (w - 1) in all channels.
inline CKXImage GreyRamp(long w, long h, WORD bpp = 24) {
  CKXImage img;
  img.Create(w, h, bpp);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      BYTE v = BYTE(x * 255 / std::max(1L, w - 1));
      img.SetPixelColor(x, y, RGBQUAD{v, v, v, 255}, true);
    }
  return img;
}

inline CKXImage Flat(long w, long h, RGBQUAD c, WORD bpp = 24) {
  CKXImage img;
  img.Create(w, h, bpp);
  img.SetRectColor(0, 0, w, h, c, true);
  return img;
}

inline BYTE Channel(RGBQUAD p, int k) {
  return k == 0 ? p.rgbBlue : k == 1 ? p.rgbGreen : k == 2 ? p.rgbRed : p.rgbReserved;
}

inline double Mean(const CxImage& img, int channel) {
  double s = 0;
  for (long y = 0; y < long(img.GetHeight()); ++y)
    for (long x = 0; x < long(img.GetWidth()); ++x) s += Channel(img.GetPixelColor(x, y, true), channel);
  return s / (double(img.GetWidth()) * img.GetHeight());
}

inline void Range(const CxImage& img, int channel, int& lo, int& hi) {
  lo = 255;
  hi = 0;
  for (long y = 0; y < long(img.GetHeight()); ++y)
    for (long x = 0; x < long(img.GetWidth()); ++x) {
      int v = Channel(img.GetPixelColor(x, y, true), channel);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
}

// convert with args on img (as PNG) into out; false when convert fails.
inline bool Magick(const CxImage& img, const std::vector<std::string>& args, CxImage& out) {
  if (!kxt::HaveTool("convert")) return false;
  std::string dir = kxt::TempDir(), in = dir + "/in.png", res = dir + "/out.png";
  CxImage copy(img);
  if (!copy.Save(kxt::W(in).c_str(), CXIMAGE_FORMAT_PNG)) return false;
  std::vector<std::string> argv = {kxt::Convert(), in};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back("PNG24:" + res);
  if (kxt::Run(argv) != 0) return false;
  return out.Load(kxt::W(res).c_str(), CXIMAGE_FORMAT_PNG);
}

// Largest difference (alpha included) outside r: left and bottom inclusive,
// right and top exclusive, top above bottom.
inline int MaxDiffOutside(const CxImage& a, const CxImage& b, const RECT& r) {
  int m = 0;
  for (long y = 0; y < long(a.GetHeight()); ++y)
    for (long x = 0; x < long(a.GetWidth()); ++x) {
      if (x >= r.left && x < r.right && y >= r.bottom && y < r.top) continue;
      RGBQUAD p = a.GetPixelColor(x, y, true), q = b.GetPixelColor(x, y, true);
      m = std::max({m, std::abs(p.rgbRed - q.rgbRed), std::abs(p.rgbGreen - q.rgbGreen),
                    std::abs(p.rgbBlue - q.rgbBlue), std::abs(p.rgbReserved - q.rgbReserved)});
    }
  return m;
}

}  // namespace kxe
