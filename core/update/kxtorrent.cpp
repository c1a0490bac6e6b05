/*
 * Runs one libtorrent session for a magnet link or torrent file and blocks until it finishes,
 * cannot be added or is stopped. RunTorrentSession checks the source, restores saved state, adds
 * the torrent and then polls; HandleAlert turns the alerts into a sorted status list whose first
 * entry feeds OnProgress. A helper thread meanwhile adds torrents from earlier resume files.
 * Requests for resume data are counted in m_nOutstandingResume, and the shutdown waits for that
 * count to reach zero before the session goes.
 */
#include "core/update/kxtorrent.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/bdecode.hpp>
#include <libtorrent/magnet_uri.hpp>
#include <libtorrent/read_resume_data.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>
#include <libtorrent/write_resume_data.hpp>

#include "foundation/fsutil.h"
#include "platform/win/text.h"

namespace lt = libtorrent;

namespace {

constexpr int kPollMs = 200;
constexpr int kShutdownWaitSeconds = 10;
// Both names are relative to the download folder, so saved state belongs to that folder and is
// found again only by a download into it.
constexpr const char* kStateFile = ".ses_state";
constexpr const char* kResumeFolder = ".resume";

// Joins a folder and a name with "/" unless the folder already ends in a separator.
std::string PathAppend(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder + name;
  return folder + "/" + name;
}

// A whole file of at most kMaxStateFileBytes; false otherwise.
bool LoadFile(const std::string& path, std::vector<char>& out) {
  struct stat st;
  // The size is checked before the buffer is allocated, so an oversized file costs no memory.
  // Folders and other special files are refused too.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > CKXTorrent::kMaxStateFileBytes) return false;
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.resize(static_cast<size_t>(st.st_size));
  f.read(out.data(), static_cast<std::streamsize>(out.size()));
  // A file that shrank after stat gives fewer bytes and counts as a failure.
  return static_cast<size_t>(f.gcount()) == out.size();
}

// Commit runs only once all bytes are written; a failed step ends the chain and returns false.
bool SaveFile(const std::string& path, const std::vector<char>& bytes) {
  qv::fs::TempFile temp;
  return temp.Create(path) && qv::fs::WriteAll(temp.fd, bytes.data(), bytes.size()) && temp.Commit();
}

// get_best yields 20 bytes for v1 and v2 torrents alike, so the text has 40 hex digits, the length
// IsResumeFileName expects.
std::string HashText(const lt::add_torrent_params& p) {
  std::ostringstream s;
  s << p.info_hashes.get_best();
  return s.str();
}

std::string ResumePath(const std::string& folder, const std::string& hash) {
  return PathAppend(PathAppend(folder, kResumeFolder), hash + ".resume");
}

// Parses into a local first, so out changes only on success and callers can keep their own
// parameters on false.
bool ReadResume(const std::string& path, lt::add_torrent_params& out) {
  std::vector<char> bytes;
  if (!LoadFile(path, bytes)) return false;
  lt::error_code ec;
  lt::add_torrent_params p = lt::read_resume_data(bytes, ec);
  if (ec) return false;
  out = std::move(p);
  return true;
}

// 8-bit (UTF-8) form of a path or link; empty when missing or too long.
std::string Narrow(const WCHAR* text) {
  if (!text) return std::string();
  std::string s = qv::ToUtf8(text);
  return static_cast<int>(s.size()) > CKXTorrent::kMaxPathBytes ? std::string() : s;
}

// Queued torrents come first by position, then those without one (-1), by hash: positions 1, -1, 0
// sort to 0, 1, -1. The order decides which torrent's progress is shown, because RunTorrentSession
// reports the first entry.
bool QueueOrder(const lt::torrent_status& a, const lt::torrent_status& b) {
  bool qa = a.queue_position != lt::queue_position_t{-1}, qb = b.queue_position != lt::queue_position_t{-1};
  if (qa != qb) return qa;
  if (qa && a.queue_position != b.queue_position) return a.queue_position < b.queue_position;
  return a.info_hashes.get_best() < b.info_hashes.get_best();  // stable among unqueued torrents
}

}  // namespace

// Without a flag from the caller the object uses its own. Either way the flag is cleared here, so
// a stop set before construction is lost.
CKXTorrent::CKXTorrent(std::atomic<BYTE>* stop) : m_pStop(stop ? stop : &m_bOwnStop) { m_pStop->store(0); }

