// CAnimationFrameList: the GIF maker's pictures. The user frames are what the
// user added, each with the transition that leads into it; the output frames
// are what the frame builder makes of them before every playback and save.
#pragma once

#include <atomic>
#include <mutex>

#include "foundation/tlist.h"
#include "foundation/tstring.h"
#include "kxuilib/lists/qvimagefile.h"

// What the list needs of its tool window: whether it is the active tool
// window, and the frame strip's item lock (CQVPicListView::GetListMutex),
// which every change of the user list takes so the strip never reads an item
// that is going away.
class IAnimationListOwner {
 public:
  virtual ~IAnimationListOwner() = default;
  virtual bool IsActiveTool() const = 0;
  virtual std::recursive_mutex& StripLock() = 0;
  // The strip lays its items out again (RecalclayoutIcon) after a removal.
  virtual void RecalcStrip() = 0;
};

struct ST_AnimationFrame {
  CQVImageFile* pImage = nullptr;  // owned
  TStringW strFileName;            // the strip's label; "Image %d" while empty
  int32_t nTransition = 0;         // the transition into this frame, 0 none, 1-14
};

// Removing a frame from its list deletes its picture.
struct TListDeleteFramePicture {
  static void Release(ST_AnimationFrame& f) {
    delete f.pImage;
    f.pImage = nullptr;
  }
};
typedef TList<ST_AnimationFrame, TListDeleteFramePicture> CAnimationFrames;
typedef TList<CQVImageFile*, TListDeleteElement<CQVImageFile*>> CAnimationOutput;

class CAnimationFrameList {
 public:
  explicit CAnimationFrameList(IAnimationListOwner* owner = nullptr);
  ~CAnimationFrameList();
  CAnimationFrameList(const CAnimationFrameList&) = delete;
  CAnimationFrameList& operator=(const CAnimationFrameList&) = delete;

  // A picture file as one frame, or one frame per frame of an animated GIF or
  // a multi-page TIFF; a project (.qvd, .QNimage) gives its preview. False
  // when the file gave no picture (nothing is added then).
  bool LoadPictureFile(const WCHAR* path);
  // A copy appended and made current; false for an invalid picture.
  bool AddFrame(const CxImage* picture);
  // A copy inserted after the current frame (at the front when none is
  // current) and made current; false for an invalid picture.
  bool InsertFrameAfterCurrent(const CxImage* picture);
  // Pictures and names swap, each position keeps its transition; b becomes
  // current. Only while this tool window is active.
  void ExchangeFrames(int a, int b);
  // Only while this tool window is active; the current index is the caller's.
  void RemoveFrame(int index);
  CKXImage* GetCurrentPicture();
  void SetFrameDelayAll(DWORD delay);
  void SetCurrentFrameDelay(DWORD delay);
  bool AddOutputFrame(const CxImage* picture);
  void ClearOutputFrames();
  void GetFirstFrameSize(int& width, int& height);
  // The largest (smallest) width and the largest (smallest) height over all
  // frames, each on its own.
  void GetLargestFrameSize(int& width, int& height);
  void GetSmallestFrameSize(int& width, int& height);
  // The clipboard's picture after the current frame; false when this window
  // is not active or the clipboard holds no picture.
  bool PasteFrame();
  // The current frame's picture replaced by a copy, its name emptied.
  bool ReplaceCurrentFrame(const CxImage* picture);
  // Every user frame removed, none current.
  void RemoveAll();

  int GetCount();
  // The frame at index (under the list lock: for the strip and the builder,
  // which hold the strip lock or run on the window thread).
  ST_AnimationFrame* GetFrame(int index);
  int GetOutputCount() const { return m_outFrames.GetCount(); }
  CQVImageFile* GetOutputFrame(int index);

  std::mutex m_mutex;
  std::atomic<int> m_nCurrent{-1};
  CAnimationFrames m_frames;
  int32_t m_nMaxWidth = 600;
  int32_t m_nOutWidth = 200;
  int32_t m_nOutHeight = 200;
  int32_t m_nFitMode = 1;  // 0 centre, 1 stretch
  bool m_bRandom = false;
  RGBQUAD m_fillColor{255, 255, 255, 0};
  int32_t m_nTransition = 0;
  RGBQUAD m_transitionColor{0, 0, 0, 255};
  CAnimationOutput m_outFrames;

 private:
  static CQVImageFile* NewCopy(const CxImage& picture);
  bool IsActive() const { return !m_pOwner || m_pOwner->IsActiveTool(); }
  // The strip lock when there is a strip; none in a list of its own.
  std::unique_lock<std::recursive_mutex> LockStrip();

  IAnimationListOwner* m_pOwner;
};

// The picture as every frame picture is kept: at least 24 bits, no
// transparent colour, 32 bits.
void NormaliseFramePicture(CxImage& picture);
