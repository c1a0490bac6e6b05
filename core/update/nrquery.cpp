/*
 * Asks a configured server for an update file in INI form, compares its version with the running
 * one and posts the outcome to the host window; it also sends usage-count requests. Init stores
 * the record and its defaults, and LoadSetting then lays the saved settings over them, so the two
 * run in that order. CheckUpdate fetches through ReadURLFile, takes periods, addresses and row
 * values into the members, saves them, and fills the m_szLatest fields before it posts a new
 * version. The start-up check and the statistics requests run through StartThread, whose count and
 * closing flag let the destructor wait for work still running.
 */
#include "core/update/nrquery.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/inifile.h"
#include "core/nrcore.h"
#include "foundation/httpdownload.h"
#include "foundation/pathfunc.h"
#include "platform/win/text.h"

namespace {

constexpr int kUrlLimit = 1023;      // bytes of the update file's address
constexpr int kIniValueChars = 1024; // longest value of the update file, with its end
constexpr int kVersionPartChars = 64;
constexpr int kMaxUpdateFileBody = 64 * 1024;
constexpr int kStatisticsAnswerBytes = 4096;  // read and dropped

const WCHAR* OrEmpty(const WCHAR* s) { return s ? s : u""; }
const char* OrEmptyA(const char* s) { return s ? s : ""; }

int64_t SystemClock() { return static_cast<int64_t>(time(nullptr)); }

// Only text is folded, so prefix has to be lower case. A text shorter than the prefix stops at its
// end zero, which matches no prefix character, so nothing behind it is read.
bool StartsWithNoCase(const WCHAR* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix) {
    WCHAR c = *text;
    if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
    if (c != static_cast<WCHAR>(*prefix)) return false;
  }
  return true;
}

// Copies a value into a buffer of cap characters; false (and empty) when it does not fit.
bool CopyBounded(WCHAR* out, int cap, const WCHAR* text) {
  int n = tstr::Len(text);
  // The end zero needs a place too: a buffer of 256 takes at most 255 characters.
  if (n >= cap) {
    out[0] = 0;
    return false;
  }
  std::memcpy(out, text, sizeof(WCHAR) * n);
  out[n] = 0;
  return true;
}

// The key's value into out; false when the key is absent or its value does not fit.
bool ReadIniValue(CINIFile& ini, const WCHAR* section, const WCHAR* key, WCHAR* out, int cap) {
  // A key that is present but empty gives true with an empty out; CheckUpdate relies on this to
  // tell an address switched off from one that is not mentioned.
  out[0] = 0;
  if (!ini.FindKey(section, key)) return false;
  WCHAR value[kIniValueChars] = {0};
  ini.GetString(value, kIniValueChars, section, key, u"");
  return CopyBounded(out, cap, value);
}

// Uses the local time zone, so a statistics day changes at the user's midnight; GetSrvLatestUpdate
// works in UTC instead.
std::string LocalDate(int64_t t, const char* format) {
  time_t tt = static_cast<time_t>(t);
  struct tm parts;
  localtime_r(&tt, &parts);
  char text[32];
  strftime(text, sizeof(text), format, &parts);
  return text;
}

// Rows may come without a table (null pointer).
template <class Fn>
void ForEachItem(ST_NRQueryConfig* config, Fn fn) {
  if (!config || !config->pSrvLatestUpdate) return;
  for (ST_SrvLatestUpdateItem* row = config->pSrvLatestUpdate; row->szName; ++row) fn(*row);
}

