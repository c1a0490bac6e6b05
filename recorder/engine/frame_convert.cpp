/*
 * Converts top-down 32-bit BGRX rows to bottom-up 24-bit rows or to planar I420. BgrxToI420 takes
 * two rows at a time: SSE2 helpers handle eight pixels per step, scalar code the remaining
 * columns. Both use the same integer weights and rounding, so a pixel's result does not depend on
 * the path that converted it.
 */
#include "recorder/engine/frame_convert.h"

#include <emmintrin.h>

#include <cstring>

namespace {

// 4224 is 16 * 256 plus 128 for rounding, so black gives 16 and white (56100 + 4224) >> 8 = 235.
inline BYTE LumaOf(int b, int g, int r) { return static_cast<BYTE>((66 * r + 129 * g + 25 * b + 4224) >> 8); }
// From the sums of n pixels' channels (n = 4 for a whole 2 x 2 block, shift 10).
inline BYTE CbOf(int b, int g, int r, int shift) {
  // The weights sum to 0, so any grey gives 128. Four pure blue pixels have b = 1020: (114240 +
  // 512) >> 10 = 112, plus 128 is 240.
  return static_cast<BYTE>(((112 * b - 74 * g - 38 * r + (1 << (shift - 1))) >> shift) + 128);
}
inline BYTE CrOf(int b, int g, int r, int shift) {
  return static_cast<BYTE>(((112 * r - 94 * g - 18 * b + (1 << (shift - 1))) >> shift) + 128);
}

inline const BYTE* Row(const uint32_t* src, int bpl, LONG y) {
  return reinterpret_cast<const BYTE*>(src) + static_cast<size_t>(y) * bpl;
}

// [t0[0]+t0[1], t0[2]+t0[3], t1[0]+t1[1], t1[2]+t1[3]]: sums of the pairs madd leaves.
inline __m128i PairSums(__m128i t0, __m128i t1) {
  const __m128 a = _mm_castsi128_ps(t0), b = _mm_castsi128_ps(t1);
  // The float shuffles only move 32-bit lanes from two registers; no float arithmetic touches the
  // integers.
  return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                       _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
}

// Luma of 4 BGRX pixels as 32-bit values.
inline __m128i Luma4(__m128i px, __m128i coef, __m128i zero) {
  // madd leaves 25B + 129G and 66R + 0X for each pixel, which PairSums joins.
  const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(px, zero), coef);
  const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(px, zero), coef);
  return _mm_srli_epi32(_mm_add_epi32(PairSums(lo, hi), _mm_set1_epi32(4224)), 8);
}

// 8 luma bytes of 8 pixels.
inline void Luma8(const BYTE* s, BYTE* y, __m128i coef, __m128i zero) {
  const __m128i a = Luma4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), coef, zero);
  const __m128i b = Luma4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)), coef, zero);
  const __m128i w = _mm_packs_epi32(a, b);
  // Luma lies in 16 to 235, so neither saturating pack changes it; exactly 8 bytes are stored.
  _mm_storel_epi64(reinterpret_cast<__m128i*>(y), _mm_packus_epi16(w, w));
}

// Channel sums of the 2 x 2 blocks of 4 pixels of two rows: [block 0, block 1] as 16-bit B, G, R, X.
inline __m128i BlockSums(const BYTE* s0, const BYTE* s1, __m128i zero) {
  const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0));
  const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1));
  const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(p0, zero), _mm_unpacklo_epi8(p1, zero));
  const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(p0, zero), _mm_unpackhi_epi8(p1, zero));
  // Adds the right pixel of a block to the left one; the sum is at most 4 * 255 = 1020, which fits
  // 16 bits.
  const __m128i l = _mm_add_epi16(lo, _mm_srli_si128(lo, 8));
  const __m128i h = _mm_add_epi16(hi, _mm_srli_si128(hi, 8));
  return _mm_unpacklo_epi64(l, h);
}

// 4 chroma bytes from the block sums of 8 pixels of two rows.
inline void Chroma4(__m128i a, __m128i b, __m128i coef, BYTE* out) {
  __m128i c = PairSums(_mm_madd_epi16(a, coef), _mm_madd_epi16(b, coef));
  // Shift 10 is 8 for the scale of the weights and 2 for the mean of four pixels; it must be
  // arithmetic, as sums can be negative.
  c = _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(c, _mm_set1_epi32(512)), 10), _mm_set1_epi32(128));
  const __m128i w = _mm_packs_epi32(c, c);
  const int v = _mm_cvtsi128_si32(_mm_packus_epi16(w, w));
  std::memcpy(out, &v, 4);
}

}  // namespace

