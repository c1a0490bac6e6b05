#include "kximage/codecs/jpeg_eighth.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "kximage/codecs/codec.h"
#include "kximage/core/buffer.h"
#include "kximage/core/parallel.h"

namespace kx {
namespace {

constexpr int kLook = 12;  // bits of the first-symbol and AC step tables
constexpr size_t kPad = 512;  // zero bytes after the data: a block may read past a check

struct Huffman {
  bool defined = false;
  int maxcode[18];
  int valptr[17];
  int mincode[17];
  BYTE vals[256];
  // For codes of kLook bits or fewer their symbol (PackSymbol), 0 otherwise.
  std::vector<uint32_t> look;
  // AC tables: as many whole symbols (code and value bits) as the next
  // kLook bits hold, up to the end of the block (PackStep, SkipAc).
  std::vector<uint32_t> step;
};

// A symbol: the bits it takes with its value bits first, so that a shift by
// the entry itself steps over it, then its code length and its value.
inline uint32_t PackSymbol(int len, int sym) { return uint32_t(len + (sym & 15)) | uint32_t(len) << 6 | uint32_t(sym) << 11; }
inline int SymbolLength(uint32_t e) { return int(e >> 6) & 31; }
inline int SymbolOf(uint32_t e) { return int(e >> 11); }

// An AC step entry: bits and coefficient positions of all its symbols, of
// the first alone, and whether the last (first) was an end of block.
inline uint32_t PackStep(int bits, int adv, bool eob, int firstBits, int firstAdv, bool firstEob) {
  return uint32_t(bits) | uint32_t(adv) << 6 | uint32_t(eob) << 13 | uint32_t(firstBits) << 14 |
         uint32_t(firstAdv) << 20 | uint32_t(firstEob) << 27 | 1u << 28;
}

bool BuildHuffman(Huffman& h, const BYTE* counts, const BYTE* vals, int nvals, bool dc) {
  int code = 0, k = 0, maxLen = 0;
  for (int l = 1; l <= 16; ++l)
    if (counts[l - 1]) maxLen = l;
  h.look.assign(size_t(1) << kLook, 0);
  for (int l = 1; l <= 16; ++l) {
    // The library refuses tables whose codes run out of their length (the
    // all-ones code is never one); checked before the codes fill the table.
    if (l <= maxLen && code + counts[l - 1] >= (1 << l)) return false;
    h.valptr[l] = k;
    h.mincode[l] = code;
    for (int i = 0; i < counts[l - 1]; ++i, ++k, ++code) {
      if (l <= kLook) {
        const int first = code << (kLook - l), last = (code + 1) << (kLook - l);
        for (int e = first; e < last; ++e) h.look[size_t(e)] = PackSymbol(l, vals[k]);
      }
    }
    h.maxcode[l] = counts[l - 1] ? code - 1 : -1;
    code <<= 1;
  }
  h.maxcode[17] = 0x7fffffff;
  if (k != nvals) return false;
  std::memcpy(h.vals, vals, size_t(nvals));
  for (int i = 0; i < nvals; ++i)
    if (dc && vals[i] > 15) return false;
  h.defined = true;
  if (dc) return true;
  h.step.assign(size_t(1) << kLook, 0);
  for (int p = 0; p < (1 << kLook); ++p) {
    int used = 0, adv = 0, firstBits = 0, firstAdv = 0, n = 0;
    bool eob = false, firstEob = false;
    while (used < kLook) {
      const uint32_t e = h.look[size_t((p << used) & ((1 << kLook) - 1))];
      const int len = SymbolLength(e), rs = SymbolOf(e), r = rs >> 4, s = rs & 15;
      // Each code is read from the window; the value bits of the last may
      // run past it (the register holds them).
      if (!e || used + len > kLook) break;
      used += len + s;
      // A zero size other than sixteen zeros ends the block, as in libjpeg.
      const bool end = s == 0 && r != 15;
      const int a = end ? 0 : s == 0 ? 16 : r + 1;
      if (n++ == 0) {
        firstBits = len + s;
        firstAdv = a;
        firstEob = end;
      }
      adv += a;
      if (end) {
        eob = true;
        break;
      }
      if (adv >= 63) break;
    }
    if (n) h.step[size_t(p)] = PackStep(used, adv, eob, firstBits, firstAdv, firstEob);
  }
  return true;
}

// A symbol whose code is longer than the table, by the canonical search; 0
// for a code no table has.
inline uint32_t SlowSymbol(const Huffman& h, uint64_t w) {
  for (int l = kLook + 1; l <= 16; ++l) {
    const int code = int(w >> (64 - l));
    if (code <= h.maxcode[l]) {
      const int idx = h.valptr[l] + code - h.mincode[l];
      if (idx < 0 || idx >= 256) return 0;
      return PackSymbol(l, h.vals[idx]);
    }
  }
  return 0;
}

// Bits from a bit position kept in a register, topped up without a branch
// after every look-up: the look-up reads the kLook bits the register still
// holds (a symbol takes 31 bits at most of the 56), so the load of the next
// bytes runs beside it instead of ahead of it.
struct BitReader {
  BitReader(const BYTE* buf, size_t pos) : base(buf) { Seek(pos); }
  void Seek(size_t pos) {
    next = base + (pos >> 3);
    bits = 0;
    count = 0;
    Fill();
    Take(int(pos & 7));
  }
  // At least 56 bits afterwards.
  void Fill() {
    uint64_t w;
    std::memcpy(&w, next, 8);
    bits |= __builtin_bswap64(w) >> count;
    next += (63 - count) >> 3;
    count |= 56;
  }
  void Take(int n) {
    bits <<= n;
    count -= n;
  }
  size_t Pos() const { return size_t(next - base) * 8 - size_t(count); }