// Takes the next version part up to "."; false for an empty, overlong or
// non-decimal part, or one too large for 64 bits.
bool NextVersionPart(const WCHAR*& p, uint64_t& value) {
  WCHAR part[kVersionPartChars];
  int n = 0;
  for (; *p && *p != u'.'; ++p) {
    if (n >= kVersionPartChars - 1) return false;
    part[n++] = *p;
  }
  // Steps over the dot so that the next call starts at the following part; at the end of the text
  // p stays on the zero, which CompareVersion tests.
  if (*p == u'.') ++p;
  if (n == 0) return false;
  value = 0;
  for (int i = 0; i < n; ++i) {
    if (part[i] < u'0' || part[i] > u'9') return false;
    const uint64_t digit = static_cast<uint64_t>(part[i] - u'0');
    // Tests before multiplying, since the product would wrap. With value 1844674407370955161 a
    // digit 5 still fits and gives UINT64_MAX, while a digit 6 lowers the bound to
    // 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - digit) / 10u) return false;
    value = value * 10u + digit;
  }
  return true;
}

// A period the start-up schedule can use: from an hour to a year.
bool UsablePeriod(int32_t hours) { return hours >= CNRQuery::kMinQueryPeriod && hours <= CNRQuery::kMaxQueryPeriod; }

}  // namespace

bool IsAllowedAddress(const WCHAR* url, bool magnet) {
  if (!url) return false;
  if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) return url[7] != 0;
  return magnet && StartsWithNoCase(url, "magnet:") && url[7] != 0;
}

// Looks at the local interfaces only and sends nothing, so true does not mean that a server can be
// reached.
bool IsInternetEnabled() {
  struct ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool connected = false;
  for (struct ifaddrs* a = list; a && !connected; a = a->ifa_next) {
    // Entries without an address have a null ifa_addr, which must be skipped before the family is
    // read below.
    if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK)) continue;
    if (!(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_RUNNING)) continue;
    int family = a->ifa_addr->sa_family;
    connected = family == AF_INET || family == AF_INET6;
  }
  freeifaddrs(list);
  return connected;
}

CNRQuery::CNRQuery() = default;

// The flag goes up before the wait: it refuses new threads and is the stop flag of the running
// transfers, so the count can fall to zero. The threads use this object, so it must not go away
// before they end.
CNRQuery::~CNRQuery() {
  m_bClosing.store(1);
  std::unique_lock<std::mutex> lock(m_threadMutex);
  m_threadDone.wait(lock, [this] { return m_nThreads == 0; });
}

bool CNRQuery::StartThread(std::function<void()> fn) {
  if (m_bClosing.load()) return false;
  {
    std::lock_guard<std::mutex> lock(m_threadMutex);
    // Counted before the thread exists; otherwise a waiter could see zero while the thread is just
    // starting.
    ++m_nThreads;
  }
  try {
    std::thread([this, fn] {
      // fn must not throw: an exception leaving a thread function ends the process.
      fn();
      // Notifies while holding the mutex. The waiting destructor can't go on until it is released,
      // so the condition variable still exists during the call.
      std::lock_guard<std::mutex> lock(m_threadMutex);
      if (--m_nThreads == 0) m_threadDone.notify_all();
    }).detach();
  } catch (...) {
    // The thread could not be created, so nobody else will take back the count; without this the
    // destructor would wait forever.
    std::lock_guard<std::mutex> lock(m_threadMutex);
    if (--m_nThreads == 0) m_threadDone.notify_all();
    return false;
  }
  return true;
}

// Only waits and cancels nothing; call CancelThreads first to cut transfers short.
bool CNRQuery::WaitForThreads(int timeoutMs) {
  std::unique_lock<std::mutex> lock(m_threadMutex);
  return m_threadDone.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_nThreads == 0; });
}

int64_t CNRQuery::Now() const { return m_pfnClock ? m_pfnClock() : SystemClock(); }
bool CNRQuery::Online() const { return m_pfnOnline ? m_pfnOnline() : IsInternetEnabled(); }

void CNRQuery::Post(UINT msg, WPARAM wParam) {
  if (m_hMainWnd) qv::PostMessage(m_hMainWnd, msg, wParam, 0);
}

