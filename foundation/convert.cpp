/*
 * Converts between stored values and readable forms: hot keys, counts and sizes to text, file
 * times to Unix seconds and calendar dates, and text between UTF-16 and UTF-8. Dates travel as one
 * decimal number, year first, and are computed in UTC, so the local time zone has no effect. The
 * buffer converters write the complete result or an empty text, so callers don't get a truncated
 * string.
 */
#include "foundation/convert.h"

#include <time.h>

#include <string>

#include "foundation/pathfunc.h"
#include "platform/win/text.h"

namespace {
// Distance from the zero point of file times to 1970, in units of 100 ns.
constexpr int64_t kEpochDiff100ns = 116444736000000000LL;

// The result may point into scratch, so scratch must outlive its use. It needs four characters,
// for "F10" to "F12" and the terminator. Null means the key has no name here.
const char16_t* KeyName(DWORD vk, WCHAR* scratch) {
  switch (vk) {
    case 0x08: return u"Back";
    case 0x09: return u"Tab";
    case 0x0D: return u"Enter";
    case 0x25: return u"Left";
    case 0x26: return u"Up";
    case 0x27: return u"Right";
    case 0x28: return u"Down";
    case 0x2E: return u"Delete";
    default: break;
  }
  // For digits and capital letters the key code equals the character code.
  if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A)) {
    scratch[0] = static_cast<WCHAR>(vk);
    scratch[1] = 0;
    return scratch;
  }
  if (vk >= 0x70 && vk <= 0x7B) {  // F1 to F12
    int n = static_cast<int>(vk - 0x6F);
    int i = 0;
    scratch[i++] = u'F';
    if (n >= 10) scratch[i++] = u'1';
    scratch[i++] = static_cast<WCHAR>(u'0' + n % 10);
    scratch[i] = 0;
    return scratch;
  }
  return nullptr;
}

int DateNumberOf(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm;
  if (!gmtime_r(&t, &tm)) return 0;
  // Years count from 1900 and months from 0 in tm, so 5 March 2024 (124, 2, 5) becomes 20240305.
  return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

// Seconds of a file time, rounded down so instants before 1970 keep their day.
int64_t FloorSeconds(int64_t fileTime) {
  int64_t v = fileTime - kEpochDiff100ns;
  int64_t s = v / 10000000;
  // Division truncates toward zero: half a second before 1970 gives 0 with a negative remainder,
  // and the step down to -1 yields 19691231.
  if (v % 10000000 < 0) --s;
  return s;
}
}  // namespace

TStringW HotKeyToText(DWORD hotKey) {
  DWORD vk = hotKey & 0xFFFF;
  WCHAR scratch[4];
  const WCHAR* name = KeyName(vk, scratch);
  // A key without a name gives an empty text even when modifier bits are set.
  if (!name) return TStringW();
  TStringW text;
  if (hotKey & HOTKEY_CTRL) text.Append(u"Ctrl+");
  if (hotKey & HOTKEY_ALT) text.Append(u"Alt+");
  if (hotKey & HOTKEY_SHIFT) text.Append(u"Shift+");
  text.Append(name);
  return text;
}