  const BYTE* base;
  const BYTE* next;
  uint64_t bits = 0;  // the next bits, first at the top
  int count = 0;
};

// One symbol (PackSymbol), 0 for a code no table has; the register is
// filled after the look-up.
inline uint32_t ReadSymbol(const Huffman& h, BitReader& in) {
  const uint32_t e = h.look[in.bits >> (64 - kLook)];
  in.Fill();
  return e ? e : SlowSymbol(h, in.bits);
}

// The value bits after a code of len bits; the register was filled.
inline int SymbolValue(const BitReader& in, int len, int sz) {
  if (!sz) return 0;
  const int v = int((in.bits << len) >> (64 - sz));
  return v < (1 << (sz - 1)) ? v - (1 << sz) + 1 : v;
}

// Walks one block's AC symbols; false on a code no table has.
inline bool SkipAc(const Huffman& h, BitReader& in) {
  int k = 1;
  for (;;) {
    const uint32_t e = h.step[size_t(in.bits >> (64 - kLook))];
    in.Fill();
    if (e) {
      const int adv = (e >> 6) & 127;
      if (k + adv < 64) {
        in.Take(int(e & 63));  // the shift's own count: no mask on the chain
        if (e & (1u << 13)) return true;
        k += adv;
        continue;
      }
      // The block may end inside this step: the first symbol alone.
      in.Take(int((e >> 14) & 63));
      if (e & (1u << 27)) return true;
      k += (e >> 20) & 127;
      if (k >= 64) return true;
      continue;
    }
    // A code longer than the table.
    const uint32_t sym = SlowSymbol(h, in.bits);
    if (!sym) return false;
    const int rs = SymbolOf(sym), r = rs >> 4, sz = rs & 15;
    in.Take(int(sym & 63));
    if (sz == 0 && r != 15) return true;
    k += sz == 0 ? 16 : r + 1;
    if (k >= 64) return true;
  }
}

struct Component {
  int id = 0, h = 1, v = 1, tq = 0, td = 0, ta = 0;
  int bw = 0, bh = 0;    // blocks in the decoded grid (whole MCUs)
  int ss = 1;            // samples a block gives across and down: 1, or 2 for colour at half size
  int sw = 0, sh = 0;    // samples that cover the picture
  std::vector<BYTE> samples;  // bw * ss x bh * ss, top row first
};

// libjpeg's 1 x 1 inverse transform: the dequantised DC over eight, wrapped
// and limited as its range table does.
inline BYTE DcSample(int dc, int q) { return BYTE(std::clamp((((((dc * q + 4) >> 3) + 512) & 1023) - 512) + 128, 0, 255)); }

// For each output position its component sample: libjpeg repeats samples
// at this size (no smoothing without context rows).
std::vector<int> SampleIndex(int outLen, int factor, int gridLen) {
  std::vector<int> t(static_cast<size_t>(outLen));
  for (int x = 0; x < outLen; ++x) t[size_t(x)] = std::min(x / factor, gridLen - 1);
  return t;
}

// Zig-zag to natural order; past 63 (damaged runs) as libjpeg pads it.
constexpr BYTE kNatural[80] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13,
    6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
    39, 46, 53, 60, 61, 54, 47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

inline BYTE RangeLimit(int v) { return BYTE(std::clamp((((v + 512) & 1023) - 512) + 128, 0, 255)); }

// The coefficients of libjpeg's 2 x 2 transform besides the DC: rows and
// columns 0, 1, 3, 5 and 7.
constexpr int kAcKept = 24;
constexpr BYTE kKeptAt[kAcKept] = {1,  3,  5,  7,  8,  9,  11, 13, 15, 24, 25, 27,
                                   29, 31, 40, 41, 43, 45, 47, 56, 57, 59, 61, 63};

// Per zig-zag position (past 63 as kNatural pads it) its place among the
// kept coefficients, or kAcKept for one the transform does not read.
struct KeptSlots {
  BYTE at[80];
  constexpr KeptSlots() : at() {
    for (int k = 0; k < 80; ++k) {
      at[k] = kAcKept;
      for (int i = 0; i < kAcKept; ++i)
        if (kKeptAt[i] == kNatural[k]) at[k] = BYTE(i);
    }
  }
};
constexpr KeptSlots kSlots;

// A block's kept AC coefficients decoded into ac (kAcKept + 1 places, the
// last for the others, zeroed by the caller); false on a code no table has.
inline bool ReadAc(const Huffman& h, BitReader& in, int16_t* ac) {
  for (int k = 1; k < 64; ++k) {
    const uint32_t e = ReadSymbol(h, in);
    if (!e) return false;
    const int rs = SymbolOf(e), r = rs >> 4, sz = rs & 15;
    if (sz) {
      k += r;
      ac[kSlots.at[k]] = int16_t(SymbolValue(in, SymbolLength(e), sz));
    }
    in.Take(int(e & 63));
    if (!sz) {
      if (r != 15) break;
      k += 15;
    }
  }
  return true;
}

// libjpeg's reduced 2 x 2 inverse transform (it reads rows and columns 0,
// 1, 3, 5 and 7), with its constants and rounding, in two halves: all but
// the DC as soon as a block is read (Idct2x2Ac), the DC once the predictors
// are known (Idct2x2Dc). The DC term of the first pass is a multiple of the
// first rounding's unit, so it passes through that rounding unchanged, and
// the range limit reads the result's low 10 bits only: the sums are kept
// modulo 2^32, four a block (kPartial).
constexpr int kPartial = 4;
constexpr int kConst = 13, kPass1 = 2;
constexpr int kPass2Shift = kConst + kPass1 + 3 + 2;  // the second pass's rounding
// ac holds the kept coefficients in kKeptAt's order, q the quantisers of the
// DC and of them.
inline void Idct2x2Ac(const int16_t* ac, const int* q, uint32_t out[kPartial]) {
  auto descale = [](int64_t x, int n) { return int((x + (int64_t(1) << (n - 1))) >> n); };
  auto odd = [](int64_t z1, int64_t z3, int64_t z5, int64_t z7) {
    return z7 * -5906 + z5 * 6967 + z3 * -10426 + z1 * 29692;
  };
  // Row 0 has columns 1, 3, 5, 7 in ac[0..3]; rows 1, 3, 5, 7 have
  // columns 0, 1, 3, 5, 7 in ac[4..8], ac[9..13], ac[14..18], ac[19..23].
  auto dq = [&](int i) { return int64_t(ac[i]) * q[i + 1]; };
  int ws[2][5];
  for (int c = 0; c < 5; ++c) {
    // Column 0's even part is the DC's, added in Idct2x2Dc.
    const int64_t even = c == 0 ? 0 : dq(c - 1) * (int64_t(1) << (kConst + 2));
    const int64_t o = odd(dq(4 + c), dq(9 + c), dq(14 + c), dq(19 + c));
    ws[0][c] = descale(even + o, kConst - kPass1 + 2);
    ws[1][c] = descale(even - o, kConst - kPass1 + 2);
  }
  for (int r = 0; r < 2; ++r) {
    const int64_t even = int64_t(ws[r][0]) * (int64_t(1) << (kConst + 2)) + (int64_t(1) << (kPass2Shift - 1));
    const int64_t o = odd(ws[r][1], ws[r][2], ws[r][3], ws[r][4]);
    out[r * 2] = uint32_t(even + o);
    out[r * 2 + 1] = uint32_t(even - o);
  }
}

// The samples from the DC, its quantiser and Idct2x2Ac's sums.
inline void Idct2x2Dc(int dc, int q0, const uint32_t* partial, BYTE out[kPartial]) {
  // dc * q0 * 4 in the first pass, times 2^15 in the second.
  const uint32_t d = (uint32_t(dc) * uint32_t(q0)) << (kConst + 2 + 2);
  for (int i = 0; i < kPartial; ++i) {
    const int v = int(((d + partial[i]) >> kPass2Shift) & 1023);
    out[i] = BYTE(std::clamp((((v + 512) & 1023) - 512) + 128, 0, 255));
  }
}

struct Stream {
  int width = 0, height = 0, restart = 0;
  bool jfif = false, adobe = false;
  int adobeTransform = -1;
  int densityUnit = 0, xDensity = 0, yDensity = 0;
  std::vector<Component> comps;
  int quant[4][64] = {};  // natural order, as libjpeg keeps them (shorts)
  bool quantDefined[4] = {false, false, false, false};
  Huffman dc[4], ac[4];
  std::vector<BYTE> exif;
  size_t scanStart = 0;
  std::vector<int> scanOrder;  // component index per scan component
};

// Markers up to the start of the scan; false for anything this does not read.
bool ReadHeaders(const BYTE* d, size_t n, Stream& s) {
  if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
  size_t p = 2;
  bool frame = false;
  for (;;) {
    while (p < n && d[p] != 0xFF) ++p;  // libjpeg skips stray bytes too
    while (p < n && d[p] == 0xFF) ++p;
    if (p >= n) return false;
    const BYTE m = d[p++];
    if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) continue;
    if (m == 0xD9) return false;
    if (p + 2 > n) return false;
    const size_t len = Rd16BE(d + p);
    if (len < 2 || p + len > n) return false;
    const BYTE* q = d + p + 2;
    const size_t ql = len - 2;
    p += len;
    switch (m) {
      case 0xC0:
      case 0xC1: {
        if (frame || ql < 6 || q[0] != 8) return false;
        frame = true;
        s.height = Rd16BE(q + 1);
        s.width = Rd16BE(q + 3);
        const int nf = q[5];
        if ((nf != 1 && nf != 3) || ql < size_t(6 + 3 * nf) || s.width == 0 || s.height == 0) return false;
        for (int i = 0; i < nf; ++i) {
          Component c;
          c.id = q[6 + 3 * i];
          c.h = q[7 + 3 * i] >> 4;
          c.v = q[7 + 3 * i] & 15;
          c.tq = q[8 + 3 * i];
          if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.tq > 3) return false;
          s.comps.push_back(c);
        }
        break;
      }
      case 0xC4: {
        size_t o = 0;
        while (o < ql) {
          if (o + 17 > ql) return false;
          const int tc = q[o] >> 4, th = q[o] & 15;
          if (tc > 1 || th > 3) return false;
          int total = 0;
          for (int i = 0; i < 16; ++i) total += q[o + 1 + i];
          if (total > 256 || o + 17 + size_t(total) > ql) return false;
          Huffman& h = tc == 0 ? s.dc[th] : s.ac[th];
          if (!BuildHuffman(h, q + o + 1, q + o + 17, total, tc == 0)) return false;
          o += 17 + size_t(total);
        }
        break;
      }
      case 0xDB: {
        size_t o = 0;
        while (o < ql) {
          const int pq = q[o] >> 4, tq = q[o] & 15;
          const size_t size = pq ? 129 : 65;
          if (pq > 1 || tq > 3 || o + size > ql) return false;
          for (int i = 0; i < 64; ++i)
            s.quant[tq][kNatural[i]] = pq ? int(int16_t(Rd16BE(q + o + 1 + 2 * i))) : q[o + 1 + i];
          s.quantDefined[tq] = true;
          o += size;
        }
        break;
      }
      case 0xDD:
        if (ql < 2) return false;
        s.restart = Rd16BE(q);
        break;
      case 0xE0:
        if (ql >= 14 && std::memcmp(q, "JFIF\0", 5) == 0) {
          s.jfif = true;
          s.densityUnit = q[7];
          s.xDensity = Rd16BE(q + 8);
          s.yDensity = Rd16BE(q + 10);
        }
        break;
      case 0xE1:
        if (s.exif.empty() && ql > 6 && std::memcmp(q, "Exif\0\0", 6) == 0) s.exif.assign(q, q + ql);
        break;
      case 0xEE:
        if (ql >= 12 && std::memcmp(q, "Adobe", 5) == 0) {
          s.adobe = true;
          s.adobeTransform = q[11];
        }
        break;
      case 0xDA: {
        if (!frame || ql < 1) return false;
        const int ns = q[0];
        if (ns != int(s.comps.size()) || ql < size_t(4 + 2 * ns)) return false;
        for (int i = 0; i < ns; ++i) {
          const int id = q[1 + 2 * i];
          int found = -1;
          for (size_t c = 0; c < s.comps.size(); ++c)
            if (s.comps[c].id == id) found = int(c);
          if (found < 0 || std::find(s.scanOrder.begin(), s.scanOrder.end(), found) != s.scanOrder.end()) return false;
          s.comps[size_t(found)].td = q[2 + 2 * i] >> 4;
          s.comps[size_t(found)].ta = q[2 + 2 * i] & 15;
          s.scanOrder.push_back(found);
        }
        const BYTE* t = q + 1 + 2 * ns;
        if (t[0] != 0 || t[1] != 63 || t[2] != 0) return false;
        s.scanStart = p;
        return true;
      }
      default:
        // Other frame types (progressive, lossless, arithmetic) are not read here.
        if (m >= 0xC2 && m <= 0xCF) return false;
        break;
    }
  }
}

