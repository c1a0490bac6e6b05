// CKXTorrent: one BitTorrent download session (libtorrent-rasterbar). Adds a
// magnet link or a .torrent file, keeps resume data and the DHT state in the
// save folder so that a later session continues, reports progress through
// three virtual calls and returns when the torrent finished or on the stop flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/tstring.h"
#include "platform/win/wintypes.h"

namespace libtorrent {
class session;
class alert;
struct torrent_status;
struct add_torrent_params;
}  // namespace libtorrent

class CKXTorrent {
 public:
  static constexpr int kMaxPathBytes = 1023;
  static constexpr int64_t kMaxStateFileBytes = 8000000;

  explicit CKXTorrent(std::atomic<BYTE>* stop = nullptr);
  virtual ~CKXTorrent() = default;

  virtual void OnProgress(int percent) { (void)percent; }
  virtual void OnRange(int maximum) { (void)maximum; }
  virtual void OnMessage(const char* text) { (void)text; }

  // True when the torrent finished; false on the stop flag, or at once for an
  // invalid magnet link, a torrent file that does not load or an overlong path.
  bool Download(const WCHAR* url, const WCHAR* saveFolder);

  // Loopback only: listen on 127.0.0.1, no DHT, LSD, UPnP, NAT-PMP or uTP.
  void SetLoopbackOnly(bool on) { m_bLoopbackOnly = on; }
  void SetUserAgent(const char* agent) { m_strUserAgent = agent ? agent : ""; }
  // Peers handed to every torrent as it is added ("127.0.0.1", port).
  void AddKnownPeer(const char* host, int port) { m_knownPeers.emplace_back(host, port); }
  void SetStopFlag(std::atomic<BYTE>* stop) { m_pStop = stop ? stop : &m_bOwnStop; }
  bool StopRequested() const { return m_pStop->load() != 0; }

  // The resume file of an info-hash: ".resume/<40 hex>.resume" under the folder.
  static bool IsResumeFileName(const char* name);

  int32_t m_nDownloadRate = 0;
  int32_t m_nUploadRate = 0;
  int32_t m_nSeeds = 0;
  int32_t m_nPeers = 0;
  int64_t m_nTotalWanted = 0;
  int64_t m_nTotalDone = 0;
  float m_fProgress = 0;
  bool m_bCompleted = false;
  bool m_bDone = false;
  std::atomic<BYTE>* m_pStop;
  std::atomic<BYTE> m_bOwnStop{0};
  int32_t m_nOutstandingResume = 0;

 private:
  bool RunTorrentSession(const std::string& url, const std::string& folder);
  void ApplyAddParams(libtorrent::add_torrent_params& p, const std::string& folder);
  bool AddMagnet(libtorrent::session& ses, const std::string& url, const std::string& folder);
  bool AddTorrentFile(libtorrent::session& ses, const std::string& path, const std::string& folder);
  void LoadResumeFiles(libtorrent::session& ses, const std::string& folder);
  void HandleAlert(libtorrent::alert* a, const std::string& folder);

  bool m_bLoopbackOnly = false;
  std::string m_strUserAgent = "Quorvane";
  std::vector<std::pair<std::string, int>> m_knownPeers;
  std::vector<libtorrent::torrent_status>* m_pTorrents = nullptr;  // the session's list while it runs
};

class CDlgUpdate;

// Reports a CKXTorrent's progress to the update dialog; its stop flag is the
// dialog's cancel flag.
class CKXTorrentDownloader : public CKXTorrent {
 public:
  explicit CKXTorrentDownloader(CDlgUpdate* dialog);
  void OnProgress(int percent) override;
  void OnRange(int maximum) override;

  CDlgUpdate* m_pDialog;
  TStringW m_strText;
};
