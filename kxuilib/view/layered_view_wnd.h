// CLayeredViewWnd: the layered canvas view the editor, the effect tool and
// the layout tools derive from. It owns one canvas, shows it at a zoom with
// two scroll bars, keeps a composite of the view cached at that zoom and
// redraws only what the canvas reports as changed. Requests (recompose,
// repaint, layer list, overlay, second panel) may be raised from any thread
// with an atomic exchange; each schedules a paint that consumes it. The
// hooks are the derived view's business; the base knows no tool window.
#pragma once

#include <QImage>
#include <QPointer>
#include <QString>

#include <atomic>
#include <vector>

#include "foundation/tstring.h"
#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/view/print_wnd.h"

class QScrollBar;
class QCursor;
class QTimer;

// Part r of a 32-bit picture reduced by a whole factor f (f x f blocks
// averaged, alpha-weighted) as a top-down QImage, rows in parallel; a null
// QImage when r holds no whole block. allOpaque, when given, tells whether
// every block was fully opaque.
QImage ReducePictureRegion(const CxImage& pic, const QRect& r, int f, bool* allOpaque = nullptr);
// The picture fitted into side x side (proportions kept), reduced by whole
// factors first so that the fine scaling works on a small picture.
QImage PictureThumbnail(const CxImage& pic, int side);

class CLayeredViewWnd : public CQVPrintWnd, public ICanvasObserver {
 public:
  // Cursor kinds of SetCurCursor.
  enum CursorHit {
    CURSOR_ARROW = 0,
    CURSOR_MOVE = 1,
    CURSOR_SIZE_HOR = 2,
    CURSOR_SIZE_VER = 3,
    CURSOR_SIZE_DIAG = 4,
    CURSOR_ROTATE = 5,
    CURSOR_PICKER = 6,
    CURSOR_SELECT = 7,
    CURSOR_WAND = 8,
    CURSOR_CROP = 9,
    CURSOR_CROSS = 10,
    CURSOR_FILL = 11,
    CURSOR_HAND = 12,
  };

  explicit CLayeredViewWnd(QWidget* parent = nullptr);
  ~CLayeredViewWnd() override;

  CQVCanvas& GetCanvas() { return m_canvas; }

  // ---- requests (any thread) ----
  void RequestRecompose() { Raise(m_nRecompose); }
  void RequestRepaint() { Raise(m_nRepaint); }
  void RequestLayerList() { Raise(m_nLayerList); }
  void RequestOverlay() { Raise(m_nOverlay); }
  void RequestSecondPanel() { Raise(m_nSecondPanel); }
  // Set by operations that add, remove or replace layers; the list hooks read it.
  std::atomic<int> m_bLayersChanged{0};

  // ---- zoom and scrolling ----
  float GetZoom() const { return m_canvas.GetZoom(); }
  void SetZoom(float zoom);
  // The view laid out again at the current zoom (scroll bars, origin), repainted.
  void ZoomView();
  // One step of the zoom buttons (+1 in, -1 out): 5 % to 1600 %.
  void ZoomStep(int direction);
  static float NextZoom(float zoom, int direction);
  // Zoom that fits the canvas into the client area, then laid out.
  void ZoomFit();
  bool IsAutoZoom() const { return m_bAutoZoom; }
  // Client area and scroll bars for the canvas at the zoom; origin centred.
  void SetViewRect();
  // The scroll bars placed so that canvas point (x, y) is in the middle.
  void ShowImageCenterOnScrollBar(float realX, float realY);
  // The canvas follows the scroll bars.
  void MoveCanvasToScroll();
  QRect GetClipRect() const;  // the client area the canvas is drawn in
  QScrollBar* GetScrollBar(bool horizontal) const { return horizontal ? m_hScroll : m_vScroll; }

  // ---- switches ----
  bool m_bShowGrid = false;
  float m_fGridWidth = 50.f;   // cells in canvas pixels
  float m_fGridHeight = 50.f;
  bool m_bSplitGrid = false;   // the thirds of the canvas
  bool m_bLayerEditing = false;
  bool m_bMultiSelection = false;
  bool m_bSelectAll = false;
  bool m_bInvert = false;
  bool m_bPolygon = false;
  bool m_bBusy = false;
  bool m_bDragSuspend = false;
  bool m_bBackup = false;      // a changed layer keeps a backup picture
  bool m_bCutoutMode = false;
  QImage m_imgMask;            // cut-out mask over the canvas, canvas size
  bool IsHistoryOn() const { return m_canvas.IsHistoryEnabled(); }
  void SetHistoryOn(bool on) { m_canvas.SetHistoryEnabled(on); }

  // ---- document ----
  TStringW m_strDocPath;
  TStringW m_strFileName;
  // Every layer removed, the view emptied.
  void ClearAllLayers();

