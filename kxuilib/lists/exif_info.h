// What a picture file's EXIF block says: its embedded preview, the date it
// was taken and the facts the information bar lists.
#pragma once

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/win/wintypes.h"

class CKXImage;

struct ST_ExifFacts {
  int64_t nPhotoTime = 0;  // seconds since 1970 (taken as UTC), 0 when unknown
  int nOrientation = 0;
  std::vector<std::pair<QString, QString>> items;  // English label, value as the file gives it
};

// False when the file carries no readable EXIF block.
bool ReadExifFacts(const WCHAR* path, ST_ExifFacts& facts);
// The preview picture stored in the EXIF block, turned upright; false without one.
bool LoadExifThumbnail(const WCHAR* path, CKXImage& out);
// The shooting date (EXIF original date, as written, taken as UTC seconds
// since 1970); false when the file has none.
bool GetPhotoDateEx(const WCHAR* path, int64_t& time);
