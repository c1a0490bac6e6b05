// CHttpDownload: one HTTP/1.1 GET over a plain TCP socket, into a buffer or
// into a file (through "<file>.tmp", resumed with Range), with redirects, a
// progress callback, the last HTTP status and a cancel flag. Blocks the
// calling thread; Cancel and GetStatus may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/tstring.h"
#include "platform/win/wintypes.h"

class CHttpDownload;

// Progress report (code, value): 101 with a step below, 102 with the total
// length, 103 with the bytes so far. The result is not used.
typedef bool (*HttpProgressCallback)(CHttpDownload* client, int code, int64_t value);

enum : int {
  HTTP_STATE_IDLE = 300,       // at the start of a download and after success
  HTTP_STATE_PREPARING = 301,  // splitting the URL, looking up the host
  HTTP_STATE_CONNECTING = 302,
  HTTP_STATE_SENDING = 303,
  HTTP_STATE_WAITING = 304,    // waiting for the response header
  HTTP_STATE_RECEIVING = 305,  // receiving the body
  HTTP_STATE_CANCELLED = 306,
  HTTP_STATE_TOO_LARGE = 307,  // the body declared is over the caller's bound: nothing read
};

enum : int {
  HTTP_PROGRESS_STEP = 101,
  HTTP_PROGRESS_TOTAL = 102,
  HTTP_PROGRESS_BYTES = 103,
  HTTP_STEP_PREPARE = 201,
  HTTP_STEP_CONNECT = 202,
  HTTP_STEP_SEND = 203,
  HTTP_STEP_SENT = 204,
  HTTP_STEP_REDIRECT = 205,
  HTTP_STEP_BODY = 206,
  HTTP_STEP_DONE = 207,
};

class CHttpDownload {
 public:
  static constexpr int kMaxUrl = 4095;        // bytes of a URL
  static constexpr int kMaxHost = 127;        // bytes of a host (with its port)
  static constexpr int kMaxEncodedPath = 2047;
  static constexpr int kMaxUserAgent = 31;
  static constexpr int kMaxFileName = 255;    // so that "<file>.tmp" fits 259
  static constexpr int kMaxRedirects = 10;    // in a row, within one request
  static constexpr int kDefaultAttempts = 5;
  // One attempt (its redirects, header and body) ends by this many seconds
  // plus the declared body length at the minimum rate, however the server
  // paces its bytes.
  static constexpr int kDefaultResponseSeconds = 180;
  static constexpr int kDefaultMinimumRate = 4096;  // bytes a second
  // The longest body taken unless the caller sets less: no picture the
  // suite reads is larger.
  static constexpr int64_t kDefaultMaxBodyLength = 0x7FFFFFFF;

  // The cancel flag is the owner's when given, else the object's own. Only
  // the owner clears it (ClearCancel), before it starts a download, so a
  // cancel given before the start is never forgotten.
  explicit CHttpDownload(std::atomic<BYTE>* cancelFlag = nullptr);
  virtual ~CHttpDownload();
  CHttpDownload(const CHttpDownload&) = delete;
  CHttpDownload& operator=(const CHttpDownload&) = delete;

  void SetProgressCallback(HttpProgressCallback callback);  // null: none
  bool SetUserAgent(const char* agent);  // false (unchanged) for null or more than 31 bytes
  void SetTimeout(int seconds) { m_nTimeout = seconds > 0 ? seconds : 1; }
  void SetWaitRetries(int retries) { m_nWaitRetries = retries >= 0 ? retries : 0; }
  void SetAttempts(int attempts) { m_nAttempts = attempts; }  // -1: unlimited
  void SetResponseTimeLimit(int seconds) { m_nResponseSeconds = seconds > 0 ? seconds : 1; }
  void SetMinimumRate(int bytesPerSecond) { m_nMinimumRate = bytesPerSecond > 0 ? bytesPerSecond : 1; }
  // A response declaring a longer body (or a longer whole, for a resumed
  // one) fails with the state HTTP_STATE_TOO_LARGE before any of it is read.
  void SetMaxBodyLength(int64_t bytes) {
    m_nMaxBody = bytes > 0 && bytes < kDefaultMaxBodyLength ? bytes : kDefaultMaxBodyLength;
  }
  void SetCancelFlag(std::atomic<BYTE>* flag) { m_pCancel = flag ? flag : &m_bOwnCancel; }
  void SetOwnerData(void* data) { m_pOwnerData = data; }
  void* GetOwnerData() const { return m_pOwnerData; }

