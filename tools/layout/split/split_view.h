// CSplitView: the split and crop tool's canvas view, the editor's view with
// two mouse modes. In Split mode (the base's cell grid shown at the piece
// size) a drag scrolls; in Crop mode it draws the editor's crop rectangle,
// whose size the settings bar follows. It computes the preview, cuts the
// picture to the rectangle and shows the cursor and rectangle read-outs.
#pragma once

#include "tools/editor/pic_edit_view.h"
#include "tools/layout/split/piece_writer.h"

class CMainFrameSplit;

class CSplitView : public CPicEditView {
 public:
  explicit CSplitView(CMainFrameSplit* frame, QWidget* parent = nullptr);

  // Last rectangle as shares of the picture; the export cuts the other
  // pictures of the list with them.
  split::ST_CropMargins m_margins;
  // The file shown; empty for a picture another tool handed over.
  TStringW m_strCurrentPath;

  bool HasLayers();
  bool IsSplitMode() const { return m_bShowGrid; }
  // The file as the new canvas; a file that does not load changes nothing.
  bool LoadPicture(const WCHAR* path);
  // A copy of picture as the canvas (no path change).
  bool SetImage(const CKXImage& picture);
  // The preview pane's picture: the rectangle's content, or the whole cells
  // of the grid. False without a picture, or in Crop mode without a
  // rectangle when notify asks for the notice.
  bool UpdatePreview(bool notify);
  // The picture cut to the rectangle (one undo step); the notice without one.
  BOOL CropToHandles() override;
  // Panes 32963 and 32964: the cursor in picture pixels and, with the
  // button down, the rectangle.
  void UpdateCropStatus(bool buttonDown, QPoint client);
  // The rectangle as whole pixels of the picture (empty: none).
  QRect GetCropRect() const;

  int OnOpenFile(const WCHAR* path) override;
  void OnUpdateZoomUI() override;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool UseBasePointer() const override { return m_bShowGrid; }

 private:
  void ShowCropNotice();
  void SetPreview(const CxImage& picture);
  void TakeMargins(const QRect& r, int w, int h);
  CMainFrameSplit* m_pFrame;
};