const char* CNRQuery::GetPublicKey() const { return m_pConfig ? OrEmptyA(m_pConfig->szPublicKey) : ""; }

void CNRQuery::GetUserAgent(char* out, int size) const {
  std::string agent = "Quorvane/" + qv::ToUtf8(m_pConfig ? OrEmpty(m_pConfig->szVersion) : u"");
  // An over-long version is dropped as a whole rather than cut, so the agent never carries part of
  // a version.
  if (static_cast<int>(agent.size()) > CHttpDownload::kMaxUserAgent) agent = "Quorvane";
  std::snprintf(out, static_cast<size_t>(size), "%s", agent.c_str());
}

// Keeps the pointer, not a copy of the record, but takes the period and the three statistics
// addresses into members. Later changes to those in the record have no effect until Init runs
// again. The sub key must be set before the UpdateTest switches are read.
void CNRQuery::Init(ST_NRQueryConfig* config) {
  m_pConfig = config;
  if (!config) return;
  m_cfg.SetSubKey(OrEmpty(config->szSubKey));
  m_nQueryPeriod = config->nQueryPeriod;
  m_strDailyUseStat = config->szDailyUseStat;
  m_strMonthUseStat = config->szMonthUseStat;
  m_strFirstUseStat = config->szFirstUseStat;
  m_bUseLocalFile = m_cfg.GetInt(u"UpdateTest", u"UseLocalFile", 0) != 0;
  m_bStartupUpdate = m_cfg.GetInt(u"UpdateTest", u"StartupUpdate", 0) != 0;
  m_bStartupStatistics = m_cfg.GetInt(u"UpdateTest", u"StartupStatistics", 0) != 0;
}

void CNRQuery::LoadSetting() {
  const int32_t configured = m_pConfig ? m_pConfig->nQueryPeriod : 0;
  const int32_t stored = m_cfg.GetInt(nullptr, u"QueryPeriod", configured);
  // Guards against a damaged setting: a stored 0 or 9000 lies outside 1 to 8784 hours, so the
  // configured period is used.
  m_nQueryPeriod = UsablePeriod(stored) ? stored : configured;
  m_strDailyUseStat = m_cfg.GetString(nullptr, u"DailyUseStat", OrEmpty(m_strDailyUseStat.c_str()));
  m_strMonthUseStat = m_cfg.GetString(nullptr, u"MonthUseStat", OrEmpty(m_strMonthUseStat.c_str()));
  m_strFirstUseStat = m_cfg.GetString(nullptr, u"FirstUseStat", OrEmpty(m_strFirstUseStat.c_str()));
  // Each row's present value is the fallback, so a row without a saved value keeps what the host
  // put there.
  ForEachItem(m_pConfig, [this](ST_SrvLatestUpdateItem& row) { row.nValue = m_cfg.GetInt(nullptr, row.szName, row.nValue); });
}

// Writes the same names that LoadSetting reads; change both together. The times of the last check
// and last use are stored separately, where they are set.
void CNRQuery::SaveSetting() {
  m_cfg.SetInt(nullptr, u"QueryPeriod", m_nQueryPeriod);
  m_cfg.SetString(nullptr, u"DailyUseStat", OrEmpty(m_strDailyUseStat.c_str()));
  m_cfg.SetString(nullptr, u"MonthUseStat", OrEmpty(m_strMonthUseStat.c_str()));
  m_cfg.SetString(nullptr, u"FirstUseStat", OrEmpty(m_strFirstUseStat.c_str()));
  ForEachItem(m_pConfig, [this](ST_SrvLatestUpdateItem& row) { m_cfg.SetInt(nullptr, row.szName, row.nValue); });
}

