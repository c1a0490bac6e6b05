// Integers as digit texts in bases 2 to 36, and MD5 digests (libmd) as 32
// upper-case hexadecimal characters.
#pragma once

#include <cstdint>

#include "foundation/tstring.h"

// Digits 0-9 then a-z, "-" for negative values; empty for a base outside
// 2..36. The buffer holds at least 66 characters. Returns the buffer.
WCHAR* Int64ToStrW(int64_t value, WCHAR* buffer, int base);
// Upper-case digits; "-" only in base 10, other bases take the value as
// unsigned; empty for a base outside 2..36. Returns the buffer (34 bytes).
char* HexDigitTextA(int32_t value, char* buffer, int base);
char* StrUpperAscii(char* text);
// Digest text of the bytes into a buffer of at least 33 bytes.
char* MD5ToHexString(const void* data, DWORD bytes, char* buffer);
// Digest text of a whole file into a buffer of 33 characters; returns the
// file's size (0, and an empty buffer, when unreadable or empty).
int64_t GetFileMD5(const WCHAR* path, WCHAR* buffer);
TStringW GetFileMD5Text(const WCHAR* path);
