// CPageView: the canvas view of the page-design tool. It shows one page: the
// canvas layer made from a template, scene or free-scene picture, the slot
// layers the page collection renders the user's pictures into, free picture
// layers of a free scene, material, text and watermark layers and the frame
// overlay. Presses select slots and start drag-to-swap; the base moves free
// layers and pans. Render results arrive on timer 2 and on 0x8007.
//
// The view talks to its tool window through IPageViewHost, which the page
// window implements (tests use a fake). "In the page tool" below means that
// a host is set and says the page tool is the application's main window.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "foundation/tstring.h"
#include "kximage/kximage.h"
#include "kxuilib/lists/animate_image.h"
#include "kxuilib/view/layered_view_wnd.h"
#include "kxuilib/wordart/wordartinfo.h"
#include "tools/layout/model/pages_manage.h"
#include "tools/shell/source_pages.h"

namespace slim {
class XmlNode;
}

// What the page view asks of the page tool window.
class IPageViewHost {
 public:
  virtual ~IPageViewHost() = default;
  // The main-window test: the page tool is the application's main window.
  virtual bool IsPageToolMain() const = 0;
  // The "Add Picture" dialog for the current slot.
  virtual void OpenPictureForCurrentSlot() = 0;
  // The current page shown in the box picture control (the same call as
  // IPagesOwner's, which the window implements too; the view ignores the result).
  virtual bool RefreshShotsCtrl() = 0;
  virtual void UpdateSourceListButtons() = 0;
  // Deletes the current page or layer (after the view's question).
  virtual void DeleteCurrentPage() = 0;
  virtual void UpdateZoomSlider() = 0;
  // The document-changed flag.
  virtual void SetDocumentChanged() = 0;
  // 0xC00 posted to the page thumbnail list.
  virtual void RefreshPageList() = 0;
  // The thumbnail list drops its cached picture of a page.
  virtual void ClearPageListCache(int index) = 0;
  // CPageMainBar::ShowPage.
  virtual void ShowPageInMainBar(int index) = 0;
  // The box picture control loses its picture and outline, repainted.
  virtual void ClearBoxPicture() = 0;
  // Status elements 32961 ("Canvas size", translated) and 32962 ("W × H").
  virtual void ShowCanvasSize(const QString& label, const QString& size) = 0;
};

// Command ids of the view's own commands (menu 524).
enum : UINT {
  ID_PAGEVIEW_VISIBLE = 32994,
  ID_PAGEVIEW_DUPLICATE = 33047,
  ID_PAGEVIEW_DELETE = 33026,
  ID_PAGEVIEW_FRONT = 32997,
  ID_PAGEVIEW_BACK = 32998,
  ID_PAGEVIEW_LOCKED = 33096,
  ID_PAGEVIEW_OPTIONS = 33098,
  ID_PAGEVIEW_SHADOW = 33166,
  ID_PAGEVIEW_OUTLINE = 33179,
  ID_PAGEVIEW_EDIT_TEXT = 33204,
};

// The view's result timer and the workers' "results ready" message.
constexpr UINT_PTR kPageViewResultTimer = 2;
constexpr UINT kPageViewResultPeriodMs = 50;
constexpr UINT WM_PAGE_RESULTS_READY = 0x8007;

class CPageView : public CLayeredViewWnd {
 public:
  explicit CPageView(QWidget* parent = nullptr);
  ~CPageView() override;

  // ---- wiring (the window, at its creation) ----
  void SetPages(CPagesManage* pages) { m_pPages = pages; }
  CPagesManage* GetPages() const { return m_pPages; }
  void SetHost(IPageViewHost* host) { m_pHost = host; }
  IPageViewHost* GetHost() const { return m_pHost; }
  // The main-window test.
  bool InPageTool() const;
  // The page mode (SCT of the collection): 0 free scene, 1 scene, 2 template.
  int GetPageMode() const;

  // ---- fields (the dialogs and the window write the layout and defaults) ----
  CPagesManage* m_pPages = nullptr;
  int m_bSwapDrag = 0;
  int m_bGhostMoving = 0;
  int m_bTrackingLeave = 0;
  CLayerInfo* m_pGhostLayer = nullptr;
  CLayerInfo* m_pDragSource = nullptr;
  TStringW m_strPicture;    // the page's template, scene or free-scene picture
  CKXImage m_background;    // the user's own background
  // The frame laid over the slots, made from the page's own picture; each
  // opening makes its own (BeginSceneOpen drops the last one).
  std::unique_ptr<CLayerInfo> m_pOverlayCopy;
  RGBQUAD m_outlineColor{255, 255, 255, 255};
  int m_nOutlineThickness = 10;
  int m_nOutlineRound = 0;
  int m_nOutlineShape = 1;
  int m_nOutlineLine = 0;
  int m_nRandomSizeMin = 300;
  int m_nRandomSizeMax = 400;
  int m_nRandomAngleMin = 0;   // signed degrees: 330..390 and -30..30 draw alike
  int m_nRandomAngleMax = 0;
  int m_bSizeInPixels = 0;
  int m_bRandomOutline = 0;
  int m_bShadow = 0;
  int m_nColumns = 3;
  int m_nRows = 2;
  int m_bUnordered = 0;
  RGBQUAD m_shadowColor{0, 0, 0, 191};
  int m_nShadowX = 15;
  int m_nShadowY = 15;
  int m_nShadowDistance = 30;

