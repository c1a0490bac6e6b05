#include "tools/layout/animation/frame_builder.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>
#include <new>

#include "foundation/sysfunc.h"
#include "kximage/core/parallel.h"
#include "kximage/xfile.h"
#include "kximage/ximagegif.h"
#include "kxuilib/project/zip_memory.h"

namespace {

const char kGifComment[] = "QuorvaneTools";
constexpr BYTE kDisposalBackground = 2;
constexpr int kLoopForever = -1;

struct FitTarget {
  long width, height;
  bool centre;
};

// Stretched to the output size, or fitted inside it and centred on margins
// of the given colour; either way exactly width x height. A centred picture
// is resampled once for both margin colours (white into onWhite, if given).
void FitPicture(CKXImage& pic, const FitTarget& to, RGBQUAD margin, CKXImage* onWhite = nullptr) {
  if (!to.centre) {
    pic.Zoom(to.width, to.height);
    if (onWhite) onWhite->CopyShared(pic);
    return;
  }
  pic.ResampleInFrame(to.width, to.height, false);
  const long w = static_cast<long>(pic.GetWidth()), h = static_cast<long>(pic.GetHeight());
  const long left = (to.width - w) / 2, top = (to.height - h) / 2;
  if (onWhite) {
    onWhite->CopyShared(pic);
    onWhite->ExpandKX(left, top, to.width - w - left, to.height - h - top, RGBQUAD{255, 255, 255, 255});
  }
  margin.rgbReserved = 255;
  pic.ExpandKX(left, top, to.width - w - left, to.height - h - top, margin);
}

bool UsesPreviousFrame(int code) {
  return (code >= TRANSITION_ERASE_LEFT && code <= TRANSITION_ERASE_UP) ||
         (code >= TRANSITION_SLIDE_LEFT && code <= TRANSITION_SLIDE_UP);
}

// One step of a transition drawn on cur (the frame being entered).
void DrawTransitionStep(CKXImage& cur, int code, long step, const CKXImage* prev, RGBQUAD color) {
  // Blind type 1 for left and right, 0 for down and up; forward for left and down.
  auto horizontal = [](int first, int c) { return c - first < 2 ? 1L : 0L; };
  auto forward = [](int first, int c) { return (c - first) % 2 == 0; };
  if (code <= TRANSITION_ERASE_UP) {
    cur.AnimationScreen(horizontal(TRANSITION_ERASE_LEFT, code), step, prev,
                        forward(TRANSITION_ERASE_LEFT, code), kTransitionSteps);
  } else if (code <= TRANSITION_COLOR_UP) {
    cur.AnimationScreen(horizontal(TRANSITION_COLOR_LEFT, code), step, color,
                        forward(TRANSITION_COLOR_LEFT, code), kTransitionSteps);
  } else if (code == TRANSITION_GRADIENT) {
    cur.AnimationGradient(color, step, kTransitionSteps);
  } else if (code == TRANSITION_MOSAIC) {
    cur.EffectMosaic(step * 8);
  } else {
    cur.AnimationScreen2(horizontal(TRANSITION_SLIDE_LEFT, code), step, prev,
                         forward(TRANSITION_SLIDE_LEFT, code), kTransitionSteps);
  }
}

struct FrameJob {
  CKXImage picture;  // shares the user frame's rows
  CKXImage fitted;   // at the output size, on the fill colour
  CKXImage onWhite;  // the same on white margins, as transitions show it
  int previous = 0;  // index of the frame the transition comes from
  int code = 0;
  std::vector<CQVImageFile*> out;  // its transition steps, then the frame
};

CQVImageFile* NewOutput(CKXImage&& pic) {
  CQVImageFile* out = new (std::nothrow) CQVImageFile();
  if (out) out->Transfer(pic);
  return out;
}

// Output k of a job: transition step kTransitionSteps - k, or (k ==
// kTransitionSteps) the frame itself.
void BuildOutput(std::vector<FrameJob>& jobs, size_t i, int k, RGBQUAD color) {
  FrameJob& job = jobs[i];
  CKXImage pic;
  if (k == kTransitionSteps) {
    pic.Copy(job.fitted);
  } else {
    pic.Copy(job.onWhite);
    const CKXImage* prev = UsesPreviousFrame(job.code) ? &jobs[size_t(job.previous)].onWhite : nullptr;
    DrawTransitionStep(pic, job.code, kTransitionSteps - k, prev, color);
    pic.SetFrameDelay(kTransitionDelay);
  }
  job.out[size_t(k)] = NewOutput(std::move(pic));
}

// ---- one palette for every output frame

// A histogram cell: 6 bits a channel, with the exact sums of what fell in.
constexpr int kBinBits = 6;
constexpr size_t kBins = size_t(1) << (3 * kBinBits);
struct ColorBin {
  uint64_t n = 0, r = 0, g = 0, b = 0;
};
inline size_t BinOf(unsigned r, unsigned g, unsigned b) {
  constexpr int s = 8 - kBinBits;
  return (size_t(r >> s) << (2 * kBinBits)) | (size_t(g >> s) << kBinBits) | size_t(b >> s);
}

// Every pixel of the frames counted, in parallel (one histogram a worker's
// share of frames, added up after).
std::vector<ColorBin> CountColors(const std::vector<CxImage*>& frames) {
  struct Share {
    uint32_t n = 0, r = 0, g = 0, b = 0;
  };
  const long parts = std::max<long>(1, std::min<long>(kx::PoolSize(), static_cast<long>(frames.size())));
  std::vector<ColorBin> all(kBins);
  std::mutex merge;
  kx::ParallelFor(parts, [&](long part) {
    std::vector<Share> bins(kBins);
    auto flush = [&] {
      std::lock_guard<std::mutex> lock(merge);
      for (size_t i = 0; i < kBins; ++i) {
        if (!bins[i].n) continue;
        all[i].n += bins[i].n, all[i].r += bins[i].r, all[i].g += bins[i].g, all[i].b += bins[i].b;
        bins[i] = Share();
      }
    };
    int counted = 0;
    for (size_t f = static_cast<size_t>(part); f < frames.size(); f += static_cast<size_t>(parts)) {
      CxImage* img = frames[f];
      const long w = static_cast<long>(img->GetWidth()), h = static_cast<long>(img->GetHeight());
      const long step = img->GetBpp() / 8;
      for (long y = 0; y < h; ++y) {
        const BYTE* p = img->GetBits(y);
        for (long x = 0; x < w; ++x, p += step) {
          Share& c = bins[BinOf(p[2], p[1], p[0])];
          ++c.n;
          c.r += p[2], c.g += p[1], c.b += p[0];
        }
      }
      // Emptied into the whole before a 32-bit sum could overflow.
      counted += 1;
      if (double(counted + 1) * double(w) * double(h) * 255.0 > 4.0e9) {
        flush();
        counted = 0;
      }
    }
    flush();
  });
  return all;
}

// Up to colors entries by weighted median cut: the box with the largest
// squared error (each cell counted at its mean) is cut where the two halves'
// error along its widest channel is least. Each entry is the mean of the
// pixels of its box.
std::vector<RGBQUAD> CutPalette(const std::vector<ColorBin>& histogram, size_t colors) {
  struct Point {
    double n, c[3];
  };
  std::vector<Point> points;
  for (const ColorBin& bin : histogram)
    if (bin.n) {
      const double n = double(bin.n);
      points.push_back(Point{n, {double(bin.r) / n, double(bin.g) / n, double(bin.b) / n}});
    }
  struct Box {
    size_t begin, end;
    double error;
  };
  auto axisError = [&](size_t begin, size_t end, int k) {
    double n = 0, s = 0, ss = 0;
    for (size_t i = begin; i < end; ++i) {
      const Point& p = points[i];
      n += p.n, s += p.n * p.c[k], ss += p.n * p.c[k] * p.c[k];
    }
    return n > 0 ? ss - s * s / n : 0.0;
  };
  // Errors weighed as the eye (and the luma of a comparison) weighs the channels.
  const double weight[3] = {0.299, 0.587, 0.114};
  auto error = [&](size_t begin, size_t end) {
    return end - begin < 2 ? 0.0
                           : weight[0] * axisError(begin, end, 0) + weight[1] * axisError(begin, end, 1) +
                                 weight[2] * axisError(begin, end, 2);
  };
  std::vector<Box> boxes{{0, points.size(), error(0, points.size())}};
  while (boxes.size() < colors) {
    auto worst = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.error < b.error; });
    if (worst->error <= 0) break;
    const Box box = *worst;
    int axis = 0;
    double widest = -1;
    for (int k = 0; k < 3; ++k) {
      const double e = weight[k] * axisError(box.begin, box.end, k);
      if (e > widest) widest = e, axis = k;
    }
    std::sort(points.begin() + long(box.begin), points.begin() + long(box.end),
              [axis](const Point& a, const Point& b) { return a.c[axis] < b.c[axis]; });
    // Prefix sums along the axis: the cut with the least error of both halves.
    double n = 0, s = 0, ss = 0;
    for (size_t i = box.begin; i < box.end; ++i) {
      const Point& p = points[i];
      n += p.n, s += p.n * p.c[axis], ss += p.n * p.c[axis] * p.c[axis];
    }
    double ln = 0, ls = 0, lss = 0, best = -1;
    size_t cut = box.begin + 1;
    for (size_t i = box.begin; i + 1 < box.end; ++i) {
      const Point& p = points[i];
      ln += p.n, ls += p.n * p.c[axis], lss += p.n * p.c[axis] * p.c[axis];
      const double rn = n - ln, rs = s - ls, rss = ss - lss;
      const double e = (lss - ls * ls / ln) + (rss - rs * rs / rn);
      if (best < 0 || e < best) best = e, cut = i + 1;
    }
    *worst = Box{box.begin, cut, error(box.begin, cut)};
    boxes.push_back(Box{cut, box.end, error(cut, box.end)});
  }
  std::vector<RGBQUAD> palette;
  for (const Box& box : boxes) {
    double n = 0, c[3] = {0, 0, 0};
    for (size_t i = box.begin; i < box.end; ++i)
      for (int k = 0; k < 3; ++k) c[k] += points[i].n * points[i].c[k];
    for (size_t i = box.begin; i < box.end; ++i) n += points[i].n;
    if (n > 0)
      palette.push_back(RGBQUAD{BYTE(std::lround(c[2] / n)), BYTE(std::lround(c[1] / n)), BYTE(std::lround(c[0] / n)), 0});
  }
  if (palette.empty()) palette.push_back(RGBQUAD{0, 0, 0, 0});
  return palette;
}

