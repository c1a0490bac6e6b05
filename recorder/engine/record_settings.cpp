/*
 * Turns the recorder's settings into what a recording needs: a frame rate, a save folder and an
 * output path. CRecordEngine::Record parses the rate and falls back to the default folder when
 * none is set; the recording thread then has the dated file name built, which creates the folder
 * again if it has gone. No state is kept between calls.
 */
#include "recorder/engine/record_settings.h"

#include <sys/time.h>

#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/win/text.h"

namespace {
constexpr size_t kMaxRecordPath = 259;

// Judged by is_directory, since create_directories also returns false for a folder that already
// exists. The error_code overloads report failure without throwing.
bool EnsureFolder(const std::u16string& folder) {
  std::error_code ec;
  const std::filesystem::path p(qv::ToUtf8(folder));
  std::filesystem::create_directories(p, ec);
  return std::filesystem::is_directory(p, ec);
}
}  // namespace

std::u16string GetDefaultSaveFolder() {
  QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  if (videos.isEmpty()) videos = QDir::homePath() + QStringLiteral("/Videos");
  const QString folder = videos + QStringLiteral("/Quorvane Record");
  const std::u16string result(reinterpret_cast<const char16_t*>(folder.utf16()), folder.size());
  EnsureFolder(result);
  return result;
}

// Parsing stops at the first character that doesn't fit, so a unit after the number is ignored.
// "29.97 fps" gives 29, then adds 9 x 0.1 and 7 x 0.01.
double FrameRateFromText(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  double value = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, digits = true) value = value * 10 + (text[i] - u'0');
  if (i < text.size() && text[i] == u'.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, scale /= 10, digits = true)
      value += (text[i] - u'0') * scale;
  }
  // A lone "." has no digits and gives 0, which Record refuses as below 1.
  return digits ? value : 0;
}

bool MakeRecordFileName(const std::u16string& folder, const WCHAR* ext, std::u16string* path) {
  if (folder.empty() || !ext || !path) return false;
  std::u16string dir = folder;
  for (auto& c : dir)
    if (c == u'\\') c = u'/';
  if (dir.back() != u'/') dir += u'/';
  if (!EnsureFolder(dir)) return false;
  timeval tv;
  gettimeofday(&tv, nullptr);
  tm local;
  const time_t secs = tv.tv_sec;
  localtime_r(&secs, &local);
  char stamp[64];
  // The stamp ends with the dot, so ext comes without one. 5 March 2024, 14:05:09.37 gives
  // "20240305-1405093.".
  std::snprintf(stamp, sizeof stamp, "%d%02d%02d-%02d%02d%02d%01d.", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(tv.tv_usec / 100000));
  std::u16string name = dir + qv::FromUtf8(stamp) + ext;
  if (name.size() > kMaxRecordPath) return false;  // refused, never cut short
  *path = std::move(name);
  return true;
}