void BgrxToDib24(const uint32_t* src, int srcBpl, LONG width, LONG height, BYTE* dst, DWORD stride) {
  for (LONG y = 0; y < height; ++y) {
    const BYTE* s = Row(src, srcBpl, y);
    // Source row 0 lands in the last row: with height 3, rows 0, 1, 2 go to 2, 1, 0. Padding up to
    // stride is not written.
    BYTE* d = dst + static_cast<size_t>(height - 1 - y) * stride;
    for (LONG x = 0; x < width; ++x, s += 4, d += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
}

void BgrxToI420(const uint32_t* src, int srcBpl, LONG width, LONG height, BYTE* dst) {
  // dst must hold I420Bytes(width, height). For 5 x 3, Y takes 15 bytes, U starts at 15 and V at
  // 21, 27 in all.
  const LONG cw = I420ChromaWidth(width), ch = I420ChromaHeight(height);
  BYTE* yPlane = dst;
  BYTE* uPlane = dst + static_cast<size_t>(width) * height;
  BYTE* vPlane = uPlane + static_cast<size_t>(cw) * ch;
  const __m128i zero = _mm_setzero_si128();
  const __m128i yCoef = _mm_setr_epi16(25, 129, 66, 0, 25, 129, 66, 0);
  const __m128i uCoef = _mm_setr_epi16(112, -74, -38, 0, 112, -74, -38, 0);
  const __m128i vCoef = _mm_setr_epi16(-18, -94, 112, 0, -18, -94, 112, 0);
  for (LONG cy = 0; cy < ch; ++cy) {
    // An odd last row pairs with itself.
    const LONG y0 = 2 * cy, y1 = y0 + 1 < height ? y0 + 1 : y0;
    const BYTE* s0 = Row(src, srcBpl, y0);
    const BYTE* s1 = Row(src, srcBpl, y1);
    BYTE* d0 = yPlane + static_cast<size_t>(y0) * width;
    BYTE* d1 = yPlane + static_cast<size_t>(y1) * width;
    BYTE* u = uPlane + static_cast<size_t>(cy) * cw;
    BYTE* v = vPlane + static_cast<size_t>(cy) * cw;
    LONG x = 0;
    for (; x + 8 <= width; x += 8) {
      const BYTE* a = s0 + 4 * x;
      const BYTE* b = s1 + 4 * x;
      Luma8(a, d0 + x, yCoef, zero);
      if (y1 != y0) Luma8(b, d1 + x, yCoef, zero);
      const __m128i sum0 = BlockSums(a, b, zero), sum1 = BlockSums(a + 16, b + 16, zero);
      Chroma4(sum0, sum1, uCoef, u + x / 2);
      Chroma4(sum0, sum1, vCoef, v + x / 2);
    }
    // x is a multiple of 8 here, so x / 2 continues the chroma rows where the vector loop stopped.
    for (; x < width; x += 2) {
      const LONG x1 = x + 1 < width ? x + 1 : x;  // an odd last column pairs with itself
      const BYTE* p[4] = {s0 + 4 * x, s0 + 4 * x1, s1 + 4 * x, s1 + 4 * x1};
      d0[x] = LumaOf(p[0][0], p[0][1], p[0][2]);
      if (x1 != x) d0[x1] = LumaOf(p[1][0], p[1][1], p[1][2]);
      if (y1 != y0) {
        d1[x] = LumaOf(p[2][0], p[2][1], p[2][2]);
        if (x1 != x) d1[x1] = LumaOf(p[3][0], p[3][1], p[3][2]);
      }
      // A pixel repeated at an odd edge still counts, so there are four samples and the shift
      // stays 10.
      int b = 0, g = 0, r = 0;
      for (const BYTE* q : p) b += q[0], g += q[1], r += q[2];
      u[x / 2] = CbOf(b, g, r, 10);
      v[x / 2] = CrOf(b, g, r, 10);
    }
  }
}
