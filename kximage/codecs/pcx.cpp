// ZSoft PCX: 1, 4 (planes), 8 and 24 bits, RLE; saves 8 or 24 bits.
#include <cstring>

#include "kximage/codecs/codec.h"
#include "kximage/core/dib.h"

namespace kx {
namespace {

// Reads and writes PCX files between a byte buffer and a bottom-up DIB. Probe checks the header
// fields that Load relies on: the run-length flag, 1 to 4 planes, and a window whose maximum is
// not below its minimum, so width and height are at least 1. Load then unpacks one row of all
// planes at a time and merges it into pixels. Save goes the other way through PutRle, which packs
// each plane of a row separately.
bool Probe(const BYTE* d, size_t n) {
  return n >= 128 && d[0] == 0x0A && d[1] <= 5 && d[2] == 1 && (d[3] == 1 || d[3] == 2 || d[3] == 4 || d[3] == 8) &&
         d[65] >= 1 && d[65] <= 4 && Rd16(d + 8) >= Rd16(d + 4) && Rd16(d + 10) >= Rd16(d + 6);
}

bool Load(CxImage& img, const BYTE* d, size_t n) {
  if (!Probe(d, n)) return false;
  const int bits = d[3], planes = d[65];
  const long w = Rd16(d + 8) - Rd16(d + 4) + 1, h = Rd16(d + 10) - Rd16(d + 6) + 1;
  const size_t bpl = Rd16(d + 66);
  // Each plane's row must cover the whole width, or the plane lookups below would read into the
  // next plane or past the line. 10 pixels of 4 bits need 40 bits, so bpl must be at least 5.
  if (bpl * 8 < static_cast<size_t>(w) * bits || bpl > 65535) return false;
  WORD outBpp;
  if (bits == 8 && planes == 3) outBpp = 24;
  else if (bits == 8 && planes == 1) outBpp = 8;
  else if (bits == 1 && planes == 1) outBpp = 1;
  else if ((bits == 1 && planes <= 4) || (bits == 4 && planes == 1) || (bits == 2 && planes == 1)) outBpp = 8;
  else return false;
  // A run of at most 63 bytes takes two bytes of the file: rows the file
  // cannot hold are refused before their room is taken.
  if (static_cast<uint64_t>(n - 128) * 32 < static_cast<uint64_t>(bpl) * planes * h) return false;
  if (!img.Create(w, h, outBpp, CXIMAGE_FORMAT_PCX)) return false;
  // Holds one row of all planes back to back, plane p starting at p * bpl. Runs may pass from one
  // plane to the next, but the part of a run that goes past the row is dropped.
  std::vector<BYTE> line(bpl * planes);
  size_t pos = 128;
  for (long r = 0; r < h; ++r) {
    size_t o = 0;
    while (o < line.size()) {
      if (pos >= n) return false;
      BYTE b = d[pos++];
      size_t cnt = 1;
      // Two set top bits mark a count in the low six bits, and the value follows: C5 0A gives five
      // bytes of 0A. A count of zero uses up both bytes and writes nothing.
      if ((b & 0xC0) == 0xC0) {
        cnt = b & 0x3F;
        if (pos >= n) return false;
        b = d[pos++];
      }
      for (size_t k = 0; k < cnt && o < line.size(); ++k) line[o++] = b;
    }
    // The file stores the top row first, the DIB the bottom row first.
    BYTE* dst = img.GetBits(h - 1 - r);
    for (long x = 0; x < w; ++x) {
      if (outBpp == 24) {
        // Planes come as red, green, blue, while a DIB pixel is stored blue first.
        dst[x * 3] = line[2 * bpl + x];
        dst[x * 3 + 1] = line[bpl + x];
        dst[x * 3 + 2] = line[x];
      } else if (outBpp == 1) {
        // The top bit is the leftmost pixel: x = 10 reads bit 5 of byte 1.
        SetIndex(dst, x, 1, (line[x >> 3] >> (7 - (x & 7))) & 1);
      } else if (bits == 8) {
        dst[x] = line[x];
      } else {
        // Pixels below 8 bits are widened to one index per byte. With 1-bit planes, plane p
        // supplies bit p, so bits set in planes 0 and 2 give index 5.
        int v = 0;
        if (bits == 1)
          for (int p = 0; p < planes; ++p) v |= ((line[p * bpl + (x >> 3)] >> (7 - (x & 7))) & 1) << p;
        else if (bits == 2) v = (line[x >> 2] >> (6 - 2 * (x & 3))) & 3;
        else v = (line[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
        dst[x] = static_cast<BYTE>(v);
      }
    }
  }
  if (outBpp <= 8) {
    RGBQUAD pal[256] = {};
    if (outBpp == 8 && bits == 8) {
      // The 256-colour table follows a 0x0C byte at the end.
      if (n >= 769 && d[n - 769] == 0x0C)
        for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{d[n - 768 + i * 3 + 2], d[n - 768 + i * 3 + 1], d[n - 768 + i * 3], 0};
      else
        for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    } else {
      // The header holds only 16 colours, red first, from offset 16; the other entries stay black.
      for (int i = 0; i < 16; ++i) pal[i] = RGBQUAD{d[16 + i * 3 + 2], d[16 + i * 3 + 1], d[16 + i * 3], 0};
      // Two-colour pictures ignore the header's colours: 0 is black and 1 is white.
      if (outBpp == 1) {
        pal[0] = RGBQUAD{0, 0, 0, 0};
        pal[1] = RGBQUAD{255, 255, 255, 0};
      }
    }
    img.SetPalette(pal, outBpp == 1 ? 2 : 256);
  }
  return true;
}

// A count has six bits, so a run stops at 63. A single byte with both top bits set would read back
// as a count, so it is written with a count of one: C5 becomes C1 C5.
void PutRle(std::vector<BYTE>& out, const BYTE* s, size_t n) {
  for (size_t i = 0; i < n;) {
    size_t run = 1;
    while (i + run < n && run < 63 && s[i + run] == s[i]) ++run;
    if (run > 1 || (s[i] & 0xC0) == 0xC0) out.push_back(static_cast<BYTE>(0xC0 | run));
    out.push_back(s[i]);
    i += run;
  }
}

bool Save(const CxImage& src, std::vector<BYTE>& out) {
  if (!src.IsValid()) return false;
  CxImage conv;
  const CxImage* img = &src;
  if (src.GetBpp() != 8 && src.GetBpp() != 24) {
    if (!conv.Copy(src, true, false, false, true) || !(src.GetBpp() == 32 ? conv.Convert32To24() : conv.IncreaseBpp(8)))
      return false;
    img = &conv;
  }
  const long w = img->GetWidth(), h = img->GetHeight();
  const int planes = img->GetBpp() == 24 ? 3 : 1;
  // Rows are padded to an even length: width 5 gives 6, width 6 stays 6.
  const WORD bpl = static_cast<WORD>((w + 1) & ~1L);
  // Fields not set below stay zero. That includes the window's minimum, so width - 1 and height -
  // 1 serve as its maximum.
  out.assign(128, 0);
  out[0] = 0x0A;
  out[1] = 5;
  out[2] = 1;
  out[3] = 8;
  auto put16 = [&](size_t o, WORD v) {
    out[o] = static_cast<BYTE>(v);
    out[o + 1] = static_cast<BYTE>(v >> 8);
  };
  put16(8, static_cast<WORD>(w - 1));
  put16(10, static_cast<WORD>(h - 1));
  put16(12, static_cast<WORD>(img->GetXDPI()));
  put16(14, static_cast<WORD>(img->GetYDPI()));
  out[65] = static_cast<BYTE>(planes);
  put16(66, bpl);
  put16(68, 1);
  // The pixel loop stops at w, so a padding byte keeps its zero.
  std::vector<BYTE> line(bpl, 0);
  for (long r = 0; r < h; ++r) {
    const BYTE* s = img->GetBits(h - 1 - r);
    for (int p = 0; p < planes; ++p) {
      // Plane 0 takes byte 2 of the pixel, which is red, then green and blue follow, the order
      // Load expects.
      for (long x = 0; x < w; ++x) line[x] = planes == 3 ? s[x * 3 + 2 - p] : s[x];
      PutRle(out, line.data(), bpl);
    }
  }
  if (planes == 1) {
    // Must come last: Load looks for this marker exactly 769 bytes before the end.
    out.push_back(0x0C);
    for (int i = 0; i < 256; ++i) {
      RGBQUAD c = img->GetPaletteColor(static_cast<BYTE>(i));
      out.push_back(c.rgbRed);
      out.push_back(c.rgbGreen);
      out.push_back(c.rgbBlue);
    }
  }
  return true;
}

}  // namespace

extern const Codec kCodecPcx = {CXIMAGE_FORMAT_PCX, "pcx", Probe, Load, Save};

}  // namespace kx
