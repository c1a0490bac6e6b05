#include "kximage/core/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kximage/core/dib.h"
#include "kximage/core/parallel.h"

namespace kx {
namespace {

constexpr int kShift = 14;

double Kernel(int mode, double x) {
  x = std::fabs(x);
  switch (mode) {
    case 1: return x < 1 ? 1 - x : 0;
    case 2: {
      const double a = -0.5;
      if (x < 1) return (a + 2) * x * x * x - (a + 3) * x * x + 1;
      if (x < 2) return a * x * x * x - 5 * a * x * x + 8 * a * x - 4 * a;
      return 0;
    }
    case 3: {
      if (x < 1e-8) return 1;
      if (x >= 3) return 0;
      double px = M_PI * x;
      return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
    }
    default: return x < 0.5 ? 1 : 0;
  }
}
double Support(int mode) { return mode == 1 ? 1 : mode == 2 ? 2 : mode == 3 ? 3 : 0.5; }

struct Taps {
  std::vector<int> start, count, weights;
  int maxCount = 0;
  // The weights two at a time as 16-bit halves (the even tap low), for the
  // multiply-add of pairs; empty when a weight does not fit 16 bits.
  std::vector<uint32_t> pairs;
  int maxPairs = 0;
};

void PairWeights(Taps& t, long dstN) {
  for (int v : t.weights)
    if (v < -32768 || v > 32767) return;
  t.maxPairs = (t.maxCount + 1) / 2;
  t.pairs.assign(static_cast<size_t>(dstN) * t.maxPairs, 0);
  for (long i = 0; i < dstN; ++i) {
    const int* w = &t.weights[static_cast<size_t>(i) * t.maxCount];
    uint32_t* p = &t.pairs[static_cast<size_t>(i) * t.maxPairs];
    const int n = t.count[i];
    for (int k = 0; k < n; k += 2) {
      const int odd = k + 1 < n ? w[k + 1] : 0;
      p[k / 2] = uint32_t(uint16_t(w[k])) | uint32_t(uint16_t(odd)) << 16;
    }
  }
}

Taps MakeTaps(long srcN, long dstN, int mode) {
  Taps t;
  t.start.resize(dstN);
  t.count.resize(dstN);
  double scale = static_cast<double>(dstN) / srcN;
  double fscale = std::min(1.0, scale);
  double support = Support(mode) / fscale;
  int maxc = static_cast<int>(std::ceil(support * 2)) + 2;
  t.maxCount = maxc;
  t.weights.assign(static_cast<size_t>(dstN) * maxc, 0);
  std::vector<double> w(maxc);
  for (long i = 0; i < dstN; ++i) {
    double center = (i + 0.5) / scale;
    long a = static_cast<long>(std::floor(center - support + 0.5));
    long b = static_cast<long>(std::floor(center + support + 0.5));
    if (mode == 0) {
      long s = std::min(srcN - 1, static_cast<long>(center));
      a = s;
      b = s + 1;
    }
    a = std::max(0L, a);
    b = std::min(srcN, b);
    if (b <= a) {
      a = std::min(srcN - 1, std::max(0L, static_cast<long>(center)));
      b = a + 1;
    }
    int n = static_cast<int>(std::min<long>(b - a, maxc));
    double sum = 0;
    for (int k = 0; k < n; ++k) {
      w[k] = mode == 0 ? 1.0 : Kernel(mode, (a + k + 0.5 - center) * fscale);
      sum += w[k];
    }
    if (sum == 0) {
      w[0] = 1;
      sum = 1;
      n = 1;
    }
    int isum = 0;
    for (int k = 0; k < n; ++k) {
      int v = static_cast<int>(std::lround(w[k] / sum * (1 << kShift)));
      t.weights[static_cast<size_t>(i) * maxc + k] = v;
      isum += v;
    }
    // Rounding rest onto the largest tap keeps flat areas exact.
    int big = 0;
    for (int k = 1; k < n; ++k)
      if (t.weights[i * maxc + k] > t.weights[i * maxc + big]) big = k;
    t.weights[static_cast<size_t>(i) * maxc + big] += (1 << kShift) - isum;
    t.start[i] = static_cast<int>(a);
    t.count[i] = n;
  }
  PairWeights(t, dstN);
  return t;
}

// The taps of the last few sizes: pictures of one camera reduced to one
// size, or one template's slots, take the same ones again.
std::shared_ptr<const Taps> SharedTaps(long srcN, long dstN, int mode) {
  struct Entry {
    long srcN, dstN;
    int mode;
    std::shared_ptr<const Taps> taps;
  };
  struct Cache {
    std::mutex m;
    std::deque<Entry> kept;  // the last used first
  };
  constexpr size_t kKept = 16;
  static Cache* cache = new Cache;  // never destroyed: a worker may resample during exit
  {
    std::lock_guard<std::mutex> g(cache->m);
    for (auto it = cache->kept.begin(); it != cache->kept.end(); ++it) {
      if (it->srcN != srcN || it->dstN != dstN || it->mode != mode) continue;
      Entry e = *it;
      cache->kept.erase(it);
      cache->kept.push_front(e);
      return e.taps;
    }
  }
  auto taps = std::make_shared<const Taps>(MakeTaps(srcN, dstN, mode));
  std::lock_guard<std::mutex> g(cache->m);
  cache->kept.push_front({srcN, dstN, mode, taps});
  if (cache->kept.size() > kKept) cache->kept.pop_back();
  return taps;
}

inline BYTE Clamp(int v) {
  v = (v + (1 << (kShift - 1))) >> kShift;
  return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The two passes' inner loops, also built for AVX2 and chosen by the
// processor at load time: the same integer sums, several lanes at once.
// (The 32-bit linker cannot reach such local functions.)
#if defined(__x86_64__)
#define KX_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KX_WIDE_CLONES
#endif

// One output row of the vertical pass: n source rows weighted by wt, bytes
// wide; acc holds bytes sums.
KX_WIDE_CLONES void WeighRows(const BYTE* const* rows, const int* wt, int n, int* acc, BYTE* d, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) acc[i] = 0;
  for (int k = 0; k < n; ++k) {
    const BYTE* s = rows[k];
    const int wk = wt[k];
    for (size_t i = 0; i < bytes; ++i) acc[i] += s[i] * wk;
  }
  for (size_t i = 0; i < bytes; ++i) d[i] = Clamp(acc[i]);
}

// One output row of the horizontal pass, C bytes a pixel.
template <int C>
inline void WeighPixels(const BYTE* s, BYTE* d, long w, const int* start, const int* count, const int* weights,
                        int maxCount) {
  // A pixel's channels as the lanes of one vector.
  typedef int Lanes __attribute__((vector_size(16)));
  for (long x = 0; x < w; ++x) {
    const int* wt = &weights[static_cast<size_t>(x) * maxCount];
    const BYTE* p = s + static_cast<size_t>(start[x]) * C;
    Lanes acc = {0, 0, 0, 0};
    const int n = count[x];
    for (int k = 0; k < n; ++k, p += C) {
      const Lanes px = {p[0], p[1], p[2], C == 4 ? p[C - 1] : 0};
      acc += px * wt[k];
    }
    for (int c = 0; c < C; ++c) d[x * C + c] = Clamp(acc[c]);
  }
}
KX_WIDE_CLONES void WeighPixels3(const BYTE* s, BYTE* d, long w, const int* start, const int* count, const int* weights,
                                 int maxCount) {
  WeighPixels<3>(s, d, w, start, count, weights, maxCount);
}
KX_WIDE_CLONES void WeighPixels4(const BYTE* s, BYTE* d, long w, const int* start, const int* count, const int* weights,
                                 int maxCount) {
  WeighPixels<4>(s, d, w, start, count, weights, maxCount);
}

#if defined(__SSE2__)
// The sums of 32-bit lanes rounded and limited to bytes, as Clamp does:
// the 16-bit step saturates beyond any byte.
inline __m128i ClampLanes(__m128i a, __m128i b, __m128i c, __m128i d) {
  const __m128i half = _mm_set1_epi32(1 << (kShift - 1));
  auto down = [&](__m128i v) { return _mm_srai_epi32(_mm_add_epi32(v, half), kShift); };
  return _mm_packus_epi16(_mm_packs_epi32(down(a), down(b)), _mm_packs_epi32(down(c), down(d)));
}

// WeighPixels<4> with the taps two at a time: a pixel pair's channels
// interleaved as 16-bit lanes and multiplied by the weight pair, each
// product pair summed in one step. The same integer sums.
void WeighPixelPairs4(const BYTE* s, BYTE* d, long w, const int* start, const int* count, const uint32_t* pairs,
                      int maxPairs) {
  const __m128i zero = _mm_setzero_si128();
  for (long x = 0; x < w; ++x) {
    const uint32_t* wp = &pairs[static_cast<size_t>(x) * maxPairs];
    const BYTE* p = s + static_cast<size_t>(start[x]) * 4;
    const int n = count[x];
    __m128i acc = zero;
    int k = 0;
    for (; k + 1 < n; k += 2, p += 8) {
      const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      const __m128i mixed = _mm_unpacklo_epi8(_mm_unpacklo_epi8(two, _mm_srli_si128(two, 4)), zero);
      acc = _mm_add_epi32(acc, _mm_madd_epi16(mixed, _mm_set1_epi32(int(wp[k / 2]))));
    }
    if (k < n) {
      // The last tap alone, its pair's other weight zero.
      int one;
      std::memcpy(&one, p, 4);
      const __m128i px = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(one), zero), zero);
      acc = _mm_add_epi32(acc, _mm_madd_epi16(px, _mm_set1_epi32(int(wp[k / 2]))));
    }
    const int out = _mm_cvtsi128_si32(ClampLanes(acc, zero, zero, zero));
    std::memcpy(d + x * 4, &out, 4);
  }
}

