/*
 * Turns a list of file paths into xdg-email arguments and launches it detached; an empty list, or
 * one holding only empty paths, starts nothing and returns false.
 */
#include "kxuilib/shell/send_mail.h"

#include <QProcess>

QStringList SendMailArguments(const TStringList& files) {
  QStringList args;
  for (TListIter it = files.GetFirst(); it != files.End(); it = it->pNext) {
    const TStringW& path = TStringList::GetAt(it);
    if (path.IsEmpty()) continue;
    args << QStringLiteral("--attach") << QString::fromUtf16(path.c_str());
  }
  return args;
}

bool SendMail(const TStringList& files) {
  QStringList args = SendMailArguments(files);
  if (args.isEmpty()) return false;
  return QProcess::startDetached(QStringLiteral("xdg-email"), args);
}
