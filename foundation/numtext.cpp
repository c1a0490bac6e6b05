/*
 * Writes integers as digit text and MD5 digests as hexadecimal text. Both number functions check
 * the base, split off the sign and share one digit writer, which collects the digits backwards.
 * Digest bytes go through HexDigitTextA one at a time, so digests of memory and of files come out
 * in the same form. GetFileMD5 reads through the file wrappers and reports success as a non-zero
 * size, which GetFileMD5Text tests.
 */
#include "foundation/numtext.h"

#include <md5.h>

#include <vector>

#include "foundation/pathfunc.h"

namespace {
// Digits of a magnitude, most significant first, after an optional sign.
template <class T>
T* WriteDigits(T* buffer, uint64_t magnitude, bool negative, int base, const char* table) {
  T* p = buffer;
  if (negative) *p++ = '-';
  // Base 2 needs the most room, 64 digits for a 64-bit magnitude. The loop below runs once even
  // for zero, so 0 gives "0" and not an empty text.
  char rev[65];
  int n = 0;
  do {
    rev[n++] = table[magnitude % base];
    magnitude /= base;
  } while (magnitude);
  while (n) *p++ = static_cast<T>(rev[--n]);
  *p = 0;
  return buffer;
}

void DigestText(const uint8_t digest[MD5_DIGEST_LENGTH], char* out) {
  for (int i = 0; i < MD5_DIGEST_LENGTH; ++i) {
    char two[4];
    HexDigitTextA(digest[i], two, 16);
    // HexDigitTextA writes no leading zeros: the byte 0x0A arrives as "A" and is padded to "0A"
    // here.
    if (!two[1]) {
      two[1] = two[0];
      two[0] = '0';
    }
    out[2 * i] = two[0];
    out[2 * i + 1] = two[1];
  }
  out[2 * MD5_DIGEST_LENGTH] = 0;
  StrUpperAscii(out);
}
}  // namespace

WCHAR* Int64ToStrW(int64_t value, WCHAR* buffer, int base) {
  if (!buffer) return buffer;
  buffer[0] = 0;
  if (base < 2 || base > 36) return buffer;
  // The magnitude in unsigned arithmetic also covers the most negative value.
  uint64_t mag = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return WriteDigits(buffer, mag, value < 0, base, "0123456789abcdefghijklmnopqrstuvwxyz");
}

char* HexDigitTextA(int32_t value, char* buffer, int base) {
  if (!buffer) return buffer;
  buffer[0] = 0;
  if (base < 2 || base > 36) return buffer;
  // In base 16 the value -1 is taken as its 32 bits and gives "FFFFFFFF"; in base 10 it gives
  // "-1".
  bool negative = base == 10 && value < 0;
  uint64_t mag = negative ? 0 - static_cast<uint64_t>(static_cast<int64_t>(value)) : static_cast<uint32_t>(value);
  return WriteDigits(buffer, mag, negative, base, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

char* StrUpperAscii(char* text) {
  for (char* p = text; p && *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
  return text;
}

char* MD5ToHexString(const void* data, DWORD bytes, char* buffer) {
  if (!buffer) return buffer;
  MD5_CTX ctx;
  MD5Init(&ctx);
  if (data && bytes) MD5Update(&ctx, static_cast<const uint8_t*>(data), bytes);
  uint8_t digest[MD5_DIGEST_LENGTH];
  MD5Final(digest, &ctx);
  DigestText(digest, buffer);
  return buffer;
}

int64_t GetFileMD5(const WCHAR* path, WCHAR* buffer) {
  if (buffer) buffer[0] = 0;
  FILEHANDLE h;
  if (!buffer || !FileOpen(path, &h, FILE_OPEN_READ)) return 0;
  int64_t size = FileGetSize(h);
  if (size <= 0) {
    FileClose(h);
    return 0;
  }
  // Streamed in blocks, so files of any size digest without holding them.
  MD5_CTX ctx;
  MD5Init(&ctx);
  std::vector<uint8_t> block(1 << 20);
  int64_t total = 0;
  // FileRead returns 0 at the end and on an error alike, so the byte total is what tells a full
  // read from a broken one.
  for (DWORD n; (n = FileRead(h, block.data(), static_cast<DWORD>(block.size()))) > 0; total += n)
    MD5Update(&ctx, block.data(), n);
  FileClose(h);
  uint8_t digest[MD5_DIGEST_LENGTH];
  MD5Final(digest, &ctx);
  if (total != size) return 0;  // changed or unreadable while we read it
  char text[2 * MD5_DIGEST_LENGTH + 1];
  DigestText(digest, text);
  StrCopyAtoW(buffer, text);
  return size;
}

TStringW GetFileMD5Text(const WCHAR* path) {
  WCHAR text[2 * MD5_DIGEST_LENGTH + 1];
  return GetFileMD5(path, text) > 0 ? TStringW(text) : TStringW();
}
