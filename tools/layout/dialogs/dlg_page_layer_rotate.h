// CDlgPageLayerRotate: "Rotate" (dialog 496) for the layout tools. The
// editor's dialog with a preview on the tool's own target and a Cancel that
// puts back what was previewed. Two targets: a box picture (a slot picture of
// a scene or template, a combine cell), turned from a copy taken at the
// start and grown to hold the turn; or the tool's current layer, turned by
// the tool's own call.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "kximage/kximage.h"
#include "tools/editor/dialogs/layer_dialogs.h"

class CDlgPageLayerRotate : public CDlgEditorLayerRotate {
 public:
  CDlgPageLayerRotate() = default;

  // The box picture case: the picture turned and the control repainted.
  CKXImage* m_pBoxPicture = nullptr;
  QPointer<QWidget> m_pBoxCtrl;
  // The layer case: the tool's current layer turned to whole degrees (the
  // page view's RotateCurrentLayer); unset, the editor's turn of m_pView's
  // current layer.
  std::function<void(int degrees)> m_fnRotateLayer;
  // Runs after each layer preview (the GIF maker takes its canvas size).
  std::function<void()> m_fnAfterPreview;
  // Off for a tool that keeps the preview only after OK (the GIF maker).
  bool m_bRestoreOnCancel = true;

  int m_nAngleStart = 0;
  CKXImage m_imgBackup;

  // The preview of m_nAngle on the target.
  void Preview();
  void ApplyToActiveTool() override { Preview(); }

  BOOL OnInitDialog() override;
  void OnCancel() override;

 private:
  bool IsBoxCase() const { return m_pBoxPicture != nullptr; }
  void RepaintBox() const;
};