// WeighRows with the rows two at a time, 16 bytes of the row at once, the
// sums kept in registers over all rows. The same integer sums.
void WeighRowPairs(const BYTE* const* rows, const uint32_t* pairs, int n, BYTE* d, size_t bytes, const int* wt) {
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    __m128i a0 = zero, a1 = zero, a2 = zero, a3 = zero;
    for (int k = 0; k < n; k += 2) {
      const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
      const __m128i r1 = k + 1 < n ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i)) : zero;
      const __m128i wk = _mm_set1_epi32(int(pairs[k / 2]));
      const __m128i lo = _mm_unpacklo_epi8(r0, r1), hi = _mm_unpackhi_epi8(r0, r1);
      a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), wk));
      a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), wk));
      a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), wk));
      a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), wk));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), ClampLanes(a0, a1, a2, a3));
  }
  for (; i < bytes; ++i) {
    int acc = 0;
    for (int k = 0; k < n; ++k) acc += rows[k][i] * wt[k];
    d[i] = Clamp(acc);
  }
}
#endif

}  // namespace

namespace {
// Averages k x k blocks (the last ones partial): the cheap first step of a
// large reduction, as the filtered step then has few taps.
bool BoxShrink(const CxImage& src, CxImage& dst, long k) {
  const long sw = src.GetWidth(), sh = src.GetHeight(), ch = src.GetBpp() / 8;
  const long w = (sw + k - 1) / k, h = (sh + k - 1) / k;
  if (!dst.Create(w, h, src.GetBpp(), src.GetType())) return false;
  auto run = [&](auto chTag) {
    constexpr int C = decltype(chTag)::value;
    ParallelFor(h, [&](long y) {
      std::vector<unsigned> acc(static_cast<size_t>(w) * C, 0);
      long y0 = y * k, y1 = std::min(sh, y0 + k);
      for (long sy = y0; sy < y1; ++sy) {
        const BYTE* s = src.GetBits(sy);
        for (long x = 0; x < w; ++x) {
          long x0 = x * k, x1 = std::min(sw, x0 + k);
          unsigned* a = &acc[static_cast<size_t>(x) * C];
          for (long sx = x0; sx < x1; ++sx)
            for (int c = 0; c < C; ++c) a[c] += s[sx * C + c];
        }
      }
      BYTE* d = dst.GetBits(y);
      for (long x = 0; x < w; ++x) {
        unsigned n = static_cast<unsigned>((std::min(sw, x * k + k) - x * k) * (y1 - y0));
        for (int c = 0; c < C; ++c) d[x * C + c] = static_cast<BYTE>((acc[x * C + c] + n / 2) / n);
      }
    });
  };
  if (ch == 3) run(std::integral_constant<int, 3>());
  else run(std::integral_constant<int, 4>());
  return true;
}
}  // namespace

