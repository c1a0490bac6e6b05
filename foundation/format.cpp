// The foundation's printf: Windows conventions for both character widths.
// Numbers go through snprintf with a C format we build ourselves; texts are
// converted between UTF-16 and UTF-8 as they are copied.
#include <cstdio>
#include <string>

#include "foundation/tstring.h"
#include "platform/win/text.h"

namespace {

template <class T>
using Out = std::basic_string<T>;

template <class T>
void PutAscii(Out<T>& out, const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) out += static_cast<T>(static_cast<unsigned char>(s[i]));
}

// Text of a narrow or wide source in the output's width, limited to
// `precision` source units when precision >= 0.
void Convert(Out<WCHAR>& dst, const char* s, int precision) {
  size_t n = StrLenA(s);
  if (precision >= 0 && static_cast<size_t>(precision) < n) n = precision;
  dst = qv::FromUtf8(s, n);
}
void Convert(Out<WCHAR>& dst, const WCHAR* s, int precision) {
  size_t n = StrLenW(s);
  if (precision >= 0 && static_cast<size_t>(precision) < n) n = precision;
  dst.assign(s, n);
}
void Convert(Out<char>& dst, const char* s, int precision) {
  size_t n = StrLenA(s);
  if (precision >= 0 && static_cast<size_t>(precision) < n) n = precision;
  dst.assign(s, n);
}
void Convert(Out<char>& dst, const WCHAR* s, int precision) {
  size_t n = StrLenW(s);
  if (precision >= 0 && static_cast<size_t>(precision) < n) n = precision;
  dst = qv::ToUtf8(s, n);
}

template <class T>
void Pad(Out<T>& out, const Out<T>& piece, int width, bool left) {
  // A width of -1, meaning none was given, makes the fill negative, so neither loop runs. The fill
  // is counted in output units: "ab" in width 5 gets three blanks.
  int fill = width - static_cast<int>(piece.size());
  if (!left)
    for (int i = 0; i < fill; ++i) out += static_cast<T>(' ');
  out += piece;
  if (left)
    for (int i = 0; i < fill; ++i) out += static_cast<T>(' ');
}

