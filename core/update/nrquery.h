// CNRQuery: the client of the maker's update server. Reads the update file,
// tells the host window (posted 0x1370 / 0x1372 / 0x1373) whether a newer
// version exists, opens the update dialog, and sends the usage-statistics
// requests. Every address is a setting: while one is empty nothing is sent.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "foundation/cfg.h"
#include "foundation/tstring.h"
#include "platform/ui/msg_wnd.h"
#include "platform/win/wintypes.h"

class QWidget;

// Result messages posted to the host window (lParam 0).
constexpr UINT WM_NRQUERY_NEWVERSION = 0x1370;  // wParam 1: asked by the user
constexpr UINT WM_NRQUERY_NONEWVERSION = 0x1372;
constexpr UINT WM_NRQUERY_UNREADABLE = 0x1373;

struct ST_SrvLatestUpdateItem {
  const WCHAR* szName;  // null ends the table
  int32_t nValue;       // yyyymmdd
};

// Owned by the host; must outlive the client, which writes the rows' values.
struct ST_NRQueryConfig {
  const WCHAR* szAppName;
  const WCHAR* szVersion;          // dotted decimal
  const char* szServerURL;         // base address; empty: no update check
  const char* szUpdateFile;        // appended to the base address
  const char* szUpdateFileChinese; // for a Chinese user interface
  const WCHAR* szSubKey;           // settings under "HKCU\Software\" + this
  const WCHAR* szDailyUseStat;
  const WCHAR* szMonthUseStat;
  const WCHAR* szFirstUseStat;
  int32_t nQueryPeriod;            // hours
  ST_SrvLatestUpdateItem* pSrvLatestUpdate;  // may be null
  // The maker's Ed25519 public key (PEM). Empty: nothing downloaded is started.
  const char* szPublicKey;
};

class CNRQuery {
 public:
  static constexpr int kVersionChars = 256;
  static constexpr int kUrlChars = 512;
  static constexpr int kInfoChars = 2048;
  static constexpr int kSignatureChars = 256;
  static constexpr int kUpdateFileBytes = 4096;
  static constexpr int32_t kMinQueryPeriod = 1;         // hours
  static constexpr int32_t kMaxQueryPeriod = 24 * 366;

  typedef int64_t (*ClockFn)();  // seconds since 1970
  typedef bool (*OnlineFn)();

  CNRQuery();
  virtual ~CNRQuery();  // waits for the client's own threads
  CNRQuery(const CNRQuery&) = delete;
  CNRQuery& operator=(const CNRQuery&) = delete;

  void Init(ST_NRQueryConfig* config);
  void SetMainWnd(HWND hwnd) { m_hMainWnd = hwnd; }
  void LoadSetting();
  void SaveSetting();

  void CheckUpdate(bool bManual);  // on the calling thread
  void CheckUpdateStartup();       // on a thread of its own when due
  bool CompareVersion(const WCHAR* current, const WCHAR* latest);
  int32_t GetSrvLatestUpdate(const WCHAR* name);
  int ReadURLFile(char* buffer, const char* path, int size);  // 0 when read

  void Statistics();
  void ActiveStatistics(bool bFirstUse);
  void InvokeStatisticsURL(const WCHAR* url);

  // With an owner: modal, returns when closed; without: modeless.
  void ShowUpdateDialog(QWidget* owner);

  // The time and connection tests are replaceable (null restores the system's).
  void SetClock(ClockFn clock) { m_pfnClock = clock; }
  void SetOnlineTest(OnlineFn online) { m_pfnOnline = online; }
  // Waits until no thread of the client runs; false on time-out.
  bool WaitForThreads(int timeoutMs);
  // At exit: the threads' transfers stop at once and no new thread starts.
  void CancelThreads() { m_bClosing.store(1); }

  ST_NRQueryConfig* GetConfig() const { return m_pConfig; }
  CCfg& Cfg() { return m_cfg; }
  const char* GetPublicKey() const;
  // "Quorvane/" and the running version.
  void GetUserAgent(char* out, int size) const;
  // Runs fn on a thread that the destructor waits for; false when refused.
  bool StartThread(std::function<void()> fn);
  std::atomic<BYTE>* ClosingFlag() { return &m_bClosing; }

  CCfg m_cfg;
  ST_NRQueryConfig* m_pConfig = nullptr;
  HWND m_hMainWnd = nullptr;
  int32_t m_nQueryPeriod = 0;
  std::atomic<bool> m_bDownloading{false};
  bool m_bUseLocalFile = false;
  bool m_bStartupUpdate = false;
  bool m_bStartupStatistics = false;
  TStringW m_strUpdateLog;
  TStringW m_strMonthUseStat;
  TStringW m_strDailyUseStat;
  TStringW m_strFirstUseStat;
  WCHAR m_szLatestVersion[kVersionChars] = {0};
  WCHAR m_szLatestURL[kUrlChars] = {0};
  WCHAR m_szLatestEXE[kUrlChars] = {0};
  WCHAR m_szLatestInfo[kInfoChars] = {0};
  char m_szLatestSignature[kSignatureChars] = {0};  // base64 Ed25519 of the download

 private:
  void Post(UINT msg, WPARAM wParam);
  int64_t Now() const;
  bool Online() const;
  void SendStatisticsRequest(const std::string& url);

  ClockFn m_pfnClock = nullptr;
  OnlineFn m_pfnOnline = nullptr;
  std::atomic<BYTE> m_bClosing{0};
  std::mutex m_threadMutex;
  std::condition_variable m_threadDone;
  int m_nThreads = 0;
};

// True when a network interface other than loopback is up with an address.
bool IsInternetEnabled();
// "http://" or "https://" (A-Z folded); with magnet, "magnet:" too.
bool IsAllowedAddress(const WCHAR* url, bool magnet);