// Gives 1 when the local test file can't be read, and -1 for bad arguments, a missing
// configuration or a failed download. CheckUpdate treats both alike. With UseLocalFile set, the
// file comes from the program's folder and no request is sent.
int CNRQuery::ReadURLFile(char* buffer, const char* path, int size) {
  if (!buffer || !path || size <= 0 || !m_pConfig) return -1;
  if (m_bUseLocalFile) {
    WCHAR file[kMaxPathChars];
    int n = GetModuleFolderW(file, true);
    for (const char* p = path; *p; ++p) {
      // Leaves the last element free for the end zero.
      if (n >= kMaxPathChars - 1) return 1;
      file[n++] = static_cast<unsigned char>(*p);
    }
    file[n] = 0;
    FILE* f = std::fopen(qv::ToUtf8(file).c_str(), "rb");
    if (!f) return 1;
    size_t got = std::fread(buffer, 1, static_cast<size_t>(size), f);
    std::fclose(f);
    return got > 0 ? 0 : 1;
  }
  const char* server = OrEmptyA(m_pConfig->szServerURL);
  if (!*server || !*path) return -1;  // not configured: nothing is sent
  std::string url = std::string(server) + path;
  if (static_cast<int>(url.size()) > kUrlLimit) return -1;
  // Read into a larger buffer so that a longer file gives its first size bytes.
  std::vector<BYTE> body(kMaxUpdateFileBody);
  int length = 0;
  CHttpDownload http(&m_bClosing);
  char agent[CHttpDownload::kMaxUserAgent + 1];
  GetUserAgent(agent, sizeof(agent));
  http.SetUserAgent(agent);
  http.SetAttempts(1);
  if (http.DownloadToBuffer(url.c_str(), body.data(), kMaxUpdateFileBody, &length) != 0) return -1;
  // Copies the smaller of the two lengths and adds no end zero; the caller provides a zeroed
  // buffer.
  std::memcpy(buffer, body.data(), static_cast<size_t>(length < size ? length : size));
  return 0;
}

void CNRQuery::CheckUpdate(bool bManual) {
  if (!m_pConfig) return;
  bool chinese = std::u16string(gMultiLanguage.GetLanguageName(false)).find(u"Chinese") != std::u16string::npos;
  const char* path = chinese ? m_pConfig->szUpdateFileChinese : m_pConfig->szUpdateFile;
  // ReadURLFile reports no length, so the buffer starts zeroed: whatever a short file does not
  // fill stays zero, and one extra byte keeps a full one terminated.
  std::vector<char> buffer(kUpdateFileBytes + 1, 0);
  if (ReadURLFile(buffer.data(), OrEmptyA(path), kUpdateFileBytes) != 0) {
    if (bManual) Post(WM_NRQUERY_UNREADABLE, 0);
    return;
  }
  CINIFile ini;
  ini.LoadFromBuffer(buffer.data(), kUpdateFileBytes);
  WCHAR value[kIniValueChars];

  if (!ini.FindKey(u"Update", u"LatestVersion")) {
    m_szLatestVersion[0] = 0;
    return;
  }
  ReadIniValue(ini, u"Update", u"LatestVersion", m_szLatestVersion, kVersionChars);
  // A period outside the schedule's range would check at every start or never again.
  const int32_t period = ini.GetInt(u"Update", u"QueryPeriod", m_nQueryPeriod);
  if (UsablePeriod(period)) m_nQueryPeriod = period;

  struct { const WCHAR* key; TStringW* target; } urls[] = {
      {u"DailyUseStat", &m_strDailyUseStat}, {u"MonthUseStat", &m_strMonthUseStat},
      {u"FirstUseStat", &m_strFirstUseStat}, {u"UpdateLog", &m_strUpdateLog}};
  for (auto& u : urls) {
    // Only web addresses are taken from the server; an empty one switches the request off.
    if (ReadIniValue(ini, u"URL", u.key, value, kIniValueChars) && (!value[0] || IsAllowedAddress(value, false)))
      *u.target = value;
  }
  ForEachItem(m_pConfig, [&ini](ST_SrvLatestUpdateItem& row) { row.nValue = ini.GetInt(u"SrvLatestUpdate", row.szName, row.nValue); });
  // Saved before the versions are compared, so new periods, addresses and row values last even
  // when there is no newer version.
  SaveSetting();

  // A version that was too long was left empty above and compares as not newer, unless the
  // StartupUpdate switch forces the result.
  if (!CompareVersion(OrEmpty(m_pConfig->szVersion), m_szLatestVersion)) {
    if (bManual) Post(WM_NRQUERY_NONEWVERSION, 0);
    return;
  }
  if (!ReadIniValue(ini, u"URL", u"LatestURL", m_szLatestURL, kUrlChars) || !IsAllowedAddress(m_szLatestURL, false))
    m_szLatestURL[0] = 0;
  bool exe = ReadIniValue(ini, u"URL", u"LatestX64EXE", m_szLatestEXE, kUrlChars);
  // The second key counts only when the first is absent. A first key that is present but too long
  // is not replaced by the other, and the check ends below.
  if (!exe && !ini.FindKey(u"URL", u"LatestX64EXE")) exe = ReadIniValue(ini, u"URL", u"LatestEXE", m_szLatestEXE, kUrlChars);
  if (!exe || !IsAllowedAddress(m_szLatestEXE, true)) {
    m_szLatestEXE[0] = 0;
    return;
  }
  if (!ReadIniValue(ini, u"URL", u"LatestInfo", m_szLatestInfo, kInfoChars)) m_szLatestInfo[0] = 0;
  m_szLatestSignature[0] = 0;
  if (ReadIniValue(ini, u"Update", u"Signature", value, kIniValueChars)) {
    std::string sig = qv::ToUtf8(value);
    // A signature that does not fit is left empty rather than cut.
    if (static_cast<int>(sig.size()) < kSignatureChars) std::memcpy(m_szLatestSignature, sig.c_str(), sig.size() + 1);
  }
  // Posted last, when the version, addresses, info text and signature are all in place for the
  // receiver.
  Post(WM_NRQUERY_NEWVERSION, bManual ? 1 : 0);
}

