// CCombineView: the collage. Its canvas layer is a colour or the user's
// background picture at the collage's size; every page of the combine
// window's collection is one cell layer placed on the rectangle the layout
// gave it, with the cells' border, rounded corners, opacity and shadow. A
// cell's picture is dragged onto another to exchange the two.
#pragma once

#include <QImage>

#include <atomic>
#include <unordered_map>

#include "kxuilib/view/layered_view_wnd.h"
#include "tools/layout/model/pages_manage.h"

class QTimer;

// What the view needs of the window that owns it.
class ICombineViewHost {
 public:
  virtual ~ICombineViewHost() = default;
  virtual CPagesManage& GetCombinePages() = 0;
  // Whether the combine window is the application's main window now.
  virtual bool IsCombineActive() const = 0;
  virtual void OpenPictureForCurrentSlot() = 0;
  virtual void DeleteCurrentPage() = 0;
  // The view's Delete: the current cell's page removed and the collage laid
  // out again; a free layer removed.
  virtual void DeleteCurrentCell() = 0;
  virtual void UpdateZoomSlider() = 0;
  // The image pane shows page i.
  virtual void ShowPageInMainBar(int index) = 0;
  // The page thumbnail list: refreshed (0xC00), one cached thumbnail dropped,
  // its "Clear all" enabled.
  virtual void PostPageListRefresh() = 0;
  virtual void DropPageListCache(int index) = 0;
  virtual void EnableClearAll() = 0;
  // A picture dropped on the view: into the current empty cell, else the
  // first empty one, else a new page. False when it did not load.
  virtual bool AddDroppedPicture(const WCHAR* path) = 0;
};

class CCombineView : public CLayeredViewWnd {
 public:
  explicit CCombineView(ICombineViewHost* host, QWidget* parent = nullptr);
  ~CCombineView() override;

  // A fresh canvas of w x h: the background picture zoomed to it, or a
  // plain canvas in colour (alpha in its reserved byte). Always true.
  bool BuildCanvas(RGBQUAD color, int w, int h);
  // The colour background: m_bgColor and m_background of w x h.
  void SetBackgroundColor(RGBQUAD color, int w, int h);
  // The canvas layer takes m_background.
  void ApplyBackgroundImage();
  // Whether the current layer shows a page.
  bool IsCurrentLayerPage();
  // Removes the current layer when it is a free one (not the canvas, not a
  // cell, not locked); true when a layer went.
  bool DeleteFreeLayer();
  // The current border, corners, opacity and shadow laid over every cell's
  // picture as it was rendered, in parallel, and the canvas composed once.
  // False, changing nothing, unless each of the layout's cells has its
  // rendered picture.
  bool RestyleCells();
  // The render results so far turned into cells (timer 2 does it).
  void ConsumeRenderResults();
  // The timer that collects the results (30 ms; each layout sets 50 ms).
  void SetResultTimer(int ms);
  int GetResultTimerInterval() const;

  // The cell layer under a client point (never the canvas, never kind 5).
  CLayerInfo* FindLayerAt(QPoint client);
  // Layer commands (the view's own): Duplicate, Delete, Locked.
  void DuplicateLayer();
  void OnDeleteCmd();
  void ToggleLock();

  // Hooks.
  int OnDeleteLayer() override;
  int OnOpenFile(const WCHAR* path) override;
  void OnUpdateZoomUI() override;
  void DrawToolOverlay(QPainter& p) override;

  bool IsSwapDragging() const { return m_bSwapDrag != 0; }

  // ---- state ----
  int m_bSwapDrag = 0;
  int m_bGhostMoving = 0;
  uint64_t m_nDragSource = 0;  // the cell a swap started from (layer id)
  TStringW m_strPicture;        // the background picture's path; empty for a colour
  CKXImage m_background;
  RGBQUAD m_bgColor{255, 255, 255, 255};
  int m_bShadow = 0;
  int m_nShadowAngle = 315;
  int m_nShadowDistance = 30;
  int m_nShadowX = 15;
  int m_nShadowY = 15;
  RGBQUAD m_shadowColor{0, 0, 0, 191};
  RGBQUAD m_borderColor{255, 255, 255, 255};
  int m_nBorderThickness = 0;
  int m_nCornerRadius = 0;
  int m_nOpacity = 100;
  std::atomic<int> m_bLayoutChanged{0};

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  CLayerInfo* AddCellLayer(std::unique_ptr<CKXImage>& picture, int index);
  void UpdateCellLayer(std::unique_ptr<CKXImage>& picture, uint64_t layerId);
  // Border, rounded corners, opacity and shadow on a cell's picture and layer.
  void StyleCell(CLayerInfo* l, CKXImage& pic);
  RECT CellRectWithShadow(const CLayerInfo* l) const;
  void EndSwapDrag(QPoint at);
  // A cell's rendered picture, before any style, kept for later restyling
  // (the pixels are shared until the style writes).
  void KeepRendered(uint64_t layerId, const CKXImage& picture);

  ICombineViewHost* m_pHost;
  QTimer* m_resultTimer = nullptr;
  bool m_bOwnPress = false;  // the press landed on a cell
  QPoint m_ghostOffset;
  QPoint m_ghostPos;
  QImage m_ghost;
  // Layer id -> the cell's picture as rendered; emptied with the canvas.
  std::unordered_map<uint64_t, CKXImage> m_rendered;
};
