// BMP, DIB and RLE files, and the packed DIB of the clipboard.
#include <cstring>

#include "kximage/codecs/codec.h"
#include "kximage/core/dib.h"

namespace kx {
namespace {

// Decodes BMP files and bare DIBs into a picture and writes a picture out as a BMP. Load checks
// the file header and passes the rest to DibDecode, which reads header, masks and palette, checks
// the data against the declared size, and only then creates the picture. The pixels go in through
// DecodeRle for run-length data, by row copies where the layouts agree, or through Channel and its
// two mask helpers. Rows are kept bottom-up, so top-down input is reversed on the way.
int MaskShift(DWORD m) {
  int s = 0;
  // A zero mask has no set bit to end the loop below.
  if (!m) return 0;
  while (!(m & 1)) {
    m >>= 1;
    ++s;
  }
  return s;
}
int MaskBits(DWORD m) {
  int n = 0;
  for (; m; m &= m - 1) ++n;
  return n;
}
// Scales a masked field to 0..255: wider fields lose their low bits, narrower ones are stretched
// so that a full field gives 255. With mask 0x7C00, pixel 0x4000 gives v = 16 of 5 bits, and 16 *
// 255 / 31 = 131.
BYTE Channel(DWORD px, DWORD mask) {
  if (!mask) return 0;
  DWORD v = (px & mask) >> MaskShift(mask);
  int bits = MaskBits(mask);
  if (bits >= 8) return static_cast<BYTE>(v >> (bits - 8));
  return static_cast<BYTE>(v * 255 / ((1u << bits) - 1));
}

// RLE4/RLE8 into an indexed picture; rows bottom-up as stored.
bool DecodeRle(CxImage& img, const BYTE* p, size_t n, int bpp) {
  long x = 0, y = 0;
  const long w = img.GetWidth(), h = img.GetHeight();
  size_t i = 0;
  while (i + 1 < n) {
    BYTE a = p[i], b = p[i + 1];
    i += 2;
    if (a) {
      for (int k = 0; k < a; ++k, ++x) {
        // In RLE4 the two nibbles alternate, high one first: count 5 with byte 0x12 writes 1, 2,
        // 1, 2, 1.
        BYTE v = bpp == 8 ? b : ((k & 1) ? (b & 0x0F) : (b >> 4));
        // Runs past the edge still move x, but nothing is written outside the picture.
        if (x < w && y < h) img.SetPixelIndex(x, y, v);
      }
    } else if (b == 0) {
      x = 0;
      ++y;
    } else if (b == 1) {
      return true;
    } else if (b == 2) {
      if (i + 1 >= n) return false;
      x += p[i];
      y += p[i + 1];
      i += 2;
    } else {
      // A literal run of b pixels; RLE4 packs two to a byte, so b = 5 takes 3 bytes.
      size_t bytes = bpp == 8 ? b : (b + 1) / 2;
      if (i + bytes > n) return false;
      for (int k = 0; k < b; ++k, ++x) {
        BYTE v = bpp == 8 ? p[i + k] : ((k & 1) ? (p[i + k / 2] & 0x0F) : (p[i + k / 2] >> 4));
        if (x < w && y < h) img.SetPixelIndex(x, y, v);
      }
      // Literal data is padded to an even length: 3 bytes move i by 4.
      i += (bytes + 1) & ~size_t(1);
    }
  }
  return y >= h - 1;  // a stream cut short is damage
}

}  // namespace

bool DibDecode(CxImage& img, const BYTE* dib, size_t dibSize, const BYTE* bits, size_t bitsSize) {
  if (dibSize < 12) return false;
  DWORD hsize = Rd32(dib);
  long w, h;
  WORD bpp;
  DWORD comp = BI_RGB, clrUsed = 0;
  long xppm = 0, yppm = 0;
  int palEntry = 4;
  if (hsize == 12) {  // OS/2 core header
    w = Rd16(dib + 4);
    h = static_cast<int16_t>(Rd16(dib + 6));
    bpp = Rd16(dib + 10);
    palEntry = 3;
  } else if (hsize >= 40 && hsize <= dibSize) {
    w = static_cast<LONG>(Rd32(dib + 4));
    h = static_cast<LONG>(Rd32(dib + 8));
    bpp = Rd16(dib + 14);
    comp = Rd32(dib + 16);
    xppm = static_cast<LONG>(Rd32(dib + 24));
    yppm = static_cast<LONG>(Rd32(dib + 28));
    clrUsed = Rd32(dib + 32);
  } else {
    return false;
  }
  bool topDown = h < 0;
  if (topDown) h = -h;
  if (w <= 0 || h <= 0 || !SizeAllowed(w, h)) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  DWORD masks[4] = {0, 0, 0, 0};
  size_t off = hsize;
  if (comp == BI_BITFIELDS || comp == 6) {
    if (hsize >= 52) {
      // Headers of 52 bytes and up hold the masks themselves; after a shorter one three masks
      // follow and move the palette 12 bytes on.
      for (int k = 0; k < (hsize >= 56 ? 4 : 3); ++k) masks[k] = Rd32(dib + 40 + 4 * k);
    } else {
      if (dibSize < off + 12) return false;
      for (int k = 0; k < 3; ++k) masks[k] = Rd32(dib + off + 4 * k);
      off += 12;
    }
    if (hsize >= 56 && masks[3] == 0 && hsize > 40 && dibSize >= 56) masks[3] = Rd32(dib + 52);
  } else if (comp != BI_RGB && comp != BI_RLE8 && comp != BI_RLE4) {
    return false;
  }
  if ((comp == BI_RLE8 && bpp != 8) || (comp == BI_RLE4 && bpp != 4)) return false;
  DWORD ncol = 0;
  if (bpp <= 8) {
    ncol = clrUsed ? clrUsed : (1u << bpp);
    // A larger count would write past the 1 << bpp entries of p below.
    if (ncol > (1u << bpp)) return false;
  }
  if (dibSize < off + static_cast<size_t>(ncol) * palEntry) return false;
  const BYTE* pal = dib + off;
  if (!bits) {
    bits = dib + off + ncol * palEntry;
    bitsSize = dibSize - (off + ncol * palEntry);
  }
  WORD outBpp = bpp <= 8 ? bpp : (bpp == 24 ? 24 : 32);
  bool alpha32 = false;
  if (bpp == 16 || (bpp == 32 && comp != BI_RGB)) outBpp = 32;
  const DWORD stride = Stride(w, bpp);
  // The rows must be there before their room is taken. An RLE stream spends
  // at least one two-byte code on each row.
  if (comp == BI_RLE8 || comp == BI_RLE4) {
    if (bitsSize / 2 < static_cast<size_t>(h)) return false;
  } else if (bitsSize < static_cast<size_t>(stride) * h) {
    return false;
  }
  if (!img.Create(w, h, outBpp, CXIMAGE_FORMAT_BMP)) return false;
  // Pixels per metre to dots per inch, rounded: 2835 gives 72.
  if (xppm > 0) img.SetXDPI(static_cast<long>(xppm * 254 / 10000.0 + 0.5));
  if (yppm > 0) img.SetYDPI(static_cast<long>(yppm * 254 / 10000.0 + 0.5));
  if (bpp <= 8) {
    std::vector<RGBQUAD> p(1u << bpp, RGBQUAD{0, 0, 0, 0});
    for (DWORD i = 0; i < ncol; ++i) p[i] = RGBQUAD{pal[i * palEntry], pal[i * palEntry + 1], pal[i * palEntry + 2], 0};
    img.SetPalette(p.data(), 1u << bpp);
  }
  if (comp == BI_RLE8 || comp == BI_RLE4) {
    if (!DecodeRle(img, bits, bitsSize, bpp)) return false;
    // DecodeRle fills the rows in stored order, so a top-down picture is turned afterwards.
    if (topDown) img.Flip();
    return true;
  }
  if (bpp == 16 && comp == BI_RGB) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }
  for (long y = 0; y < h; ++y) {
    // For top-down data with h = 10, picture row 0 takes stored row 9.
    const BYTE* s = bits + static_cast<size_t>(topDown ? h - 1 - y : y) * stride;
    BYTE* d = img.GetBits(y);
    if (outBpp == bpp && (bpp != 32 || comp == BI_RGB)) {
      std::memcpy(d, s, std::min<DWORD>(stride, img.GetEffWidth()));
      continue;
    }
    for (long x = 0; x < w; ++x, d += 4) {
      DWORD px = bpp == 16 ? Rd16(s + x * 2) : Rd32(s + x * 4);
      d[0] = Channel(px, masks[2]);
      d[1] = Channel(px, masks[1]);
      d[2] = Channel(px, masks[0]);
      d[3] = masks[3] ? Channel(px, masks[3]) : 255;
      if (masks[3]) alpha32 = true;
    }
  }
  if (bpp == 32 && comp == BI_RGB) {
    // Plain 32-bit files often leave the fourth byte 0: treat that as opaque.
    bool anyAlpha = false;
    for (long y = 0; y < h && !anyAlpha; ++y) {
      const BYTE* d = img.GetBits(y);
      for (long x = 0; x < w; ++x)
        if (d[x * 4 + 3]) {
          anyAlpha = true;
          break;
        }
    }
    if (!anyAlpha) img.AlphaSet(255);
  }
  (void)alpha32;
  return true;
}

