/*
 * Fetches http URLs over a non-blocking IPv4 socket into a caller's buffer or a file. Both
 * download loops call SendHttpRequest, which connects, sends, follows redirects and checks the
 * answer; then they store the body bytes that came with the header, followed by those still on the
 * socket. The file variant collects the body in a ".tmp" file, which a later attempt can resume,
 * and renames it at the end. Members hold the URL, socket, deadline and progress, so one object
 * runs one download at a time.
 */
#include "foundation/httpdownload.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "foundation/convert.h"
#include "foundation/sysfunc.h"

namespace {

constexpr int kHeaderCap = 10240;   // the longest response header read
constexpr int kBlock = 10240;       // one receive of a file body
constexpr int kPollSliceMs = 100;   // cancel is seen within this

// Stands in when no callback is given, so m_pfnCallback is not null.
bool NoProgress(CHttpDownload*, int, int64_t) { return true; }

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

// -1 for a missing or irregular file differs from 0 for an empty one: DownloadToFileA compares the
// target's date only when there is no temporary file at all.
int64_t FileSize(const char* path) {
  struct stat st;
  if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
  return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// Copies into a fixed buffer, refusing what does not fit.
bool CopyFits(char* out, int cap, const char* text) {
  size_t n = std::strlen(text);
  // A text as long as the buffer is refused, since its terminator would not fit.
  if (n >= static_cast<size_t>(cap)) return false;
  std::memcpy(out, text, n + 1);
  return true;
}

// A wide URL or file name in 8-bit text; empty and over-long texts fail.
bool ToUtf8Fits(const WCHAR* text, char* out, int cap) { return WideToAnsi(text, out, cap) > 0; }

// "http://host[:port]/path": host as written (port included) and the path.
bool SplitHttpUrl(const char* url, std::string& hostText, std::string& hostName, int& port,
                  std::string& path) {
  if (!StartsWithNoCase(url, "http://")) return false;
  const char* host = url + 7;
  const char* slash = std::strchr(host, '/');
  if (!slash || slash == host) return false;
  hostText.assign(host, slash);
  path = slash;
  // SendHttpRequest copies this text into m_szHost without measuring it again, so the limit has to
  // hold here.
  if (hostText.size() > static_cast<size_t>(CHttpDownload::kMaxHost)) return false;
  size_t colon = hostText.find(':');
  hostName = hostText.substr(0, colon);
  port = 80;
  if (colon != std::string::npos) {
    std::string digits = hostText.substr(colon + 1);
    // Five digits at most keep atoi in range before the port itself is checked.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    port = std::atoi(digits.c_str());
    if (port < 1 || port > 65535) return false;
  }
  return !hostName.empty();
}

int64_t SteadyMs() {
  // The steady clock does not jump when the system time is set, so deadlines keep their length.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool EqualsNoCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  return a.size() == n && strncasecmp(a.data(), b, n) == 0;
}

// Decimal digits only, below 2^31; -1 otherwise.
int64_t ParseLength(const std::string& text, size_t from = 0, size_t to = std::string::npos) {
  if (to == std::string::npos) to = text.size();
  // Ten digits cannot overflow 64 bits, and the limit below keeps results small enough for the
  // later casts to int.
  if (from >= to || to - from > 10) return -1;
  int64_t v = 0;
  for (size_t i = from; i < to; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    v = v * 10 + (text[i] - '0');
  }
  return v < 0x7FFFFFFF ? v : -1;
}

// "bytes a-b/total" with a <= b < total, or "bytes */total".
bool ParseContentRange(const std::string& value, int64_t& start, int64_t& end, int64_t& total) {
  if (value.compare(0, 6, "bytes ") != 0) return false;
  size_t slash = value.find('/', 6);
  if (slash == std::string::npos) return false;
  total = ParseLength(value, slash + 1);
  if (total < 0) return false;
  // The form without a range, sent with status 416, leaves only the total.
  if (value.compare(6, slash - 6, "*") == 0) {
    start = end = -1;
    return true;
  }
  // "bytes 100-199/200" gives start 100, end 199 and total 200; both ends are inclusive.
  size_t dash = value.find('-', 6);
  if (dash == std::string::npos || dash > slash) return false;
  start = ParseLength(value, 6, dash);
  end = ParseLength(value, dash + 1, slash);
  return start >= 0 && end >= start && end < total;
}

}  // namespace

// A caller's flag is used in place, so it must outlive the object, and Cancel sets it for everyone
// who shares it. Reset does not clear the flag.
CHttpDownload::CHttpDownload(std::atomic<BYTE>* cancelFlag)
    : m_pCancel(cancelFlag ? cancelFlag : &m_bOwnCancel), m_pfnCallback(NoProgress) {}

CHttpDownload::~CHttpDownload() { CloseSocket(); }

void CHttpDownload::SetProgressCallback(HttpProgressCallback callback) {
  m_pfnCallback = callback ? callback : NoProgress;
}

bool CHttpDownload::SetUserAgent(const char* agent) {
  return agent && CopyFits(m_szUserAgent, sizeof(m_szUserAgent), agent);
}

void CHttpDownload::Cancel() {
  m_pCancel->store(1);
  m_nState.store(HTTP_STATE_CANCELLED);
}

const WCHAR* CHttpDownload::GetSpeedText() {
  // Multiplying before dividing keeps the fraction: 3000 bytes in 2000 ticks give 1500. With no
  // time elapsed the rate is 0 instead of a division by zero. The text lives in a member and is
  // overwritten by the next call.
  uint64_t elapsed = m_nTicks - m_nStartTicks;
  int64_t rate = elapsed ? static_cast<int64_t>(m_nBytesReceived.load() * 1000 / static_cast<int64_t>(elapsed)) : 0;
  WCHAR size[200];
  FormatByteSize(rate, size, 200, false);
  StrCopyW(m_szSpeed, size);
  StrCatW(m_szSpeed, u"/S");
  return m_szSpeed;
}

// ---- Helpers with their own rules

bool CHttpDownload::EncodeUrlPath(const char* path, char* out, int cap) {
  if (!path || !out || cap <= 0) return false;
  // One "%" anywhere marks the path as already encoded, so "/a%20b" is not encoded twice, while
  // "/a b" becomes "/a%20b".
  bool encoded = std::strchr(path, '%') != nullptr;
  static const char kHex[] = "0123456789ABCDEF";
  int n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p) {
    unsigned char c = *p;
    bool keep = std::isalnum(c) && c < 0x80;
    // The loop ends before a zero byte, which strchr would otherwise find as the end of the list.
    keep = keep || std::strchr("&./:=?\\", c) != nullptr;
    // Bytes that would break the request line are encoded even in an encoded path.
    if (encoded) keep = c > 0x20 && c < 0x7F;
    if (keep) {
      if (n + 1 >= cap) return false;
      out[n++] = static_cast<char>(c);
    } else {
      // Room is needed for three characters and the terminator.
      if (n + 3 >= cap) return false;
      out[n++] = '%';
      out[n++] = kHex[c >> 4];
      out[n++] = kHex[c & 15];
    }
  }
  out[n] = 0;
  return true;
}

