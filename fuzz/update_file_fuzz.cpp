// The update file as the update check reads it: parsed as INI text from the
// 4096-byte buffer, every key it looks at read into buffers of its sizes,
// and the version compared. Nothing crashes or reads past a buffer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/inifile.h"
#include "core/update/nrquery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> buffer(CNRQuery::kUpdateFileBytes + 1, 0);
  std::memcpy(buffer.data(), data, size < CNRQuery::kUpdateFileBytes ? size : CNRQuery::kUpdateFileBytes);
  CINIFile ini;
  ini.LoadFromBuffer(buffer.data(), CNRQuery::kUpdateFileBytes);
  struct Key {
    const char16_t* section;
    const char16_t* key;
    int chars;
  } keys[] = {{u"Update", u"LatestVersion", CNRQuery::kVersionChars}, {u"Update", u"Signature", 1024},
              {u"URL", u"LatestURL", CNRQuery::kUrlChars},           {u"URL", u"LatestX64EXE", CNRQuery::kUrlChars},
              {u"URL", u"LatestEXE", CNRQuery::kUrlChars},           {u"URL", u"LatestInfo", CNRQuery::kInfoChars},
              {u"URL", u"DailyUseStat", 1024},                       {u"URL", u"UpdateLog", 1024}};
  std::vector<char16_t> value(CNRQuery::kInfoChars);
  CNRQuery query;
  for (const Key& k : keys) {
    if (ini.GetString(value.data(), k.chars, k.section, k.key, u"")) {
      query.CompareVersion(u"1.2.9", value.data());
      IsAllowedAddress(value.data(), true);
    }
  }
  ini.GetInt(u"Update", u"QueryPeriod", 24);
  ini.GetInt(u"SrvLatestUpdate", u"QuorvaneRes", 0);
  return 0;
}
