// CPicEditView: the editor's canvas view. It holds the current tool number,
// opens and writes documents, and carries the commands the document window
// routes to it before the frame.
#pragma once

#include <QString>

#include <memory>

#include "kxuilib/shapes/shapeinfo.h"
#include "kxuilib/wordart/wordartinfo.h"
#include "kxuilib/view/layered_view_wnd.h"
#include "platform/ui/menu.h"
#include "tools/editor/tools/edit_tool.h"

class CChildFrame;
struct CQVDProject;
class CWordArtInfo;
class CMainFrame;
class QMenu;

class CPicEditView : public CLayeredViewWnd {
 public:
  explicit CPicEditView(QWidget* parent = nullptr);
  ~CPicEditView() override;

  CChildFrame* GetChildFrame() const;
  // The editor frame holding the view, null in another tool's window.
  CMainFrame* GetEditorFrame() const;

  // ---- tool ----
  int m_nToolType = 0;
  // The tool of m_nToolType, made from the tool table when the number has
  // changed since the last call.
  CEditTool& GetTool() const;
  // Picks a tool by number; picking the current one again starts it over.
  void SetTool(int number);
  int m_nGridUnit = 0;  // the grid dialog's preset
  float m_fHandleRatio = 0.f;
  RGBQUAD m_clrFore{0, 0, 0, 255};
  RGBQUAD m_clrBack{255, 255, 255, 255};
  // Brush kind, size, tip, opacity, automatic spacing, spacing.
  int m_nBrushKind = 0;
  int m_nBrushSize = 50;
  int m_nBrushTip = 0;
  int m_nBrushOpacity = 255;
  int m_bBrushAutoSpacing = 1;
  int m_nBrushSpacing = 12;
  int m_bBrushTransparent = 0;
  void SetBrush(int kind, int size, int tip, int opacity, int autoSpacing, int spacing);
  // The brush cursor for the current brush (nothing while there is none).
  void PrepareBrushImage();

  // ---- tools: handle rectangle and outline ----
  CKXPointF m_ptHandles[9];
  int m_nHandleMode = 1;       // 1 eight handles, 2 corners and body, 0 corners
  int m_nHandleSize = 8;
  int m_nActiveHandle = -1;
  bool m_bHandleHit = false;
  int m_bDragging = 0;         // the handle rectangle is active
  int m_bDimOutside = 0;
  int m_bShowHandleFrame = 1;
  bool m_bNewOutline = false;
  bool m_bOutlineClosed = true;
  bool m_bSkipContextMenu = false;
  int m_nDashCounter = 0;
  int m_nDashPhase = 0;
  POINT m_ptPress{0, 0};
  POINT m_ptCurrent{0, 0};
  POINT m_ptAnchor{0, 0};
  SIZE m_szSelection{0, 0};
  int m_bButtonHeld = 0;
  int m_nCursorHit = -1;
  // Crop size typed in the crop strip; -1 follows the handle rectangle.
  int m_nCropWidth = -1;
  int m_nCropHeight = -1;

  void SetHandleRect(float x, float y, float w, float h);
  CKXRectF GetHandleBounds() const;
  void SetHandleRatio(float r);
  bool HasHandleRect() const;
  int GetHandleSize() const { return m_nHandleSize; }
  QRect GetHandleSquare(int i) const;
  int HitTestHandle(QPoint client) const;
  void MoveHandle(int i, CKXPointF d);
  bool CanMoveHandle(int i, CKXPointF pos, CKXPointF d) const;
  CKXPointF GetDraggedHandlePoint() const;
  bool IsHandleQuadConvex() const;
  int SetHandleCursor();
  void PressOnSelection();
  void ClearOutline();
  void ClearToolState();
  void CancelOutlineEdit();
  void FitOutlineToHandles();
  int ApplySelection();
  int AddOutlineToLayerSelection(CLayerInfo* l, const std::vector<CKXPointF>& pts, BYTE value);
  void UniteOutlineSelection();
  void SubtractOutlineSelection();
  int SelectCurrentLayer();
  void SelectEllipse(bool follow);
  void DrawHandles(QPainter& p);
  void DrawDashedLine(QPainter& p, QPoint a, QPoint b);
  // The selected pixels of the current layer become transparent.
  bool EraseSelection();
  bool ClearSelectedPixels(bool transparent);
  // The split view cuts its own way (the crop tool's double click calls it).
  virtual BOOL CropToHandles();
  // Perspective: the layer's corners become free handles; each release
  // warps the picture saved at the start into them.
  void BeginPerspective();
  void CommitPerspective();

  // ---- tools: input, routed to the current tool ----
  // Mouse flags as the message word: left 1, Shift 4, Ctrl 8.
  void OnLButtonDown(unsigned flags, QPoint point);
  void OnMouseMove(unsigned flags, QPoint point);
  void OnLButtonUp(unsigned flags, QPoint point);
  void OnLButtonDblClk(unsigned flags, QPoint point);
  void OnMouseLeave();
  // The crop rectangle from the selection's box, shown in the crop strip;
  // false without a selection.
  bool BeginCropFromSelection();
  // The shape the Shape tool draws next (the editor frame's when there is one).
  CShapeInfo GetShapeInfo() const;
  CShapeInfo m_shapeInfo;
  void SetToolCursor();
  // Line settings of the line tool and the gradient's end colour.
  int m_nLineWidth = 3;
  RGBQUAD m_clrGradientEnd{255, 255, 255, 255};