// Reads "Thu, 01 Jan 1970 00:00:10 GMT" as 10. The weekday and the zone name are not looked at,
// the time is taken as UTC, and a form without a comma or with a two-digit year gives -1.
int64_t CHttpDownload::ParseHttpDate(const char* text) {
  if (!text) return -1;
  const char* p = std::strchr(text, ',');
  if (!p) return -1;
  ++p;
  while (*p == ' ') ++p;
  auto number = [](const char* s, int count, int& v) {
    v = 0;
    for (int i = 0; i < count; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      v = v * 10 + (s[i] - '0');
    }
    return true;
  };
  int day, year, hour, minute, second;
  // Ten characters reach past day and month to the start of the year, so the fixed offsets below
  // stay inside the text.
  if (std::strlen(p) < 10 || !number(p, 2, day)) return -1;
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  int month = -1;
  for (int m = 0; m < 12; ++m) {
    if (strncasecmp(p + 3, kMonths[m], 3) == 0) month = m;
  }
  if (month < 0) return -1;
  const char* y = p + 6;
  while (*y == ' ') ++y;
  if (std::strlen(y) < 4 || !number(y, 4, year)) return -1;
  const char* t = std::strchr(y + 4, ' ');
  // Nine characters are the blank and "hh:mm:ss"; hour, minute and second sit at offsets 1, 4 and
  // 7.
  if (!t || std::strlen(t) < 9 || !number(t + 1, 2, hour) || !number(t + 4, 2, minute) ||
      !number(t + 7, 2, second))
    return -1;
  if (day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return -1;
  struct tm tmv = {};
  tmv.tm_year = year - 1900;
  tmv.tm_mon = month;
  tmv.tm_mday = day;
  tmv.tm_hour = hour;
  tmv.tm_min = minute;
  tmv.tm_sec = second;
  // timegm reads the fields as UTC, where mktime would apply the local zone. It also carries a
  // leap second of 60 into the next minute.
  return static_cast<int64_t>(timegm(&tmv));
}

// ---- Steps of a download

void CHttpDownload::Reset() {
  m_szUrl[0] = m_szHost[0] = m_szTempName[0] = 0;
  m_nHeaderLength = m_nContentLength = 0;
  m_nTotalLength = 0;
  m_nBytesReceived = 0;
  // Without a Last-Modified header the current time stays and becomes the file's date.
  m_tLastModified = Now();
  m_bFinished.store(false);
  m_nAttemptsLeft = m_nAttempts;
}

bool CHttpDownload::SetUrl(const char* url) { return url && CopyFits(m_szUrl, sizeof(m_szUrl), url); }

// Also stores the cancelled state, because a shared flag can be set without a call to Cancel.
bool CHttpDownload::Stopped() {
  if (m_pCancel->load() == 0) return false;
  m_nState.store(HTTP_STATE_CANCELLED);
  return true;
}

void CHttpDownload::Step(int state, int step) {
  // The state is stored first, so a callback that looks at it finds the step being reported.
  m_nState.store(state);
  Report(HTTP_PROGRESS_STEP, step);
}

void CHttpDownload::CloseSocket() {
  if (m_socket >= 0) close(m_socket);
  m_socket = -1;
}

bool CHttpDownload::NextAttempt() {
  if (m_nAttemptsLeft < 0) return true;  // unlimited
  // A count of 3 gives three attempts. After the first false the count is -1, which reads as
  // unlimited, so the loops end there and Reset must run before the next download.
  return m_nAttemptsLeft-- > 0;
}

void CHttpDownload::Finish(int state) {
  CloseSocket();
  // Other values are not stored, so after a failure m_nState still shows the last step reached or
  // the HTTP status.
  if (state == HTTP_STATE_IDLE) Step(HTTP_STATE_IDLE, HTTP_STEP_DONE);
  m_bFinished.store(true);
}

void CHttpDownload::StartDeadline() {
  m_nAttemptStartMs = SteadyMs();
  m_nDeadlineMs = m_nAttemptStartMs + static_cast<int64_t>(m_nResponseSeconds) * 1000;
}

void CHttpDownload::ExtendDeadline(int64_t bodyBytes) {
  // Counted from the start of the attempt, not from now. With 30 response seconds and a minimum
  // rate of 1000, a body of 60000 bytes gets 30 + 60 = 90 seconds in all.
  m_nDeadlineMs = m_nAttemptStartMs + static_cast<int64_t>(m_nResponseSeconds) * 1000 +
                  bodyBytes * 1000 / m_nMinimumRate;
}

int CHttpDownload::RemainingMs() const {
  // Clamped so that a passed deadline gives 0 and a distant one still fits an int.
  return static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(m_nDeadlineMs - SteadyMs(), 1 << 30)));
}