namespace {

// 26 bytes are the 14 of the file header and the 12 of the smallest DIB header.
bool Probe(const BYTE* d, size_t n) { return n >= 26 && d[0] == 'B' && d[1] == 'M'; }

bool Load(CxImage& img, const BYTE* d, size_t n) {
  if (!Probe(d, n)) return false;
  DWORD off = Rd32(d + 10);
  if (off < 14 || off > n) return false;
  // The stored offset counts from the start of the file, not of the DIB.
  return DibDecode(img, d + 14, n - 14, d + off, n - off);
}

bool Save(const CxImage& img, std::vector<BYTE>& out) {
  if (!img.IsValid()) return false;
  std::vector<BYTE> dib = img.CopyToHandle();
  if (dib.empty()) return false;
  const BITMAPINFOHEADER* bi = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
  // The pixel offset: with a 40-byte header and 256 colours, 14 + 40 + 1024 = 1078.
  DWORD off = 14 + bi->biSize + bi->biClrUsed * 4;
  out.clear();
  out.reserve(14 + dib.size());
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<DWORD>(14 + dib.size()));
  Put32(out, 0);
  Put32(out, off);
  PutBytes(out, dib.data(), dib.size());
  return true;
}

}  // namespace

// extern is needed: a const at namespace scope is otherwise visible in this file only.
extern const Codec kCodecBmp = {CXIMAGE_FORMAT_BMP, "bmp;dib;rle", Probe, Load, Save};

}  // namespace kx
