/*
 * Checks the update client against a loopback server: how it compares versions, which server
 * values it accepts and stores, what it posts to the host window and when it sends statistics. A
 * test puts an update file on the server, Start binds a client to the shared configuration, the
 * fixed clock and the host window, and Take collects the messages a check posts. CheckUpdate has
 * finished its work when it returns, whereas the start-up check and the statistics run on threads,
 * so WaitForThreads has to come before their results are read. Clock and online state are globals
 * that SetUp resets.
 */
#include "core/update/nrquery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/nrcore.h"
#include "core/tests/core_fixture.h"
#include "foundation/convert.h"
#include "core/tests/update_fixture.h"

using coretest::U8;
using coretest::W;
using updatetest::HostWindow;
using updatetest::Posted;
using updatetest::UpdateServer;

namespace {

// The time and the online state the client sees; tests set them before the call that reads them.
int64_t gNow = 0;
int64_t FixedClock() { return gNow; }
bool gOnline = true;
bool FixedOnline() { return gOnline; }

// Noon by default, which leaves room for an earlier or later hour on the same day.
int64_t UtcTime(int y, int m, int d, int hh = 12) { return MakeTime64UTC(y, m, d, hh, 0, 0); }

class UpdateQuery : public coretest::PrivateHome {
 protected:
  void SetUp() override {
    PrivateHome::SetUp();
    coretest::App();
    // The client's calendar days must match the UTC times of the tests whatever the machine's zone
    // is; tzset makes the change take effect.
    setenv("TZ", "UTC", 1);
    tzset();
    base = web.Url("");
    // The three addresses differ in how parameters have to be joined: the first has no query and
    // needs "?", the second has one and needs "&", the third ends in "?" and needs nothing.
    daily = W(web.Url("/stat/daily"));
    month = W(web.Url("/stat/month?src=app"));
    first = W(web.Url("/stat/first?"));
    config = ST_NRQueryConfig{u"Quorvane Shows", u"1.2.9", base.c_str(), "/update.ini", "/update_cn.ini",
                              u"Nortaven\\Quorvane\\UpdateTest", daily.c_str(), month.c_str(), first.c_str(),
                              24, items, ""};
    gNow = UtcTime(2026, 3, 14);
    gOnline = true;
  }
  // LoadSetting reads the stored settings, so a test that wants one of them picked up there has to
  // write it before calling Start.
  void Start(CNRQuery& q) {
    q.Init(&config);
    q.LoadSetting();
    q.SetClock(FixedClock);
    q.SetOnlineTest(FixedOnline);
    q.SetMainWnd(host.GetSafeHwnd());
  }
  std::string base;
  std::u16string daily, month, first;
  // The null name ends the list. The client writes newer values into this array, so it cannot be
  // constant.
  ST_SrvLatestUpdateItem items[3] = {{u"QuorvaneRes", 20260101}, {u"Other", 5}, {nullptr, 0}};
  ST_NRQueryConfig config;
  UpdateServer web;
  HostWindow host;
};

// Mixes values to be taken with values to be refused. LatestURL and UpdateLog have schemes that
// are not allowed. FirstUseStat is present but empty and so clears the setting, while the monthly
// address is absent and so keeps the configured one.
const char* kNewer =
    "[Update]\r\nLatestVersion=1.2.10\r\nQueryPeriod=48\r\nSignature=c2ln\r\n"
    "[URL]\r\nLatestX64EXE=http://127.0.0.1:1/setup.exe\r\nLatestEXE=http://127.0.0.1:1/old.exe\r\n"
    "LatestInfo=First line|Second line\r\nLatestURL=ftp://example/\r\nUpdateLog=file:///etc/passwd\r\n"
    "DailyUseStat=http://127.0.0.1:1/d\r\nFirstUseStat=\r\n"
    "[SrvLatestUpdate]\r\nQuorvaneRes=20260301\r\n";

// Parts are compared as numbers, so 1.2.10 is newer than 1.2.9. Only parts present on both sides
// count: 1.2 to 1.2.1 is not newer. A part that is not a plain number ends the comparison without
// a newer version, but only when it is reached: 1.2 to 1.3. is settled at the second part, before
// the empty third one.
TEST(UpdateVersion, ComparesDottedDecimalParts) {
  struct Case { const char16_t* current; const char16_t* latest; bool newer; } cases[] = {
      {u"1.2.9", u"1.2.10", true}, {u"1.9.9", u"2.0", true},  {u"1.2", u"1.2.1", false},
      {u"1.2.1", u"1.2", false},   {u"1.2", u"1.2.0", false}, {u"1.2.9", u"1.2.9", false},
      {u"1.2.9", u"1.2a.10", false}, {u"1.b", u"1.c", false}, {u"1.2", u"", false},
      {u"", u"9.0", false},        {u"1..2", u"1.3", false},  {u"1.2", u"1.3.", true},
      {u"1", std::u16string(70, u'9').c_str(), false},  // a part over 63 characters
      // Parts are 64-bit: 2^32 does not wrap to 0, and a part past 2^64 - 1 is not newer.
      {u"1.2.9", u"4294967296.9", true}, {u"4294967296.1", u"4294967296.2", true},
      {u"4294967297", u"4294967296", false}, {u"1.2", u"18446744073709551615.0", true},
      {u"18446744073709551615", u"18446744073709551616", false}, {u"1", u"99999999999999999999", false},
  };
  CNRQuery q;
  for (const Case& c : cases)
    EXPECT_EQ(q.CompareVersion(c.current, c.latest), c.newer) << U8(c.current) << " -> " << U8(c.latest);
  // The test switch makes each version count as newer, even 1.0 after 9.9.
  q.m_bStartupUpdate = true;
  EXPECT_TRUE(q.CompareVersion(u"9.9", u"1.0"));
}

// The second argument admits magnet links in addition to http and https. The scheme is matched
// without case, and a scheme with no host behind it is refused.
TEST(UpdateVersion, AddressSchemes) {
  EXPECT_TRUE(IsAllowedAddress(u"HTTP://host/a.exe", false));
  EXPECT_TRUE(IsAllowedAddress(u"https://host/a.exe", false));
  EXPECT_FALSE(IsAllowedAddress(u"magnet:?xt=urn:btih:00", false));
  EXPECT_TRUE(IsAllowedAddress(u"magnet:?xt=urn:btih:00", true));
  for (const char16_t* bad : {u"file:///tmp/a.exe", u"ftp://h/a.exe", u"javascript:x", u"http://", u""})
    EXPECT_FALSE(IsAllowedAddress(bad, true)) << U8(bad);
}

TEST_F(UpdateQuery, NewerVersionPostsAndStoresTheServersValues) {
  web.Put("/update.ini", kNewer);
  CNRQuery q;
  Start(q);
  q.CheckUpdate(true);
  auto got = host.Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, WM_NRQUERY_NEWVERSION);
  // wParam carries the argument of CheckUpdate: 1 for a check the user asked for, 0 at start-up.
  EXPECT_EQ(got[0].wParam, 1u);
  EXPECT_EQ(U8(q.m_szLatestVersion), "1.2.10");
  EXPECT_EQ(U8(q.m_szLatestEXE), "http://127.0.0.1:1/setup.exe");  // the 64-bit entry wins
  EXPECT_EQ(U8(q.m_szLatestInfo), "First line|Second line");
  EXPECT_STREQ(q.m_szLatestSignature, "c2ln");
  EXPECT_EQ(U8(q.m_szLatestURL), "");      // not a web address
  EXPECT_TRUE(q.m_strUpdateLog.IsEmpty());  // file: is ignored
  EXPECT_EQ(U8(q.m_strDailyUseStat), "http://127.0.0.1:1/d");
  EXPECT_TRUE(q.m_strFirstUseStat.IsEmpty());  // an empty value switches it off
  EXPECT_EQ(U8(q.m_strMonthUseStat), U8(month.c_str()));
  EXPECT_EQ(q.m_nQueryPeriod, 48);
  // The server names only the first item, so its value is replaced in the caller's array and the
  // second keeps its own.
  EXPECT_EQ(items[0].nValue, 20260301);
  EXPECT_EQ(items[1].nValue, 5);
  // Saved: a fresh client sees them.
  CNRQuery again;
  Start(again);
  EXPECT_EQ(again.m_nQueryPeriod, 48);
  EXPECT_EQ(U8(again.m_strDailyUseStat), "http://127.0.0.1:1/d");
  // Still one request, so the second client got its values from the stored settings.
  auto targets = web.Targets();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0], "/update.ini");
  EXPECT_NE(web.server.Requests()[0].find("User-Agent: Quorvane/1.2.9\r\n"), std::string::npos);
}