  // ---- tools: brush settings ----
  // Tip pictures of the five sets, loaded once from Data/Editor/Brushes.
  static const CKXImage* GetBrushTip(int set, int index);
  // The tip set of a family command of the paint strip (32929 Default).
  static int BrushSetOfFamily(int command) {
    return command == 32930 ? 2 : command == 32931 ? 3 : command == 32956 ? 4 : 0;
  }
  int m_nBrushSet = 0;         // 0 Default, 1 pen, 2 Nature, 3 Animals, 4 Kisses
  int m_nEraserSize = 50;      // remembered until the eraser's first SetBrush
  CKXImage m_imgBrush;         // the tip at the brush size, coloured
  bool m_bBrushDirty = true;
  int m_nCursorSide = 0;       // side of the brush cursor last made
  int m_nMosaicCell = 8;
  // The circle effect of the brush kind inside the canvas outline.
  void ApplyCircleEffect(CLayerInfo* l);

  // ---- layer commands (one history step each) ----
  // Whole degrees, turned by degrees x pi / 180; the caller records the step.
  bool RotateLayer(int degrees);
  // Kinds 0 horizontal, 1 vertical, 2 radial, 4 and 5 the diagonals.
  bool ApplyTransparentGradient(int kind);
  bool RemoveLayerTransparency();
  // Opacity 0..255 and size of the current layer.
  bool SetLayerOptions(int opacity, int w, int h);
  float m_fLayerScale[2] = {1.f, 1.f};
  bool OnLayerVisible();
  bool OnLayerLocked();
  bool OnLayerDuplicate();
  bool OnLayerBack();
  bool OnLayerFront();
  bool OnLayerDelete();
  bool OnGroup();
  bool OnUngroup();
  // Text and word-art layers of the text sheet.
  BOOL AddShapeLayer(CShapeInfo info);
  BOOL UpdateShapeLayer(CShapeInfo info, int flag);
  // After a layer command: the pointer again when the perspective ran.
  void AfterLayerCommand();

  // ---- flags of the document ----
  int m_bAskBeforeOverwrite = 0;
  int m_bAskSaveChanges = 1;  // saving a project over itself asks first
  int m_bNewDocument = 0;
  int m_bHasTransparency = 0;
  // Changed since the last save.
  bool IsModified() const;

  // ---- filling the canvas ----
  bool CreateBlankCanvas(RGBQUAD color, int w, int h, int dpi, int alpha);
  bool CreateCanvasFromImage(const CKXImage& pic);
  bool CreateCanvasFromFile(const WCHAR* path);
  bool OpenPicture(const WCHAR* path);
  // A project ReadQVDProject read (its layers are taken).
  bool OpenProjectFile(const WCHAR* path, CQVDProject& project);
  bool CreateCanvasFromClipboard();
  bool RefreshCanvas();

  // ---- writing ----
  // False when nothing was written (cancelled or failed; a failure has been shown).
  bool Save();
  bool SaveAs(const QString& title);
  // A project (.qvd) under a name the user gives; marks and path as SaveAs.
  bool SaveProjectAs();
  // The last file written, empty before the first save.
  const QString& GetLastWritten() const { return m_strWritten; }

  // ---- edit commands ----
  bool Undo();
  bool Redo();
  bool FlipLayerVertical();
  bool FlipLayerHorizontal();
  // Every layer scaled with the canvas to w x h (one history step).
  bool ResizeAllLayers(int w, int h);
  // The selection cleared to transparent, or the current non-canvas layer removed.
  bool DeleteSelection();
  // The selection (or the whole current layer) onto the clipboard; 1 when copied.
  int CopySelection();
  int PasteAsNewLayer();
  // A material picture as a new, centred picture layer (at most a third of
  // the canvas wide); 0 when the file is not a picture.
  BOOL AddMaterialLayer(const WCHAR* path);
  // Layer > New > Open as layer: each chosen picture a layer; the last one's result.
  BOOL AddLayersFromFiles();
  // Asks before a pixel operation turns a text or shape layer into a picture
  // layer; true to go on (it converts nothing itself).
  bool ConfirmConvertToImageLayer();
  // Edge and Emboss on the current layer; false when nothing was changed.
  bool ApplyEdge();
  // The current text layer redrawn from info (false without one), and a new
  // text layer on top.
  bool UpdateTextLayer(const CWordArtInfo& info, int bNewLayer);
  bool AddTextLayer(const CWordArtInfo& info);
  bool ApplyEmboss();

  // ---- status ----
  void ShowStatusInfo(int tool, unsigned flags, QPoint client);

  // ---- overlay and layer menu ----
  // The handle rectangle and outline are drawn for the current tool.
  bool IsOverlayShown() const;
  void DrawLayerFrames(QPainter& p);
  // The layer menu's items for the current tool and layer (0: a separator).
  qv::MenuTable LayerContextMenu() const;
  // The menu shown at screen (null in another tool's window).
  QMenu* OnLayerContextMenuAt(QPoint screen);
  void OnLayerContextMenu(QPoint screen) override;
  void OnUpdateListViewUI() override;

  // ---- hooks ----
  void OnUpdateLayerListViewUI() override;
  void OnUpdateZoomUI() override;
  void OnUpdateStatusBar() override;
  int OnOpenFile(const WCHAR* path) override;
  int OnDeleteLayer() override;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void DrawToolOverlay(QPainter& p) override;
  bool UseBasePointer() const override;

 private:
  void CommonStart();
  bool WriteDocument(const QString& path);
  QString m_strWritten;
  mutable std::unique_ptr<CEditTool> m_pTool;
  // The tool replaced last, kept while its own call may still be running.
  mutable std::unique_ptr<CEditTool> m_pOldTool;
  mutable bool m_bToolFresh = false;
};

// The editor's active canvas view, null when the main window is not the
// editor or it has no document.
CPicEditView* GetActiveEditView();