// The scan's entropy data without stuffed zeros, with the restart markers'
// positions, from pieces of the stream in turn; it stops at any other marker.
class Unstuffer {
 public:
  Unstuffer(BYTE* out, std::vector<size_t>& restarts) : m_base(out), m_o(out), m_restarts(restarts) {}
  // The next piece; last when the stream ends with it. False once the data
  // has ended (a marker, or the stream's last byte an FF).
  bool Feed(const BYTE* d, size_t n, bool last) {
    size_t p = 0;
    if (m_ff) {
      // The piece before ended with an FF: its marker byte is this one's first.
      if (n == 0) return false;
      m_ff = false;
      if (!Marker(d[0], p)) return false;
    }
    while (p < n) {
      const BYTE* ff = static_cast<const BYTE*>(std::memchr(d + p, 0xFF, n - p));
      const size_t run = (ff ? size_t(ff - d) : n) - p;
      std::memcpy(m_o, d + p, run);
      m_o += run;
      p += run;
      if (!ff) break;
      if (p + 1 >= n) {
        if (last) return false;
        m_ff = true;
        return true;
      }
      ++p;
      if (!Marker(d[p], p)) return false;
    }
    return !last;
  }
  size_t size() const { return size_t(m_o - m_base); }

 private:
  // The byte after an FF, at p: moves p past what it takes; false for a
  // marker that ends the data. A second FF is a fill byte: p stays on it.
  bool Marker(BYTE m, size_t& p) {
    if (m == 0x00) {
      *m_o++ = 0xFF;
      ++p;
    } else if (m >= 0xD0 && m <= 0xD7) {
      m_restarts.push_back(size());
      ++p;
    } else if (m != 0xFF) {
      return false;
    }
    return true;
  }
  BYTE* m_base;
  BYTE* m_o;
  std::vector<size_t>& m_restarts;
  bool m_ff = false;
};

