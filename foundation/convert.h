// Values to the texts the suite shows and back: hot keys, byte sizes, dates
// and times, and UTF-16 <-> "ANSI" (UTF-8 here) conversions.
#pragma once

#include <cstdint>

#include "foundation/tstring.h"

// Hot-key values: virtual-key code in bits 0-15, modifiers above.
enum : DWORD { HOTKEY_SHIFT = 0x10000, HOTKEY_CTRL = 0x20000, HOTKEY_ALT = 0x40000 };

// "Ctrl+", "Alt+", "Shift+" and the key's name; empty for keys without a name.
TStringW HotKeyToText(DWORD hotKey);
// "0", "1K", "%dK", "%.2fM" or "%.2fG", with " (1,234)" when asked; a text
// that does not fit the capacity is refused (empty), never cut.
void FormatByteSize(int64_t count, WCHAR* out, int capacity, bool withExactCount);
// Digits with "," between groups of three; out holds at least 27 characters.
void FormatThousands(int64_t count, WCHAR* out);

// Times are seconds since 1970-01-01 UTC; file times 100 ns steps since 1601.
int64_t FileTimeToTime64(int64_t fileTime, int64_t* out = nullptr);
int64_t MakeTime64UTC(int year, int month, int day, int hour, int minute, int second);
// Date numbers are year * 10000 + month * 100 + day; 0 is no date.
int64_t DateNumberToTime64(int dateNumber);
int FileTimeToDateNumber(int64_t fileTime);
int GetFileDateNumber(const WCHAR* path);  // last write, UTC; 0 when unreadable
int GetTodayDateNumber();

// Low bytes of the wide units against the bytes, both as signed 8-bit; a
// null text sorts first.
int StrCmpWA(const WCHAR* wide, const char* narrow);
// Conversions including the terminator; the length without it, 0 when the
// buffer is too small (size in bytes for 8-bit, in characters for wide).
int WideToAnsi(const WCHAR* text, char* out, int size);
int AnsiToWide(const char* text, WCHAR* out, int size);
int AnsiToWideString(const char* text, TStringW& out);
// Appends formatted text to the buffer's text. Returns the new length, the
// old length - 1 when formatting fails or does not fit (the buffer keeps its
// text), or 0 without writing when the buffer is full.
int AppendFormatA(char* buffer, int size, const char* format, ...);

// Valid UTF-8 (no overlong forms, surrogates or values above U+10FFFF); a
// sequence cut at the end counts as valid when allowCutEnd is set.
bool IsUtf8Text(const char* data, int bytes, bool allowCutEnd);