// 1 ready, 0 timed out (every wait, or the attempt's deadline passed), -1
// error or cancel.
int CHttpDownload::WaitFor(short events) {
  for (int wait = 0; wait <= m_nWaitRetries; ++wait) {
    // Waits in short slices so that cancel and deadline are seen in between. A time-out of 5
    // seconds with 2 retries makes at most 3 rounds of 50 slices, 15 seconds.
    for (int waited = 0; waited < m_nTimeout * 1000; waited += kPollSliceMs) {
      if (Stopped()) return -1;
      int remaining = RemainingMs();
      if (remaining <= 0) return 0;
      pollfd pfd = {m_socket, events, 0};
      int r = poll(&pfd, 1, std::min(kPollSliceMs, remaining));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return -1;
      // A socket error or hang-up also counts as ready; the send, recv or getsockopt that follows
      // reports it.
      if (r > 0) return 1;
    }
  }
  return 0;
}

// Bytes received, 0 when the peer closed, -1 on error, time-out or cancel.
int CHttpDownload::Receive(char* buffer, int size) {
  if (WaitFor(POLLIN) != 1) return -1;
  for (;;) {
    ssize_t n = recv(m_socket, buffer, static_cast<size_t>(size), 0);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : static_cast<int>(n);
  }
}

bool CHttpDownload::Connect(const char* host, int port) {
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  // A numeric address needs no name lookup. Otherwise the first IPv4 address found is used and the
  // rest are not tried.
  if (inet_pton(AF_INET, host, &addr.sin_addr) != 1) {
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int err = getaddrinfo(host, nullptr, &hints, &found);
    if (err != 0 || !found) {
      std::printf("gethostbyname %s error : %d\n", host, err);
      std::fflush(stdout);
      return false;
    }
    addr.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
  }
  // The lookup blocks without watching the cancel flag, so the flag is tested as soon as it
  // returns.
  if (Stopped()) return false;
  CloseSocket();
  m_socket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (m_socket < 0) return false;
  Step(HTTP_STATE_CONNECTING, HTTP_STEP_CONNECT);
  if (connect(m_socket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) return true;
  // A non-blocking connect normally ends here with the connection still under way.
  if (errno != EINPROGRESS) return false;
  if (WaitFor(POLLOUT) != 1) return false;
  // A writable socket may also mean a refused connection; SO_ERROR tells the two apart.
  int error = 0;
  socklen_t len = sizeof(error);
  return getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
}

// Reads until the blank line that ends the header; the bytes behind it are
// the start of the body.
bool CHttpDownload::ReadHeader(Response& response) {
  std::string data;
  char block[kHeaderCap];
  for (;;) {
    // Searches all the data again after each receive, so a blank line split between two of them is
    // still found.
    size_t end = data.find("\r\n\r\n");
    if (end != std::string::npos) {
      m_nHeaderLength = static_cast<int>(end + 4);
      response.body = data.substr(end + 4);
      data.resize(end + 4);
      break;
    }
    if (data.size() >= static_cast<size_t>(kHeaderCap)) return false;
    // Asks for no more than the room left, so the header data cannot grow beyond the cap.
    int n = Receive(block, kHeaderCap - static_cast<int>(data.size()));
    if (n <= 0) return false;
    data.append(block, static_cast<size_t>(n));
  }
  if (!ParseHttpHeader(data, response)) {
    // The status is parsed before the header lines, so it can be known, and is worth showing, even
    // when a later line is refused.
    if (response.status) m_nState.store(response.status);
    return false;
  }
  m_nState.store(response.status);
  if (response.lastModified >= 0) m_tLastModified = response.lastModified;
  return true;
}

bool CHttpDownload::ParseHttpHeader(const std::string& header, Response& response) {
  size_t end = header.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  size_t lineEnd = header.find("\r\n");
  std::string first = header.substr(0, lineEnd);
  // "HTTP/1.x nnn" and a blank before the reason, which may be empty.
  if (first.size() < 13 || first.compare(0, 7, "HTTP/1.") != 0 || !std::isdigit(static_cast<unsigned char>(first[7])) ||
      first[8] != ' ' || first[12] != ' ')
    return false;
  for (int i = 9; i < 12; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(first[i]))) return false;
  }
  response.status = std::atoi(first.substr(9, 3).c_str());
  // Every header line ends at its CR LF: a control byte inside one (a NUL
  // that would end a C string, a bare CR or LF) makes the response unreadable.
  for (size_t i = 0; i < end; ++i) {
    unsigned char c = static_cast<unsigned char>(header[i]);
    // The next index is valid, because the blank line still follows everything before end.
    if (c == '\r' && header[i + 1] == '\n') {
      ++i;
    } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
      return false;
    }
  }
  bool haveRange = false;
  // The last header line ends at end, so end + 2 is where the empty line starts and the loop
  // stops. A response without header lines skips the loop.
  for (size_t at = lineEnd + 2; at < end + 2;) {
    size_t e = header.find("\r\n", at);
    std::string line = header.substr(at, e - at);
    at = e + 2;
    size_t colon = line.find(':');
    // A folded line or a name with blanks is not read as some other header.
    if (colon == std::string::npos || colon == 0) return false;
    std::string name = line.substr(0, colon);
    if (name.find_first_of(" \t") != std::string::npos) return false;
    std::string value = line.substr(colon + 1);
    size_t v0 = value.find_first_not_of(" \t");
    value = v0 == std::string::npos ? std::string() : value.substr(v0);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    if (EqualsNoCase(name, "content-length")) {
      int64_t v = ParseLength(value);
      // A repeated length must agree with the first, since two different ones leave the end of the
      // body unclear.
      if (v < 0 || (response.contentLength >= 0 && response.contentLength != v)) return false;
      response.contentLength = v;
    } else if (EqualsNoCase(name, "transfer-encoding")) {
      // No transfer coding is decoded here: its framing would end up in the body.
      if (!EqualsNoCase(value, "identity")) return false;
    } else if (EqualsNoCase(name, "content-range")) {
      int64_t a, b, total;
      if (!ParseContentRange(value, a, b, total)) return false;
      if (haveRange && (a != response.rangeStart || b != response.rangeEnd || total != response.rangeTotal))
        return false;
      haveRange = true;
      response.rangeStart = a;
      response.rangeEnd = b;
      response.rangeTotal = total;
    } else if (EqualsNoCase(name, "last-modified") && response.lastModified < 0) {
      response.lastModified = ParseHttpDate(value.c_str());
    } else if (EqualsNoCase(name, "location") && response.location.empty()) {
      response.location = value;
    }
  }
  return true;
}