  // The free arrangement as the position dialog edits it (sizes in pixels,
  // nValues = pixel flag, columns, rows, unordered, outline).
  ST_RandomLayout GetRandomLayout() const;
  void SetRandomLayout(const ST_RandomLayout& layout);
  // The view's repaint flag (after the position dialog's Cancel).
  void SetChanged() { RequestRecompose(); }

  // ---- operations other windows call ----
  // 1 when the current layer shows a page.
  int IsCurrentLayerPage();
  // The current free, text, material or watermark layer removed; false for
  // the canvas, a slot, the overlay or a locked layer.
  bool DeleteFreeLayer();
  void SetLayerOption(int alpha, int w, int h);
  // The current layer turned to whole degrees (a quarter turn is 90).
  void RotateCurrentLayer(int degrees);
  void OnAddShadow();
  void OnAddOutline();
  void OnLayerOptions();
  void OnEditText();
  void DuplicateLayer();
  bool BringLayerForward();
  bool SendLayerBackward();
  void ToggleLock();
  // "Delete" (33026): the question, then the window's DeleteCurrentPage.
  void OnDeleteCommand();

  // ---- pointer ----
  // The topmost slot layer (kind 4) under a client point, or null.
  CLayerInfo* FindSlotLayerAt(QPoint client);
  // The ghost of a swap made from the current slot layer.
  void BeginSlotDrag(QPoint client);

  // ---- files ----
  void DragAcceptFiles(bool accept = true);
  // One file goes through OnOpenFile; several at once through the parallel
  // loader. Files that give no picture are named in a message.
  virtual void OnDropFiles(const QStringList& paths);

  // ---- loading display (a scene list opening a layout) ----
  void ShowSceneLoading(int percent);
  void SetSceneLoadingProgress(const WCHAR* text, int percent);
  void HideSceneLoading();
  bool IsSceneLoadingShown() const { return m_loading.IsVisible(); }
  const CAnimateImage& GetLoadingAnimation() const { return m_loading; }

  // ---- composition ----
  // The page's picture path (null empties it); the scrolling starts again.
  void SetPictureFile(const WCHAR* path);
  // A new opening by a scene list: picture path set, the user's background
  // and the last overlay dropped.
  void BeginSceneOpen(const WCHAR* path);
  // Canvas layer from path (or the user's background), slot layers from the
  // picture's ".xml" beside it, kept text and material layers laid on top,
  // the overlay and the watermark. False when no picture loaded: the canvas
  // and the kept layers then stay as they were.
  bool OpenTemplate(const WCHAR* path);
  // A page document's layers rebuilt on the picture of m_strPicture.
  bool OpenTemplateFromDocument(const slim::XmlNode* layers, const WCHAR* folder = nullptr);
  // m_background: a 32-bit w x h picture of colour (alpha: the top byte).
  void SetBackgroundColor(RGBQUAD color, int w, int h);
  void ApplyBackgroundImage();
  bool ResizeCanvas(int w, int h);
  bool ResizeCanvasLayer(int w, int h);
  void MoveLayerToSlot(CLayerInfo* layer, float left, float top);
  bool RotateCanvas90();
  bool FitCanvasToImage(const CKXImage& picture);
  // A material picture, centred, at most a third of the canvas wide.
  bool AddPictureLayer(const WCHAR* path);
  bool AddTextLayer(CWordArtInfo art);
  bool ApplyWordArt(CWordArtInfo art);
  void AddWatermarkLayer();
  void RemoveSlotLayers();
  // The frame overlay over the slots when the slot file asks for it.
  void AddFrameOverlay();
  // Every render result taken and put on the canvas.
  void ProcessRenderResults();
  // Result handling (also for tests).
  CLayerInfo* AddFreePictureLayer(const CKXImage& picture);
  void UpdateSlotLayer(const CKXImage& picture, CLayerInfo* layer);
  void FillAllSlots(const CKXImage& picture);
  void UpdateFreeLayer(const CKXImage& picture, CLayerInfo* layer);
  void UpdateCanvasSizeLabel();

  // ---- hooks of the base ----
  int OnDeleteLayer() override;
  void OnLayerContextMenu(QPoint screen) override;
  int OnOpenFile(const WCHAR* path) override;
  void OnUpdateZoomUI() override;
  bool UseBasePointer() const override { return !m_bOwnPress; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The current layer's kind as the command states read it.
  int GetCurrentKind() const { return m_nCurrentKind; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void enterEvent(QEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void RegisterCommands();
  // The press's selection walk (kind 5 and locked layers passed over).
  CLayerInfo* SelectLayerAt(QPoint client);
  void EndSwapDrag(QPoint client);
  // The canvas layer built from pic (kind 0) on the view's client area.
  bool MakeCanvasLayer(CKXImage& pic);
  // The position a layer of w x h takes centred on the canvas.
  CKXPointF CentredLocation(int w, int h) const;
  void PlaceAt(CLayerInfo* l, CKXPointF real);
  // Scroll, zoom to fit, label and repaint after the canvas layer changed size.
  void AfterCanvasRebuilt();

  IPageViewHost* m_pHost = nullptr;
  int m_nCurrentKind = 0;
  bool m_bOwnPress = false;      // a press on a slot: the base neither moves nor pans
  QPoint m_dragPoint;            // last point of a swap drag
  CKXPointF m_ghostStart;
  QPoint m_pressPoint;
  CAnimateImage m_loading;
};