// One block from the reader: its DC difference, and for a 2 x 2 block the
// transform's sums without the DC (Idct2x2Ac, with q) into partial. False on
// a code no table has.
inline bool DecodeBlock(const Huffman& dc, const Huffman& acTable, bool full, const int* q, BitReader& in, int& diff,
                        uint32_t* partial) {
  const uint32_t e = ReadSymbol(dc, in);
  if (!e) return false;
  diff = SymbolValue(in, SymbolLength(e), SymbolOf(e));
  in.Take(int(e & 63));
  if (!full) return SkipAc(acTable, in);
  int16_t ac[kAcKept + 1] = {};
  if (!ReadAc(acTable, in, ac)) return false;
  // Beside the reading of the next blocks, which waits on its look-ups.
  Idct2x2Ac(ac, q, partial);
  return true;
}

// The transform's sums of a part's 2 x 2 blocks, kPartial a block.
class KeptCoefs {
 public:
  void reserve(size_t n) { Grow(n + kPartial); }
  // Places for the next block.
  uint32_t* Open() {
    if (m_n + kPartial > m_cap) Grow(std::max(m_cap * 2, m_n + 64 * kPartial));
    return m_v.get() + m_n;
  }
  void Close() { m_n += kPartial; }  // the block opened last is kept
  size_t size() const { return m_n; }
  const uint32_t* data() const { return m_v.get(); }

 private:
  // Not zero-filled: every block is written whole.
  void Grow(size_t cap) {
    if (cap <= m_cap) return;
    std::unique_ptr<uint32_t[]> v(new uint32_t[cap]);
    if (m_n) std::memcpy(v.get(), m_v.get(), sizeof(uint32_t) * m_n);
    m_v = std::move(v);
    m_cap = cap;
  }
  std::unique_ptr<uint32_t[]> m_v;
  size_t m_cap = 0, m_n = 0;
};