// Turns a Location value into the next m_szUrl. Full http addresses, "//host/path", "/path" on the
// current host and paths relative to the current URL are understood. On false m_szUrl keeps its
// old value.
bool CHttpDownload::FollowLocation(const char* location) {
  std::string v = location;
  for (char& c : v) {
    if (c == '\\') c = '/';
  }
  v.erase(0, v.find_first_not_of(' '));
  std::string url;
  if (StartsWithNoCase(v.c_str(), "http://")) {
    url = v;
  } else if (v.compare(0, 2, "//") == 0) {
    url = "http:" + v;
  } else if (!v.empty() && v[0] == '/') {
    // m_szHost includes the port, so the redirect stays on the same server.
    url = std::string("http://") + m_szHost + v;
  } else {
    // Another scheme is an address this client cannot fetch.
    size_t scheme = v.find("://");
    if (scheme != std::string::npos && v.find('/') > scheme) return false;
    int ups = 0;
    size_t last = std::string::npos;
    for (size_t at = v.find("../"); at != std::string::npos; at = v.find("../", at + 3)) {
      ++ups;
      last = at;
    }
    std::string rest = last == std::string::npos ? v : v.substr(last + 3);
    url = m_szUrl;
    size_t pathStart = url.find('/', 7);
    for (int i = 0; i <= ups; ++i) {
      size_t cut = url.rfind('/');
      if (cut == std::string::npos || cut < pathStart) return false;
      url.resize(cut);
    }
    url += "/" + rest;
  }
  return SetUrl(url.c_str());
}

