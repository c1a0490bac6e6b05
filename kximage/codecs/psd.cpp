// Photoshop PSD: the merged picture (grey, indexed, RGB(A), CMYK; 8 or 16
// bits; raw or PackBits); saves RGB or RGBA, raw.
#include <cstring>

#include "kximage/codecs/codec.h"
#include "kximage/core/dib.h"

namespace kx {
namespace {

// Reads the merged picture of a PSD file and writes a flat one. Load checks the header, steps over
// three length-prefixed blocks, and collects the needed channels as separate planes, either copied
// raw or unpacked row by row. Only then does it create the picture and interleave the planes into
// pixels. Save writes the same layout with the three blocks empty and raw 8-bit planes.
bool Probe(const BYTE* d, size_t n) { return n >= 26 && std::memcmp(d, "8BPS", 4) == 0 && Rd16BE(d + 4) == 1; }

bool Load(CxImage& img, const BYTE* d, size_t n) {
  if (!Probe(d, n)) return false;
  const int channels = Rd16BE(d + 12);
  // The room checks below divide by these sizes, so neither may be zero when they are reached.
  const long h = static_cast<long>(Rd32BE(d + 14)), w = static_cast<long>(Rd32BE(d + 18));
  const int depth = Rd16BE(d + 22), mode = Rd16BE(d + 24);
  if (channels < 1 || channels > 56 || (depth != 8 && depth != 16) || !SizeAllowed(w > 0 ? w : 0, h > 0 ? h : 0)) return false;
  if (mode != 1 && mode != 2 && mode != 3 && mode != 4) return false;
  size_t pos = 26;
  // Steps over one block with a 4-byte big-endian length, handing out its start and length if
  // asked. The length is compared with what is left, so the sum cannot overflow; pos moves past
  // the block only if it fits.
  auto skipBlock = [&](const BYTE** start, DWORD* len) {
    if (pos + 4 > n) return false;
    DWORD l = Rd32BE(d + pos);
    pos += 4;
    if (l > n - pos) return false;
    if (start) *start = d + pos;
    if (len) *len = l;
    pos += l;
    return true;
  };
  const BYTE* cmap = nullptr;
  DWORD cmapLen = 0;
  // Colour mode data, image resources and layers, in file order. Only the first is used, as the
  // palette of mode 2.
  if (!skipBlock(&cmap, &cmapLen) || !skipBlock(nullptr, nullptr) || !skipBlock(nullptr, nullptr)) return false;
  if (pos + 2 > n) return false;
  const int comp = Rd16BE(d + pos);
  pos += 2;
  if (comp != 0 && comp != 1) return false;
  // The number of planes to decode: up to 4 for RGB (3) and CMYK (4), 1 for grey (1) and indexed
  // (2). Further channels are ignored, and a fourth RGB channel is taken as alpha.
  const int want = mode == 3 ? std::min(channels, 4) : mode == 4 ? std::min(channels, 4) : 1;
  if (channels < want || (mode == 3 && channels < 3) || (mode == 4 && channels < 4)) return false;
  const int bps = depth / 8;
  const size_t rowBytes = static_cast<size_t>(w) * bps;
  // The stored planes must be there before their room is taken.
  if (comp == 0 && (n - pos) / (rowBytes * h) < static_cast<size_t>(want)) return false;
  // Packed data begins with a 2-byte length for each row of each channel, including channels that
  // are not decoded.
  if (comp == 1 && (n - pos) / (static_cast<size_t>(h) * 2) < static_cast<size_t>(channels)) return false;
  if (!TakeDecodeRoom(uint64_t(want) * rowBytes * h)) return false;
  std::vector<std::vector<BYTE>> planes(want, std::vector<BYTE>(rowBytes * h));
  if (comp == 0) {
    for (int c = 0; c < want; ++c) {
      if (pos + rowBytes * h > n) return false;
      std::memcpy(planes[c].data(), d + pos, rowBytes * h);
      pos += rowBytes * h;
    }
  } else {
    // The whole table has to be skipped to reach the data: 4 channels of 100 rows take 800 bytes,
    // even if only one plane is wanted.
    const size_t table = static_cast<size_t>(channels) * h * 2;
    if (pos + table > n) return false;
    const BYTE* counts = d + pos;
    pos += table;
    for (int c = 0; c < want; ++c)
      for (long r = 0; r < h; ++r) {
        size_t len = Rd16BE(counts + (static_cast<size_t>(c) * h + r) * 2);
        if (pos + len > n) return false;
        const BYTE* s = d + pos;
        size_t i = 0, o = 0;
        BYTE* dst = &planes[c][r * rowBytes];
        while (i < len && o < rowBytes) {
          // PackBits: a header from 0 to 127 copies the next header + 1 bytes, and -1 to -127
          // repeats the next byte 1 - header times. So FD, which is -3, gives four copies; -128
          // does nothing.
          int8_t hdr = static_cast<int8_t>(s[i++]);
          if (hdr >= 0) {
            size_t k = static_cast<size_t>(hdr) + 1;
            if (i + k > len || o + k > rowBytes) return false;
            std::memcpy(dst + o, s + i, k);
            i += k;
            o += k;
          } else if (hdr != -128) {
            size_t k = static_cast<size_t>(1 - hdr);
            if (i >= len || o + k > rowBytes) return false;
            std::memset(dst + o, s[i++], k);
            o += k;
          }
        }
        // A row must come out at its full length; a short one fails the load.
        if (o != rowBytes) return false;
        // Moves by the length in the table, not by the bytes used, so the next row starts in the
        // right place even if some were left over.
        pos += len;
      }
  }
  const bool alpha = mode == 3 && want == 4;
  WORD outBpp = (mode == 1 || mode == 2) ? 8 : alpha ? 32 : 24;
  if (!img.Create(w, h, outBpp, CXIMAGE_FORMAT_PSD)) return false;
  if (mode == 1) img.SetGrayPalette();
  if (mode == 2) {
    if (cmapLen < 768) return false;
    // The colour table is planar: 256 reds, then 256 greens, then 256 blues.
    for (int i = 0; i < 256; ++i) img.SetPaletteColor(static_cast<BYTE>(i), cmap[i], cmap[256 + i], cmap[512 + i]);
  }
  for (long r = 0; r < h; ++r) {
    BYTE* dst = img.GetBits(h - 1 - r);
    for (long x = 0; x < w; ++x) {
      // Samples are big-endian, so with 16 bits this picks the high byte: 80FF becomes 80.
      auto v = [&](int c) { return planes[c][r * rowBytes + x * bps]; };
      if (outBpp == 8) {
        dst[x] = v(0);
      } else if (mode == 4) {
        // Photoshop stores inverted inks.
        unsigned k = v(3);
        // As 255 means no ink, each colour is its plane scaled by black: cyan 200 with black 128
        // gives red 100.
        dst[x * 3] = static_cast<BYTE>(v(2) * k / 255);
        dst[x * 3 + 1] = static_cast<BYTE>(v(1) * k / 255);
        dst[x * 3 + 2] = static_cast<BYTE>(v(0) * k / 255);
      } else {
        const int c = alpha ? 4 : 3;
        dst[x * c] = v(2);
        dst[x * c + 1] = v(1);
        dst[x * c + 2] = v(0);
        if (alpha) dst[x * c + 3] = v(3);
      }
    }
  }
  return true;
}

// Writes 40 bytes ahead of the pixels, so an opaque 10 by 10 picture takes 340 bytes. The depth of
// the source does not matter, since each pixel is fetched as a colour.
bool Save(const CxImage& img, std::vector<BYTE>& out) {
  if (!img.IsValid()) return false;
  const long w = img.GetWidth(), h = img.GetHeight();
  const bool alpha = img.AlphaIsValid();
  const int ch = alpha ? 4 : 3;
  out.clear();
  for (char c : {'8', 'B', 'P', 'S'}) out.push_back(static_cast<BYTE>(c));
  Put16BE(out, 1);
  // Reserved bytes, which put the channel count at offset 12, where Load reads it.
  out.insert(out.end(), 6, 0);
  Put16BE(out, static_cast<WORD>(ch));
  Put32BE(out, static_cast<DWORD>(h));
  Put32BE(out, static_cast<DWORD>(w));
  Put16BE(out, 8);
  Put16BE(out, 3);
  Put32BE(out, 0);  // colour mode data
  Put32BE(out, 0);  // image resources
  Put32BE(out, 0);  // layers
  Put16BE(out, 0);  // raw
  for (int c = 0; c < ch; ++c)
    for (long r = 0; r < h; ++r)
      for (long x = 0; x < w; ++x) {
        // Planes follow one another whole, each with its top row first.
        RGBQUAD q = img.GetPixelColor(x, h - 1 - r, true);
        out.push_back(c == 0 ? q.rgbRed : c == 1 ? q.rgbGreen : c == 2 ? q.rgbBlue : q.rgbReserved);
      }
  return true;
}

}  // namespace

extern const Codec kCodecPsd = {CXIMAGE_FORMAT_PSD, "psd", Probe, Load, Save};

}  // namespace kx