// Runs snprintf with a C format of our own making and appends the ASCII result.
template <class T, class V>
bool PutNumber(Out<T>& out, const std::string& cfmt, V value) {
  // The first call only measures; the second needs one more byte for the terminator, which is not
  // appended to the output.
  int n = std::snprintf(nullptr, 0, cfmt.c_str(), value);
  if (n < 0 || n > kFormatMaxChars) return false;
  std::string buf(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(&buf[0], buf.size(), cfmt.c_str(), value);
  PutAscii(out, buf.data(), static_cast<size_t>(n));
  return true;
}

enum class Size { kDefault, kChar, kShort, kLong32, kLong64, kPtr, kLongDouble, kWide, kNarrow };

// %c and %s take the output's own width, %C and %S the other; h forces
// 8-bit, l and w wide.
template <class T>
bool IsWideArg(bool ownWidth, Size size) {
  // In wide output %s takes wide text and %S narrow; in 8-bit output it is the other way round.
  // The size prefix is tested first, so %hs is narrow and %ls wide in both.
  if (size == Size::kShort) return false;
  if (size == Size::kLong32 || size == Size::kWide) return true;
  return ownWidth == (sizeof(T) == 2);
}

// Builds the whole text in a string and copies it at the end, so dst stays untouched when -1 is
// returned. Arguments are taken in the order of the format: a star width, a star precision, then
// the value.
template <class T>
int FormatCore(T* dst, int cap, const T* fmt, va_list args) {
  if (!fmt || cap <= 0) return -1;
  Out<T> out;
  // One unit is kept for the terminator: a capacity of 8 takes up to 7 characters.
  const size_t limit = static_cast<size_t>(cap) - 1;
  const T* p = fmt;
  while (*p) {
    if (out.size() > limit) return -1;
    if (*p != '%') {
      out += *p++;
      continue;
    }
    ++p;
    if (*p == '%') {
      out += *p++;
      continue;
    }
    std::string flags;
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') flags += static_cast<char>(*p++);
    int width = -1;
    if (*p == '*') {
      width = va_arg(args, int);
      // As in C, a negative star width means left alignment: -8 acts like the flag '-' with width
      // 8.
      if (width < 0) {
        flags += '-';
        width = -width;
      }
      ++p;
    } else if (*p >= '0' && *p <= '9') {
      width = 0;
      while (*p >= '0' && *p <= '9') {
        width = width * 10 + (*p++ - '0');
        if (width > kFormatMaxChars) return -1;
      }
    }
    int precision = -1;
    if (*p == '.') {
      ++p;
      // A lone "." means precision 0, while a negative star precision counts as none given.
      precision = 0;
      if (*p == '*') {
        precision = va_arg(args, int);
        if (precision < 0) precision = -1;
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') {
          precision = precision * 10 + (*p++ - '0');
          if (precision > kFormatMaxChars) return -1;
        }
      }
    }
    // Catches a star width, which did not pass the check made for written digits.
    if (width > kFormatMaxChars) return -1;
    Size size = Size::kDefault;
    if (*p == 'h') {
      ++p;
      size = Size::kShort;
      if (*p == 'h') {
        ++p;
        size = Size::kChar;
      }
    } else if (*p == 'l') {
      ++p;
      size = Size::kLong32;  // a Windows long is 32 bits
      if (*p == 'l') {
        ++p;
        size = Size::kLong64;
      }
    } else if (*p == 'w') {
      ++p;
      size = Size::kWide;
    } else if (*p == 'L') {
      ++p;
      size = Size::kLongDouble;
    } else if (*p == 'q' || *p == 'j') {
      ++p;
      size = Size::kLong64;
    } else if (*p == 'z' || *p == 't') {
      ++p;
      size = Size::kPtr;
    } else if (*p == 'I') {
      ++p;
      // The second character is looked at only when the first matched, so the test does not run
      // past the end of the format.
      if (p[0] == '6' && p[1] == '4') {
        p += 2;
        size = Size::kLong64;
      } else if (p[0] == '3' && p[1] == '2') {
        p += 2;
        size = Size::kLong32;
      } else {
        size = Size::kPtr;
      }
    }
    const T conv = *p;
    // A format that ends in the middle of a conversion is refused.
    if (!conv) return -1;
    ++p;
    const bool left = flags.find('-') != std::string::npos;
    // The parsed parts are put together again for snprintf without the caller's size prefix:
    // "%05d" becomes "%05lld", and 42 prints as 00042.
    std::string cfmt = "%" + flags;
    if (width >= 0) cfmt += std::to_string(width);
    if (precision >= 0) cfmt += "." + std::to_string(precision);

    switch (conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        const bool isSigned = conv == 'd' || conv == 'i';
        long long sv = 0;
        unsigned long long uv = 0;
        switch (size) {
          case Size::kLong64:
          case Size::kPtr:
            if (isSigned) sv = va_arg(args, long long);
            else uv = va_arg(args, unsigned long long);
            break;
          case Size::kShort:
            // Small types arrive widened to int, and the casts cut them back: %hu with 65537
            // prints 1, and %hhd with 255 prints -1.
            if (isSigned) sv = static_cast<short>(va_arg(args, int));
            else uv = static_cast<unsigned short>(va_arg(args, unsigned));
            break;
          case Size::kChar:
            if (isSigned) sv = static_cast<signed char>(va_arg(args, int));
            else uv = static_cast<unsigned char>(va_arg(args, unsigned));
            break;
          // %ld and %lu land here too and read 32 bits, so a 64-bit value needs one of the 64-bit
          // prefixes.
          default:
            if (isSigned) sv = va_arg(args, int);
            else uv = va_arg(args, unsigned);
            break;
        }
        // Each value was widened to 64 bits above, so one length modifier serves every size.
        cfmt += "ll";
        cfmt += static_cast<char>(conv);
        bool ok = isSigned ? PutNumber(out, cfmt, sv) : PutNumber(out, cfmt, uv);
        if (!ok) return -1;
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        // A float arrives as a double. The L prefix is accepted but does not change what is read.
        double v = va_arg(args, double);
        cfmt += static_cast<char>(conv);
        if (!PutNumber(out, cfmt, v)) return -1;
        break;
      }
      case 'p': {
        void* v = va_arg(args, void*);
        // Sixteen upper-case hex digits without "0x"; flags, width and precision are not applied.
        if (!PutNumber(out, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(v))))
          return -1;
        break;
      }
      case 'c':
      case 'C': {
        bool wide = IsWideArg<T>(conv == 'c', size);
        int v = va_arg(args, int);
        Out<T> piece;
        if (wide) {
          // The character is converted as a one-unit text, so code 0 gives an empty piece and only
          // the padding is written.
          WCHAR w[2] = {static_cast<WCHAR>(v), 0};
          Convert(piece, w, -1);
        } else {
          char c[2] = {static_cast<char>(v), 0};
          Convert(piece, c, -1);
        }
        Pad(out, piece, width, left);
        break;
      }
      case 's':
      case 'S': {
        bool wide = IsWideArg<T>(conv == 's', size);
        Out<T> piece;
        if (wide) {
          const WCHAR* s = va_arg(args, const WCHAR*);
          Convert(piece, s ? s : u"(null)", precision);
        } else {
          const char* s = va_arg(args, const char*);
          Convert(piece, s ? s : "(null)", precision);
        }
        Pad(out, piece, width, left);
        break;
      }
      default:  // %n and unknown conversions are refused
        return -1;
    }
  }
  // The check at the top of the loop does not see what the last conversion added.
  if (out.size() > limit) return -1;
  std::copy(out.begin(), out.end(), dst);
  dst[out.size()] = 0;
  return static_cast<int>(out.size());
}

}  // namespace

int FormatTextV(WCHAR* out, int cap, const WCHAR* fmt, va_list args) {
  // FormatCore uses up the copy, so the caller can still walk its own list from the start.
  va_list copy;
  va_copy(copy, args);
  int r = FormatCore(out, cap, fmt, copy);
  va_end(copy);
  return r;
}

int FormatTextV(char* out, int cap, const char* fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int r = FormatCore(out, cap, fmt, copy);
  va_end(copy);
  return r;
}