// The server's period is taken only within what the start-up schedule can
// use; otherwise the period in use and the stored one stay.
TEST_F(UpdateQuery, QueryPeriodOutsideTheScheduleIsIgnored) {
  // The order of the rows matters, since each client starts with the period the row before it
  // stored. 48 survives the refused values after it, 1 and 8784 are the accepted ends of the
  // range, and "junk" leaves 8784 in place.
  struct Case {
    const char* value;
    int32_t period;
  } cases[] = {
      {"48", 48}, {"0", 48}, {"-2147483648", 48}, {"2147483647", 48}, {"-1", 48}, {"8785", 48},
      {"1", 1}, {"8784", 8784}, {"junk", 8784},
  };
  for (const Case& c : cases) {
    web.Put("/update.ini", std::string("[Update]\r\nLatestVersion=1.2.9\r\nQueryPeriod=") + c.value + "\r\n");
    CNRQuery q;
    Start(q);
    q.CheckUpdate(false);
    EXPECT_EQ(q.m_nQueryPeriod, c.period) << c.value;
    // A second client reads the store, which shows that a refused value was not written either.
    CNRQuery again;
    Start(again);
    EXPECT_EQ(again.m_nQueryPeriod, c.period) << c.value;
  }
  // A stored period out of range (written by an older version) gives way to the configured one.
  CNRQuery q;
  // The key is set by hand because the bad value has to be stored before Start loads it.
  q.m_cfg.SetSubKey(config.szSubKey);
  q.m_cfg.SetInt(nullptr, u"QueryPeriod", -2147483647 - 1);
  Start(q);
  EXPECT_EQ(q.m_nQueryPeriod, config.nQueryPeriod);
}

