/*
 * Keeps one translation function for the process, loaded once per call so the null test and the
 * call agree.
 */
#include "platform/ui/ui_text.h"

#include <atomic>

namespace qv {

namespace {
std::atomic<UiTranslateFn> gTranslator{nullptr};
}

UiTranslateFn SetUiTranslator(UiTranslateFn fn) { return gTranslator.exchange(fn); }

QString UiTr(const QString& key) {
  UiTranslateFn fn = gTranslator.load();
  return fn ? fn(key) : key;
}

QString UiTr(LPCWSTR key) { return UiTr(QStr(key)); }

}  // namespace qv
