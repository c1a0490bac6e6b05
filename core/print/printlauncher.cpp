// CNRCore::ShowDlgPrints: photo printing of a list of pictures, with the
// photo print dialog, then the system print dialog.
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include "core/nrcore.h"
#include "core/print/rzprintdialog.h"
#include "platform/ui/dialog.h"

void CNRCore::ShowDlgPrints(TStringList& paths, QWidget* owner) {
  QPrinter printer(QPrinter::HighResolution);
  CRZPrintDialog dlg(&printer, nullptr);
  dlg.setWindowModality(Qt::ApplicationModal);
  dlg.m_fileList.RemoveAll();
  for (const TStringW& path : paths) dlg.m_fileList.AddTail(path);
  // The dialog's picture is the first one that loads; the list stays as given.
  bool loaded = false;
  dlg.m_image.SetRetreiveAllFrames(true);
  for (const TStringW& path : paths)
    if (dlg.m_image.LoadFile(path.c_str()) && dlg.m_image.IsValid()) {
      loaded = true;
      break;
    }
  if (loaded) dlg.m_image.Convert24To32();
  dlg.InitDialog();
  if (dlg.DoModal(owner) == 0 || !loaded) return;
  QPrintDialog system(&printer, nullptr);
  if (qv::RunModal(&system) != QDialog::Accepted) return;
  if (!dlg.m_bSinglePreview) {
    dlg.m_bPrinting = true;
    dlg.m_preview->updatePreview();
  }
  dlg.m_preview->print();
}