TEST_F(UpdateQuery, ResultsOfTheOtherChecks) {
  // A manual check answers with a message when there is nothing new or the file cannot be read;
  // the same results at start-up stay silent. A file without a version key posts nothing even when
  // asked for, and neither does a newer version without an installer address of an allowed scheme.
  struct Case {
    const char* name;
    std::string file;  // empty: not served
    bool manual;
    std::vector<UINT> posted;
  } cases[] = {
      {"same version", "[Update]\nLatestVersion=1.2.9\n[URL]\nLatestEXE=http://h/a.exe\n", true, {WM_NRQUERY_NONEWVERSION}},
      {"empty version", "[Update]\nLatestVersion=\n", true, {WM_NRQUERY_NONEWVERSION}},
      {"unreadable", "", true, {WM_NRQUERY_UNREADABLE}},
      {"unreadable at start-up", "", false, {}},
      {"same version at start-up", "[Update]\nLatestVersion=1.2.9\n", false, {}},
      {"no version key", "[Update]\nQueryPeriod=5\n", true, {}},
      {"newer without installer", "[Update]\nLatestVersion=2.0\n", true, {}},
      {"newer with a file: installer", "[Update]\nLatestVersion=2.0\n[URL]\nLatestEXE=file:///bin/sh\n", true, {}},
      {"newer, magnet installer", "[Update]\nLatestVersion=2.0\n[URL]\nLatestEXE=magnet:?xt=urn:btih:ab\n", false, {WM_NRQUERY_NEWVERSION}},
      {"overlong version", "[Update]\nLatestVersion=" + std::string(300, '9') + "\n", true, {WM_NRQUERY_NONEWVERSION}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing first makes an empty entry a 404 and not the file of the row before.
    web.Clear();
    if (!c.file.empty()) web.Put("/update.ini", c.file);
    CNRQuery q;
    Start(q);
    q.CheckUpdate(c.manual);
    std::vector<UINT> msgs;
    // Take waits its full time, so a second, unwanted message would show up as well.
    for (const Posted& p : host.Take(150)) msgs.push_back(p.msg);
    EXPECT_EQ(msgs, c.posted);
  }
}

TEST_F(UpdateQuery, UpdateFileIsReadUpToItsLimitAndNotWithoutAServer) {
  // The version key sits beyond the first 4096 bytes: not seen.
  std::string big = "[Update]\r\n;" + std::string(5000, 'x') + "\r\nLatestVersion=3.0\r\n";
  web.Put("/update.ini", big);
  CNRQuery q;
  Start(q);
  q.CheckUpdate(true);
  EXPECT_TRUE(host.Take(150).empty());
  // Longer than the limit too, but the keys stand before the cut, so the part that was read is
  // enough for a result.
  std::string cut = "[Update]\r\nLatestVersion=3.0\r\n[URL]\r\nLatestEXE=http://h/a.exe\r\n;" + std::string(5000, 'x');
  web.Put("/update.ini", cut);
  q.CheckUpdate(true);
  auto got = host.Take(150);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, WM_NRQUERY_NEWVERSION);

  // The client reads the configuration through the pointer it got in Start, so the change reaches
  // it. Without a server the check reports an unreadable file and sends no request.
  config.szServerURL = "";
  size_t before = web.Targets().size();
  q.CheckUpdate(true);
  got = host.Take(150);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, WM_NRQUERY_UNREADABLE);
  EXPECT_EQ(web.Targets().size(), before);
}