// A part of the entropy data, decoded on its own from a guess (a block of
// the MCU's first unit starting at its first byte). Huffman codes fall into
// step after a few blocks, so the part before it goes on past its end until
// it reaches a block that this part decoded at the same bit with the same
// unit: from there on this part's blocks are the true ones.
struct Segment {
  size_t begin = 0, end = 0;  // bits
  // Per block: DC difference; for 2 x 2 blocks the kept coefficients.
  std::vector<int16_t> diffs, contDiffs;
  KeptCoefs acs, contAcs;
  // Where the first blocks start and their units, to be met by the part
  // before (it meets one of the first few in practice).
  struct Head {
    size_t pos;
    int unit;
    size_t ac;  // its coefficients' place in acs
  };
  std::vector<Head> heads;
  size_t lastGuess = 0;  // blocks before the last new guess
  bool broken = false;   // the first part met a code no table has, or the data ended
  size_t exitPos = 0;
  int exitUnit = 0;
  int syncSeg = -1;  // the part the continuation met, and at which of its blocks
  size_t syncIdx = 0;
};

constexpr size_t kHeads = 4096;
constexpr size_t kPartBytes = size_t(256) << 10;  // the least a part is given unless the caller sets the number

// Parts for bytes of entropy data: the caller's number (at most one a byte
// and at most `most`), or one for each kPartBytes up to the pool's size.
size_t PartsFor(size_t bytes, int forcedParts, size_t most) {
  const size_t n = forcedParts > 0 ? std::min(size_t(forcedParts), bytes)
                                   : std::min<size_t>(size_t(PoolSize()), bytes / kPartBytes);
  return std::max<size_t>(1, std::min(n, most));
}

// Parts decoded side by side on the row pool, then each continued into the
// next until they meet. full: per unit of the MCU, whether its blocks keep
// coefficients. decode(reader, unit, diff, ac) reads one block.
template <class Decode>
void SplitAndDecode(const BYTE* buf, size_t endBits, int64_t totalBlocks, const std::vector<char>& full, Decode& decode,
                    const CxImage& img, int forcedParts, std::vector<Segment>& segs) {
  const size_t bytes = endBits / 8;
  const size_t parts = PartsFor(bytes, forcedParts, bytes);
  const int nunits = int(full.size());
  const long fullUnits = std::count(full.begin(), full.end(), char(1));
  segs = std::vector<Segment>(parts);
  for (size_t i = 0; i < parts; ++i) {
    segs[i].begin = bytes * i / parts * 8;
    segs[i].end = i + 1 == parts ? endBits : bytes * (i + 1) / parts * 8;
    // A block takes two bits at the least; a photograph's some hundred.
    const size_t blocks = std::min(size_t(totalBlocks) / parts, (segs[i].end - segs[i].begin) / 64) + 64;
    segs[i].diffs.reserve(blocks);
    segs[i].acs.reserve(blocks * size_t(fullUnits) / full.size() * kPartial + 64 * kPartial);
  }
  auto step = [&](BitReader& in, int& unit, std::vector<int16_t>& diffs, KeptCoefs& acs) {
    const bool f = full[size_t(unit)];
    uint32_t* ac = f ? acs.Open() : nullptr;
    int diff = 0;
    if (!decode(in, unit, diff, ac)) return false;
    diffs.push_back(int16_t(diff));
    if (f) acs.Close();
    unit = unit + 1 == nunits ? 0 : unit + 1;
    return true;
  };
  ParallelFor(long(parts), [&](long i) {
    Segment& g = segs[size_t(i)];
    BitReader in(buf, g.begin);
    size_t pos = g.begin;
    int unit = 0;
    while (pos < g.end && (i > 0 || int64_t(g.diffs.size()) < totalBlocks)) {
      if ((g.diffs.size() & 4095) == 0 && img.GetEscape()) break;
      if (g.heads.size() < kHeads) g.heads.push_back({pos, unit, g.acs.size()});
      const bool ok = step(in, unit, g.diffs, g.acs);
      pos = in.Pos();
      if (ok && pos <= endBits) continue;
      // The true run never meets a code no table has: a guess that does
      // starts again at the next byte.
      if (i == 0 || pos >= endBits) {
        if (g.heads.size() == g.diffs.size() + 1) g.heads.pop_back();
        g.broken = true;
        break;
      }
      if (g.heads.size() == g.diffs.size() + 1) g.heads.pop_back();
      g.lastGuess = g.diffs.size();
      pos = (pos / 8 + 1) * 8;
      in.Seek(pos);
      unit = 0;
    }
    g.exitPos = pos;
    g.exitUnit = unit;
  });
  ParallelFor(long(parts) - 1, [&](long i) {
    Segment& g = segs[size_t(i)];
    if (g.broken) return;
    size_t pos = g.exitPos, j = size_t(i) + 1, c = 0;
    int unit = g.exitUnit;
    BitReader in(buf, pos);
    for (int64_t done = 0; pos < endBits && done < totalBlocks; ++done, pos = in.Pos()) {
      while (j < segs.size() && pos >= segs[j].end) {
        ++j;
        c = 0;
      }
      if (j < segs.size()) {
        const Segment& t = segs[j];
        while (c < t.heads.size() && t.heads[c].pos < pos) ++c;
        if (c < t.heads.size() && t.heads[c].pos == pos && t.heads[c].unit == unit) {
          g.syncSeg = int(j);
          g.syncIdx = c;
          return;
        }
      }
      if (!step(in, unit, g.contDiffs, g.contAcs)) return;
    }
  });
}