bool CKXTorrent::IsResumeFileName(const char* name) {
  // 47 is 40 hex digits plus the 7 characters of ".resume". Uppercase digits are refused, in line
  // with the lowercase names HashText produces.
  if (!name || std::strlen(name) != 47 || std::strcmp(name + 40, ".resume") != 0) return false;
  for (int i = 0; i < 40; ++i)
    if (!std::strchr("0123456789abcdef", name[i]) || !name[i]) return false;
  return true;
}

bool CKXTorrent::Download(const WCHAR* url, const WCHAR* saveFolder) {
  std::string u = Narrow(url), s = Narrow(saveFolder);
  // Narrow returns empty for a null or overlong text, so such input ends here before a session is
  // made.
  if (u.empty() || s.empty()) return false;
  return RunTorrentSession(u, s);
}

bool CKXTorrent::RunTorrentSession(const std::string& url, const std::string& folder) {
  // Reset so that the same object can run another download.
  m_bCompleted = m_bDone = false;
  // Nothing to download ends at once, before the resume files of earlier
  // downloads in the folder could be taken for this one.
  lt::error_code ec;
  // The probe's result is dropped; only the error matters. AddMagnet and AddTorrentFile parse the
  // source again.
  if (url.compare(0, 7, "magnet:") == 0) {
    lt::parse_magnet_uri(url, ec);
  } else {
    lt::torrent_info probe(url, ec);
  }
  if (ec) return false;
  m_nOutstandingResume = 0;
  OnRange(100);

  lt::session_params params;
  std::vector<char> state;
  // Missing or unreadable state leaves the default parameters. The limits on depth (100) and
  // tokens (2000000) bound the work a damaged file can cause.
  if (LoadFile(PathAppend(folder, kStateFile), state)) {
    lt::error_code ec;
    lt::bdecode_node node = lt::bdecode(state, ec, nullptr, 100, 2000000);
    if (!ec) params = lt::read_session_params(node, lt::session::save_dht_state);
  }
  // Settings are changed only now because loading the state replaces params as a whole and would
  // discard them.
  lt::settings_pack& sp = params.settings;
  // The 2.0 disk layer maps the files and leaves caching to the system: no cache size.
  sp.set_int(lt::settings_pack::choking_algorithm, lt::settings_pack::rate_based_choker);
  sp.set_str(lt::settings_pack::user_agent, m_strUserAgent);
  // HandleAlert depends on the status and storage categories: without status no progress or finish
  // arrives, and without storage no saved resume data, which the shutdown waits for.
  sp.set_int(lt::settings_pack::alert_mask,
             static_cast<int>(static_cast<std::uint32_t>(
                 lt::alert_category::error | lt::alert_category::peer | lt::alert_category::port_mapping |
                 lt::alert_category::storage | lt::alert_category::tracker | lt::alert_category::connect |
                 lt::alert_category::status | lt::alert_category::ip_block | lt::alert_category::performance_warning |
                 lt::alert_category::dht | lt::alert_category::incoming_request | lt::alert_category::dht_operation |
                 lt::alert_category::port_mapping_log | lt::alert_category::file_progress)));
  if (m_bLoopbackOnly) {
    sp.set_str(lt::settings_pack::listen_interfaces, "127.0.0.1:0");
    sp.set_str(lt::settings_pack::outgoing_interfaces, "127.0.0.1");
    sp.set_bool(lt::settings_pack::enable_dht, false);
    sp.set_bool(lt::settings_pack::enable_lsd, false);
    sp.set_bool(lt::settings_pack::enable_upnp, false);
    sp.set_bool(lt::settings_pack::enable_natpmp, false);
    sp.set_bool(lt::settings_pack::enable_outgoing_utp, false);
    sp.set_bool(lt::settings_pack::enable_incoming_utp, false);
    sp.set_bool(lt::settings_pack::allow_multiple_connections_per_ip, true);  // every peer is 127.0.0.1
  }

  std::string resumeDir = PathAppend(folder, kResumeFolder);
  // An existing folder is the normal case on a retry. Other errors are only reported, and the
  // download goes on without stored resume data.
  if (mkdir(resumeDir.c_str(), 0755) != 0 && errno != EEXIST) {
    char text[512];
    int err = errno;
    std::snprintf(text, sizeof(text), "failed to create resume file directory: (%d) %s\n", err, std::strerror(err));
    OnMessage(text);
  }

  std::vector<lt::torrent_status> torrents;
  // HandleAlert writes through this pointer, so it must be set before the first alert is handled.
  m_pTorrents = &torrents;
  lt::session ses(std::move(params));
  // A torrent file changed since the probe is an end, not a wait for the stop flag.
  bool added = url.compare(0, 7, "magnet:") == 0 ? AddMagnet(ses, url, folder) : AddTorrentFile(ses, url, folder);
  if (!added) m_bDone = true;
  // The thread holds references to ses and folder, so it must be joined before either goes out of
  // scope.
  std::thread loader([this, &ses, &folder] { LoadResumeFiles(ses, folder); });

  std::vector<lt::alert*> alerts;
  while (!m_bDone && !StopRequested()) {
    // The answer comes as a state_update_alert, often in a later round, so the list can still be
    // empty below.
    ses.post_torrent_updates();
    ses.pop_alerts(&alerts);
    // Alerts belong to the session and stay valid until the next pop_alerts, so they are handled
    // at once and not kept.
    for (lt::alert* a : alerts) HandleAlert(a, folder);
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    if (!torrents.empty()) {
      const lt::torrent_status& st = torrents.front();
      m_nDownloadRate = st.download_rate;
      m_nUploadRate = st.upload_rate;
      m_nSeeds = st.num_seeds;
      m_nPeers = st.num_peers;
      m_nTotalWanted = st.total_wanted;
      m_nTotalDone = st.total_done;
      m_fProgress = st.progress;
      // The fraction is cut, not rounded: 0.426 gives 42, and 0.999 still gives 99.
      OnProgress(static_cast<int>(m_fProgress * 100));
    }
  }

  // The loader may still be adding torrents; joining it first lets get_torrents below see them.
  loader.join();
  ses.pause();
  for (const lt::torrent_handle& h : ses.get_torrents()) {
    h.save_resume_data(lt::torrent_handle::save_info_dict);
    ++m_nOutstandingResume;
  }
  // Each request is answered by one saved or failed alert, and HandleAlert lowers the count for
  // both. Pausing can raise it again through torrent_paused_alert. The time limit covers one
  // silent wait and starts anew after each alert.
  while (m_nOutstandingResume > 0) {
    // A session that stays silent this long will not answer any more.
    if (!ses.wait_for_alert(std::chrono::seconds(kShutdownWaitSeconds))) break;
    ses.pop_alerts(&alerts);
    for (lt::alert* a : alerts) HandleAlert(a, folder);
  }
  SaveFile(PathAppend(folder, kStateFile), lt::write_session_params_buf(ses.session_state(lt::session::save_dht_state),
                                                                        lt::session::save_dht_state));
  // The list is a local variable, so the pointer is cleared before it dies.
  m_pTorrents = nullptr;
  m_bDone = true;
  // The loop's last report may come from a status older than the finish, so 100 is sent
  // explicitly.
  if (m_bCompleted) OnProgress(100);
  return m_bCompleted;
}