// Each frame as 8 bits on palette, every colour to its nearest entry (the
// lowest index among equals; no diffusion). For each 5-bit-per-channel cell
// only the entries that can be nearest to some colour inside it are kept:
// those whose least distance to the cell is within the smallest farthest
// distance of any entry. They are searched in order of that least distance,
// which bounds every later one: the search ends once it passes the best.
// Lists are made only for the cells that the frames' histogram has colours in.
constexpr long kPrefetchAhead = 16;  // pixels

bool MapToPalette(std::vector<CxImage*>& frames, const std::vector<RGBQUAD>& palette,
                  const std::vector<ColorBin>& histogram) {
  const long n = static_cast<long>(palette.size());
  long pr[256], pg[256], pb[256];
  for (long i = 0; i < n; ++i) pr[i] = palette[size_t(i)].rgbRed, pg[i] = palette[size_t(i)].rgbGreen, pb[i] = palette[size_t(i)].rgbBlue;
  // Least distance << 8 | index, ascending.
  static_assert(kBinBits >= 5, "a histogram bin lies inside one cell");
  std::vector<char> used(32768, 0);
  constexpr int s = kBinBits - 5;
  for (size_t i = 0; i < histogram.size(); ++i)
    if (histogram[i].n)
      used[((i >> (2 * kBinBits + s)) << 10) | (((i >> (kBinBits + s)) & 31) << 5) | ((i >> s) & 31)] = 1;
  std::vector<std::vector<uint32_t>> candidates(32768);
  kx::ParallelFor(32768, [&](long cell) {
    if (!used[size_t(cell)]) return;
    const long lo[3] = {(cell >> 10) << 3, ((cell >> 5) & 31) << 3, (cell & 31) << 3};
    auto axis = [](long v, long low, bool far) {
      const long high = low + 7;
      if (far) return std::max(std::abs(v - low), std::abs(v - high));
      return v < low ? low - v : v > high ? v - high : 0;
    };
    std::vector<long> nearD(static_cast<size_t>(n));
    long bound = -1;
    for (long i = 0; i < n; ++i) {
      const long c[3] = {pr[i], pg[i], pb[i]};
      long dn = 0, df = 0;
      for (int k = 0; k < 3; ++k) {
        const long a = axis(c[k], lo[k], false), b = axis(c[k], lo[k], true);
        dn += a * a, df += b * b;
      }
      nearD[size_t(i)] = dn;
      if (bound < 0 || df < bound) bound = df;
    }
    std::vector<uint32_t>& list = candidates[size_t(cell)];
    for (long i = 0; i < n; ++i)
      if (nearD[size_t(i)] <= bound) list.push_back(uint32_t(nearD[size_t(i)]) << 8 | uint32_t(i));
    std::sort(list.begin(), list.end());
  });
  auto find = [&](long r, long g, long b) -> BYTE {
    const std::vector<uint32_t>& list = candidates[size_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))];
    // Distance << 8 | index: the least is the nearest, the lowest index among equals.
    uint32_t best = std::numeric_limits<uint32_t>::max();
    for (uint32_t c : list) {
      if ((c >> 8) > (best >> 8)) break;
      const long i = long(c & 255);
      const long dr = r - pr[i], dg = g - pg[i], db = b - pb[i];
      best = std::min(best, uint32_t(dr * dr + dg * dg + db * db) << 8 | uint32_t(i));
    }
    return list.empty() ? 0 : BYTE(best & 255);
  };
  // The nearest entry of every colour met so far (index + 1, 0 not yet
  // looked up): frames repeat most of their colours, transition steps above
  // all. Workers may look a colour up twice; they store the same value.
  std::unique_ptr<uint16_t, void (*)(void*)> seen(static_cast<uint16_t*>(std::calloc(size_t(1) << 24, sizeof(uint16_t))),
                                                  &std::free);
  // Laid out cell by cell, so that close colours share cache lines.
  auto slotOf = [&](long r, long g, long b) {
    const long cell = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    return seen.get() + ((cell << 9) | ((r & 7) << 6) | ((g & 7) << 3) | (b & 7));
  };
  auto nearest = [&](long r, long g, long b) -> BYTE {
    if (!seen) return find(r, g, b);
    uint16_t* slot = slotOf(r, g, b);
    uint16_t v = __atomic_load_n(slot, __ATOMIC_RELAXED);
    if (!v) {
      v = uint16_t(find(r, g, b) + 1);
      __atomic_store_n(slot, v, __ATOMIC_RELAXED);
    }
    return BYTE(v - 1);
  };
  // Runs of consecutive frames to a worker: a pixel the frame before has
  // in the same place (most of a transition step) takes its index from there.
  std::atomic<bool> ok{true};
  const long count = static_cast<long>(frames.size());
  const long runs = std::min<long>(count, 4L * kx::PoolSize());
  kx::ParallelFor(runs, [&](long run) {
    CxImage* before = nullptr;
    CxImage mappedBefore;
    for (long f = count * run / runs, end = count * (run + 1) / runs; f < end; ++f) {
      CxImage* img = frames[static_cast<size_t>(f)];
      CxImage out;
      const long w = static_cast<long>(img->GetWidth()), h = static_cast<long>(img->GetHeight());
      if (!out.Create(DWORD(w), DWORD(h), 8, img->GetType())) {
        ok = false;
        break;
      }
      out.SetPalette(palette.data(), DWORD(palette.size()));
      const long step = img->GetBpp() / 8;
      const bool alike = before && before->GetWidth() == img->GetWidth() && before->GetHeight() == img->GetHeight() &&
                         before->GetBpp() == img->GetBpp();
      const CxImage& src = *img;
      // The cache is far larger than the processor's: the slot of a pixel
      // some way ahead is fetched while this one is looked up.
      const long ahead = seen ? std::min(kPrefetchAhead, w) : 0;
      auto same = [](const BYTE* a, const BYTE* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; };
      for (long y = 0; y < h; ++y) {
        const BYTE* p = src.GetBits(DWORD(y));
        BYTE* d = out.GetBits(DWORD(y));
        if (!alike) {
          for (long x = 0; x < ahead; ++x) __builtin_prefetch(slotOf(p[x * step + 2], p[x * step + 1], p[x * step]));
          for (long x = 0; x < w; ++x, p += step) {
            if (x + ahead < w && ahead) {
              const BYTE* a = p + ahead * step;
              __builtin_prefetch(slotOf(a[2], a[1], a[0]));
            }
            d[x] = nearest(p[2], p[1], p[0]);
          }
          continue;
        }
        const BYTE* q = static_cast<const CxImage*>(before)->GetBits(DWORD(y));
        const BYTE* e = mappedBefore.GetBits(DWORD(y));
        for (long x = 0; x < ahead; ++x)
          if (!same(p + x * step, q + x * step))
            __builtin_prefetch(slotOf(p[x * step + 2], p[x * step + 1], p[x * step]));
        for (long x = 0; x < w; ++x, p += step, q += step) {
          if (x + ahead < w && ahead) {
            const BYTE* a = p + ahead * step;
            if (!same(a, q + ahead * step)) __builtin_prefetch(slotOf(a[2], a[1], a[0]));
          }
          d[x] = same(p, q) ? e[x] : nearest(p[2], p[1], p[0]);
        }
      }
      out.SetFrameDelay(img->GetFrameDelay());
      // The frame before is put on the palette once this one no longer needs its colours.
      if (before) before->Transfer(mappedBefore);
      before = img;
      mappedBefore.Transfer(out);
    }
    if (before && mappedBefore.IsValid()) before->Transfer(mappedBefore);
  });
  return ok;
}

}  // namespace