  // ---- cursors ----
  void SetCurCursor(int kind);
  // A round brush cursor w x h; larger than an X cursor can be, it is drawn
  // on the overlay instead.
  void CreateMyCursor(int w, int h);
  // The brush circle with a cross at the clone source offset.
  void CreateStampCursor(int w, int h, int offsetX, int offsetY);
  void DeleteMyCursor();
  int m_nBrushRadius = 0;      // brush-cursor radius, client pixels
  bool IsBrushOnOverlay() const { return m_bBrushOverlay; }
  static constexpr int kMaxCursorSide = 128;

  // ---- pointer ----
  // Index of the topmost visible layer at a client point, -1 for none.
  int HitTest(QPoint client) const;

  // ---- printing, mail, skin ----
  bool GetPrintImage(CKXImage& out) override;
  // Mails the file last written, else a temporary copy of the merged picture.
  bool Email(const QString& writtenFile);
  void ChangeSkin();

  // ---- player ----
  // Shows the pictures in turn, each for its delay (hundredths of a second;
  // below 2 as 10, as browsers play GIFs), from the first again after the
  // last, until Stop. The pictures are borrowed: the caller keeps them alive
  // and unchanged until Stop.
  void Play(const std::vector<const CxImage*>& pictures);
  void Stop();
  bool IsPlaying() const { return !m_playList.empty(); }
  int GetPlayIndex() const { return m_nPlayIndex; }
  static int PlayDelayMs(const CxImage& picture);

  // ---- a quick preview of a layer ----
  // The size at which the view can show a reduced picture of the layer in
  // its place (the zoomed canvas's), or an empty size: the view shows only
  // a lone, upright, opaque layer covering the canvas that way, and only
  // well below 100 %.
  QSize GetLayerPreviewSize(uint64_t layerId) const;
  // pic (that size) is shown in the layer's place until the canvas is
  // composed again or the zoom changes; false, nothing shown, when it does
  // not fit (any more).
  bool SetLayerPreview(uint64_t layerId, QImage pic);
  bool IsShowingLayerPreview() const { return !m_preview.isNull(); }

  // What the paint shows, for tests: the cached composite at the zoom.
  const QImage& GetViewCache() const { return m_viewCache; }
  int GetRecomposeCount() const { return m_nRecomposeCount; }

  // ---- hooks of the derived views ----
  virtual void DrawToolOverlay(QPainter& p) { (void)p; }
  virtual void UpdateToolCursor() {}
  virtual int OnDeleteLayer() { return 0; }
  virtual void OnLayerContextMenu(QPoint screen) { (void)screen; }
  virtual void OnLayerResizeClicked() {}
  virtual int OnOpenFile(const WCHAR* path);
  virtual void FlashTracker() {}
  virtual void InitCombineCanvas() {}
  virtual void OnUpdateListViewUI() {}
  virtual void OnUpdateLayerListViewUI() {}
  virtual void OnUpdateZoomUI() {}
  virtual void OnUpdateStatusBar() {}
  virtual void OnUpdateShapeOption() {}
  virtual void OnLayerChange() {}
  // Whether the base's own pointer handling runs (pan, pick, move).
  virtual bool UseBasePointer() const { return true; }

  void OnCanvasChanged(const RECT& canvasRect) override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

  // The cache rebuilt for rc (canvas pixels; empty: all).
  void RebuildCache(const RECT& rc);

  CQVCanvas m_canvas;
  bool m_bAutoZoom = true;

 private:
  void Raise(std::atomic<int>& request);
  void ConsumeRequests();
  void LayoutScrollBars();
  void DrawGrid(QPainter& p, const QRectF& canvasOnClient);
  void ShowPlayFrame(int index);

  std::atomic<int> m_nRecompose{0};
  std::atomic<int> m_nRepaint{0};
  std::atomic<int> m_nLayerList{0};
  std::atomic<int> m_nOverlay{0};
  std::atomic<int> m_nSecondPanel{0};
  std::atomic<bool> m_bPaintQueued{false};
  QScrollBar* m_hScroll;
  QScrollBar* m_vScroll;
  bool m_bInLayout = false;
  QImage m_viewCache;        // the canvas at the zoom, m_cacheRect of it
  QImage m_preview;          // a layer's quick preview at the zoom, or null
  uint64_t m_nPreviewLayer = 0;
  QRect m_cacheRect;         // in zoomed canvas pixels
  bool m_bCacheValid = false;
  QRect m_cacheOpaque;       // a part of m_viewCache known fully opaque
  int m_nRecomposeCount = 0;
  bool m_bBrushOverlay = false;
  QPoint m_brushPos;
  // pointer drag
  enum class Drag { None, Pan, Move } m_drag = Drag::None;
  QPoint m_dragStart;
  QPoint m_scrollStart;
  CKXPointF m_layerStart;
  uint64_t m_dragLayer = 0;
  bool m_bMoveStepAdded = false;
  // player
  std::vector<const CxImage*> m_playList;
  int m_nPlayIndex = -1;
  QImage m_playImage;
  QTimer* m_playTimer = nullptr;
};
