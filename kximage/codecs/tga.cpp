// Truevision TGA: colour-mapped, true-colour and grey, raw or RLE; saves
// uncompressed 8 (mapped), 24 or 32 bits.
#include <cstring>

#include "kximage/codecs/codec.h"
#include "kximage/core/dib.h"

namespace kx {
namespace {

// Reads and writes TGA, a format with no signature at its start, so Probe can only test whether
// the header fields agree with each other. Types 1, 2 and 3 are mapped, true-colour and grey, and
// adding 8 marks the run-length form. Load reads the colour map, checks that the file can hold the
// picture, and places each pixel through one helper that handles orientation and depth. Save
// writes the raw form only.
bool Probe(const BYTE* d, size_t n) {
  if (n < 18) return false;
  BYTE cmap = d[1], type = d[2], bpp = d[16];
  if (cmap > 1) return false;
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return false;
  if ((type == 1 || type == 9) && (cmap != 1 || bpp != 8)) return false;
  if ((type == 2 || type == 10) && bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  if ((type == 3 || type == 11) && bpp != 8) return false;
  if (cmap == 1 && d[7] != 15 && d[7] != 16 && d[7] != 24 && d[7] != 32) return false;
  return Rd16(d + 12) > 0 && Rd16(d + 14) > 0;
}

bool Load(CxImage& img, const BYTE* d, size_t n) {
  if (!Probe(d, n)) return false;
  const BYTE idLen = d[0], cmapType = d[1], type = d[2], bpp = d[16], desc = d[17];
  const WORD cmFirst = Rd16(d + 3), cmLen = Rd16(d + 5);
  const BYTE cmBits = d[7];
  const long w = Rd16(d + 12), h = Rd16(d + 14);
  size_t pos = 18 + idLen;
  // Rounded up to whole bytes, so entries of 15 and 16 bits both take 2.
  const int cmBytes = (cmBits + 7) / 8;
  std::vector<RGBQUAD> pal(256, RGBQUAD{0, 0, 0, 0});
  if (cmapType == 1) {
    if (pos + static_cast<size_t>(cmLen) * cmBytes > n) return false;
    for (WORD i = 0; i < cmLen; ++i) {
      const BYTE* p = d + pos + i * cmBytes;
      RGBQUAD c{0, 0, 0, 0};
      if (cmBytes >= 3) c = RGBQUAD{p[0], p[1], p[2], 0};
      else {
        // Five bits a channel, blue lowest, stretched to the full range: 31 becomes 255 and 16
        // becomes 131. The top bit is not used.
        WORD v = Rd16(p);
        c = RGBQUAD{static_cast<BYTE>((v & 31) * 255 / 31), static_cast<BYTE>(((v >> 5) & 31) * 255 / 31),
                    static_cast<BYTE>(((v >> 10) & 31) * 255 / 31), 0};
      }
      // The map may start at a later index. Entries past 255 are dropped, as 8-bit pixels cannot
      // reach them.
      if (cmFirst + i < 256) pal[cmFirst + i] = c;
    }
    // Skipped for every type that carries a map, since the pixels come after it.
    pos += static_cast<size_t>(cmLen) * cmBytes;
  }
  const int pb = (bpp + 7) / 8;
  const WORD outBpp = bpp == 8 ? 8 : bpp == 32 ? 32 : 24;
  const bool rle = type >= 9;
  // What the rest of the file can hold, asked before the picture is made: raw
  // rows byte for byte, an RLE packet (1 + pb bytes at least) 128 pixels.
  const uint64_t pixels = uint64_t(w) * h, left = pos <= n ? n - pos : 0;
  // With 640 by 480 at 24 bits, raw data needs 921600 bytes, while RLE needs at least 2400 packets
  // of 4 bytes, or 9600.
  if (rle ? (left / (1 + pb)) * 128 < pixels : left < pixels * pb) return false;
  if (!img.Create(w, h, outBpp, CXIMAGE_FORMAT_TGA)) return false;
  if (outBpp == 8) {
    if (type == 3 || type == 11) img.SetGrayPalette();
    else img.SetPalette(pal.data(), 256);
  }
  const bool topDown = (desc & 0x20) != 0, rightLeft = (desc & 0x10) != 0;
  // Pixel i of the file (rows in file order) into its place in the picture.
  auto put = [&](uint64_t i, const BYTE* s) {
    // A running index lets a packet cross the end of a row: with width 100, pixel 250 falls in row
    // 2, column 50.
    const long r = long(i / w), c = long(i % w);
    BYTE* dst = img.GetBits(topDown ? h - 1 - r : r);
    const long x = rightLeft ? w - 1 - c : c;
    if (outBpp == 8) {
      dst[x] = s[0];
    } else if (pb == 2) {
      WORD v = Rd16(s);
      dst[x * 3] = static_cast<BYTE>((v & 31) * 255 / 31);
      dst[x * 3 + 1] = static_cast<BYTE>(((v >> 5) & 31) * 255 / 31);
      dst[x * 3 + 2] = static_cast<BYTE>(((v >> 10) & 31) * 255 / 31);
    } else {
      // Pixels of 24 and 32 bits already have the DIB's byte order.
      std::memcpy(dst + x * pb, s, pb);
    }
  };
  if (!rle) {
    for (uint64_t i = 0; i < pixels; ++i) put(i, d + pos + i * pb);
    return true;
  }
  uint64_t o = 0;
  while (o < pixels) {
    if (pos >= n) return false;
    BYTE hdr = d[pos++];
    // The low seven bits hold the count less one, the top bit tells a run from literals: 83
    // repeats one pixel four times, 03 is followed by four pixels.
    const uint64_t cnt = (hdr & 0x7F) + 1;
    // Keeps put inside the picture: a packet that goes past the last pixel fails the load instead
    // of being cut.
    if (o + cnt > pixels) return false;
    if (hdr & 0x80) {
      if (pos + pb > n) return false;
      for (uint64_t k = 0; k < cnt; ++k) put(o + k, d + pos);
      pos += pb;
    } else {
      if (pos + cnt * pb > n) return false;
      for (uint64_t k = 0; k < cnt; ++k) put(o + k, d + pos + k * pb);
      pos += cnt * pb;
    }
    o += cnt;
  }
  return true;
}

bool Save(const CxImage& src, std::vector<BYTE>& out) {
  if (!src.IsValid()) return false;
  CxImage conv;
  const CxImage* img = &src;
  // The form written here has no place for a separate alpha plane or for indexes below 8 bits, so
  // these are converted in a copy to 32 and 8 bits. The source stays as it is.
  if (src.GetBpp() < 8 || (src.GetBpp() < 32 && src.GetAlphaPlane())) {
    if (!conv.Copy(src) || !(src.GetAlphaPlane() ? conv.Convert24To32() : conv.IncreaseBpp(8))) return false;
    img = &conv;
  }
  const WORD bpp = img->GetBpp();
  const long w = img->GetWidth(), h = img->GetHeight();
  out.clear();
  out.push_back(0);
  out.push_back(bpp == 8 ? 1 : 0);
  out.push_back(bpp == 8 ? 1 : 2);
  Put16(out, 0);
  // The map is always written with 256 entries of 24 bits, blue first.
  Put16(out, bpp == 8 ? 256 : 0);
  out.push_back(bpp == 8 ? 24 : 0);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<WORD>(w));
  Put16(out, static_cast<WORD>(h));
  out.push_back(static_cast<BYTE>(bpp));
  out.push_back(bpp == 32 ? 8 : 0);  // bottom-up rows, alpha bits
  if (bpp == 8)
    for (int i = 0; i < 256; ++i) {
      RGBQUAD c = img->GetPaletteColor(static_cast<BYTE>(i));
      out.push_back(c.rgbBlue);
      out.push_back(c.rgbGreen);
      out.push_back(c.rgbRed);
    }
  // Only the pixel bytes of a row are written, without the padding that aligns DIB rows.
  for (long y = 0; y < h; ++y) PutBytes(out, img->GetBits(y), static_cast<size_t>(w) * (bpp / 8));
  return true;
}

}  // namespace

// The extensions form one string, split at the semicolon by FindCodecByExt.
extern const Codec kCodecTga = {CXIMAGE_FORMAT_TGA, "tga;tpic", Probe, Load, Save};

}  // namespace kx
