// The facade's launchers of the core dialogs.
#include "core/coredialogs.h"
#include "core/nrcore.h"

// mailLink may be null, which gives the dialog an empty link. True comes back only for Accepted,
// not for other ways of closing.
bool CNRCore::ShowLangList(const WCHAR* mailLink, QWidget* owner) {
  CDlgLangList dlg;
  dlg.SetMailLink(mailLink ? QString::fromUtf16(mailLink) : QString());
  dlg.setWindowModality(Qt::ApplicationModal);
  dlg.setIcon("MultiLanguage64.png");
  return dlg.DoModal(owner) == QDialog::Accepted;
}

bool CNRCore::ShowDlgImportRule(QNR_QV_IMPORT_RULE* rule, QWidget* owner) {
  if (!rule) return false;
  CDlgImportRule dlg(rule);
  return dlg.DoModal(owner) != 0;
}

int CNRCore::ShowDlgResize(int* width, int* height, int* resolution, int* keepAspect, int flag,
                           QWidget* owner) {
  if (!width || !height || !resolution || !keepAspect) return 0;
  CDlgEditorResize dlg;
  dlg.setWindowModality(Qt::ApplicationModal);
  dlg.baseWidth = *width;
  dlg.baseHeight = *height;
  dlg.widthValue = *width;
  dlg.heightValue = *height;
  dlg.resolution = *resolution;
  dlg.preserveAspect = *keepAspect != 0;
  dlg.InitValue();
  // Returning here leaves all four caller values as they were; they are written only after the
  // dialog is confirmed.
  if (dlg.DoModal(owner) == 0) return 0;
  dlg.GetValue();
  const double k = CDlgEditorResize::kInchCm;
  double r = dlg.resolution;
  // r is brought to one common unit first, so the size conversion below has only sizeUnit left to
  // tell apart.
  if (dlg.resolutionUnit == 1) r = r * k;
  double w = dlg.widthValue, h = dlg.heightValue;
  // Unit 2 multiplies by r and unit 1 by r / k; other sizes pass unchanged. With r = 300, a width
  // of 4 in unit 2 becomes 1200.
  if (dlg.sizeUnit == 2) {
    w = w * r;
    h = h * r;
  } else if (dlg.sizeUnit == 1) {
    w = w * (r / k);
    h = h * (r / k);
  }
  *resolution = static_cast<int>(r);
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  *keepAspect = dlg.preserveAspect ? 1 : 0;
  return 1;
}
