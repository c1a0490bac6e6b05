/*
 * Puts text on the clipboard from whichever thread calls, handing the work to the application's
 * thread when needed.
 */
#include "foundation/clipboardtext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QString>
#include <QThread>

#include "foundation/tstring.h"

bool SetClipboardText(const WCHAR* text) {
  QGuiApplication* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return false;
  QString value = QString::fromUtf16(text ? text : u"", StrLenW(text));
  auto put = [value] {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(value, QClipboard::Clipboard);
    return true;
  };
  if (QThread::currentThread() == app->thread()) return put();
  bool ok = false;
  // Blocking keeps the captured locals alive until the call has run; on the application's own
  // thread it would deadlock, hence the direct call above.
  QMetaObject::invokeMethod(app, [&] { ok = put(); }, Qt::BlockingQueuedConnection);
  return ok;
}
