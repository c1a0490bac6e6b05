/*
 * Keeps the pictures of an animation in two lists that own them, the user's frames and the output
 * frames. Pictures come in from files, the clipboard or a caller's image, and what a list stores
 * is a copy made by NewCopy, so the caller's image stays the caller's. m_mutex is taken where user
 * frames are added, exchanged, removed or looked up, and the owner's strip lock as well where they
 * are exchanged, removed or replaced. m_nCurrent is the index that inserting, pasting and
 * replacing work from, with -1 for no current frame.
 */
#include "tools/layout/animation/animation_frame_list.h"

#include <algorithm>
#include <memory>
#include <new>

#include "foundation/pathfunc.h"
#include "kxuilib/project/qvd_file.h"
#include "kxuilib/view/canvas_clipboard.h"

void NormaliseFramePicture(CxImage& picture) {
  if (!picture.IsValid()) return;
  // Palette pictures go to 24 bits first, because the last step starts from 24-bit pixels.
  if (picture.GetBpp() <= 8) picture.IncreaseBpp(24);
  picture.ClearTransColor();
  picture.Convert24To32(nullptr);
}

CAnimationFrameList::CAnimationFrameList(IAnimationListOwner* owner) : m_pOwner(owner) {}

CAnimationFrameList::~CAnimationFrameList() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frames.RemoveAll();
  }
  m_nCurrent = -1;
  m_outFrames.RemoveAll();
}

CQVImageFile* CAnimationFrameList::NewCopy(const CxImage& picture) {
  std::unique_ptr<CQVImageFile> copy(new (std::nothrow) CQVImageFile());
  // The unique_ptr frees the half-made copy on any failure; on success release hands the picture
  // to the caller, who must put it in a list or delete it.
  if (!copy || !copy->Copy(picture, true, true, true, true) || !copy->IsValid()) return nullptr;
  return copy.release();
}

std::unique_lock<std::recursive_mutex> CAnimationFrameList::LockStrip() {
  // Without an owner the returned lock holds no mutex, so callers can keep it in scope the same
  // way in both cases.
  if (!m_pOwner) return std::unique_lock<std::recursive_mutex>();
  return std::unique_lock<std::recursive_mutex>(m_pOwner->StripLock());
}

bool CAnimationFrameList::LoadPictureFile(const WCHAR* path) {
  if (!path || !*path) return false;
  CKXImage pic;
  if (IsFileExtInList(path, u"QVD;QNIMAGE")) {
    // A project's preview goes in as it was stored.
    if (!LoadQVDPreview(pic, path) || !pic.IsValid()) return false;
    return AddFrame(&pic);
  }
  const DWORD type = CxImage::GetTypeFromFile(path);
  if (type == CXIMAGE_FORMAT_GIF || type == CXIMAGE_FORMAT_TIF) {
    // The flag must be set before LoadFile, which would otherwise leave the separate frames out.
    pic.SetRetreiveAllFrames(true);
    if (!pic.LoadFile(path, type)) return false;
  } else {
    if (!pic.LoadFile(path)) return false;
    // The turn comes before the width is read below, so a photo stored on its side is measured
    // upright.
    pic.RotateExif(0);
    NormaliseFramePicture(pic);
  }
  if (!pic.IsValid()) return false;
  const long n = pic.GetNumFrames();
  const long W = static_cast<long>(pic.GetWidth());
  const long L = m_nMaxWidth;
  // Every frame scaled by the same factor L / W, so each keeps its own shape.
  auto limit = [&](CKXImage& frame) {
    if (W <= L || W <= 0) return;
    // With L 600 and a picture 1200 wide, f is 0.5 and a 300 x 200 frame inside it becomes 150 x
    // 100. The lower bound of 1 keeps a very thin frame from losing a whole side.
    const double f = static_cast<double>(L) / static_cast<double>(W);
    const long w = std::max<long>(1, static_cast<long>(frame.GetWidth() * f));
    const long h = std::max<long>(1, static_cast<long>(frame.GetHeight() * f));
    frame.Zoom(w, h);
  };
  bool added = false;
  if (n >= 1) {
    for (long i = 0; i < n; ++i) {
      const CxImage* src = pic.GetFrame(i);
      if (!src) continue;
      CKXImage frame(*src);
      frame.SetNumFrames(0);
      NormaliseFramePicture(frame);
      limit(frame);
      // AddFrame stands first so that it runs for each frame; with added in front, the || would
      // skip it after the first success.
      added = AddFrame(&frame) || added;
    }
  } else {
    limit(pic);
    added = AddFrame(&pic);
  }
  return added;
}

