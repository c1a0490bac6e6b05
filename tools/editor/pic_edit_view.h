// CPicEditView: the editor's canvas view. It holds the current tool number,
// opens and writes documents, and carries the commands the document window
// routes to it before the frame.
#pragma once

#include <QString>

#include "kxuilib/view/layered_view_wnd.h"

class CChildFrame;
class CWordArtInfo;
class CMainFrame;

class CPicEditView : public CLayeredViewWnd {
 public:
  explicit CPicEditView(QWidget* parent = nullptr);

  CChildFrame* GetChildFrame() const;
  // The editor frame holding the view, null in another tool's window.
  CMainFrame* GetEditorFrame() const;

  // ---- tool ----
  int m_nToolType = 0;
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
  bool OpenProjectFile(const WCHAR* path);
  bool CreateCanvasFromClipboard();
  bool RefreshCanvas();

  // ---- writing ----
  // False when nothing was written (cancelled or failed; a failure has been shown).
  bool Save();
  bool SaveAs(const QString& title);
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
  // Asks before a pixel operation turns a text or shape layer into a picture
  // layer; true to go on (it converts nothing itself).
  bool ConfirmConvertToImageLayer();
  // Edge and Emboss on the current layer; false when nothing was changed.
  bool ApplyEdge();
  // The current text layer redrawn from info (false without one), and a new
  // text layer on top.
  bool UpdateTextLayer(const CWordArtInfo& info, int bNewLayer);
  bool AddTextLayer(const CWordArtInfo& info);
  // The current layer's alpha as a transparency gradient of kind (0
  // horizontal, 1 vertical, 2 radial, 4 and 5 diagonal), or removed.
  bool ApplyTransparentGradient(int kind);
  bool RemoveLayerTransparency();
  bool ApplyEmboss();

  // ---- status ----
  void ShowStatusInfo(int tool, unsigned flags, QPoint client);

  // ---- hooks ----
  void OnUpdateLayerListViewUI() override;
  void OnUpdateZoomUI() override;
  void OnUpdateStatusBar() override;
  int OnOpenFile(const WCHAR* path) override;
  int OnDeleteLayer() override;

 protected:
  void mouseMoveEvent(QMouseEvent* e) override;
  // On the current text layer: the text sheet edits it.
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void CommonStart();
  bool WriteDocument(const QString& path);
  QString m_strWritten;
};

// The editor's active canvas view, null when the main window is not the
// editor or it has no document.
CPicEditView* GetActiveEditView();
