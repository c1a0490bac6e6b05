/*
 * Holds the update client's record and fills its address and key fields from the settings. The
 * record has only pointers, so the texts live in a static object beside it. Load the settings
 * before CNRQuery::Init, which copies the statistics addresses.
 */
#include "core/update/quorvane_config.h"

#include <string>

#include "foundation/cfg.h"
#include "platform/win/text.h"

ST_NRQueryConfig QuorvaneConfig = {
    u"QuorvaneTools",      // szAppName
    u"2.3.0",              // szVersion
    "",                    // szServerURL
    "",                    // szUpdateFile
    "",                    // szUpdateFileChinese
    u"Nortaven\\Quorvane", // szSubKey
    u"",                   // szDailyUseStat
    u"",                   // szMonthUseStat
    u"",                   // szFirstUseStat
    24 * 7,                // nQueryPeriod, hours
    nullptr,               // pSrvLatestUpdate
    "",                    // szPublicKey
};

namespace {

// The texts the record points at.
struct ConfigTexts {
  std::string server, updateFile, updateFileChinese, publicKey;
  TStringW daily, month, first;
};

// Built on first use and kept until the process ends, so the record's pointers outlast the loading
// function.
ConfigTexts& Texts() {
  static ConfigTexts texts;
  return texts;
}

}  // namespace

void LoadQuorvaneConfigSettings() {
  CCfg cfg;
  // The same sub key as szSubKey above; keep the two equal.
  cfg.SetSubKey(u"Nortaven\\Quorvane");
  ConfigTexts& t = Texts();
  auto narrow = [&](const WCHAR* name) { return qv::ToUtf8(cfg.GetString(u"Update", name, u"").c_str()); };
  t.server = narrow(u"ServerURL");
  t.updateFile = narrow(u"UpdateFile");
  t.updateFileChinese = narrow(u"UpdateFileChinese");
  t.publicKey = narrow(u"PublicKey");
  t.daily = cfg.GetString(u"Update", u"DailyUseStat", u"");
  t.month = cfg.GetString(u"Update", u"MonthUseStat", u"");
  t.first = cfg.GetString(u"Update", u"FirstUseStat", u"");
  // Set after all the texts are assigned, since assigning can move a string's buffer. A repeated
  // call replaces texts that the record still points at, so no client thread may be reading them
  // then.
  QuorvaneConfig.szServerURL = t.server.c_str();
  QuorvaneConfig.szUpdateFile = t.updateFile.c_str();
  QuorvaneConfig.szUpdateFileChinese = t.updateFileChinese.c_str();
  QuorvaneConfig.szPublicKey = t.publicKey.c_str();
  QuorvaneConfig.szDailyUseStat = t.daily.c_str();
  QuorvaneConfig.szMonthUseStat = t.month.c_str();
  QuorvaneConfig.szFirstUseStat = t.first.c_str();
}