void FormatThousands(int64_t count, WCHAR* out) {
  if (!out) return;
  // Negating as unsigned keeps the lowest int64_t value defined. The longest result, with sign and
  // commas, needs 27 characters including the terminator.
  uint64_t mag = count < 0 ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
  std::string digits = std::to_string(mag), grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes wherever a multiple of three digits remains: 1234567 gets one at i = 1 and i =
    // 4, giving "1,234,567".
    if (i && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  if (count < 0) grouped.insert(grouped.begin(), '-');
  StrCopyAtoW(out, grouped.c_str());
}

void FormatByteSize(int64_t count, WCHAR* out, int capacity, bool withExactCount) {
  if (!out || capacity <= 0) return;
  out[0] = 0;
  TStringW text;
  if (count <= 0) {
    text = u"0";
  } else {
    // Whole kilobytes, the fraction dropped: 1536 bytes show as "1K", and 1572864 bytes give k =
    // 1536 and "1.50M". Anything from 1 to 1023 bytes shows as "1K".
    float k = static_cast<float>(count / 1024);
    if (k >= 1048576.0f) text.Format(u"%.2fG", k / 1048576.0f);
    else if (k >= 1024.0f) text.Format(u"%.2fM", k / 1024.0f);
    else if (k < 1.0f) text = u"1K";
    else text.Format(u"%dK", static_cast<int>(k));
    if (withExactCount) {
      WCHAR exact[32];
      FormatThousands(count, exact);
      text.Append(u" (").Append(exact).Append(u")");
    }
  }
  // A text that does not fit leaves out empty, as set at the start.
  if (text.GetLength() < capacity) StrCopyW(out, text.c_str());
}

int64_t FileTimeToTime64(int64_t fileTime, int64_t* out) {
  // Truncates toward zero, unlike FloorSeconds, so the second before 1970 also maps to 0.
  int64_t t = (fileTime - kEpochDiff100ns) / 10000000;
  if (out) *out = t;
  return t;
}

int64_t MakeTime64UTC(int year, int month, int day, int hour, int minute, int second) {
  int64_t y = year, m = month - 2;
  // Counting the year from March puts the leap day last. January 1970 becomes month 11 of 1969,
  // and its first day then yields 0 days.
  if (m <= 0) {
    m += 12;
    y -= 1;
  }
  int64_t days = y / 4 - y / 100 + y / 400 + 367 * m / 12 + day + 365 * y - 719499;
  return days * 86400 + static_cast<int64_t>(hour) * 3600 + minute * 60 + second;
}

int64_t DateNumberToTime64(int dateNumber) {
  return MakeTime64UTC(dateNumber / 10000, dateNumber / 100 % 100, dateNumber % 100, 0, 0, 0);
}

int FileTimeToDateNumber(int64_t fileTime) { return DateNumberOf(FloorSeconds(fileTime)); }

int GetFileDateNumber(const WCHAR* path) {
  FILETIME ft;
  if (!GetFileTimes(path, &ft, nullptr, nullptr)) return 0;
  // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
  return FileTimeToDateNumber(static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) |
                                                   ft.dwLowDateTime));
}

int GetTodayDateNumber() { return DateNumberOf(static_cast<int64_t>(::time(nullptr))); }

int StrCmpWA(const WCHAR* wide, const char* narrow) {
  // A null sorts before any text, and two nulls are equal.
  if (!wide || !narrow) return (wide ? 1 : 0) - (narrow ? 1 : 0);
  for (;; ++wide, ++narrow) {
    int x = static_cast<signed char>(*wide & 0xFF);
    int y = static_cast<signed char>(*narrow);
    if (x != y || !*wide) return x - y;
  }
}

int WideToAnsi(const WCHAR* text, char* out, int size) {
  if (!out || size <= 0) return 0;
  std::string s = qv::ToUtf8(text ? text : u"");
  if (s.size() + 1 > static_cast<size_t>(size)) {
    out[0] = 0;
    return 0;
  }
  StrCopyA(out, s.c_str());
  return static_cast<int>(s.size());
}

int AnsiToWide(const char* text, WCHAR* out, int size) {
  if (!out || size <= 0) return 0;
  std::u16string s = qv::FromUtf8(text ? text : "");
  if (s.size() + 1 > static_cast<size_t>(size)) {
    out[0] = 0;
    return 0;
  }
  StrCopyW(out, s.c_str());
  return static_cast<int>(s.size());
}

int AnsiToWideString(const char* text, TStringW& out) {
  // Enough room, since a UTF-8 sequence never decodes to more UTF-16 units than it has bytes.
  int room = StrLenA(text) + 1;
  if (!out.AllocBuffer(room)) return 0;
  int n = AnsiToWide(text, out.GetBuffer(), room);
  out.SetLength(n);
  return n;
}

int AppendFormatA(char* buffer, int size, const char* format, ...) {
  if (!buffer || size <= 0) return 0;
  int old = StrLenA(buffer);
  if (old >= size - 1) return 0;
  va_list args;
  va_start(args, format);
  int r = FormatTextV(buffer + old, size - old, format, args);
  va_end(args);
  if (r < 0) {
    // Ends the buffer at its old length, so a failed format leaves the earlier text intact.
    buffer[old] = 0;
    return old - 1;
  }
  return old + r;
}

bool IsUtf8Text(const char* data, int bytes, bool allowCutEnd) {
  if (!data || bytes < 0) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  int i = 0;
  while (i < bytes) {
    unsigned char b = p[i];
    int extra;
    uint32_t c;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
      c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
      c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      c = b & 0x07;
    } else {
      return false;
    }
    // For E2 82 alone, extra is 2 and the third byte is missing, so the answer depends on
    // allowCutEnd.
    if (i + extra >= bytes) {
      // The sequence runs past the data: valid only when a limit cut it.
      for (int k = i + 1; k < bytes; ++k)
        if ((p[k] & 0xC0) != 0x80) return false;
      return allowCutEnd;
    }
    for (int k = 1; k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (p[i + k] & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values past Unicode's end: E2 82 AC decodes to 0x20AC
    // and passes, while E0 80 80 decodes to 0, below the three-byte minimum 0x800.
    if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}
