// CPicFullWnd: the viewer's picture window (gpPicFullWnd). It shows one
// picture of the list's file sequence (or one opened by path) fitted,
// centred, zoomed or tiled and turns it; everything is drawn into one memory
// picture copied whole at paint. Its parts: the thumbnail columns
// (CPicPreviewStrip), which picture and how it loads (CPicLoader), and the
// switch and frame animations (CPicTransition); the input handlers are in
// pic_full_input.cpp.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <vector>

#include "browser/viewer/pic_loader.h"
#include "browser/viewer/pic_transition.h"
#include "browser/viewer/preview_strip.h"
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
constexpr UINT WM_QV_LOADING = 3092;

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
  bool IsWholePictureAsked() const { return m_loader.IsWholePictureAsked(); }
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
  using PreviewCell = CPicPreviewStrip::Cell;
  // Chooses the files the columns show and places their cells; ends with LayoutPicture.
  void LayoutPreviewStrip();
  void DrawPreviewCell(QPainter& p, const PreviewCell& cell);
  // The file index of the cell under point, or -1.
  int HitTestPreviewStrip(const QPoint& point) const;
  bool IsPreviewVisible() const { return m_strip.IsVisible(); }
  // The columns on or off (stored when store is set), laid out again.
  void ShowPreviewStrip(bool on, bool store);
  QSize GetPreviewCellSize() const { return m_strip.GetCellSize(); }
  // The cells in use, left column first.
  std::vector<PreviewCell> GetPreviewCells() const;
  int GetPreviewSplit() const { return m_strip.GetSplit(); }
  int GetPreviewHover() const { return m_strip.GetHover(); }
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
  void StopFrameTimer() { m_transition.StopFrames(); }
  void StepFrame(bool backward);
  // The animation bar's commands (restart, play/pause, next, previous frame).
  void FrameCommand(UINT id);
  // Loads the current picture again (after the tool suite changed it).
  void ReloadCurrent();
  // Shows the animation bar exactly while the picture is animated.
  void UpdateAnimationBar();
  CAniCtrlToolbar* GetAnimationBar() const { return m_aniBar; }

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
  void SetDownloadProgress(int percent) { m_loader.SetDownloadProgress(percent); }

  bool OnImageReady(CKXCacheImage* image, const WCHAR* path) override;
  bool OnImageFailed(const WCHAR* path, const WCHAR* message) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // ---- state
  float GetScale() const { return m_cur->scale; }
  int GetRotation() const { return m_rotation; }
  int GetNormRotation() const;
  int GetMode() const { return m_mode; }
  float GetLockZoom() const { return m_lockZoom; }
  int GetCurrentIndex() const { return m_loader.GetIndex(); }
  const TStringW& GetCurrentPath() const { return m_loader.GetPath(); }
  CQVListFile* GetCurrentItem() const { return m_loader.GetItem(); }
  const ST_PicSlot& GetSlot() const { return *m_cur; }
  CKXCacheImage* GetCachedImage() const { return m_cur->cached; }
  bool IsExactFit() const { return m_exactFit; }
  bool IsManualView() const { return m_manualView; }
  bool IsAnimated() const { return m_transition.IsAnimated(); }
  bool IsFramePlaying() const { return m_transition.IsPlaying(); }
  int GetCursorKind() const { return m_cursorKind; }
  const CAnimateImage& GetAnimate() const { return m_animate; }
  const TStringW& GetFailureText() const { return m_loader.GetFailure(); }
  const QImage& GetPlaceholder() const { return m_loader.GetPlaceholder(); }
  bool IsNoSwitchAnimation() const { return m_noSwitchAni; }
  // A switch animation runs: 1 slide, 2 grow, 0 none.
  int GetSwitchAnimation() const { return m_transition.GetSwitch(); }
  int GetSwitchStep() const { return m_transition.GetStep(); }
  const QImage& GetMemImage() const { return m_memDC.GetImage(); }
  QRect GetFitRect() const { return m_fitRect; }
  // The previous and next zones (empty while panning).
  QRect PrevZone() const;
  QRect NextZone() const;
  void SetMode(int mode) { m_mode = mode; }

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
  // What the columns may use of the window's height (less the bar over them in full screen).
  int StripHeight() const;
  // Loading shown while the picture comes.
  void ShowLoading(const WCHAR* text);
  void OnTouch(QTouchEvent* e);
  void StartDrag();
  bool IsFullScreen() const;
  void ApplyCursor();

  CPicFullScreenFrame* m_frame;
  ST_PicSlot m_slots[2];
  ST_PicSlot* m_cur;
  int m_mode = MODE_AUTO, m_modeBefore = MODE_AUTO, m_modeRead = 0;
  float m_lockZoom = 1.0f, m_lockZoomRead = 1.0f;
  int m_rotation = 0;
  bool m_manualView = false, m_exactFit = false, m_rotating = false;
  bool m_pointZoom = false;
  QPoint m_lastZoomPoint{-1, -1};
  int m_reanchor = 50;
  int m_width = 0, m_height = 0;
  QRect m_fitRect;
  int m_cursorKind = CURSOR_DEFAULT;
  bool m_buttonDown = false, m_panning = false, m_dragStarted = false;
  QPoint m_downPoint{-1, -1}, m_lastPoint;
  QElapsedTimer m_clock;
  qint64 m_lastWheel = -100000;
  qint64 m_lastSwitch = -100000;
  // Touch: two contacts are enough for a pinch.
  QPointF m_touchStart[10], m_touchNow[10];
  bool m_touchDown[10] = {};
  bool m_touchInProgress = false, m_multiContact = false;
  CQVMemDC m_memDC;
  CAnimateImage m_animate;

  bool m_noSwitchAni = false, m_growAllowed = false;
  CAniCtrlToolbar* m_aniBar = nullptr;

  CPicPreviewStrip m_strip;
  CPicLoader m_loader;
  CPicTransition m_transition;
};

extern CPicFullWnd* gpPicFullWnd;
