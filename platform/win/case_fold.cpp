/*
 * Folds UTF-16 text to capitals with fixed ranges and offsets. The text form calls the single-unit
 * form at each position, so the result has as many units as the input, and neither consults a
 * locale or keeps state.
 */
#include "platform/win/case_fold.h"

namespace qv {

WCHAR FoldCase(WCHAR c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - 0x20) : c;
  if (c < 0x100) {
    // 0xF7 is the division sign; subtracting 0x20 would turn it into the multiplication sign 0xD7.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<WCHAR>(c - 0x20);
    if (c == 0xFF) return 0x178;
    return c;
  }
  if (c < 0x180) {
    // Latin Extended-A pairs capital/small; the pairing flips parity twice.
    const bool oddIsSmall = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool evenIsSmall = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // Without this line the odd rule below would fold dotless i, 0x131, into 0x130.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (oddIsSmall && (c & 1)) return static_cast<WCHAR>(c - 1);
    if (evenIsSmall && !(c & 1)) return static_cast<WCHAR>(c - 1);
    return c;
  }
  if (c >= 0x3AC && c <= 0x3CE) {
    if (c == 0x3AC) return 0x386;
    // The accented vowels sit at uneven distances: 0x3AD becomes 0x388 here, while 0x3CD becomes
    // 0x38E below.
    if (c <= 0x3AF) return static_cast<WCHAR>(c - 0x25);
    if (c == 0x3B0) return c;
    if (c == 0x3C2) return 0x3A3;  // final sigma
    if (c <= 0x3CB) return static_cast<WCHAR>(c - 0x20);
    if (c == 0x3CC) return 0x38C;
    return static_cast<WCHAR>(c - 0x3F);
  }
  if (c >= 0x430 && c <= 0x44F) return static_cast<WCHAR>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<WCHAR>(c - 0x50);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<WCHAR>(c - 0x20);
  return c;
}

std::u16string FoldCase(const WCHAR* s, size_t n) {
  std::u16string out(n, u'\0');
  for (size_t i = 0; i < n; ++i) out[i] = FoldCase(s[i]);
  return out;
}

}  // namespace qv