  // 0 with the body in the buffer (zero-filled first) and its length in
  // *bodyLength; -1 on failure or cancel. A body larger than the buffer is a
  // failure: nothing of it is read and *bodyLength tells its length.
  int DownloadToBuffer(const char* url, BYTE* buffer, int size, int* bodyLength);
  int DownloadToBufferW(const WCHAR* url, BYTE* buffer, int size, int* bodyLength);
  // 0 downloaded, 1 already up to date (same size, time within 2 s), -1 on
  // failure or cancel.
  int DownloadToFileA(const char* url, const char* fileName);
  int DownloadToFile(const WCHAR* url, const WCHAR* fileName);

  void Cancel();
  void ClearCancel() { m_pCancel->store(0); }
  bool IsCancelled() const { return m_pCancel->load() != 0; }
  int GetStatus() const { return m_nState.load(); }
  bool IsFinished() const { return m_bFinished.load(); }

  const WCHAR* GetSpeedText();  // average body rate, e.g. "1.91M/S"

  const TStringW& GetTargetName() const { return m_strTargetName; }
  const char* GetUrl() const { return m_szUrl; }
  int GetContentLength() const { return m_nContentLength; }
  uint32_t GetTotalLength() const { return m_nTotalLength; }
  int64_t GetLastModified() const { return m_tLastModified; }
  int64_t GetBytesReceived() const { return m_nBytesReceived.load(); }

  // Helpers with their own rules, public for their callers and tests.
  // Percent-encodes a path; one holding "%" is taken as encoded already.
  // False when the result would not fit cap - 1 bytes.
  static bool EncodeUrlPath(const char* path, char* out, int cap);
  // Seconds since 1970 of "Sun, 06 Jun 2021 08:49:37 GMT"; -1 when unreadable.
  static int64_t ParseHttpDate(const char* text);

  // What a response header says; -1 where it says nothing.
  struct Response {
    int status = 0;
    int64_t contentLength = -1;
    int64_t rangeStart = -1;  // Content-Range: bytes start-end/total, or */total
    int64_t rangeEnd = -1;
    int64_t rangeTotal = -1;
    int64_t lastModified = -1;
    std::string location;
    std::string body;  // bytes that arrived with the header
  };
  // Reads a header up to and including its blank line. False for a status
  // line other than "HTTP/1.x nnn ...", a line with a control byte or without
  // a name, a transfer coding, and a Content-Length or Content-Range that is
  // unreadable or given twice with different values. The status is set as
  // soon as the status line is read.
  static bool ParseHttpHeader(const std::string& header, Response& response);

 private:
  enum RequestResult { kFailed = -1, kComplete = 0, kPartial = 1 };

  void Reset();
  bool SetUrl(const char* url);
  bool Stopped();
  void Step(int state, int step);
  void Report(int code, int64_t value) { m_pfnCallback(this, code, value); }
  void CloseSocket();
  RequestResult SendHttpRequest(int64_t rangeFrom, Response& response);
  bool Connect(const char* host, int port);
  int WaitFor(short events);
  int Receive(char* buffer, int size);
  bool ReadHeader(Response& response);
  void StartDeadline();
  void ExtendDeadline(int64_t bodyBytes);
  int RemainingMs() const;
  bool FollowLocation(const char* location);
  bool NextAttempt();
  void Finish(int state);
  int ReceiveBodyToFile(const Response& response, int64_t offset);

  void* m_pOwnerData = nullptr;
  TStringW m_strTargetName;
  const char* m_pszTargetNameA = nullptr;
  int m_nTimeout = 10;
  int m_nWaitRetries = 1;
  int m_nResponseSeconds = kDefaultResponseSeconds;
  int m_nMinimumRate = kDefaultMinimumRate;
  int64_t m_nMaxBody = kDefaultMaxBodyLength;
  int64_t m_nAttemptStartMs = 0;  // steady clock
  int64_t m_nDeadlineMs = 0;
  WCHAR m_szSpeed[256] = {0};
  uint64_t m_nStartTicks = 0;
  uint64_t m_nTicks = 0;
  std::atomic<int64_t> m_nBytesReceived{0};  // read by other threads too
  int m_socket = -1;
  char m_szUserAgent[kMaxUserAgent + 1] = "HttpDownload/1.00";
  char m_szUrl[kMaxUrl + 1] = {0};
  char m_szHost[kMaxHost + 1] = {0};
  char m_szTempName[MAX_PATH] = {0};
  int m_nHeaderLength = 0;
  int m_nContentLength = 0;
  uint32_t m_nTotalLength = 0;
  int64_t m_tLastModified = 0;
  int m_nAttempts = kDefaultAttempts;
  int m_nAttemptsLeft = 0;
  std::atomic<BYTE>* m_pCancel;
  std::atomic<BYTE> m_bOwnCancel{0};
  std::atomic<bool> m_bFinished{false};
  std::atomic<int> m_nState{HTTP_STATE_IDLE};
  HttpProgressCallback m_pfnCallback;
};