// A stream's first bytes d[0, n), the scan's start among them for a stream
// this reads; its size; and for a larger size what gives the rest, chunk
// bytes at a time.
struct Source {
  const BYTE* d;
  size_t n, size;
  const std::function<size_t(BYTE*, size_t)>* read;
  size_t chunk;
};

// The scan without its stuffing (Unstuffer) and kPad zero bytes after it.
// False when there is no memory for it or the stream ends early.
bool UnstuffSource(const Source& src, size_t scanStart, LargeBuffer& out, std::vector<size_t>& restarts) {
  if (!out.Allocate(src.size - scanStart + kPad)) return false;  // the data only shrinks
  Unstuffer u(out.data(), restarts);
  size_t got = src.n;
  bool more = u.Feed(src.d + scanStart, src.n - scanStart, got == src.size);
  std::unique_ptr<BYTE[]> piece;
  while (more) {
    // Each piece is unstuffed while it is still in the cache.
    if (!piece) piece.reset(new BYTE[src.chunk]);
    const size_t want = std::min(src.chunk, src.size - got);
    if ((*src.read)(piece.get(), want) != want) return false;
    got += want;
    more = u.Feed(piece.get(), want, got == src.size);
  }
  out.SetSize(u.size());
  std::memset(out.data() + u.size(), 0, kPad);
  return true;
}

constexpr size_t kChunk = size_t(256) << 10;  // the pieces a file is read in

