/*
 * Implements the null-safe text functions as templates over the character type, with the W and A
 * functions as thin wrappers. Copies, appends and searches work on single units up to the zero
 * terminator. Comparisons turn units into ints through Unit and Fold. Widening 8-bit text is done
 * byte by byte, without decoding.
 */
#include "foundation/tstring.h"

namespace {

template <class T>
int Len(const T* s) {
  if (!s) return 0;
  const T* p = s;
  while (*p) ++p;
  return static_cast<int>(p - s);
}

template <class T>
int Copy(T* dst, const T* src) {
  if (!dst) return 0;
  int i = 0;
  if (src) {
    for (; src[i]; ++i) dst[i] = src[i];
  }
  dst[i] = 0;
  return i;
}

template <class T>
int CopyN(T* dst, const T* src, int n) {
  // The count includes the terminator: "abcdef" with n = 4 stores "abc" and returns 3. With n of 0
  // or less dst is left untouched.
  if (!dst || n <= 0) return 0;
  int i = 0;
  if (src) {
    for (; i < n - 1 && src[i]; ++i) dst[i] = src[i];
  }
  dst[i] = 0;
  return i;
}

template <class T>
T* NCopy(T* dst, const T* src, int n) {
  if (!dst) return dst;
  int i = 0;
  if (src) {
    for (; i < n && src[i]; ++i) dst[i] = src[i];
  }
  // Pads up to n: "abc" with n = 5 gets two zeros, with n = 3 none and so no terminator.
  for (; i < n; ++i) dst[i] = 0;
  return dst;
}

template <class T>
T* Cat(T* dst, const T* src) {
  if (!dst || !src) return dst;
  Copy(dst + Len(dst), src);
  return dst;
}

template <class T>
T* Chr(const T* s, T c) {
  if (!s) return nullptr;
  for (;; ++s) {
    // Tested before the terminator, so searching for zero finds the end of the text.
    if (*s == c) return const_cast<T*>(s);
    if (!*s) return nullptr;
  }
}

// Code unit as the comparison sees it: 8-bit text compares unsigned bytes.
inline int Unit(WCHAR c) { return c; }
// Without the cast, a signed char would sort 0xE4 below "a" instead of above it.
inline int Unit(char c) { return static_cast<unsigned char>(c); }

template <class T>
int Fold(T c) {
  int u = Unit(c);
  return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
}

template <class T, bool kNoCase>
int Cmp(const T* a, const T* b) {
  static const T empty[1] = {0};
  if (!a) a = empty;
  if (!b) b = empty;
  for (;; ++a, ++b) {
    int x = kNoCase ? Fold(*a) : Unit(*a);
    int y = kNoCase ? Fold(*b) : Unit(*b);
    // Stops at a difference or the common end. "ab" against "abc" gives 0 - 99 = -99, so callers
    // should test only the sign.
    if (x != y || !x) return x - y;
  }
}

}  // namespace

int StrLenW(const WCHAR* s) { return Len(s); }
int StrLenA(const char* s) { return Len(s); }
int StrCopyW(WCHAR* dst, const WCHAR* src) { return Copy(dst, src); }
int StrCopyA(char* dst, const char* src) { return Copy(dst, src); }
int StrCopyNW(WCHAR* dst, const WCHAR* src, int n) { return CopyN(dst, src, n); }
int StrCopyNA(char* dst, const char* src, int n) { return CopyN(dst, src, n); }
WCHAR* StrNCopyW(WCHAR* dst, const WCHAR* src, int n) { return NCopy(dst, src, n); }
char* StrNCopyA(char* dst, const char* src, int n) { return NCopy(dst, src, n); }
WCHAR* StrCatW(WCHAR* dst, const WCHAR* src) { return Cat(dst, src); }
char* StrCatA(char* dst, const char* src) { return Cat(dst, src); }

int StrCopyAtoW(WCHAR* dst, const char* src) {
  if (!dst) return 0;
  int i = 0;
  if (src) {
    // Sign extension turns 0xE4 into 0xFFE4, while StrChrW widens it to 0x00E4; the two agree only
    // up to 0x7F.
    for (; src[i]; ++i) dst[i] = static_cast<WCHAR>(static_cast<int16_t>(static_cast<signed char>(src[i])));
  }
  dst[i] = 0;
  return i;
}

WCHAR* StrCatAtoW(WCHAR* dst, const char* src) {
  if (!dst || !src) return dst;
  StrCopyAtoW(dst + Len(dst), src);
  return dst;
}

WCHAR* StrChrW(const WCHAR* s, char c) {
  return Chr(s, static_cast<WCHAR>(static_cast<unsigned char>(c)));
}
WCHAR* FindWideChar(const WCHAR* s, WCHAR c) { return Chr(s, c); }
char* StrChrA(const char* s, char c) { return Chr(s, c); }

WCHAR* StrRChrW(const WCHAR* s, WCHAR c) {
  if (!s) return nullptr;
  const WCHAR* found = nullptr;
  for (;; ++s) {
    // Keeps the latest match and runs to the terminator, which itself matches when c is zero.
    if (*s == c) found = s;
    if (!*s) break;
  }
  return const_cast<WCHAR*>(found);
}

int StrCmpW(const WCHAR* a, const WCHAR* b) { return Cmp<WCHAR, false>(a, b); }
int StrCmpNoCaseW(const WCHAR* a, const WCHAR* b) { return Cmp<WCHAR, true>(a, b); }
int StrCmpA(const char* a, const char* b) { return Cmp<char, false>(a, b); }
int StrCmpNoCaseA(const char* a, const char* b) { return Cmp<char, true>(a, b); }
