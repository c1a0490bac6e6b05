// Small helpers the thumbnail and copy benchmarks share.
#pragma once

#include <sys/stat.h>

#include <QElapsedTimer>
#include <QProcess>

#include <string>

#include "foundation/tstring.h"
#include "platform/win/text.h"

namespace benchshell {

inline TStringW W(const std::string& s) { return TStringW(reinterpret_cast<const WCHAR*>(qv::FromUtf8(s).c_str())); }

inline bool Exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// Runs script with /bin/sh; seconds gets how long it took.
inline int Shell(const std::string& script, double* seconds = nullptr) {
  QElapsedTimer t;
  t.start();
  int r = QProcess::execute("/bin/sh", {"-c", QString::fromStdString(script)});
  if (seconds) *seconds = t.elapsed() / 1000.0;
  return r;
}

}  // namespace benchshell