EighthDecode Decode(CxImage& img, const Source& src, int parts) {
  const BYTE* d = src.d;
  const size_t n = src.n;
  Stream s;
  if (!ReadHeaders(d, n, s)) return EighthDecode::kNotHandled;
  const int nc = int(s.comps.size());
  if (nc == 3) {
    // libjpeg's colour-space guess: RGB streams are left to it.
    const bool rgb = s.jfif ? false
                     : s.adobe ? s.adobeTransform == 0
                               : s.comps[0].id == 82 && s.comps[1].id == 71 && s.comps[2].id == 66;
    if (rgb) return EighthDecode::kNotHandled;
  }
  int hmax = 1, vmax = 1;
  for (const Component& c : s.comps) {
    if (!s.quantDefined[c.tq] || c.td > 3 || c.ta > 3 || !s.dc[c.td].defined || !s.ac[c.ta].defined)
      return EighthDecode::kNotHandled;
    hmax = std::max(hmax, c.h);
    vmax = std::max(vmax, c.v);
  }
  for (const Component& c : s.comps)
    if (hmax % c.h || vmax % c.v) return EighthDecode::kNotHandled;
  // One component alone is not interleaved: its MCU is one block.
  if (nc == 1) s.comps[0].h = s.comps[0].v = hmax = vmax = 1;
  const int mcux = (s.width + 8 * hmax - 1) / (8 * hmax), mcuy = (s.height + 8 * vmax - 1) / (8 * vmax);
  uint64_t samples = 0;
  for (Component& c : s.comps) {
    c.bw = mcux * c.h;
    c.bh = mcuy * c.v;
    // libjpeg turns colour at half size into 2 x 2 per block rather than
    // enlarging it afterwards; a quarter size would take 4 x 4.
    if (hmax == 2 * c.h && vmax == 2 * c.v) c.ss = 2;
    else if ((hmax / c.h) % 2 == 0 && (vmax / c.v) % 2 == 0) return EighthDecode::kNotHandled;
    const int64_t compW = (int64_t(s.width) * c.h + hmax - 1) / hmax, compH = (int64_t(s.height) * c.v + vmax - 1) / vmax;
    c.sw = int((compW * c.ss + 7) / 8);
    c.sh = int((compH * c.ss + 7) / 8);
    samples += uint64_t(c.bw) * uint64_t(c.bh) * uint64_t(c.ss * c.ss);
  }
  // The picture's samples, the data without stuffing, and what the parts
  // keep of each block (a difference, and the kept coefficients of 2 x 2 ones).
  uint64_t kept = 0;
  for (const Component& c : s.comps) kept += uint64_t(c.bw) * uint64_t(c.bh) * (c.ss == 2 ? 2 + 4 * kPartial : 2);
  if (!TakeDecodeRoom(samples + src.size + kept)) return EighthDecode::kNotHandled;
  for (Component& c : s.comps) c.samples.assign(size_t(c.bw) * size_t(c.bh) * size_t(c.ss * c.ss), 0);

  LargeBuffer buf;
  std::vector<size_t> restarts;
  if (!UnstuffSource(src, s.scanStart, buf, restarts)) return EighthDecode::kNotHandled;
  const size_t endBits = buf.size() * 8;

  // The blocks of one MCU, in scan order: component and place inside it.
  struct Unit {
    int comp, dx, dy;
  };
  std::vector<Unit> units;
  for (int ci : s.scanOrder)
    for (int y = 0; y < s.comps[size_t(ci)].v; ++y)
      for (int x = 0; x < s.comps[size_t(ci)].h; ++x) units.push_back({ci, x, y});

  const int64_t totalMcus = int64_t(mcux) * mcuy;
  const int nunits = int(units.size());
  const BYTE* b = buf.data();
  int keptQuant[4][kAcKept + 1];  // the quantisers of the DC and of the kept coefficients
  for (int t = 0; t < 4; ++t) {
    keptQuant[t][0] = s.quant[t][0];
    for (int i = 0; i < kAcKept; ++i) keptQuant[t][i + 1] = s.quant[t][kKeptAt[i]];
  }
  // A block of the MCU at (mx, my), unit `unit` of it.
  auto put = [&](int mx, int my, int unit, int diff, const uint32_t* partial, int* pred) {
    const Unit& u = units[size_t(unit)];
    Component& c = s.comps[size_t(u.comp)];
    // The coefficient is kept as a short, as libjpeg keeps it.
    pred[u.comp] = int(int16_t(pred[u.comp] + diff));
    const size_t gx = size_t(mx * c.h + u.dx), gy = size_t(my * c.v + u.dy);
    if (c.ss == 1) {
      c.samples[gy * size_t(c.bw) + gx] = DcSample(pred[u.comp], s.quant[c.tq][0]);
      return;
    }
    BYTE out[4];
    Idct2x2Dc(pred[u.comp], s.quant[c.tq][0], partial, out);
    const size_t stride = size_t(c.bw) * 2;
    BYTE* o = &c.samples[gy * 2 * stride + gx * 2];
    o[0] = out[0];
    o[1] = out[1];
    o[stride] = out[2];
    o[stride + 1] = out[3];
  };
  auto decode = [&](BitReader& in, int unit, int& diff, uint32_t* partial) {
    const Component& c = s.comps[size_t(units[size_t(unit)].comp)];
    return DecodeBlock(s.dc[c.td], s.ac[c.ta], c.ss == 2, keptQuant[c.tq], in, diff, partial);
  };
  if (s.restart > 0) {
    // Restart intervals: predictors cleared at each marker, so runs of
    // intervals are read side by side on the row pool, each from its marker.
    if (int64_t(restarts.size()) < (totalMcus - 1) / s.restart) return EighthDecode::kNotHandled;
    const int64_t intervals = (totalMcus + s.restart - 1) / s.restart;
    const int64_t runs = int64_t(PartsFor(endBits / 8, parts, size_t(intervals)));
    std::atomic<bool> failed{false}, stopped{false};
    ParallelFor(long(runs), [&](long r) {
      const int64_t first = intervals * r / runs, last = intervals * (r + 1) / runs;
      int p[3] = {0, 0, 0};
      BitReader in(b, first == 0 ? 0 : restarts[size_t(first - 1)] * 8);
      for (int64_t j = first; j < last; ++j) {
        if (j > first) {
          const size_t at = restarts[size_t(j - 1)] * 8;
          if (in.Pos() > at || failed) {
            failed = true;
            return;
          }
          in.Seek(at);
          p[0] = p[1] = p[2] = 0;
        }
        for (int64_t mcu = j * s.restart; mcu < std::min(totalMcus, (j + 1) * s.restart); ++mcu) {
          if (mcu % mcux == 0 && img.GetEscape()) {
            stopped = true;
            return;
          }
          for (int u = 0; u < nunits; ++u) {
            int diff = 0;
            uint32_t ac[kPartial];
            if (!decode(in, u, diff, ac) || in.Pos() > endBits) {
              failed = true;
              return;
            }
            put(int(mcu % mcux), int(mcu / mcux), u, diff, ac, p);
          }
        }
      }
      // The run ends where the next one starts: at the next marker at the latest.
      if (last < intervals && in.Pos() > restarts[size_t(last - 1)] * 8) failed = true;
    });
    if (failed) return EighthDecode::kNotHandled;
    if (stopped) return EighthDecode::kStopped;
  } else {
    const int64_t totalBlocks = totalMcus * nunits;
    std::vector<Segment> segs;
    std::vector<char> full;
    for (const Unit& u : units) full.push_back(char(s.comps[size_t(u.comp)].ss == 2));
    SplitAndDecode(b, endBits, totalBlocks, full, decode, img, parts, segs);
    if (img.GetEscape()) return EighthDecode::kStopped;
    // The true run of blocks: the first part whole, then each part from
    // where the one before it met it.
    struct Piece {
      const std::vector<int16_t>* diffs;
      const KeptCoefs* acs;
      size_t first, count, acAt;
      int64_t block;
      int sum[3] = {0, 0, 0};
      int pred[3] = {0, 0, 0};
    };
    std::vector<Piece> pieces;
    int64_t block = 0;
    size_t cur = 0, from = 0;
    auto take = [&](const std::vector<int16_t>& diffs, const KeptCoefs& acs, size_t first, size_t acAt) {
      const size_t count = size_t(std::min<int64_t>(int64_t(diffs.size()) - int64_t(std::min(first, diffs.size())),
                                                    totalBlocks - block));
      if (count) pieces.push_back({&diffs, &acs, first, count, acAt, block});
      block += int64_t(count);
    };
    for (;;) {
      const Segment& g = segs[cur];
      // A part met after its last new guess is true from there; one that had
      // to guess again later broke on the true run: damaged data.
      if (cur > 0 && from < g.lastGuess) return EighthDecode::kNotHandled;
      if (cur > 0 && g.heads[from].unit != int(block % nunits)) return EighthDecode::kNotHandled;
      take(g.diffs, g.acs, from, cur > 0 ? g.heads[from].ac : 0);
      if (block == totalBlocks || g.broken) break;
      take(g.contDiffs, g.contAcs, 0, 0);
      if (block == totalBlocks || g.syncSeg < 0) break;
      cur = size_t(g.syncSeg);
      from = g.syncIdx;
    }
    if (block < totalBlocks) return EighthDecode::kNotHandled;  // cut short: the usual decode says how
    // Each piece's DC sums, so that all start from their true predictors.
    std::atomic<bool> short_{false};
    ParallelFor(long(pieces.size()), [&](long i) {
      Piece& q = pieces[size_t(i)];
      size_t acs = 0;
      int u = int(q.block % nunits);
      for (size_t k = 0; k < q.count; ++k) {
        int& sum = q.sum[units[size_t(u)].comp];
        sum = int(int16_t(sum + (*q.diffs)[q.first + k]));
        if (full[size_t(u)]) acs += kPartial;
        if (++u == nunits) u = 0;
      }
      if (q.acAt + acs > q.acs->size()) short_ = true;
    });
    if (short_) return EighthDecode::kNotHandled;
    for (size_t i = 1; i < pieces.size(); ++i)
      for (int c = 0; c < 3; ++c) pieces[i].pred[c] = int(int16_t(pieces[i - 1].pred[c] + pieces[i - 1].sum[c]));
    ParallelFor(long(pieces.size()), [&](long i) {
      Piece& q = pieces[size_t(i)];
      size_t acAt = q.acAt;
      const int64_t mcu = q.block / nunits;
      int u = int(q.block % nunits), mx = int(mcu % mcux), my = int(mcu / mcux);
      for (size_t k = 0; k < q.count; ++k) {
        const bool f = full[size_t(u)];
        put(mx, my, u, (*q.diffs)[q.first + k], f ? q.acs->data() + acAt : nullptr, q.pred);
        if (f) acAt += kPartial;
        if (++u == nunits) {
          u = 0;
          if (++mx == mcux) {
            mx = 0;
            ++my;
          }
        }
      }
    });
  }

  const int ow = (s.width + 7) / 8, oh = (s.height + 7) / 8;
  const bool gray = nc == 1;
  const bool bgra = !gray && img.GetDecodeBGRA();
  if (!img.Create(DWORD(ow), DWORD(oh), gray ? 8 : bgra ? 32 : 24, CXIMAGE_FORMAT_JPG)) return EighthDecode::kNotHandled;
  if (gray) {
    img.SetGrayPalette();
    const Component& c = s.comps[0];
    for (int y = 0; y < oh; ++y) std::memcpy(img.GetBits(DWORD(oh - 1 - y)), &c.samples[size_t(y) * size_t(c.bw)], size_t(ow));
  } else {
    std::vector<int> tx[3], ty[3];
    for (int i = 0; i < 3; ++i) {
      const Component& c = s.comps[size_t(i)];
      tx[i] = SampleIndex(ow, hmax / (c.h * c.ss), c.sw);
      ty[i] = SampleIndex(oh, vmax / (c.v * c.ss), c.sh);
    }
    // libjpeg's fixed-point YCbCr to RGB.
    constexpr int kBits = 16;
    constexpr int kHalf = 1 << (kBits - 1);
    auto fix = [](double x) { return int(x * (1 << kBits) + 0.5); };
    const int crR = fix(1.40200), cbB = fix(1.77200), crG = fix(0.71414), cbG = fix(0.34414);
    const int px = bgra ? 4 : 3;
    // In a few bands of rows on the pool: the last picture of a batch ends
    // sooner (bands of some thousand pixels or more, so that the hand-offs
    // stay small beside them).
    const long bands = std::max(1L, std::min<long>(PoolSize(), long(ow) * oh / 16384));
    ParallelFor(bands, [&](long band) {
      for (int y = int(oh * band / bands); y < int(oh * (band + 1) / bands); ++y) {
        const BYTE* row[3];
        for (int i = 0; i < 3; ++i) {
          const Component& c = s.comps[size_t(i)];
          row[i] = &c.samples[size_t(ty[i][size_t(y)]) * size_t(c.bw) * size_t(c.ss)];
        }
        BYTE* out = img.GetBits(DWORD(oh - 1 - y));
        for (int x = 0; x < ow; ++x, out += px) {
          const int yy = row[0][tx[0][size_t(x)]], cb = row[1][tx[1][size_t(x)]] - 128,
                    cr = row[2][tx[2][size_t(x)]] - 128;
          out[2] = BYTE(std::clamp(yy + ((crR * cr + kHalf) >> kBits), 0, 255));
          out[1] = BYTE(std::clamp(yy + ((-cbG * cb - crG * cr + kHalf) >> kBits), 0, 255));
          out[0] = BYTE(std::clamp(yy + ((cbB * cb + kHalf) >> kBits), 0, 255));
          if (bgra) out[3] = 255;
        }
      }
    });
  }
  if (s.jfif && s.densityUnit == 1 && s.xDensity) {
    img.SetXDPI(s.xDensity);
    img.SetYDPI(s.yDensity);
  } else if (s.jfif && s.densityUnit == 2 && s.xDensity) {
    img.SetXDPI(static_cast<long>(s.xDensity * 2.54 + 0.5));
    img.SetYDPI(static_cast<long>(s.yDensity * 2.54 + 0.5));
  }
  if (!s.exif.empty()) {
    img.SetExifOrientation(ExifOrientation(s.exif.data(), s.exif.size()));
    img.SetExifData(s.exif);
  }
  return EighthDecode::kDecoded;
}

}  // namespace

EighthDecode DecodeJpegEighth(CxImage& img, const BYTE* d, size_t n, int parts) {
  if (!d) return EighthDecode::kNotHandled;
  return Decode(img, Source{d, n, n, nullptr, 0}, parts);
}

EighthDecode DecodeJpegEighth(CxImage& img, const BYTE* head, size_t headSize, size_t size,
                              const std::function<size_t(BYTE*, size_t)>& read, size_t chunk) {
  if (!head || headSize > size) return EighthDecode::kNotHandled;
  return Decode(img, Source{head, headSize, size, &read, chunk ? chunk : kChunk}, 0);
}

}  // namespace kx