bool CAnimationFrameList::AddFrame(const CxImage* picture) {
  if (!picture || !picture->IsValid()) return false;
  ST_AnimationFrame f;
  // The pixels are copied before the lock is taken, so other threads wait just for the list
  // change. The local struct has no destructor, so the picture belongs to the list once the struct
  // is stored.
  f.pImage = NewCopy(*picture);
  if (!f.pImage) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_frames.AddTail(f);
  m_nCurrent = m_frames.GetCount() - 1;
  return true;
}

bool CAnimationFrameList::InsertFrameAfterCurrent(const CxImage* picture) {
  if (!picture || !picture->IsValid()) return false;
  ST_AnimationFrame f;
  f.pImage = NewCopy(*picture);
  if (!f.pImage) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  const int cur = m_nCurrent, count = m_frames.GetCount();
  // With 5 frames and current 2, the new frame lands at 3 and becomes current. An index at or past
  // the end, which RemoveFrame can leave behind, puts the frame last, and the old count is then
  // its index.
  if (cur >= 0 && cur < count) {
    m_frames.InsertAfter(m_frames.FindIndex(cur), f);
    m_nCurrent.fetch_add(1);
  } else if (cur < 0) {
    m_frames.InsertAfter(m_frames.End(), f);
    m_nCurrent = 0;
  } else {
    m_frames.InsertAfter(m_frames.GetLast(), f);
    m_nCurrent = count;
  }
  return true;
}

void CAnimationFrameList::ExchangeFrames(int a, int b) {
  if (!IsActive()) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  const int n = m_frames.GetCount();
  if (a < 0 || b < 0 || a >= n || b >= n) return;
  ST_AnimationFrame& fa = CAnimationFrames::GetAt(m_frames.FindIndex(a));
  ST_AnimationFrame& fb = CAnimationFrames::GetAt(m_frames.FindIndex(b));
  // Both pictures are checked before anything moves, so a refused exchange leaves the list and the
  // current index as they were.
  if (!fa.pImage || !fb.pImage || !fa.pImage->IsValid() || !fb.pImage->IsValid()) return;
  auto strip = LockStrip();
  std::swap(fa.pImage, fb.pImage);
  TStringW name = fa.strFileName;
  fa.strFileName = fb.strFileName;
  fb.strFileName = name;
  m_nCurrent = b;
}

void CAnimationFrameList::RemoveFrame(int index) {
  if (!IsActive()) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || index >= m_frames.GetCount()) return;
    auto strip = LockStrip();
    m_frames.RemoveAt(m_frames.FindIndex(index));
  }
  // The strip is laid out after both locks are released: m_mutex is not recursive, so a layout
  // that called GetCount or GetFrame under it would block.
  if (m_pOwner) m_pOwner->RecalcStrip();
}

void CAnimationFrameList::RemoveAll() {
  {
    auto strip = LockStrip();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frames.RemoveAll();
    m_nCurrent = -1;
  }
  if (m_pOwner) m_pOwner->RecalcStrip();
}

int CAnimationFrameList::GetCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_frames.GetCount();
}

ST_AnimationFrame* CAnimationFrameList::GetFrame(int index) {
  // The lock covers the lookup alone. The pointer leads into the list itself and is good just
  // until that frame is removed.
  std::lock_guard<std::mutex> lock(m_mutex);
  if (index < 0 || index >= m_frames.GetCount()) return nullptr;
  return &CAnimationFrames::GetAt(m_frames.FindIndex(index));
}

CQVImageFile* CAnimationFrameList::GetOutputFrame(int index) {
  if (index < 0 || index >= m_outFrames.GetCount()) return nullptr;
  return CAnimationOutput::GetAt(m_outFrames.FindIndex(index));
}