// Compares part by part as numbers, not as text: for 2.3.0 against 2.10 the first parts are equal,
// then 10 is greater than 3, so the result is true. A part that can't be read gives false, so a
// malformed version is not offered.
bool CNRQuery::CompareVersion(const WCHAR* current, const WCHAR* latest) {
  if (m_bStartupUpdate) return true;
  if (!current || !*current || !latest) return false;
  const WCHAR* c = current;
  const WCHAR* l = latest;
  for (;;) {
    if (!*l) return false;
    uint64_t cv = 0, lv = 0;
    if (!NextVersionPart(c, cv) || !NextVersionPart(l, lv)) return false;
    if (lv > cv) return true;
    if (lv < cv) return false;
    if (!*c) return false;
  }
}

void CNRQuery::CheckUpdateStartup() {
  int64_t now = Now();
  int64_t last = m_cfg.GetInt64(nullptr, u"LastCheckUpdate", 0);
  // Skips the check while the last one is at most a period old: 168 hours make 604800 seconds. A
  // stored time in the future, as after the clock was set back, counts as due. The cast keeps the
  // product in 64 bits.
  if (!m_bStartupUpdate && last > 0 && last <= now && now - last <= static_cast<int64_t>(m_nQueryPeriod) * 3600) return;
  if (!Online()) return;
  // Stored before the result is known, so a failed check is not tried again until the period has
  // passed. Being offline returns earlier and leaves the time untouched.
  m_cfg.SetInt64(nullptr, u"LastCheckUpdate", now);
  StartThread([this] { CheckUpdate(false); });
}

