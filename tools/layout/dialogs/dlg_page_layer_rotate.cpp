/*
 * Turns a box picture or a layer live while the angle dialog is open. Opening keeps a copy of the
 * picture and the starting angle; each preview works from that copy or hands the whole angle to
 * the layer's turn, and Cancel goes back to the same two starting points.
 */
#include "tools/layout/dialogs/dlg_page_layer_rotate.h"

#include <QApplication>
#include <QComboBox>
#include <QPalette>

#include "kxuilib/controls/pickers.h"
#include "kxuilib/view/layered_view_wnd.h"

BOOL CDlgPageLayerRotate::OnInitDialog() {
  // Not the editor's: a box picture needs no layer of a view.
  CQVDialog::OnInitDialog();
  SetCaptionKey(QStringLiteral("Rotate"));
  if (auto* e = static_cast<CQVNumEdit*>(GetDlgItem(IDC_ANGLE))) e->SetMinMax(-180, 180);
  // Has to come before the first preview: Preview leaves a box picture alone as long as this copy
  // is not valid.
  if (m_pBoxPicture && m_pBoxPicture->IsValid()) m_imgBackup.Copy(*m_pBoxPicture);
  CRoundSliderCtrl* dial = Dial();
  const QPalette pal = QApplication::palette();
  dial->SetColors(pal.color(QPalette::Button), pal.color(QPalette::Highlight));
  dial->SetRange(-180, 180);
  dial->SetDialSettings(0, true);
  dial->SetPos(m_nAngle);
  m_nAngleStart = m_nAngle;
  static_cast<QComboBox*>(GetDlgItem(IDC_PRESETS))->setCurrentIndex(0);
  UpdateData(FALSE);
  QVSetCtrlWidth(this);
  return TRUE;
}

void CDlgPageLayerRotate::RepaintBox() const {
  if (m_pBoxCtrl) m_pBoxCtrl->update();
}

void CDlgPageLayerRotate::Preview() {
  if (IsBoxCase()) {
    // Always from the copy taken at the start: turns never add up.
    if (!m_imgBackup.IsValid()) return;
    m_pBoxPicture->Copy(m_imgBackup);
    if (m_pBoxPicture->IsValid()) {
      m_pBoxPicture->Rotate2(float(m_nAngle), nullptr, RGBQUAD{0, 0, 0, 0}, true, false);
      m_pBoxPicture->AutoExpand(0);
    }
    RepaintBox();
    return;
  }
  if (m_fnRotateLayer)
    m_fnRotateLayer(m_nAngle);
  else
    CDlgEditorLayerRotate::ApplyToActiveTool();
  if (m_fnAfterPreview) m_fnAfterPreview();
}

void CDlgPageLayerRotate::OnCancel() {
  if (m_bRestoreOnCancel) {
    if (IsBoxCase()) {
      if (m_imgBackup.IsValid()) {
        m_pBoxPicture->Copy(m_imgBackup);
        RepaintBox();
      }
    } else if (m_nAngle != m_nAngleStart) {
      // Preview reads m_nAngle, so the start goes in first. Opened at 15 and previewed at 180, the
      // layer gets one more turn, to 15.
      m_nAngle = m_nAngleStart;
      Preview();
    }
  }
  CDlgEditorLayerRotate::OnCancel();
}
