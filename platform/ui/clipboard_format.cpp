/*
 * Numbers clipboard formats by name: a format's number is 0xC000 plus the index of its name in
 * gNames. Names are only appended, so a number keeps its meaning while the process runs, and gLock
 * guards lookups in both directions.
 */
#include "platform/ui/clipboard_format.h"

#include <mutex>
#include <vector>

namespace qv {

namespace {

constexpr UINT kFirstFormat = 0xC000;
std::mutex gLock;
std::vector<QString> gNames;

}  // namespace

UINT RegisterClipboardFormat(LPCWSTR name) {
  if (!name || !*name) return 0;
  QString n = QString::fromUtf16(name);
  std::lock_guard<std::mutex> lock(gLock);
  for (size_t i = 0; i < gNames.size(); ++i) {
    if (gNames[i].compare(n, Qt::CaseInsensitive) == 0) return kFirstFormat + static_cast<UINT>(i);
  }
  gNames.push_back(n);
  return kFirstFormat + static_cast<UINT>(gNames.size() - 1);
}

QString ClipboardFormatMimeType(UINT format) {
  std::lock_guard<std::mutex> lock(gLock);
  // Tested in this order because subtracting from a smaller unsigned format would wrap.
  if (format < kFirstFormat || format - kFirstFormat >= gNames.size()) return QString();
  return QStringLiteral("application/x-qv-") + gNames[format - kFirstFormat];
}

}  // namespace qv