CHttpDownload::RequestResult CHttpDownload::SendHttpRequest(int64_t rangeFrom, Response& response) {
  // Set once before the loop, so all redirects share one response time.
  StartDeadline();
  for (int redirects = 0;; ++redirects) {
    // Cleared on every round, so a redirect's length or location is not taken for the next
    // answer's.
    response = Response();
    Step(HTTP_STATE_PREPARING, HTTP_STEP_PREPARE);
    std::string hostText, hostName, path;
    int port = 80;
    char encoded[kMaxEncodedPath + 1];
    if (!SplitHttpUrl(m_szUrl, hostText, hostName, port, path)) return kFailed;
    if (!EncodeUrlPath(path.c_str(), encoded, sizeof(encoded))) return kFailed;
    std::memcpy(m_szHost, hostText.c_str(), hostText.size() + 1);
    if (Stopped() || !Connect(hostName.c_str(), port) || Stopped()) return kFailed;

    char request[10240];
    // snprintf returns the wanted length even when it cuts, so n is right only while the limits on
    // path, host and agent together stay below this buffer. Raise them together with it.
    int n = std::snprintf(request, sizeof(request),
                          "GET %s HTTP/1.1\r\nHost: %s\r\nAccept: */*\r\nCache-Control: no-cache\r\n"
                          "User-Agent: %s\r\nConnection: close\r\n",
                          encoded, m_szHost, m_szUserAgent);
    if (rangeFrom > 0)
      n += std::snprintf(request + n, sizeof(request) - n, "Range: bytes=%lld-\r\n",
                         static_cast<long long>(rangeFrom));
    n += std::snprintf(request + n, sizeof(request) - n, "\r\n");
    Step(HTTP_STATE_SENDING, HTTP_STEP_SEND);
    for (int sent = 0; sent < n;) {
      if (Stopped()) return kFailed;
      // MSG_NOSIGNAL turns a connection closed by the peer into an error return instead of a
      // SIGPIPE that would end the process.
      ssize_t s = send(m_socket, request + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
      if (s < 0 && errno == EINTR) continue;
      // The send buffer is full: wait for room and go on from the bytes already sent.
      if (s < 0 && errno == EAGAIN) {
        if (WaitFor(POLLOUT) != 1) return kFailed;
        continue;
      }
      if (s <= 0) return kFailed;
      sent += static_cast<int>(s);
    }
    Step(HTTP_STATE_WAITING, HTTP_STEP_SENT);
    if (!ReadHeader(response) || Stopped()) return kFailed;

    int status = response.status;
    if (status == 200 || status == 206) {
      // Without a length, a finished body could not be told from a broken connection.
      if (response.contentLength < 0) return kFailed;
      // Tested before the length is narrowed to int. For a partial answer the whole file counts,
      // not just the missing rest.
      if (response.contentLength > m_nMaxBody || (status == 206 && response.rangeTotal > m_nMaxBody)) {
        m_nState.store(HTTP_STATE_TOO_LARGE);
        return kFailed;
      }
      m_nContentLength = static_cast<int>(response.contentLength);
      ExtendDeadline(response.contentLength);
      // A server may answer a range request with the whole body; kComplete then makes the caller
      // start the file anew.
      if (status == 200) {
        m_nTotalLength = static_cast<uint32_t>(m_nContentLength);
        return kComplete;
      }
      // A partial answer must continue where the temporary file ends and say
      // a total that the file will then hold exactly.
      if (rangeFrom <= 0 || response.rangeStart != rangeFrom ||
          response.rangeEnd - response.rangeStart + 1 != response.contentLength ||
          response.rangeTotal != rangeFrom + response.contentLength)
        return kFailed;
      // With 1000 bytes on disk, "bytes 1000-4999/5000" and a length of 4000 pass the test above,
      // and the total is 5000.
      m_nTotalLength = static_cast<uint32_t>(m_nContentLength + rangeFrom);
      return kPartial;
    }
    if (status >= 300 && status <= 399) {
      if (response.location.empty() || redirects >= kMaxRedirects) return kFailed;
      if (!FollowLocation(response.location.c_str())) return kFailed;
      CloseSocket();
      Report(HTTP_PROGRESS_STEP, HTTP_STEP_REDIRECT);
      continue;
    }
    // The status stays in response, where DownloadToFileA looks for 416.
    return kFailed;
  }
}

// ---- Buffer download

int CHttpDownload::DownloadToBuffer(const char* url, BYTE* buffer, int size, int* bodyLength) {
  if (bodyLength) *bodyLength = 0;
  m_nState.store(HTTP_STATE_IDLE);
  Reset();
  if (!buffer || size <= 0 || !SetUrl(url)) {
    Finish(-1);
    return -1;
  }
  while (NextAttempt()) {
    Response response;
    // A failed request ends the download; further attempts are for bodies that broke off.
    if (SendHttpRequest(0, response) == kFailed) break;
    if (m_nContentLength > size) {
      // Tells the caller how large the buffer has to be, although the call fails.
      if (bodyLength) *bodyLength = m_nContentLength;
      break;
    }
    // Leaves zeros behind a body shorter than the buffer and wipes what a broken attempt left.
    std::memset(buffer, 0, static_cast<size_t>(size));
    Step(HTTP_STATE_RECEIVING, HTTP_STEP_BODY);
    Report(HTTP_PROGRESS_TOTAL, m_nTotalLength);
    m_nBytesReceived = 0;
    GetTickDelta(&m_nTicks);
    m_nStartTicks = m_nTicks;
    // Bytes beyond the announced length are dropped.
    int got = static_cast<int>(std::min<size_t>(response.body.size(), m_nContentLength));
    std::memcpy(buffer, response.body.data(), static_cast<size_t>(got));
    bool whole = true;
    // The first round runs even when the body is empty or came whole with the header, so progress
    // is reported at least once.
    for (bool first = true; first || got < m_nContentLength; first = false) {
      if (got < m_nContentLength) {
        int n = Receive(reinterpret_cast<char*>(buffer) + got, m_nContentLength - got);
        if (Stopped()) break;
        if (n <= 0) {  // an error or a body shorter than announced: try again
          whole = false;
          break;
        }
        got += n;
      }
      m_nBytesReceived = got;
      Report(HTTP_PROGRESS_BYTES, got);
      GetTickDelta(&m_nTicks);
    }
    // The break above left only the inner loop; this one prevents another attempt after a cancel.
    if (Stopped()) break;
    CloseSocket();
    if (!whole) continue;
    if (bodyLength) *bodyLength = got;
    Finish(HTTP_STATE_IDLE);
    return 0;
  }
  Finish(-1);
  return -1;
}

int CHttpDownload::DownloadToBufferW(const WCHAR* url, BYTE* buffer, int size, int* bodyLength) {
  char narrow[MAX_PATH];
  if (!ToUtf8Fits(url, narrow, sizeof(narrow))) {
    if (bodyLength) *bodyLength = 0;
    m_nState.store(HTTP_STATE_IDLE);
    // The download never starts, but a thread waiting for the finished flag must still be let go.
    m_bFinished.store(true);
    return -1;
  }
  return DownloadToBuffer(narrow, buffer, size, bodyLength);
}

// ---- File download

// 1 whole body written, 0 interrupted (the temporary file is kept for a
// resume), -1 cancelled or the file cannot be written.
int CHttpDownload::ReceiveBodyToFile(const Response& response, int64_t offset) {
  // Appends when resuming; otherwise "wb" empties whatever an earlier attempt left.
  FILE* f = std::fopen(m_szTempName, offset > 0 ? "ab" : "wb");
  if (!f) return -1;
  int64_t body = 0;
  auto write = [&](const char* data, size_t n) {
    // Flushed block by block, so the temporary file keeps what was received even if the process
    // ends.
    if (std::fwrite(data, 1, n, f) != n || std::fflush(f) != 0) return false;
    body += static_cast<int64_t>(n);
    // Counts this attempt alone, which is what the speed needs; the callback gets the resumed part
    // added.
    m_nBytesReceived = body;
    Report(HTTP_PROGRESS_BYTES, offset + body);
    GetTickDelta(&m_nTicks);
    return true;
  };
  int result = 1;
  size_t early = std::min<size_t>(response.body.size(), static_cast<size_t>(m_nContentLength));
  if (early > 0 && !write(response.body.data(), early)) result = -1;
  char block[kBlock];
  while (result == 1 && body < m_nContentLength) {
    int want = static_cast<int>(std::min<int64_t>(kBlock, m_nContentLength - body));
    int n = Receive(block, want);
    if (Stopped()) {
      result = -1;
      break;
    }
    if (n <= 0) {
      result = 0;
      break;
    }
    if (!write(block, static_cast<size_t>(n))) result = -1;
  }
  std::fclose(f);
  CloseSocket();
  if (result == -1) std::remove(m_szTempName);
  return result;
}

// Returns 0 when the file was downloaded, 1 when the target is already current, and -1 otherwise.
int CHttpDownload::DownloadToFileA(const char* url, const char* fileName) {
  m_nState.store(HTTP_STATE_IDLE);
  Reset();
  m_pszTargetNameA = fileName;
  if (!fileName || !fileName[0] || std::strlen(fileName) > static_cast<size_t>(kMaxFileName) ||
      !SetUrl(url)) {
    Finish(-1);
    return -1;
  }
  std::snprintf(m_szTempName, sizeof(m_szTempName), "%s.tmp", fileName);
  int result = -1;
  while (NextAttempt()) {
    int64_t tempSize = FileSize(m_szTempName);
    Response response;
    // Bytes left by an earlier attempt or an earlier run are not fetched again; the request asks
    // for what follows them.
    RequestResult r = SendHttpRequest(tempSize > 0 ? tempSize : 0, response);
    if (r == kFailed) {
      if (response.status != 416 || tempSize <= 0 || Stopped()) break;
      // "Range not satisfiable": the temporary file is whole only when the
      // server says so; otherwise start again from nothing.
      if (response.rangeTotal == tempSize) {
        m_nTotalLength = static_cast<uint32_t>(tempSize);
        result = 0;
        break;
      }
      CloseSocket();
      std::remove(m_szTempName);
      continue;
    }
    // Same length and a date within 2 seconds count as unchanged, so the body is not read. This
    // relies on the server's date being stamped on the file at the end of a download.
    if (tempSize < 0) {
      struct stat st;
      if (stat(fileName, &st) == 0 && S_ISREG(st.st_mode) &&
          static_cast<long long>(st.st_size) == static_cast<long long>(m_nTotalLength) &&
          std::llabs(static_cast<long long>(st.st_mtime - m_tLastModified)) <= 2) {
        Finish(-1);
        // Finish(-1) skips the done step and leaves the state alone, so idle is stored here to
        // keep this from looking like a failure.
        m_nState.store(HTTP_STATE_IDLE);
        return 1;
      }
    }
    int64_t offset = r == kPartial ? tempSize : 0;
    Step(HTTP_STATE_RECEIVING, HTTP_STEP_BODY);
    Report(HTTP_PROGRESS_TOTAL, m_nTotalLength);
    m_nBytesReceived = 0;
    GetTickDelta(&m_nTicks);
    m_nStartTicks = m_nTicks;
    int body = ReceiveBodyToFile(response, offset);
    if (body < 0) break;
    // The temporary file stays, and the next attempt asks for the rest of it.
    if (body == 0) continue;
    // The size on disk decides, resumed part included. On a mismatch the file is removed and the
    // next attempt starts from nothing.
    if (FileSize(m_szTempName) == static_cast<int64_t>(m_nTotalLength)) {
      result = 0;
      break;
    }
    std::remove(m_szTempName);
  }
  if (result == 0) {
    // rename replaces the old file in one step, so no moment is without it.
    if (std::rename(m_szTempName, fileName) != 0) {
      result = -1;
    } else {
      // The access time becomes now and the modification time the server's, which the check for an
      // unchanged file compares later.
      timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(m_tLastModified), 0}};
      utimensat(AT_FDCWD, fileName, times, 0);
    }
  }
  Finish(result == 0 ? HTTP_STATE_IDLE : -1);
  return result;
}

int CHttpDownload::DownloadToFile(const WCHAR* url, const WCHAR* fileName) {
  m_strTargetName = fileName;
  char narrowUrl[MAX_PATH], narrowName[MAX_PATH];
  if (!ToUtf8Fits(url, narrowUrl, sizeof(narrowUrl)) || !ToUtf8Fits(fileName, narrowName, sizeof(narrowName))) {
    m_nState.store(HTTP_STATE_IDLE);
    m_bFinished.store(true);
    return -1;
  }
  return DownloadToFileA(narrowUrl, narrowName);
}
