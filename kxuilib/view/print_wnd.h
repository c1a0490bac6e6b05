// CQVPrintWnd: a view that prints one picture fitted on a page through Qt
// Print Support, and mails a file through xdg-email.
#pragma once

#include <QString>

#include "kximage/kximage.h"
#include "platform/ui/wnd.h"

class QPrinter;

class CQVPrintWnd : public qv::CView {
 public:
  explicit CQVPrintWnd(QWidget* parent = nullptr) : qv::CView(parent) {}

  // The picture a page shows; false when there is none.
  virtual bool GetPrintImage(CKXImage& out) = 0;
  // Prints on printer, or, without one, on the printer the print dialog
  // chooses (false when it is cancelled or nothing can be printed).
  virtual bool PrintPage(QPrinter* printer = nullptr);
  // Draws pic centred and fitted on printer's page.
  static bool PrintImageOnPage(const CKXImage& pic, QPrinter& printer);
};

// Starts the mail program with path attached (xdg-email, an argument list).
// The starter may be replaced in tests; answers whether it started.
typedef bool (*MailStarter)(const QString& program, const QStringList& args);
MailStarter SetMailStarter(MailStarter starter);
bool SendMailWithAttachment(const QString& path);