bool ResampleTo(const CxImage& srcIn, CxImage& dst, long w, long h, int mode, CxImage* progress) {
  if (!srcIn.IsValid() || w <= 0 || h <= 0) return false;
  // Large reductions start with a box shrink: bilinear and bicubic from
  // 3x (leaving at least 1.5x for the filter).
  CxImage shrunk;
  const CxImage* sp = &srcIn;
  long k = std::min(static_cast<long>(srcIn.GetWidth()) / w, static_cast<long>(srcIn.GetHeight()) / h);
  // Lanczos keeps its full kernel up to 6x and then leaves 3x to it.
  const long box = mode == 3 ? (k >= 6 ? k / 3 : 0) : k * 2 / 3;
  if ((mode == 1 || mode == 2 || mode == 3) && box >= 2) {
    if (!BoxShrink(srcIn, shrunk, box)) return false;
    sp = &shrunk;
  }
  const CxImage& src = *sp;
  const int bpp = src.GetBpp();
  if (bpp != 24 && bpp != 32) return false;
  const int ch = bpp / 8;
  const long sw = src.GetWidth(), sh = src.GetHeight();
  if (!dst.Create(w, h, bpp, src.GetType())) return false;
  const std::shared_ptr<const Taps> txp = SharedTaps(sw, w, mode), typ = SharedTaps(sh, h, mode);
  const Taps &tx = *txp, &ty = *typ;
  CxImage& prog = progress ? *progress : dst;
  // Horizontal taps gather pixels; vertical taps run along whole rows,
  // which vectorises. A vertical reduction therefore goes first, so that
  // the gathering pass works on the fewer rows.
  const bool verticalFirst = h < sh;
  const long midW = verticalFirst ? sw : w, midH = verticalFirst ? h : sh;
  std::vector<BYTE> mid(static_cast<size_t>(midW) * ch * midH);
  auto midRow = [&](long y) { return &mid[static_cast<size_t>(y) * midW * ch]; };
  // The second pass reports progress and stops on the escape flag.
  auto lines = [&](bool last, long n, const std::function<void(long)>& fn) {
    if (last) return ForEachLine(prog, n, fn);
    ParallelFor(n, fn);
    return !prog.GetEscape();
  };
  auto hpass = [&](bool last, long rows, auto srcRow, auto dstRow) {
    return lines(last, rows, [&](long y) {
#if defined(__SSE2__)
      if (ch == 4 && !tx.pairs.empty()) {
        WeighPixelPairs4(srcRow(y), dstRow(y), w, tx.start.data(), tx.count.data(), tx.pairs.data(), tx.maxPairs);
        return;
      }
#endif
      (ch == 3 ? WeighPixels3 : WeighPixels4)(srcRow(y), dstRow(y), w, tx.start.data(), tx.count.data(),
                                              tx.weights.data(), tx.maxCount);
    });
  };
  // One output row of the vertical pass, rowBytes wide.
  auto vpass = [&](bool last, long rowBytesL, auto srcRow, auto dstRow) {
    const size_t rowBytes = static_cast<size_t>(rowBytesL);
    return lines(last, h, [&](long y) {
      const int n = ty.count[y];
      std::vector<const BYTE*> rows(static_cast<size_t>(n));
      for (int k = 0; k < n; ++k) rows[static_cast<size_t>(k)] = srcRow(ty.start[y] + k);
#if defined(__SSE2__)
      if (!ty.pairs.empty()) {
        WeighRowPairs(rows.data(), &ty.pairs[static_cast<size_t>(y) * ty.maxPairs], n, dstRow(y), rowBytes,
                      &ty.weights[static_cast<size_t>(y) * ty.maxCount]);
        return;
      }
#endif
      std::vector<int> acc(rowBytes);
      WeighRows(rows.data(), &ty.weights[static_cast<size_t>(y) * ty.maxCount], n, acc.data(), dstRow(y), rowBytes);
    });
  };
  auto srcRow = [&](long y) { return src.GetBits(y); };
  auto dstRow = [&](long y) { return dst.GetBits(y); };
  bool ok;
  if (verticalFirst) {
    ok = vpass(false, sw * ch, srcRow, midRow) && hpass(true, h, midRow, dstRow);
  } else {
    ok = hpass(false, sh, srcRow, midRow) && vpass(true, w * ch, midRow, dstRow);
  }
  return ok && !prog.GetEscape();
}

}  // namespace kx
