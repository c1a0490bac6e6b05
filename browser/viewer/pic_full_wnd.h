// CPicFullWnd: the viewer's picture window (gpPicFullWnd). It shows one
// picture of the list's file sequence (or one opened by path) fitted,
// centred, zoomed or tiled, asks the picture cache for it and for the
// neighbours ahead, plays animated pictures and turns them; everything is
// drawn into one memory picture copied whole at paint.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <vector>

#include "foundation/tstring.h"
#include "kxuilib/controls/rect_tracker.h"
#include "kxuilib/lists/animate_image.h"
#include "kxuilib/lists/image_cache.h"
#include "platform/ui/wnd.h"

class CPicFullScreenFrame;
class CAniCtrlToolbar;
class CQVListFile;
class QTouchEvent;

constexpr UINT WM_QV_FULLWND_REFRESH = 3072;
constexpr UINT WM_QV_IMAGE_READY = 3078;
constexpr UINT WM_QV_IMAGE_FAILED = 3079;
constexpr UINT WM_QV_LOADING = 3092;

// ShowPicture: -1 the next picture, -2 the previous one; flag 2 forbids a switch animation.
constexpr int kShowNext = -1;
constexpr int kShowPrev = -2;
constexpr int kShowNoAnimation = 2;

// One displayed picture; the window has two that point at each other.
struct ST_PicSlot {
  float scale = 1.0f;
  int left = 0, top = 0;
  int anchorX = -1, anchorY = -1;
  int dispWidth = 0, dispHeight = 0;
  CKXCacheImage* cached = nullptr;  // one reference held
  CKXImage* rendered = nullptr;     // owned
  QImage shown;                     // rendered as drawn
  ST_PicSlot* other = nullptr;

  ~ST_PicSlot() { Drop(); }
  void Drop();
  void SetCached(CKXCacheImage* image);  // takes over the caller's reference
  // A new picture: nothing cached, an empty rendered copy, position reset; the scale stays.
  void Reset();
};

class CPicFullWnd : public QWidget, public qv::CWnd, public CQVImageCacheCB {
 public:
  enum Mode { MODE_AUTO = 0, MODE_FULL_EXTENT = 1, MODE_LOCK = 2, MODE_TILE = 3 };
  enum Cursor { CURSOR_DEFAULT = 0, CURSOR_PREV = 1, CURSOR_NEXT = 2, CURSOR_HAND = 3 };

  CPicFullWnd(CPicFullScreenFrame* frame, QWidget* parent);
  ~CPicFullWnd() override;

  // ---- display
  void LayoutPicture();
  void RenderPicture(bool forceLayout);
  // The picture placed again for the current mode, rendered and shown.
  void Relayout();
  // Swaps a DCT-reduced picture for the whole one (loaded now); false when none.
  bool LoadWholePicture();
  // Asks the cache's threads for the whole picture once; it takes the reduced one's place when it comes.
  void RequestWholePicture();
  bool IsWholePictureAsked() const { return wholeAsked_; }
  void Redraw();
  void SetZoom(float scale);
  void ZoomIn(const QPoint* point = nullptr);
  void ZoomOut(const QPoint* point = nullptr);
  void RotateLeft();
  void RotateRight();
  void UpdateAnchor(const QPoint* point);
  void SetModeAutomatic();
  void SetModeFullExtent();
  void ToggleTile();
  void ToggleLock();
  void SetFixedZoom(int percent);
  // The Lock item of the display menu.
  QString GetLockItemText() const;

  // ---- thumbnail columns at the left and right edges
  struct PreviewCell {
    QRect rect;
    int index = -1;  // file index in the list's sequence
  };
  // Chooses the files the columns show and places their cells; ends with LayoutPicture.
  void LayoutPreviewStrip();
  void DrawPreviewCell(QPainter& p, const PreviewCell& cell);
  // The file index of the cell under point, or -1.
  int HitTestPreviewStrip(const QPoint& point) const;
  bool IsPreviewVisible() const { return previewVisible_; }
  // The columns on or off (stored when store is set), laid out again.
  void ShowPreviewStrip(bool on, bool store);
  QSize GetPreviewCellSize() const { return QSize(cellW_, cellH_); }
  // The cells in use, left column first.
  std::vector<PreviewCell> GetPreviewCells() const;
  int GetPreviewSplit() const { return stripSplit_; }
  int GetPreviewHover() const { return hover_; }
  // The list made the thumbnail of file index: drawn when a cell shows it.
  void OnThumbnailReady(int index);

  // ---- loading
  bool ShowPicture(int index, int flags);
  bool ShowFile(const WCHAR* path);
  void BeginNewPicture();
  void PrefetchNeighbours(int index);
  bool PrefetchPicture(int index);
  void UpdateTitle();
  void StartFrameTimer();
  void StopFrameTimer() {
    KillTimer(3);
    framePlaying_ = false;
  }
  void StepFrame(bool backward);
  // The animation bar's commands (restart, play/pause, next, previous frame).
  void FrameCommand(UINT id);
  // Loads the current picture again (after the tool suite changed it).
  void ReloadCurrent();
  // Shows the animation bar exactly while the picture is animated.
  void UpdateAnimationBar();
  CAniCtrlToolbar* GetAnimationBar() const { return aniBar_; }

  // ---- operations on the current picture
  bool CopyToClipboard();
  // "JPG", "WebP", "PNG" or "BMP"; target made unique with "~".
  bool SaveCurrentAs(const WCHAR* format, TStringW* target = nullptr);
  // Applies the rotation to the cached picture and saves it over its file.
  bool SaveRotation();
  // The file record at index left the list (moved or deleted elsewhere).
  void RemoveListItem(int index);

