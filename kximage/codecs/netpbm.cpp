// Small formats: PNM (P1-P6), WBMP, Sun raster, PGX.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "kximage/codecs/codec.h"
#include "kximage/core/buffer.h"
#include "kximage/core/dib.h"
#include "kximage/core/first_touch.h"
#include "kximage/core/parallel.h"

namespace kx {
namespace {

// ---- PNM ----

bool ProbePnm(const BYTE* d, size_t n) { return n >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6' && std::isspace(d[2]); }

// Next header number after blanks and comments; -1 when missing.
long PnmNumber(const BYTE* d, size_t n, size_t& pos) {
  // A comment ends at its newline, which the next pass skips as a blank, so several comments in a
  // row are passed over.
  for (;;) {
    while (pos < n && std::isspace(d[pos])) ++pos;
    if (pos < n && d[pos] == '#') {
      while (pos < n && d[pos] != '\n') ++pos;
      continue;
    }
    break;
  }
  if (pos >= n || !std::isdigit(d[pos])) return -1;
  long v = 0;
  while (pos < n && std::isdigit(d[pos])) {
    v = v * 10 + (d[pos++] - '0');
    // Keeps v from overflowing however many digits follow; 1000000 itself still passes.
    if (v > 1000000) return -1;
  }
  return v;
}

bool LoadPnm(CxImage& img, const BYTE* d, size_t n) {
  if (!ProbePnm(d, n)) return false;
  const int kind = d[1] - '0';
  size_t pos = 2;
  // The two are initialised in turn, so the width is read before the height, and pos moves on with
  // each call.
  long w = PnmNumber(d, n, pos), h = PnmNumber(d, n, pos);
  long maxv = (kind == 1 || kind == 4) ? 1 : PnmNumber(d, n, pos);
  if (w <= 0 || h <= 0 || maxv <= 0 || maxv > 65535) return false;
  const bool bin = kind >= 4;
  if (bin) ++pos;  // the single blank before the data
  const int ch = (kind == 3 || kind == 6) ? 3 : 1;
  const bool bits = kind == 1 || kind == 4;
  if (!img.Create(w, h, bits ? 1 : ch == 3 ? 24 : 8, CXIMAGE_FORMAT_PNM)) return false;
  if (bits) {
    // In PNM bitmaps a 1 is black; WBMP has it the other way round.
    img.SetPaletteColor(0, 255, 255, 255);
    img.SetPaletteColor(1, 0, 0, 0);
  } else if (ch == 1) {
    img.SetGrayPalette();
  }
  const int bps = maxv > 255 ? 2 : 1;
  for (long r = 0; r < h; ++r) {
    BYTE* row = img.GetBits(h - 1 - r);
    if (bits && bin) {
      // The file's rows are packed from the top bit and padded to whole bytes like a 1-bit DIB's,
      // so they copy unchanged: 10 pixels take 2 bytes.
      size_t bpr = (w + 7) / 8;
      if (pos + bpr > n) return false;
      std::memcpy(row, d + pos, bpr);
      pos += bpr;
      continue;
    }
    if (bin && maxv == 255) {
      // The common 8-bit case a row at a time (RGB to the DIB's BGR).
      const size_t bpr = static_cast<size_t>(w) * ch;
      if (pos + bpr > n) return false;
      const BYTE* s = d + pos;
      if (ch == 1) {
        std::memcpy(row, s, bpr);
      } else {
        for (long x = 0; x < w; ++x, s += 3) {
          row[x * 3] = s[2];
          row[x * 3 + 1] = s[1];
          row[x * 3 + 2] = s[0];
        }
      }
      pos += bpr;
      continue;
    }
    for (long x = 0; x < w; ++x)
      for (int c = 0; c < ch; ++c) {
        long v;
        if (bin) {
          if (pos + bps > n) return false;
          v = bps == 2 ? (d[pos] << 8 | d[pos + 1]) : d[pos];
          pos += bps;
        } else {
          // Digits of a P1 bitmap may stand without blanks between them, so each is read as one
          // pixel: 0110 is four, where PnmNumber would see one number.
          if (bits) {
            while (pos < n && std::isspace(d[pos])) ++pos;
            if (pos >= n || (d[pos] != '0' && d[pos] != '1')) return false;
            v = d[pos++] - '0';
          } else {
            v = PnmNumber(d, n, pos);
            if (v < 0) return false;
          }
        }
        if (bits) {
          SetIndex(row, x, 1, static_cast<BYTE>(v & 1));
          continue;
        }
        // Scaled to 0..255 after clipping to maxv: 7 of 15 gives 7 * 255 / 15 = 119.
        BYTE b = static_cast<BYTE>(std::min(v, maxv) * 255 / maxv);
        if (ch == 3) row[x * 3 + 2 - c] = b;
        else row[x] = b;
      }
  }
  return true;
}

// Binary 8-bit PNM (P5, P6) read by rows straight into the picture.
int ReadPnm(CxImage& img, std::FILE* f, size_t fileSize) {
  // Returns 1 when the picture is read, 0 to leave the file to the byte path, -1 when it cannot be
  // loaded.
  BYTE head[4096];
  const size_t n = std::fread(head, 1, sizeof head, f);
  if (!ProbePnm(head, n) || (head[1] != '5' && head[1] != '6')) return 0;
  size_t pos = 2;
  const long w = PnmNumber(head, n, pos), h = PnmNumber(head, n, pos), maxv = PnmNumber(head, n, pos);
  // A header longer than the head read, or 16-bit samples: the byte path.
  if (w < 0 || h < 0 || maxv < 0 || pos >= n) return 0;
  // A header in order but with another maxv, such as 15 or 65535, goes to the byte path; a zero
  // side or a maxv outside 1..65535 is an error.
  if (w == 0 || h == 0 || maxv != 255) return maxv > 0 && maxv <= 65535 && w > 0 && h > 0 ? 0 : -1;
  ++pos;  // the single blank before the data
  const int ch = head[1] == '6' ? 3 : 1;
  const size_t bpr = static_cast<size_t>(w) * ch;
  // w is above 0 by now, so bpr is too, and dividing what is left by it avoids a product that
  // could overflow. A file too short is refused before the picture is allocated.
  if (!SizeAllowed(static_cast<uint64_t>(w), static_cast<uint64_t>(h)) ||
      fileSize < pos || (fileSize - pos) / bpr < static_cast<size_t>(h))
    return -1;
  if (!img.Create(w, h, ch == 3 ? 24 : 8, CXIMAGE_FORMAT_PNM)) return -1;
  if (ch == 1) img.SetGrayPalette();
  // The first read took up to 4096 bytes, pixels among them, so the file is set back to the first
  // pixel.
  if (std::fseek(f, static_cast<long>(pos), SEEK_SET) != 0) return -1;
  FirstTouch ahead;
  ahead.Start(img);
  for (long r = 0; r < h; ++r) {
    ahead.Take(r + 1);
    BYTE* row = img.GetBits(h - 1 - r);
    if (std::fread(row, 1, bpr, f) != bpr) return -1;
    if (ch == 3)
      for (size_t x = 0; x < bpr; x += 3) std::swap(row[x], row[x + 2]);  // RGB to the DIB's BGR
  }
  return 1;
}

// The file in pieces of whole rows handed to put, top row first.
template <class Put>
bool PnmPieces(const CxImage& src, Put put) {
  if (!src.IsValid()) return false;
  // Anything else is written as P6, so a grey picture with fewer than 256 colours becomes RGB.
  const bool gray = src.GetBpp() == 8 && src.IsGrayScale() && src.GetNumColors() == 256;
  const long w = src.GetWidth(), h = src.GetHeight();
  const std::string hdr = std::string(gray ? "P5" : "P6") + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  if (!put(reinterpret_cast<const BYTE*>(hdr.data()), hdr.size())) return false;
  const size_t bpr = static_cast<size_t>(w) * (gray ? 1 : 3);
  const WORD bpp = src.GetBpp();
  // Pieces of about 2 MB, their rows converted on the pool: the writes
  // stay large and the byte shuffling is off the writing thread's path.
  const long rows = std::max<long>(1, long((size_t(2) << 20) / std::max<size_t>(bpr, 1)));
  // A row of 1000 RGB pixels has 3000 bytes, so rows is 2097152 / 3000 = 699; a row above 2 MB
  // still makes a piece of one. The buffer is used again for each piece, so put must be done with
  // it when it returns.
  PixelBuffer piece(bpr * std::min(rows, h));
  auto convert = [&](long r, BYTE* d) {
    if (gray || bpp == 24 || bpp == 32) {
      // Rows straight from the DIB, bottom-up rows written top first.
      const BYTE* s = src.GetBits(h - 1 - r);
      if (gray) {
        const RGBQUAD* pal = src.GetPalette();
        for (long x = 0; x < w; ++x) d[x] = pal[s[x]].rgbRed;
        return;
      }
      const int step = bpp / 8;
      for (long x = 0; x < w; ++x, s += step, d += 3) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
      }
      return;
    }
    for (long x = 0; x < w; ++x) {
      RGBQUAD c = src.GetPixelColor(x, h - 1 - r, false);
      if (gray) {
        *d++ = c.rgbRed;
      } else {
        *d++ = c.rgbRed;
        *d++ = c.rgbGreen;
        *d++ = c.rgbBlue;
      }
    }
  };
  for (long r0 = 0; r0 < h; r0 += rows) {
    const long n = std::min(rows, h - r0);
    // Each call writes only its own bpr bytes of piece, so the rows need no lock; put runs after
    // ParallelFor, one piece at a time, which keeps the file in order.
    ParallelFor(n, [&](long i) { convert(r0 + i, piece.data() + bpr * size_t(i)); });
    if (!put(piece.data(), bpr * n)) return false;
  }
  return true;
}

bool SavePnm(const CxImage& src, std::vector<BYTE>& out) {
  out.clear();
  return PnmPieces(src, [&](const BYTE* p, size_t n) {
    PutBytes(out, p, n);
    return true;
  });
}

bool WritePnm(const CxImage& src, std::FILE* f) {
  return PnmPieces(src, [&](const BYTE* p, size_t n) { return std::fwrite(p, 1, n, f) == n; });
}

// ---- WBMP (type 0): no signature, so the size must match exactly ----

bool WbmpHeader(const BYTE* d, size_t n, long& w, long& h, size_t& pos) {
  if (n < 4 || d[0] != 0 || d[1] != 0) return false;
  pos = 2;
  // Multi-byte integer: 7 bits a byte, highest first, the top bit saying that more follow. 0x81
  // 0x00 gives 1, then 1 << 7 = 128. A number not ended within 4 bytes is refused.
  auto mb = [&](long& v) {
    v = 0;
    for (int k = 0; k < 4; ++k) {
      if (pos >= n) return false;
      BYTE b = d[pos++];
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;
  };
  if (!mb(w) || !mb(h) || w <= 0 || h <= 0 || w > 65535 || h > 65535) return false;
  return pos + static_cast<size_t>((w + 7) / 8) * h == n;
}

bool ProbeWbmp(const BYTE* d, size_t n) {
  long w, h;
  size_t pos;
  return WbmpHeader(d, n, w, h, pos);
}

bool LoadWbmp(CxImage& img, const BYTE* d, size_t n) {
  long w, h;
  size_t pos;
  if (!WbmpHeader(d, n, w, h, pos) || !img.Create(w, h, 1, CXIMAGE_FORMAT_WBMP)) return false;
  img.SetPaletteColor(0, 0, 0, 0);
  img.SetPaletteColor(1, 255, 255, 255);
  const size_t bpr = (w + 7) / 8;
  for (long r = 0; r < h; ++r) std::memcpy(img.GetBits(h - 1 - r), d + pos + r * bpr, bpr);
  return true;
}

bool SaveWbmp(const CxImage& src, std::vector<BYTE>& out) {
  if (!src.IsValid()) return false;
  const long w = src.GetWidth(), h = src.GetHeight();
  out = {0, 0};
  // The 7-bit groups come out lowest first and are written back to front, all but the last with
  // the top bit: 300 is 0x2C, 0x02 in tmp and 0x82, 0x2C in out.
  auto mb = [&](long v) {
    BYTE tmp[5];
    int k = 0;
    do {
      tmp[k++] = static_cast<BYTE>(v & 0x7F);
      v >>= 7;
    } while (v);
    while (k--) out.push_back(static_cast<BYTE>(tmp[k] | (k ? 0x80 : 0)));
  };
  mb(w);
  mb(h);
  const size_t bpr = (w + 7) / 8;
  for (long r = 0; r < h; ++r) {
    std::vector<BYTE> row(bpr, 0);
    for (long x = 0; x < w; ++x) {
      RGBQUAD c = src.GetPixelColor(x, h - 1 - r, false);
      // Light pixels set a bit, since 1 is white; pixel 10 is bit 0x20 of byte 1.
      if (Gray(c.rgbRed, c.rgbGreen, c.rgbBlue) >= 128) row[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
    }
    PutBytes(out, row.data(), bpr);
  }
  return true;
}

// ---- Sun raster ----

bool ProbeRas(const BYTE* d, size_t n) { return n >= 32 && Rd32BE(d) == 0x59A66A95; }

bool LoadRas(CxImage& img, const BYTE* d, size_t n) {
  if (!ProbeRas(d, n)) return false;
  long w = static_cast<long>(Rd32BE(d + 4)), h = static_cast<long>(Rd32BE(d + 8));
  // The length field at byte 16 is passed over; the size is worked out from width, height and
  // depth below.
  DWORD depth = Rd32BE(d + 12), type = Rd32BE(d + 20), mapType = Rd32BE(d + 24), mapLen = Rd32BE(d + 28);
  if (depth != 1 && depth != 8 && depth != 24 && depth != 32) return false;
  if (type > 3 || mapLen > 768 || 32 + static_cast<size_t>(mapLen) > n) return false;
  if (!img.Create(w, h, depth == 32 ? 24 : depth, CXIMAGE_FORMAT_RAS)) return false;
  if (depth <= 8) {
    if (mapType == 1 && mapLen >= 6) {
      DWORD nc = mapLen / 3;
      // The map holds all reds, then all greens, then all blues: with mapLen 768, nc is 256 and
      // colour 5 is at bytes 37, 293 and 549.
      for (DWORD i = 0; i < nc && i < 256; ++i) img.SetPaletteColor(static_cast<BYTE>(i), d[32 + i], d[32 + nc + i], d[32 + 2 * nc + i]);
    } else if (depth == 1) {
      img.SetPaletteColor(0, 255, 255, 255);
      img.SetPaletteColor(1, 0, 0, 0);
    } else {
      img.SetGrayPalette();
    }
  }
  // Rows are padded to 16 bits: 5 pixels of 24 bits are 15 bytes, stored as 16.
  const size_t bpr = ((static_cast<size_t>(w) * depth + 15) / 16) * 2;
  std::vector<BYTE> px(bpr * h);
  size_t pos = 32 + mapLen;
  if (type == 2) {  // byte-encoded runs: 0x80 count value
    // 0x80 0x00 stands for a single 0x80, and 0x80 n v for n + 1 times v, so 0x80 0x03 0xFF is
    // four 0xFF. Runs may cross row ends, hence the whole picture is unpacked before it is cut
    // into rows; a run past its end is cut off.
    size_t o = 0;
    while (o < px.size()) {
      if (pos >= n) return false;
      BYTE b = d[pos++];
      if (b != 0x80) {
        px[o++] = b;
        continue;
      }
      if (pos >= n) return false;
      BYTE cnt = d[pos++];
      if (cnt == 0) {
        px[o++] = 0x80;
        continue;
      }
      if (pos >= n) return false;
      BYTE v = d[pos++];
      for (int k = 0; k <= cnt && o < px.size(); ++k) px[o++] = v;
    }
  } else {
    if (pos + px.size() > n) return false;
    std::memcpy(px.data(), d + pos, px.size());
  }
  const bool rgb = type == 3;
  for (long r = 0; r < h; ++r) {
    const BYTE* s = &px[r * bpr];
    BYTE* dst = img.GetBits(h - 1 - r);
    if (depth <= 8) {
      std::memcpy(dst, s, (static_cast<size_t>(w) * depth + 7) / 8);
      continue;
    }
    const int c = depth / 8;
    for (long x = 0; x < w; ++x) {
      // A 32-bit pixel starts with a pad byte, which is stepped over; the colours are BGR except
      // in type 3, where they are RGB.
      const BYTE* p = s + x * c + (c == 4 ? 1 : 0);
      dst[x * 3] = rgb ? p[2] : p[0];
      dst[x * 3 + 1] = p[1];
      dst[x * 3 + 2] = rgb ? p[0] : p[2];
    }
  }
  return true;
}

bool SaveRas(const CxImage& src, std::vector<BYTE>& out) {
  if (!src.IsValid()) return false;
  const long w = src.GetWidth(), h = src.GetHeight();
  // 8-bit pictures keep their indices and palette; all other depths are written as 24-bit BGR
  // without a map.
  const bool pal = src.GetBpp() == 8;
  const DWORD depth = pal ? 8 : 24;
  const size_t bpr = ((static_cast<size_t>(w) * depth + 15) / 16) * 2;
  out.clear();
  Put32BE(out, 0x59A66A95);
  Put32BE(out, static_cast<DWORD>(w));
  Put32BE(out, static_cast<DWORD>(h));
  Put32BE(out, depth);
  Put32BE(out, static_cast<DWORD>(bpr * h));
  // Type 1: plain rows, neither run-length packed nor RGB.
  Put32BE(out, 1);
  Put32BE(out, pal ? 1 : 0);
  Put32BE(out, pal ? 768 : 0);
  if (pal) {
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 256; ++i) {
        RGBQUAD c = src.GetPaletteColor(static_cast<BYTE>(i));
        out.push_back(k == 0 ? c.rgbRed : k == 1 ? c.rgbGreen : c.rgbBlue);
      }
  }
  for (long r = 0; r < h; ++r) {
    std::vector<BYTE> row(bpr, 0);
    for (long x = 0; x < w; ++x) {
      if (pal) {
        row[x] = src.GetPixelIndex(x, h - 1 - r);
      } else {
        RGBQUAD c = src.GetPixelColor(x, h - 1 - r, false);
        row[x * 3] = c.rgbBlue;
        row[x * 3 + 1] = c.rgbGreen;
        row[x * 3 + 2] = c.rgbRed;
      }
    }
    PutBytes(out, row.data(), bpr);
  }
  return true;
}

// ---- PGX: one grey component of JPEG 2000 test streams ----

bool ProbePgx(const BYTE* d, size_t n) { return n >= 8 && d[0] == 'P' && d[1] == 'G' && d[2] == ' ' && (d[3] == 'M' || d[3] == 'L') && (d[4] == 'L' || d[4] == 'M'); }

bool LoadPgx(CxImage& img, const BYTE* d, size_t n) {
  if (!ProbePgx(d, n)) return false;
  // M is most significant byte first; it matters only for depths above 8.
  const bool be = d[3] == 'M';
  size_t pos = 5;
  while (pos < n && d[pos] == ' ') ++pos;
  bool sign = false;
  // The sign is optional; without one the samples count as unsigned.
  if (pos < n && (d[pos] == '+' || d[pos] == '-')) sign = d[pos++] == '-';
  long depth = PnmNumber(d, n, pos), w = PnmNumber(d, n, pos), h = PnmNumber(d, n, pos);
  if (depth < 1 || depth > 16 || w <= 0 || h <= 0) return false;
  while (pos < n && d[pos] != '\n') ++pos;
  ++pos;
  const int bps = depth > 8 ? 2 : 1;
  if (pos + static_cast<size_t>(w) * h * bps > n) return false;
  if (!img.Create(w, h, 8, CXIMAGE_FORMAT_PGX)) return false;
  img.SetGrayPalette();
  const long maxv = (1L << depth) - 1;
  for (long r = 0; r < h; ++r) {
    BYTE* row = img.GetBits(h - 1 - r);
    for (long x = 0; x < w; ++x) {
      const BYTE* p = d + pos + (static_cast<size_t>(r) * w + x) * bps;
      long v = bps == 2 ? (be ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0])) : p[0];
      // Flipping the sign bit turns -128..127 into 0..255 at depth 8: 0x80 becomes 0, and 0
      // becomes 128. The mask in the next line drops sign bits above the depth: at 12 bits 0xFFFF
      // (-1) gives 0xF7FF, then 0x7FF, which scales to 127.
      if (sign) v = (v ^ (1L << (depth - 1)));  // shift signed samples to unsigned
      row[x] = static_cast<BYTE>((v & maxv) * 255 / maxv);
    }
  }
  return true;
}

bool SavePgx(const CxImage& src, std::vector<BYTE>& out) {
  if (!src.IsValid()) return false;
  const long w = src.GetWidth(), h = src.GetHeight();
  std::string hdr = "PG ML + 8 " + std::to_string(w) + " " + std::to_string(h) + "\n";
  out.assign(hdr.begin(), hdr.end());
  for (long r = 0; r < h; ++r)
    for (long x = 0; x < w; ++x) {
      RGBQUAD c = src.GetPixelColor(x, h - 1 - r, false);
      // A grey palette has equal channels, so red is taken as it is; all else goes through Gray.
      out.push_back(src.GetBpp() == 8 && src.IsGrayScale() ? c.rgbRed : Gray(c.rgbRed, c.rgbGreen, c.rgbBlue));
    }
  return true;
}

}  // namespace

// Of the formats here only PNM has the pair that works on an open file, WritePnm and ReadPnm.
extern const Codec kCodecPnm = {CXIMAGE_FORMAT_PNM, "pnm;pgm;ppm;pbm", ProbePnm, LoadPnm, SavePnm, WritePnm, ReadPnm};
extern const Codec kCodecRas = {CXIMAGE_FORMAT_RAS, "ras;sun", ProbeRas, LoadRas, SaveRas};
extern const Codec kCodecPgx = {CXIMAGE_FORMAT_PGX, "pgx", ProbePgx, LoadPgx, SavePgx};
extern const Codec kCodecWbmp = {CXIMAGE_FORMAT_WBMP, "wbmp;wbm", ProbeWbmp, LoadWbmp, SaveWbmp};

}  // namespace kx
