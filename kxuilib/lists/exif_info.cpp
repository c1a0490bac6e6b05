/*
 * Reads a picture's EXIF block with libexif and turns it into labelled facts, a photo time, an
 * orientation and an upright preview. ReadExifFacts and LoadExifThumbnail each open the file anew,
 * so calls share no state; GetPhotoDateEx builds on the first and the thumbnail cache's preview
 * loader on the second. An ExifPtr holds the open block and drops it on every way out.
 */
#include "kxuilib/lists/exif_info.h"

#include <libexif/exif-data.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include "kximage/kximage.h"
#include "kxuilib/lists/thumbnail_cache.h"
#include "platform/win/text.h"

namespace {

struct ExifDeleter {
  void operator()(ExifData* d) const { exif_data_unref(d); }
};
typedef std::unique_ptr<ExifData, ExifDeleter> ExifPtr;

ExifPtr Open(const WCHAR* path) {
  if (!path || !*path) return ExifPtr();
  return ExifPtr(exif_data_new_from_file(qv::ToUtf8(path).c_str()));
}

QString Value(ExifData* d, ExifTag tag) {
  ExifEntry* e = exif_data_get_entry(d, tag);
  if (!e) return QString();
  char buf[256] = {0};
  // One byte less than the buffer is offered, so the zeroed last byte still ends the text when a
  // long value is cut.
  exif_entry_get_value(e, buf, sizeof(buf) - 1);
  return QString::fromUtf8(buf).trimmed();
}

int Orientation(ExifData* d) {
  ExifEntry* e = exif_data_get_entry(d, EXIF_TAG_ORIENTATION);
  // The data is read as a 16-bit number only if the entry says it holds one; 0 stands for no
  // usable orientation.
  if (!e || e->format != EXIF_FORMAT_SHORT || e->components < 1) return 0;
  return exif_get_short(e->data, exif_data_get_byte_order(d));
}

// "YYYY:MM:DD HH:MM:SS" as seconds since 1970; 0 when malformed.
int64_t ParseExifTime(const QString& text) {
  int y, mo, da, h, mi, s;
  if (std::sscanf(text.toLatin1().constData(), "%d:%d:%d %d:%d:%d", &y, &mo, &da, &h, &mi, &s) != 6) return 0;
  if (y < 1970 || mo < 1 || mo > 12 || da < 1 || da > 31) return 0;
  struct tm t = {};
  // struct tm counts years from 1900 and months from 0: 2021:03:05 becomes 121, 2 and 5.
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = da;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  // timegm takes the fields as UTC, so the machine's time zone does not matter.
  return static_cast<int64_t>(timegm(&t));
}

}  // namespace

bool ReadExifFacts(const WCHAR* path, ST_ExifFacts& facts) {
  ExifPtr d = Open(path);
  if (!d) return false;
  facts = ST_ExifFacts();
  facts.nOrientation = Orientation(d.get());
  QString taken = Value(d.get(), EXIF_TAG_DATE_TIME_ORIGINAL);
  if (taken.isEmpty()) taken = Value(d.get(), EXIF_TAG_DATE_TIME);
  facts.nPhotoTime = ParseExifTime(taken);
  const std::pair<const char*, ExifTag> rows[] = {
      {"Camera maker", EXIF_TAG_MAKE},         {"Camera model", EXIF_TAG_MODEL},
      {"Date taken", EXIF_TAG_DATE_TIME_ORIGINAL}, {"Exposure time", EXIF_TAG_EXPOSURE_TIME},
      {"F-stop", EXIF_TAG_FNUMBER},            {"ISO speed", EXIF_TAG_ISO_SPEED_RATINGS},
      {"Focal length", EXIF_TAG_FOCAL_LENGTH}, {"Flash", EXIF_TAG_FLASH},
      {"Software", EXIF_TAG_SOFTWARE},
  };
  for (const auto& r : rows) {
    QString v = Value(d.get(), r.second);
    if (!v.isEmpty()) facts.items.emplace_back(QString::fromLatin1(r.first), v);
  }
  return true;
}

bool LoadExifThumbnail(const WCHAR* path, CKXImage& out) {
  ExifPtr d = Open(path);
  if (!d || !d->data || d->size == 0) return false;
  if (!out.Decode(d->data, d->size)) return false;
  int o = Orientation(d.get());
  // Anything outside 1 to 8, including 0 for none, is handled as 1.
  return out.RotateExif(o >= 1 && o <= 8 ? o : 1);
}

CQVImageFile* CQVThumbnailCache::LoadExifPreviewImage(const WCHAR* path) {
  CKXImage thumb;
  if (!LoadExifThumbnail(path, thumb)) return nullptr;
  // The caller owns the returned image.
  auto* img = new CQVImageFile;
  img->Transfer(thumb);
  return img;
}

bool GetPhotoDateEx(const WCHAR* path, int64_t& time) {
  ST_ExifFacts facts;
  if (!ReadExifFacts(path, facts) || facts.nPhotoTime <= 0) return false;
  time = facts.nPhotoTime;
  return true;
}