  // Whether path is the file shown (for a gallery item its downloaded copy); any thread.
  bool IsCurrentFile(const WCHAR* path) const;
  // The current gallery picture's download, 0..100; any thread, shown at the animation's next step.
  void SetDownloadProgress(int percent) { downloadProgress_ = percent; }

  bool OnImageReady(CKXCacheImage* image, const WCHAR* path) override;
  bool OnImageFailed(const WCHAR* path, const WCHAR* message) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // ---- state
  float GetScale() const { return cur_->scale; }
  int GetRotation() const { return rotation_; }
  int GetNormRotation() const;
  int GetMode() const { return mode_; }
  float GetLockZoom() const { return lockZoom_; }
  int GetCurrentIndex() const { return index_; }
  const TStringW& GetCurrentPath() const { return path_; }
  CQVListFile* GetCurrentItem() const { return item_; }
  const ST_PicSlot& GetSlot() const { return *cur_; }
  CKXCacheImage* GetCachedImage() const { return cur_->cached; }
  bool IsExactFit() const { return exactFit_; }
  bool IsManualView() const { return manualView_; }
  bool IsAnimated() const { return animated_; }
  bool IsFramePlaying() const { return framePlaying_; }
  int GetCursorKind() const { return cursorKind_; }
  const CAnimateImage& GetAnimate() const { return animate_; }
  const TStringW& GetFailureText() const { return failure_; }
  const QImage& GetPlaceholder() const { return placeholder_; }
  bool IsNoSwitchAnimation() const { return noSwitchAni_; }
  // A switch animation runs: 1 slide, 2 grow, 0 none.
  int GetSwitchAnimation() const { return sliding_ ? 1 : growing_ ? 2 : 0; }
  int GetSwitchStep() const { return aniStep_; }
  const QImage& GetMemImage() const { return memDC_.GetImage(); }
  QRect GetFitRect() const { return fitRect_; }
  // The previous and next zones (empty while panning).
  QRect PrevZone() const;
  QRect NextZone() const;
  void SetMode(int mode) { mode_ = mode; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;

 private:
  // A quarter turn either way, shown at once; the frame hears whether it is unsaved.
  void Turn(int degrees);
  void OnPictureReady(CKXCacheImage* image);
  void StartSwitch(UINT_PTR timer);
  void StopSwitch();
  void SwitchStep(UINT_PTR timer);
  bool IsZoomHeld() const;
  void OnPictureFailed();
  // A gallery item: its copy here is loaded, else it and the next ones come down.
  void ShowGalleryItem(bool back);
  void OnGalleryDownloaded(int error, CQVListFile* item);
  void OnTimer(UINT_PTR id);
  void ShowNotice(const WCHAR* text);
  bool RequestCurrent();
  QColor BackColor() const;
  void UpdateFitRect();
  void EstimateFitBox();
  void OnTouch(QTouchEvent* e);
  void StartDrag();
  bool IsFullScreen() const;
  void ApplyCursor();

  CPicFullScreenFrame* frame_;
  ST_PicSlot slots_[2];
  ST_PicSlot* cur_;
  int mode_ = MODE_AUTO, modeBefore_ = MODE_AUTO, modeRead_ = 0;
  float lockZoom_ = 1.0f, lockZoomRead_ = 1.0f;
  int rotation_ = 0;
  bool manualView_ = false, exactFit_ = false, rotating_ = false;
  bool pointZoom_ = false;
  QPoint lastZoomPoint_{-1, -1};
  int reanchor_ = 50;
  int width_ = 0, height_ = 0;
  QRect fitRect_;
  int cursorKind_ = CURSOR_DEFAULT;
  bool buttonDown_ = false, panning_ = false, dragStarted_ = false;
  QPoint downPoint_{-1, -1}, lastPoint_;
  QElapsedTimer clock_;
  qint64 lastWheel_ = -100000;
  qint64 lastSwitch_ = -100000;
  // Touch: two contacts are enough for a pinch.
  QPointF touchStart_[10], touchNow_[10];
  bool touchDown_[10] = {};
  bool touchInProgress_ = false, multiContact_ = false;
  CQVMemDC memDC_;
  CAnimateImage animate_;

  // Loading.
  std::mutex lock_;
  mutable std::mutex pathMutex_;  // the current path as the cache's threads compare it
  int index_ = -1;
  CQVListFile* item_ = nullptr;
  TStringW path_;
  TStringW failure_;
  int direction_ = 1;
  bool noSwitchAni_ = false, growAllowed_ = false;
  bool animated_ = false, framePlaying_ = false;
  int frameDir_ = 0;
  int aniStep_ = 0;
  CAniCtrlToolbar* aniBar_ = nullptr;
  bool sliding_ = false, growing_ = false;
  bool firstPicture_ = true;
  std::atomic<int> downloadProgress_{-1};
  bool wholeAsked_ = false;
  QImage placeholder_;  // a gallery item's thumbnail, enlarged under the download's progress

  // Thumbnail columns.
  bool previewVisible_ = true, previewRead_ = true;
  int cellW_ = 120, cellH_ = 100;
  int stripFirst_ = 0, stripLast_ = 0, stripSplit_ = 0, perColumn_ = 0, cellCount_ = 0;
  bool stripDirty_ = true;
  int hover_ = -1;
  std::vector<PreviewCell> cells_;  // grows, never shrinks; cellCount_ in use
  QImage checker_;
};

extern CPicFullWnd* gpPicFullWnd;