void BuildAnimationFrames(CAnimationFrameList& list) {
  list.ClearOutputFrames();
  std::vector<FrameJob> jobs;
  {
    std::lock_guard<std::mutex> lock(list.m_mutex);
    jobs.resize(static_cast<size_t>(list.m_frames.GetCount()));
    size_t i = 0;
    for (const ST_AnimationFrame& f : list.m_frames) {
      FrameJob& job = jobs[i];
      if (f.pImage) job.picture.CopyShared(*f.pImage);
      job.code = f.nTransition;
      if (list.m_bRandom) job.code = static_cast<int>(RandomInRange(1, TRANSITION_LAST));
      if (job.code < TRANSITION_NONE || job.code > TRANSITION_LAST) job.code = TRANSITION_NONE;
      list.m_nTransition = job.code;
      job.previous = i == 0 ? static_cast<int>(jobs.size()) - 1 : static_cast<int>(i) - 1;
      ++i;
    }
  }
  const FitTarget to{std::max<long>(1, list.m_nOutWidth), std::max<long>(1, list.m_nOutHeight), list.m_nFitMode == 0};
  const RGBQUAD fill = list.m_fillColor, color = list.m_transitionColor;
  // Each frame fitted once; every transition step then draws on copies of
  // the fitted frames, so steps run in parallel as well as frames.
  kx::ParallelFor(static_cast<long>(jobs.size()), [&](long i) {
    FrameJob& job = jobs[size_t(i)];
    if (!job.picture.IsValid()) return;
    job.fitted.CopyShared(job.picture);
    FitPicture(job.fitted, to, fill, &job.onWhite);
  });
  const int perFrame = kTransitionSteps + 1;
  for (FrameJob& job : jobs) job.out.assign(size_t(perFrame), nullptr);
  kx::ParallelFor(static_cast<long>(jobs.size()) * perFrame, [&](long n) {
    const size_t i = size_t(n / perFrame);
    const int k = int(n % perFrame);
    const FrameJob& job = jobs[i];
    if (!job.picture.IsValid() || (k < kTransitionSteps && job.code == TRANSITION_NONE)) return;
    BuildOutput(jobs, i, k, color);
  });
  for (FrameJob& job : jobs)
    for (CQVImageFile* out : job.out)
      if (out) list.m_outFrames.AddTail(out);
}

