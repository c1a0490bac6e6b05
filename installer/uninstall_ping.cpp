/*
 * Sends a single request on a detached thread and discards its outcome; callers learn only whether
 * a thread started and, through an atomic count, whether one is still running.
 */
#include "installer/uninstall_ping.h"

#include <atomic>
#include <system_error>
#include <thread>

#include "foundation/httpdownload.h"
#include "platform/win/text.h"

#ifndef QV_UNINSTALL_STAT_URL
#define QV_UNINSTALL_STAT_URL ""
#endif

namespace qv::inst {

namespace {

std::atomic<int> gRunning{0};
constexpr int kPingTimeoutSeconds = 5;

}  // namespace

std::u16string UninstallStatUrl() { return qv::FromUtf8(QV_UNINSTALL_STAT_URL); }

void UninstallPingThread(std::u16string url) {
  CHttpDownload http;
  http.SetUserAgent("QVInst/1.00");
  http.SetTimeout(kPingTimeoutSeconds);
  http.SetAttempts(1);
  BYTE body[1];
  int length = 0;
  http.DownloadToBufferW(url.c_str(), body, sizeof(body), &length);
  --gRunning;
}

bool SendUninstallPing(const std::u16string& url) {
  if (url.empty()) return false;
  // Counted before the thread starts, so a poll right after a successful return cannot miss it.
  ++gRunning;
  try {
    // The thread gets its own copy of the address, so the caller's string may go away.
    std::thread(UninstallPingThread, url).detach();
  } catch (const std::system_error&) {
    --gRunning;
    return false;
  }
  return true;
}

bool UninstallPingRunning() { return gRunning.load() > 0; }

}  // namespace qv::inst
