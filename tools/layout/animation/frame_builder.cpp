#include "tools/layout/animation/frame_builder.h"

#include <QString>

#include <memory>
#include <new>

#include "foundation/sysfunc.h"
#include "kximage/core/parallel.h"
#include "kximage/quantizer.h"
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
// of the given colour; either way exactly width x height.
void FitPicture(CKXImage& pic, const FitTarget& to, RGBQUAD margin) {
  if (!to.centre) {
    pic.Zoom(to.width, to.height);
    return;
  }
  pic.ResampleInFrame(to.width, to.height, false);
  const long w = static_cast<long>(pic.GetWidth()), h = static_cast<long>(pic.GetHeight());
  const long left = (to.width - w) / 2, top = (to.height - h) / 2;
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
  int previous = 0;  // index of the frame the transition comes from
  int code = 0;
  std::vector<CQVImageFile*> out;
};

CQVImageFile* NewOutput(CKXImage&& pic) {
  CQVImageFile* out = new (std::nothrow) CQVImageFile();
  if (out) out->Transfer(pic);
  return out;
}

void BuildFrame(std::vector<FrameJob>& jobs, size_t i, const FitTarget& to, RGBQUAD fill, RGBQUAD color) {
  FrameJob& job = jobs[i];
  const RGBQUAD white{255, 255, 255, 255};
  if (job.code != TRANSITION_NONE) {
    // The previous frame fitted once serves every step.
    CKXImage prev;
    if (UsesPreviousFrame(job.code)) {
      prev.Copy(jobs[job.previous].picture);
      FitPicture(prev, to, white);
    }
    for (long n = kTransitionSteps; n >= 1; --n) {
      CKXImage cur;
      cur.Copy(job.picture);
      FitPicture(cur, to, white);
      DrawTransitionStep(cur, job.code, n, UsesPreviousFrame(job.code) ? &prev : nullptr, color);
      cur.SetFrameDelay(kTransitionDelay);
      if (CQVImageFile* out = NewOutput(std::move(cur))) job.out.push_back(out);
    }
  }
  CKXImage frame;
  frame.Copy(job.picture);
  FitPicture(frame, to, fill);
  if (CQVImageFile* out = NewOutput(std::move(frame))) job.out.push_back(out);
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
  kx::ParallelFor(static_cast<long>(jobs.size()), [&](long i) {
    if (jobs[static_cast<size_t>(i)].picture.IsValid()) BuildFrame(jobs, static_cast<size_t>(i), to, fill, color);
  });
  for (FrameJob& job : jobs)
    for (CQVImageFile* out : job.out) list.m_outFrames.AddTail(out);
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
  CQuantizer quantizer(256, 7);
  for (CxImage* f : frames)
    if (!quantizer.ProcessImage(f->GetDIB())) return false;
  RGBQUAD palette[256] = {};
  quantizer.SetColorTable(palette);
  for (CxImage* f : frames)
    if (!f->DecreaseBpp(8, false, palette, 256)) return false;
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