std::vector<const CxImage*> GetPlayList(CAnimationFrameList& list) {
  std::vector<const CxImage*> pictures;
  pictures.reserve(static_cast<size_t>(list.m_outFrames.GetCount()));
  for (CQVImageFile* p : list.m_outFrames) pictures.push_back(p);
  return pictures;
}

bool SaveAnimatedGif(CAnimationFrameList& list, const WCHAR* path) {
  if (!path || !*path) return false;
  BuildAnimationFrames(list);
  std::vector<CxImage*> frames;
  for (CQVImageFile* p : list.m_outFrames) frames.push_back(p);
  if (frames.empty()) return false;
  // One palette over all frames (256 colours), no diffusion.
  for (CxImage* f : frames)
    if (f->GetBpp() < 24) return false;
  const std::vector<ColorBin> histogram = CountColors(frames);
  const std::vector<RGBQUAD> palette = CutPalette(histogram, 256);
  if (!MapToPalette(frames, palette, histogram)) return false;
  CxImageGIF encoder;
  encoder.SetComment(kGifComment);
  encoder.SetLoops(kLoopForever);
  encoder.SetDisposalMethod(kDisposalBackground);
  // Encoded in memory, then put in place whole: a failure keeps the old file.
  CxMemFile gif;
  if (!encoder.Encode(&gif, frames.data(), static_cast<int>(frames.size()), false, false)) return false;
  const std::vector<BYTE>& bytes = gif.GetData();
  return SaveFileReplacing(QString::fromUtf16(path),
                           QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
}
