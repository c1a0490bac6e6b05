/*
 * Formats seconds as local time text with strftime into a char buffer, then widens it character by
 * character; the string form wraps the buffer form.
 */
#include "kxuilib/lists/time_text.h"

#include <ctime>

TStringW TimeToStr(int64_t seconds, bool withSeconds) {
  WCHAR buf[32];
  return TimeToStr(seconds, buf, 32, withSeconds) > 0 ? TStringW(buf) : TStringW();
}

int TimeToStr(int64_t seconds, WCHAR* buffer, int size, bool withSeconds) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (seconds == 0) return 0;
  time_t t = static_cast<time_t>(seconds);
  struct tm lt;
  if (!localtime_r(&t, &lt)) return 0;
  char text[32];
  size_t n = strftime(text, sizeof(text), withSeconds ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%d %H:%M", &lt);
  // The terminator needs room too: the 19 characters with seconds want a size of at least 20.
  if (n == 0 || static_cast<int>(n) >= size) return 0;
  for (size_t i = 0; i <= n; ++i) buffer[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
  return static_cast<int>(n);
}