// Callers run this after taking over resume data, so these values, the save path among them,
// replace the stored ones. For max_uploads -1 means unlimited, as does 0 for the two rates. Known
// peers whose address does not parse are skipped.
void CKXTorrent::ApplyAddParams(lt::add_torrent_params& p, const std::string& folder) {
  p.max_connections = 50;
  p.max_uploads = -1;
  p.upload_limit = 0;
  p.download_limit = 0;
  p.save_path = folder;
  p.storage_mode = lt::storage_mode_sparse;
  lt::error_code ec;
  for (const auto& peer : m_knownPeers) {
    lt::address a = lt::make_address(peer.first, ec);
    if (!ec) p.peers.emplace_back(a, static_cast<unsigned short>(peer.second));
  }
}

bool CKXTorrent::AddMagnet(lt::session& ses, const std::string& url, const std::string& folder) {
  lt::error_code ec;
  lt::add_torrent_params p = lt::parse_magnet_uri(url, ec);
  if (ec) return false;
  lt::add_torrent_params resumed;
  // Stored data replaces the parsed link whole. It may already hold the metadata, which then need
  // not be fetched from peers again.
  if (ReadResume(ResumePath(folder, HashText(p)), resumed)) p = std::move(resumed);
  ApplyAddParams(p, folder);
  ses.async_add_torrent(std::move(p));
  // True means the request was queued; the outcome arrives later as an add_torrent_alert.
  return true;
}

