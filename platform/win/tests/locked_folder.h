// A folder nobody may add to, for tests of failing writes: chmod, and for
// root (whom permissions do not stop) the immutable attribute.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QString>

// Locks or unlocks path; false when a locked folder cannot be had here.
inline bool LockFolder(const QString& path, bool lock) {
  const QByteArray p = QFile::encodeName(path);
  if (!lock) {
    QProcess::execute("chattr", {"-i", path});
    return ::chmod(p.constData(), 0700) == 0;
  }
  ::chmod(p.constData(), 0500);
  if (::geteuid() == 0 && QProcess::execute("chattr", {"+i", path}) != 0) return false;
  QFile probe(path + "/probe");
  if (probe.open(QIODevice::WriteOnly)) {
    probe.close();
    probe.remove();
    return false;
  }
  return true;
}