TEST_F(UpdateQuery, TestSwitchReadsTheFileBesideTheProgram) {
  std::string name = "update_local_test.ini";
  std::ofstream(coretest::ProgramFolder() + name) << "[Update]\nLatestVersion=1.2.9\n";
  config.szUpdateFile = "update_local_test.ini";
  CNRQuery q;
  q.m_cfg.SetSubKey(config.szSubKey);
  // Stored before Start, because LoadSetting turns it into m_bUseLocalFile.
  q.m_cfg.SetInt(u"UpdateTest", u"UseLocalFile", 1);
  Start(q);
  ASSERT_TRUE(q.m_bUseLocalFile);
  EXPECT_FALSE(q.m_bStartupUpdate);
  q.CheckUpdate(true);
  auto got = host.Take(150);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, WM_NRQUERY_NONEWVERSION);
  // An empty file counts as unreadable, unlike one that has content but no version key, which
  // posts nothing.
  std::ofstream(coretest::ProgramFolder() + name, std::ios::trunc).close();  // empty: unreadable
  q.CheckUpdate(true);
  got = host.Take(150);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, WM_NRQUERY_UNREADABLE);
  // The program's folder is not part of the private home, so the file has to be removed here.
  std::remove((coretest::ProgramFolder() + name).c_str());
  EXPECT_TRUE(web.Targets().empty());
}

TEST_F(UpdateQuery, ChineseInterfaceReadsItsOwnFile) {
  web.Put("/update_cn.ini", "[Update]\nLatestVersion=1.0\n");
  gMultiLanguage.m_strEffective = u"Chinese (Simplified)";
  CNRQuery q;
  Start(q);
  q.CheckUpdate(true);
  gMultiLanguage.m_strEffective = u"chinese";
  q.CheckUpdate(true);
  // The language object is global, so the name is cleared again for later tests.
  gMultiLanguage.m_strEffective = u"";
  auto targets = web.Targets();
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0], "/update_cn.ini");
  EXPECT_EQ(targets[1], "/update.ini");  // the word must be capitalised
}