bool CKXTorrent::AddTorrentFile(lt::session& ses, const std::string& path, const std::string& folder) {
  lt::error_code ec;
  auto info = std::make_shared<lt::torrent_info>(path, ec);
  if (ec) return false;
  lt::add_torrent_params p;
  lt::add_torrent_params resumed;
  std::ostringstream hash;
  hash << info->info_hashes().get_best();
  if (ReadResume(ResumePath(folder, hash.str()), resumed)) p = std::move(resumed);
  // Set after the resume data, whose move would otherwise overwrite it.
  p.ti = info;
  ApplyAddParams(p, folder);
  // LoadResumeFiles may add the same torrent at the same time; with the flag cleared, the second
  // add yields the existing torrent instead of an error.
  p.flags &= ~lt::torrent_flags::duplicate_is_error;
  ses.async_add_torrent(std::move(p));
  return true;
}

// Runs on the loader thread and adds a torrent for each readable resume file in the folder, not
// just the requested one. A missing folder means there is nothing to resume. These torrents keep
// their stored settings, as ApplyAddParams is not called.
void CKXTorrent::LoadResumeFiles(lt::session& ses, const std::string& folder) {
  std::string dir = PathAppend(folder, kResumeFolder);
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (struct dirent* e = readdir(d)) {
    if (!IsResumeFileName(e->d_name)) continue;
    lt::add_torrent_params p;
    if (ReadResume(PathAppend(dir, e->d_name), p)) ses.async_add_torrent(std::move(p));
  }
  closedir(d);
}

void CKXTorrent::HandleAlert(lt::alert* a, const std::string& folder) {
  std::vector<lt::torrent_status>& list = *m_pTorrents;
  if (auto* su = lt::alert_cast<lt::state_update_alert>(a)) {
    // An update holds only torrents changed since the last one, so entries are merged by handle
    // instead of replacing the list.
    for (const lt::torrent_status& st : su->status) {
      auto it = std::find_if(list.begin(), list.end(), [&](const lt::torrent_status& t) { return t.handle == st.handle; });
      if (it == list.end())
        list.push_back(st);
      else
        *it = st;
    }
    std::sort(list.begin(), list.end(), QueueOrder);
  } else if (auto* rm = lt::alert_cast<lt::torrent_removed_alert>(a)) {
    // Matched by hash because the handle may no longer be valid once the torrent is removed.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const lt::torrent_status& t) { return t.info_hashes == rm->info_hashes; }),
               list.end());
  } else if (auto* fin = lt::alert_cast<lt::torrent_finished_alert>(a)) {
    // Halves the limit of 50 set by ApplyAddParams, since the data is complete.
    fin->handle.set_max_connections(25);
    fin->handle.save_resume_data(lt::torrent_handle::save_info_dict);
    ++m_nOutstandingResume;
    // Ends the polling loop after this round and makes the run count as a success.
    m_bCompleted = m_bDone = true;
  } else if (auto* md = lt::alert_cast<lt::metadata_received_alert>(a)) {
    // A magnet link has its metadata from now on; saving it at once spares a later run from
    // fetching it again.
    md->handle.save_resume_data(lt::torrent_handle::save_info_dict);
    ++m_nOutstandingResume;
  } else if (auto* pa = lt::alert_cast<lt::torrent_paused_alert>(a)) {
    pa->handle.save_resume_data(lt::torrent_handle::save_info_dict);
    ++m_nOutstandingResume;
  } else if (auto* add = lt::alert_cast<lt::add_torrent_alert>(a)) {
    // A failed add has no torrent to ask, so nothing is requested or counted.
    if (add->error) return;
    // With nothing new to save, libtorrent answers with the failed alert, so the request is
    // counted all the same.
    add->handle.save_resume_data(lt::torrent_handle::save_info_dict | lt::torrent_handle::only_if_modified);
    ++m_nOutstandingResume;
  } else if (auto* sr = lt::alert_cast<lt::save_resume_data_alert>(a)) {
    // Counted as answered whether or not the file can be written, so a full disk does not hold up
    // the shutdown.
    --m_nOutstandingResume;
    SaveFile(ResumePath(folder, HashText(sr->params)), lt::write_resume_data_buf(sr->params));
  } else if (lt::alert_cast<lt::save_resume_data_failed_alert>(a)) {
    --m_nOutstandingResume;
  }
}