// Gives -1 for an unknown name, and otherwise the row's date but no later than today in UTC. The
// first matching row wins.
int32_t CNRQuery::GetSrvLatestUpdate(const WCHAR* name) {
  int32_t found = -1;
  bool done = false;
  ForEachItem(m_pConfig, [&](ST_SrvLatestUpdateItem& row) {
    if (done || !name || tstr::CmpNoCase(row.szName, name) != 0) return;
    done = true;
    time_t t = static_cast<time_t>(Now());
    struct tm utc;
    gmtime_r(&t, &utc);
    // Builds yyyymmdd: tm_year 100, tm_mon 0 and tm_mday 9 give 20000109. Such numbers sort like
    // the dates, so the smaller is the earlier.
    int32_t today = (utc.tm_year + 1900) * 10000 + (utc.tm_mon + 1) * 100 + utc.tm_mday;
    found = row.nValue < today ? row.nValue : today;
  });
  return found;
}

void CNRQuery::Statistics() {
  if (!Online()) return;
  int64_t now = Now();
  std::u16string today = qv::FromUtf8(LocalDate(now, "%Y-%m-%d"));
  TStringW lastDay = m_cfg.GetString(nullptr, u"LastDailyUse", u"");
  if (m_bStartupStatistics || lastDay != today.c_str()) {
    // The day is stored before the request goes out, so a failed one is not repeated that day.
    // lastDay still holds the old value; empty means no earlier use was recorded and adds the
    // first-use request.
    m_cfg.SetString(nullptr, u"LastDailyUse", today.c_str());
    ActiveStatistics(lastDay.IsEmpty());
  }
  std::u16string month = qv::FromUtf8(LocalDate(now, "%Y-%m"));
  TStringW lastMonth = m_cfg.GetString(nullptr, u"LastMonthUse", u"");
  if (m_bStartupStatistics || lastMonth != month.c_str()) {
    m_cfg.SetString(nullptr, u"LastMonthUse", month.c_str());
    if (!m_strMonthUseStat.IsEmpty()) InvokeStatisticsURL(m_strMonthUseStat);
  }
}

void CNRQuery::ActiveStatistics(bool bFirstUse) {
  if (bFirstUse && !m_strFirstUseStat.IsEmpty()) InvokeStatisticsURL(m_strFirstUseStat);
  if (!m_strDailyUseStat.IsEmpty()) InvokeStatisticsURL(m_strDailyUseStat);
}

void CNRQuery::InvokeStatisticsURL(const WCHAR* url) {
  if (!IsAllowedAddress(url, false) || !m_pConfig) return;
  std::u16string text = url;
  // Joins the parameters to an address that may already have some: one ending in "?id=1" goes on
  // with "&ver=", one without a "?" with "?ver=".
  if (text.find(u'?') != std::u16string::npos) {
    if (text.back() != u'&' && text.back() != u'?') text += u'&';
  } else {
    text += u'?';
  }
  text += u"ver=";
  text += OrEmpty(m_pConfig->szVersion);
  text += u"&App=";
  text += OrEmpty(m_pConfig->szAppName);
  text += u"&Lang=";
  text += OrEmpty(gMultiLanguage.GetLanguageName(false));
  for (char16_t& c : text)
    if (c == u' ') c = u'_';
  SendStatisticsRequest(qv::ToUtf8(text));
}

void CNRQuery::SendStatisticsRequest(const std::string& url) {
  char agent[CHttpDownload::kMaxUserAgent + 1];
  GetUserAgent(agent, sizeof(agent));
  std::string ua = agent;
  // The address and agent are captured by value because this function returns before the thread is
  // done; this stays valid because the destructor waits.
  StartThread([this, url, ua] {
    // The answer is not looked at; a request that fails is dropped.
    CHttpDownload http(&m_bClosing);
    http.SetUserAgent(ua.c_str());
    http.SetAttempts(1);
    std::unique_ptr<BYTE[]> answer(new BYTE[kStatisticsAnswerBytes]);
    int length = 0;
    http.DownloadToBuffer(url.c_str(), answer.get(), kStatisticsAnswerBytes, &length);
  });
}