TEST_F(UpdateQuery, StartupCheckRunsOncePerPeriod) {
  web.Put("/update.ini", "[Update]\nLatestVersion=9.0\n[URL]\nLatestEXE=http://h/a.exe\n");
  const int64_t period = 24 * 3600;
  // The period must be exceeded: after exactly 86400 seconds nothing runs, after 86401 it does. A
  // last check in the future counts as due; otherwise a clock set back would hold off checks until
  // it caught up. Offline, the check is skipped.
  struct Case { const char* name; int64_t last; bool online; bool runs; } cases[] = {
      {"never checked", 0, true, true},
      {"exactly one period ago", gNow - period, true, false},
      {"one second more", gNow - period - 1, true, true},
      {"clock turned back", gNow + 10, true, true},
      {"offline", 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CNRQuery q;
    Start(q);
    q.m_cfg.SetInt64(nullptr, u"LastCheckUpdate", c.last);
    gOnline = c.online;
    q.CheckUpdateStartup();
    // The thread has to end before the messages are counted and before q goes out of scope.
    ASSERT_TRUE(q.WaitForThreads(5000));
    auto got = host.Take(100);
    EXPECT_EQ(got.size(), c.runs ? 1u : 0u);
    if (c.runs) {
      EXPECT_EQ(got[0].msg, WM_NRQUERY_NEWVERSION);
      EXPECT_EQ(got[0].wParam, 0u);
    }
    // A check that ran stores the current time; a skipped one leaves the old stamp, so it stays
    // due once the machine is online.
    EXPECT_EQ(q.m_cfg.GetInt64(nullptr, u"LastCheckUpdate", -1), c.runs ? gNow : c.last);
  }
  gOnline = true;
}

TEST_F(UpdateQuery, StatisticsFollowTheirDailyMonthlyAndFirstUseSchedule) {
  // Spaces become underscores in the parameters, for the language as for the product name.
  std::string lang = U8(gMultiLanguage.GetLanguageName(false));
  std::replace(lang.begin(), lang.end(), ' ', '_');
  const std::string q1 = "ver=1.2.9&App=Quorvane_Shows&Lang=" + lang;
  // The steps share one client and build on each other. The first use sends all three reports, a
  // later hour of the same day none, a new day the daily one, and the first of April both daily
  // and monthly.
  struct Step { const char* name; int64_t when; std::vector<std::string> sent; } steps[] = {
      {"first use", UtcTime(2026, 3, 14), {"/stat/first?" + q1, "/stat/daily?" + q1, "/stat/month?src=app&" + q1}},
      {"same day", UtcTime(2026, 3, 14, 20), {}},
      {"next day", UtcTime(2026, 3, 15), {"/stat/daily?" + q1}},
      {"next month", UtcTime(2026, 4, 1), {"/stat/daily?" + q1, "/stat/month?src=app&" + q1}},
      {"again that day", UtcTime(2026, 4, 1, 23), {}},
  };
  CNRQuery q;
  Start(q);
  // The server keeps every request, so each step looks only at those past this count.
  size_t seen = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    gNow = s.when;
    q.Statistics();
    ASSERT_TRUE(q.WaitForThreads(5000));
    auto targets = web.Targets();
    std::vector<std::string> fresh(targets.begin() + static_cast<long>(seen), targets.end());
    seen = targets.size();
    // The reports may arrive in any order, so both lists are sorted before they are compared.
    std::sort(fresh.begin(), fresh.end());
    std::vector<std::string> want = s.sent;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(fresh, want);
  }
  EXPECT_EQ(U8(q.m_cfg.GetString(nullptr, u"LastDailyUse", u"")), "2026-04-01");
  EXPECT_EQ(U8(q.m_cfg.GetString(nullptr, u"LastMonthUse", u"")), "2026-04");

  gOnline = false;  // offline: nothing, and the dates stay
  gNow = UtcTime(2026, 5, 2);
  q.Statistics();
  ASSERT_TRUE(q.WaitForThreads(5000));
  // The unchanged count and dates mean the reports are still due when the machine is online again.
  EXPECT_EQ(web.Targets().size(), seen);
  EXPECT_EQ(U8(q.m_cfg.GetString(nullptr, u"LastDailyUse", u"")), "2026-04-01");
  gOnline = true;

  // Test switch: every call sends daily and monthly; an empty address sends nothing.
  q.m_bStartupStatistics = true;
  // With the monthly address empty, each of the two calls sends just the daily report, which gives
  // the two extra requests.
  q.m_strMonthUseStat = u"";
  q.Statistics();
  q.Statistics();
  ASSERT_TRUE(q.WaitForThreads(5000));
  EXPECT_EQ(web.Targets().size(), seen + 2);
}

TEST_F(UpdateQuery, DatedItemsAreFoundWithoutCaseAndNeverLaterThanToday) {
  CNRQuery q;
  Start(q);
  EXPECT_EQ(q.GetSrvLatestUpdate(u"QUORVANERES"), 20260101);
  // A date after the clock's day is cut back to that day, so 20991231 reads as 20260314.
  items[0].nValue = 20991231;
  EXPECT_EQ(q.GetSrvLatestUpdate(u"quorvaneres"), 20260314);
  EXPECT_EQ(q.GetSrvLatestUpdate(u"Missing"), -1);
  // No list at all gives the same -1 as an unknown name.
  config.pSrvLatestUpdate = nullptr;
  EXPECT_EQ(q.GetSrvLatestUpdate(u"QuorvaneRes"), -1);
}

}  // namespace

// A server that trickles the update file keeps no thread past the exit.
TEST_F(UpdateQuery, ExitCancelsACheckThatTrickles) {
  // The body goes out in 15 pieces with 300 ms after each, about 4.5 seconds, which is longer than
  // the 3 seconds the threads get to end.
  web.Put("/update.ini", "[Update]\nLatestVersion=9.0\n" + std::string(60000, '\n'));
  web.chunkPauseMs = 300;
  CNRQuery q;
  Start(q);
  q.CheckUpdateStartup();
  // The cancel must meet a check already under way, so the test first waits until the server has
  // seen the request.
  QElapsedTimer asked;
  asked.start();
  while (web.Targets().empty() && asked.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_EQ(web.Targets().size(), 1u);
  QElapsedTimer t;
  t.start();
  // The cancel comes first; WaitForThreads then only waits for the threads to notice it.
  q.CancelThreads();
  const bool ended = q.WaitForThreads(3000);
  std::printf("threads ended %lld ms after the cancel\n", static_cast<long long>(t.elapsed()));
  EXPECT_TRUE(ended);
  // A cancelled check must not post a result to the window.
  EXPECT_TRUE(host.Take(100).empty());
  web.chunkPauseMs = 0;
}
