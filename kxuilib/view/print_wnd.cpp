/*
 * Prints the one picture a derived view supplies and hands a file to the desktop's mail program.
 * PrintPage fetches the picture, settles the printer and passes both to PrintImageOnPage, which
 * places and draws it. Mail goes through a replaceable function pointer.
 */
#include "kxuilib/view/print_wnd.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>

#include "platform/ui/dialog.h"

bool CQVPrintWnd::PrintImageOnPage(const CKXImage& pic, QPrinter& printer) {
  if (!pic.IsValid()) return false;
  QImage img = pic.ToQImage();
  if (img.isNull()) return false;
  QPainter p;
  if (!p.begin(&printer)) return false;
  const QRect page = p.viewport();
  // A 3000 x 1000 picture on a 2000 x 2000 page becomes 2000 x 666, centred 667 down.
  QSize size = img.size().scaled(page.size(), Qt::KeepAspectRatio);
  // A small picture is not blown up past its own size on the page.
  if (img.width() <= page.width() && img.height() <= page.height()) size = img.size();
  const QRect target(page.x() + (page.width() - size.width()) / 2, page.y() + (page.height() - size.height()) / 2,
                     size.width(), size.height());
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, img);
  return p.end();
}

bool CQVPrintWnd::PrintPage(QPrinter* printer) {
  CKXImage pic;
  // Asked for before the dialog, so nobody chooses a printer for nothing.
  if (!GetPrintImage(pic)) return false;
  if (printer) return PrintImageOnPage(pic, *printer);
  QPrinter chosen(QPrinter::HighResolution);
  QPrintDialog dlg(&chosen, this);
  if (qv::RunModal(&dlg) != QDialog::Accepted) return false;
  return PrintImageOnPage(pic, chosen);
}

namespace {
bool StartDetached(const QString& program, const QStringList& args) { return QProcess::startDetached(program, args); }
MailStarter gMailStarter = &StartDetached;
}  // namespace

MailStarter SetMailStarter(MailStarter starter) {
  MailStarter old = gMailStarter;
  // Null puts the default back, so the pointer stays callable.
  gMailStarter = starter ? starter : &StartDetached;
  return old;
}

bool SendMailWithAttachment(const QString& path) {
  if (path.isEmpty()) return false;
  return gMailStarter(QStringLiteral("xdg-email"), {QStringLiteral("--attach"), path});
}