CKXImage* CAnimationFrameList::GetCurrentPicture() {
  ST_AnimationFrame* f = GetFrame(m_nCurrent);
  return f ? f->pImage : nullptr;
}

void CAnimationFrameList::SetFrameDelayAll(DWORD delay) {
  for (const ST_AnimationFrame& f : m_frames)
    if (f.pImage) f.pImage->SetFrameDelay(delay);
  // Frames already built get the new delay too, so they agree with the user frames they came from.
  for (CQVImageFile* p : m_outFrames)
    if (p) p->SetFrameDelay(delay);
}

void CAnimationFrameList::SetCurrentFrameDelay(DWORD delay) {
  if (CKXImage* p = GetCurrentPicture()) p->SetFrameDelay(delay);
}

bool CAnimationFrameList::AddOutputFrame(const CxImage* picture) {
  if (!picture || !picture->IsValid()) return false;
  CQVImageFile* copy = NewCopy(*picture);
  if (!copy) return false;
  m_outFrames.AddTail(copy);
  return true;
}

void CAnimationFrameList::ClearOutputFrames() { m_outFrames.RemoveAll(); }

void CAnimationFrameList::GetFirstFrameSize(int& width, int& height) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // With no frames the arguments keep what the caller put in them; the two size searches below do
  // the same.
  if (m_frames.IsEmpty()) return;
  const ST_AnimationFrame& f = CAnimationFrames::GetAt(m_frames.GetFirst());
  if (!f.pImage) return;
  width = static_cast<int>(f.pImage->GetWidth());
  height = static_cast<int>(f.pImage->GetHeight());
}

void CAnimationFrameList::GetLargestFrameSize(int& width, int& height) {
  std::lock_guard<std::mutex> lock(m_mutex);
  bool first = true;
  for (const ST_AnimationFrame& f : m_frames) {
    if (!f.pImage) continue;
    const int w = static_cast<int>(f.pImage->GetWidth()), h = static_cast<int>(f.pImage->GetHeight());
    // The first picture overwrites the caller's values so that they never count in the comparison.
    // Frames of 300 x 100 and 200 x 400 give 300 x 400, a size no single frame has.
    width = first ? w : std::max(width, w);
    height = first ? h : std::max(height, h);
    first = false;
  }
}

void CAnimationFrameList::GetSmallestFrameSize(int& width, int& height) {
  std::lock_guard<std::mutex> lock(m_mutex);
  bool first = true;
  for (const ST_AnimationFrame& f : m_frames) {
    if (!f.pImage) continue;
    const int w = static_cast<int>(f.pImage->GetWidth()), h = static_cast<int>(f.pImage->GetHeight());
    width = first ? w : std::min(width, w);
    height = first ? h : std::min(height, h);
    first = false;
  }
}

bool CAnimationFrameList::PasteFrame() {
  if (!IsActive()) return false;
  // InsertFrameAfterCurrent takes just the list mutex, so the strip lock has to come from here.
  auto strip = LockStrip();
  CKXImage pic;
  if (!ReadPictureFromClipboard(pic)) return false;
  // A block that held no picture adds nothing, but the clipboard had one.
  InsertFrameAfterCurrent(&pic);
  return true;
}

bool CAnimationFrameList::ReplaceCurrentFrame(const CxImage* picture) {
  if (!picture || !picture->IsValid()) return false;
  auto strip = LockStrip();
  std::lock_guard<std::mutex> lock(m_mutex);
  const int cur = m_nCurrent;
  if (cur < 0 || cur >= m_frames.GetCount()) return false;
  ST_AnimationFrame& f = CAnimationFrames::GetAt(m_frames.FindIndex(cur));
  if (!f.pImage) return false;
  CQVImageFile* copy = NewCopy(*picture);
  if (!copy) return false;
  // New pixels, the same time on screen (an editor's picture has no delay).
  copy->SetFrameDelay(f.pImage->GetFrameDelay());
  // The old picture goes only once the copy exists. A failed copy therefore leaves the frame
  // untouched, and picture may even be the current frame's own image.
  delete f.pImage;
  f.pImage = copy;
  f.strFileName.Empty();
  return true;
}
