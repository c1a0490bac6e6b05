// Tiny files that declare huge pictures or stop short, made in code: the
// picture library's tests and the decoder harness use them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win/wintypes.h"

namespace kxh {

typedef std::vector<BYTE> Bytes;

inline void Be16(Bytes& o, uint32_t v) {
  o.push_back(BYTE(v >> 8));
  o.push_back(BYTE(v));
}
inline void Be32(Bytes& o, uint32_t v) {
  Be16(o, v >> 16);
  Be16(o, v & 0xFFFF);
}
inline void Le16(Bytes& o, uint32_t v) {
  o.push_back(BYTE(v));
  o.push_back(BYTE(v >> 8));
}
inline void Le32(Bytes& o, uint32_t v) {
  Le16(o, v & 0xFFFF);
  Le16(o, v >> 16);
}
inline void Text(Bytes& o, const char* s) { o.insert(o.end(), s, s + std::strlen(s)); }

inline uint32_t Crc32(const BYTE* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// A PNG-style chunk (MNG uses the same framing).
inline void Chunk(Bytes& o, const char* type, const Bytes& body) {
  Be32(o, uint32_t(body.size()));
  Bytes t(type, type + 4);
  t.insert(t.end(), body.begin(), body.end());
  o.insert(o.end(), t.begin(), t.end());
  Be32(o, Crc32(t.data(), t.size()));
}

inline Bytes Gif(uint32_t w, uint32_t h) {
  Bytes g;
  Text(g, "GIF89a");
  Le16(g, w);
  Le16(g, h);
  g.insert(g.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // two colours
  g.insert(g.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0});    // one 1 x 1 frame
  g.insert(g.end(), {0x02, 0x02, 0x44, 0x01, 0x00, 0x3B});
  return g;
}

// A little-endian TIFF header and one directory of single-value tags.
template <size_t N>
inline Bytes TiffDirectory(const uint32_t (&tags)[N][3]) {
  Bytes t{'I', 'I', 42, 0};
  Le32(t, 8);
  Le16(t, N);
  for (const auto& e : tags) {
    Le16(t, e[0]);
    Le16(t, e[1]);
    Le32(t, 1);
    Le32(t, e[2]);
  }
  Le32(t, 0);
  return t;
}

inline Bytes Tiff(uint32_t w, uint32_t h) {
  const uint32_t tags[][3] = {{256, 4, w}, {257, 4, h}, {258, 3, 16}, {259, 3, 1},
                              {262, 3, 2}, {273, 4, 200}, {277, 3, 3}, {279, 4, 16}};
  return TiffDirectory(tags);
}

// One compressed strip of 64 bytes for a w x h picture of three samples of
// bps bits: present in the file, far too short for the picture.
inline Bytes TiffPacked(uint32_t w, uint32_t h, uint32_t compression, uint32_t bps) {
  const uint32_t dataAt = 8 + 2 + 9 * 12 + 4;
  const uint32_t tags[][3] = {{256, 4, w}, {257, 4, h},      {258, 3, bps}, {259, 3, compression}, {262, 3, 2},
                              {273, 4, dataAt}, {277, 3, 3}, {278, 4, h},   {279, 4, 64}};
  Bytes t = TiffDirectory(tags);
  for (int i = 0; i < 64; ++i) t.push_back(BYTE(0x78 + i * 37));
  return t;
}

// A TGA header of w x h (24 bits, RLE or raw) and a few bytes of pixels.
inline Bytes Tga(uint32_t w, uint32_t h, bool rle) {
  Bytes t{0, 0, BYTE(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Le16(t, w);
  Le16(t, h);
  t.push_back(24);
  t.push_back(0);
  t.insert(t.end(), {0xFF, 1, 2, 3});  // one run of 128 pixels
  return t;
}

inline Bytes Psd(uint32_t w, uint32_t h) {
  Bytes p;
  Text(p, "8BPS");
  Be16(p, 1);
  p.insert(p.end(), 6, 0);
  Be16(p, 3);  // channels
  Be32(p, h);
  Be32(p, w);
  Be16(p, 8);
  Be16(p, 3);  // RGB
  for (int i = 0; i < 3; ++i) Be32(p, 0);
  Be16(p, 0);  // raw planes: none follow
  p.insert(p.end(), 64, 0x55);
  return p;
}

inline Bytes Bmp(int32_t w, int32_t h, uint16_t bpp, uint32_t comp, size_t dataBytes) {
  Bytes b{'B', 'M'};
  const uint32_t pal = bpp <= 8 ? (1u << bpp) * 4 : 0;
  Le32(b, uint32_t(54 + pal + dataBytes));
  Le32(b, 0);
  Le32(b, 54 + pal);
  Le32(b, 40);
  Le32(b, uint32_t(w));
  Le32(b, uint32_t(h));
  Le16(b, 1);
  Le16(b, bpp);
  Le32(b, comp);
  for (int i = 0; i < 5; ++i) Le32(b, 0);
  b.insert(b.end(), pal, 0x40);
  for (size_t i = 0; i + 1 < dataBytes; i += 2) b.insert(b.end(), {0, 0});  // end-of-line codes
  if (dataBytes % 2) b.push_back(0);
  return b;
}

inline Bytes Mng(uint32_t canvas, uint32_t frame) {
  Bytes m{0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes mhdr;
  for (uint32_t v : {canvas, canvas, 1u, 0u, 0u, 0u, 0u}) Be32(mhdr, v);
  Chunk(m, "MHDR", mhdr);
  Bytes ihdr;
  Be32(ihdr, frame);
  Be32(ihdr, frame);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  Chunk(m, "IHDR", ihdr);
  Chunk(m, "IDAT", Bytes{0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
  Chunk(m, "IEND", {});
  Chunk(m, "MEND", {});
  return m;
}

// A 28-byte file plausible as a JBIG header of side x side, with no stripe.
inline Bytes JbigWithoutStripes(uint32_t side) {
  Bytes junk{0, 0, 1, 0};
  Be32(junk, side);
  Be32(junk, side);
  Be32(junk, 65535);
  junk.insert(junk.end(), {0x20, 0, 0, 0x08, 0x39, 0xC1, 0x5B, 0xFF, 0xAD, 0x5C, 0x2D, 0xFB});
  return junk;
}

}  // namespace kxh
