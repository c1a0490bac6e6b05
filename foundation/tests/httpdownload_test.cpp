/*
 * Runs CHttpDownload against HTTP servers on the loopback address and judges it by its return
 * value, its status, its progress calls and the files it leaves. A test gives Server a handler
 * that receives the request text, the socket and an index, and writes the raw answer, whole,
 * split, slow or malformed; Requests then shows what the client sent. Handlers read test variables
 * by reference while the download blocks the test, so those are set before the request that needs
 * them. A file download grows under a .tmp name and takes its final name when complete. Both modes
 * return 0 for fetched and -1 for failed; file mode adds 1 for up to date.
 */
#include "foundation/httpdownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/tests/httpserver.h"
#include "foundation/tests/testutil.h"

namespace {

typedef LoopbackHttpServer Server;

// The i / 251 term shifts the sequence by one letter every 251 bytes, so a body joined at a wrong
// offset does not simply fall back into step. Byte 251 is (1757 + 1) % 26 = 16, a 'q', where the
// plain sequence would give 'p'. The result depends on n and i alone, so a handler and a check can
// each build the same body.
std::string Pattern(size_t n) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

// 6 June 2021, 08:49:37 UTC.
const char kDate[] = "Sun, 06 Jun 2021 08:49:37 GMT";
// kDate in seconds since the epoch: 18784 whole days of 86400 s, plus 31777 s for 08:49:37.
const int64_t kDateSeconds = 1622969377;

// extra is joined on straight after the length line, so each header line in it must bring its own
// \r\n. The length is taken from body, so a test that wants a broken transfer cuts the finished
// answer instead.
std::string Ok(const std::string& body, const std::string& extra = "") {
  return Server::Header(200, "OK", "Content-Length: " + std::to_string(body.size()) + "\r\n" + extra) + body;
}

// Records every progress call of the client it is attached to.
struct ProgressLog {
  std::vector<std::pair<int, int64_t>> calls;
  // Static, because the client takes a plain function; the log is found again through the owner
  // data that Attach stored.
  static bool Record(CHttpDownload* client, int code, int64_t value) {
    static_cast<ProgressLog*>(client->GetOwnerData())->calls.push_back({code, value});
    return true;
  }
  // The client keeps a bare pointer to this log, so the log must stay in place for as long as the
  // client can report progress. The client's owner data is taken up by this.
  void Attach(CHttpDownload& client) {
    client.SetOwnerData(this);
    client.SetProgressCallback(Record);
  }
  // Keeps the order of the calls, so a test can compare a sequence of steps or check that byte
  // counts grow. A code that was never reported gives an empty vector, on which back() must not be
  // called.
  std::vector<int64_t> Values(int code) const {
    std::vector<int64_t> v;
    for (auto& c : calls) {
      if (c.first == code) v.push_back(c.second);
    }
    return v;
  }
};

// Without a line break find returns npos and the whole request comes back.
std::string RequestLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }

// Names passed to these helpers are relative to dir, the directory that comes from ScratchDir.
class HttpFile : public ScratchDir {
 protected:
  std::string Path(const std::string& rel) const { return dir + "/" + rel; }
  bool Exists(const std::string& rel) const {
    struct stat st;
    return stat(Path(rel).c_str(), &st) == 0;
  }
  // A missing file gives -1, which matches none of the times the tests expect, so a comparison
  // fails instead of reading an unset stat.
  int64_t MTime(const std::string& rel) const {
    struct stat st;
    return stat(Path(rel).c_str(), &st) == 0 ? st.st_mtime : -1;
  }
  // Sets access and modification time alike, with zero microseconds, so that MTime reads back
  // exactly t.
  void SetMTime(const std::string& rel, int64_t t) const {
    timeval tv[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
    utimes(Path(rel).c_str(), tv);
  }
};

}  // namespace

TEST(HttpHelpers, EncodeUrlPath) {
  // '-' and '_' are escaped in a plain path, while '.', '/', '?', '=', '&', ':' and the backslash
  // stay. A path that already holds an escape such as %20 keeps its '-', and its '%' is not
  // escaped a second time, but blanks, CR and LF are still replaced so that they cannot split the
  // request line.
  struct Case {
    const char* path;
    const char* encoded;
  } cases[] = {
      {"/a b/c-d_e.txt", "/a%20b/c%2Dd%5Fe.txt"},
      {"/q?x=1&y=2:3\\z", "/q?x=1&y=2:3\\z"},
      {"/caf\xC3\xA9", "/caf%C3%A9"},
      {"/already%20done-x", "/already%20done-x"},     // taken as encoded
      {"/half%20done y\r\n", "/half%20done%20y%0D%0A"},  // never a blank or line break
  };
  for (const Case& c : cases) {
    char out[64];
    ASSERT_TRUE(CHttpDownload::EncodeUrlPath(c.path, out, sizeof(out)));
    EXPECT_STREQ(out, c.encoded);
  }
  // The encoded path needs 14 characters and a terminator, so 8 bytes cannot hold it; the call has
  // to report that instead of returning a cut path.
  char small[8];
  EXPECT_FALSE(CHttpDownload::EncodeUrlPath("/a b c d", small, sizeof(small)));
}

TEST(HttpHelpers, ParseHttpDate) {
  EXPECT_EQ(CHttpDownload::ParseHttpDate(kDate), kDateSeconds);
  // 0 is a valid result, the epoch itself, which is why a failure is reported as -1 and callers
  // cannot test for zero.
  EXPECT_EQ(CHttpDownload::ParseHttpDate("Thu, 01 Jan 1970 00:00:00 GMT"), 0);
  // The month name is matched without regard to case. The value is one second short of 20454 days,
  // the start of 2026.
  EXPECT_EQ(CHttpDownload::ParseHttpDate("Wed, 31 DEC 2025 23:59:59 GMT"), 1767225599);
  // In turn: no weekday, an unknown month, no time, a letter where the blank before the time
  // belongs, an empty text, and a weekday alone.
  for (const char* bad : {"06 Jun 2021 08:49:37 GMT", "Sun, 06 Jux 2021 08:49:37 GMT", "Sun, 06 Jun 2021",
                          "Sun, 06 Jun 2021x08:49:37", "", "Sun,"})
    EXPECT_EQ(CHttpDownload::ParseHttpDate(bad), -1) << bad;
}

TEST(HttpBuffer, WholeBodyWithRequestLinesAndProgress) {
  std::string body = Pattern(30000);
  Server server([&](const std::string&, int fd, int) {
    // The header comes in three sends: it is read until its blank line.
    std::string answer = Ok(body);
    // Ten bytes end inside the status line, so the client cannot judge even that from its first
    // read. The pauses keep the pieces from arriving together.
    Server::Send(fd, answer.substr(0, 10));
    Server::Pause(50);
    Server::Send(fd, answer.substr(10, 30));
    Server::Pause(50);
    Server::Send(fd, answer.substr(40));
  });
  CHttpDownload client;
  ProgressLog log;
  log.Attach(client);
  // Filled with 0xEE because a fresh vector is zero already, and the check of the byte behind the
  // body would then pass whatever the client did.
  std::vector<BYTE> buffer(40000, 0xEE);
  int length = -1;
  ASSERT_EQ(client.DownloadToBuffer(server.Url("/dir/file name.ini").c_str(), buffer.data(),
                                    static_cast<int>(buffer.size()), &length), 0);
  EXPECT_EQ(length, 30000);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), body);
  EXPECT_EQ(buffer[length], 0);  // zero-filled behind the body
  EXPECT_EQ(client.GetStatus(), HTTP_STATE_IDLE);
  EXPECT_TRUE(client.IsFinished());

  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Compared byte for byte, so a changed order, spelling or number of header lines fails here. The
  // Host line carries the port, and the blank in the path arrives as %20.
  EXPECT_EQ(requests[0], "GET /dir/file%20name.ini HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                             "\r\nAccept: */*\r\nCache-Control: no-cache\r\nUser-Agent: HttpDownload/1.00\r\n"
                             "Connection: close\r\n\r\n");

  // The full order of steps for a direct answer on the first attempt; a redirect would add a step
  // of its own.
  EXPECT_EQ(log.Values(HTTP_PROGRESS_STEP),
            (std::vector<int64_t>{HTTP_STEP_PREPARE, HTTP_STEP_CONNECT, HTTP_STEP_SEND, HTTP_STEP_SENT,
                                  HTTP_STEP_BODY, HTTP_STEP_DONE}));
  EXPECT_EQ(log.Values(HTTP_PROGRESS_TOTAL), std::vector<int64_t>{30000});
  auto bytes = log.Values(HTTP_PROGRESS_BYTES);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), 30000);
  // The values are running totals, not the sizes of single reads: they rise strictly and end at
  // the announced 30000.
  for (size_t i = 1; i < bytes.size(); ++i) EXPECT_GT(bytes[i], bytes[i - 1]);
}

// Once a status line has been read, its code is what GetStatus returns after a header failure.
// Without a usable one the client is left in the waiting state, and a body that breaks off leaves
// it receiving. Only the broken body uses the second attempt.
TEST(HttpBuffer, FailuresAndTheStatusTheyLeave) {
  struct Case {
    const char* name;
    std::string answer;
    int status;
    int requests;
  } cases[] = {
      {"missing", Server::Header(404, "Not Found", "Content-Length: 0\r\n"), 404, 1},
      {"no length", Server::Header(200, "OK", "Transfer-Encoding: chunked\r\n") + "5\r\nhello\r\n0\r\n\r\n", 200, 1},
      {"server error", Server::Header(500, "Oops", "Content-Length: 0\r\n"), 500, 1},
      {"bad status line", "HTTP/1.1\r\n\r\n", HTTP_STATE_WAITING, 1},
      // A body shorter than its Content-Length is retried, then fails.
      {"short body", Server::Header(200, "OK", "Content-Length: 100\r\n") + std::string(50, 'x'),
       HTTP_STATE_RECEIVING, 2},
  };
  for (const Case& c : cases) {
    // A server for each case, so that its request count belongs to that case alone.
    Server server([&](const std::string&, int fd, int) { Server::Send(fd, c.answer); });
    CHttpDownload client;
    client.SetAttempts(2);
    BYTE buffer[256];
    // Starts at -1 to show that a failing download writes the length too, as 0.
    int length = -1;
    EXPECT_EQ(client.DownloadToBuffer(server.Url("/x").c_str(), buffer, sizeof(buffer), &length), -1) << c.name;
    EXPECT_EQ(length, 0) << c.name;
    EXPECT_EQ(client.GetStatus(), c.status) << c.name;
    EXPECT_TRUE(client.IsFinished()) << c.name;
    EXPECT_EQ(server.Requests().size(), static_cast<size_t>(c.requests)) << c.name;
  }
}

TEST(HttpBuffer, BodyLargerThanBufferIsReportedNotCut) {
  Server server([&](const std::string&, int fd, int) { Server::Send(fd, Ok(Pattern(5000))); });
  CHttpDownload client;
  std::vector<BYTE> buffer(4096);
  // Other failures leave 0 here, so a length above the buffer size tells the caller that a larger
  // buffer would help.
  int length = 0;
  EXPECT_EQ(client.DownloadToBuffer(server.Url("/big").c_str(), buffer.data(), 4096, &length), -1);
  EXPECT_EQ(length, 5000);  // the size the caller would need
}

TEST(HttpBuffer, BadUrlsFailBeforeConnecting) {
  Server server([&](const std::string&, int fd, int) { Server::Send(fd, Ok("x")); });
  std::string port = std::to_string(server.Port());
  // In turn: no path, two schemes that are not http, a port above 65535, an empty host with and
  // without a port, and a path of 5000 characters. None may lead to a request at the server.
  for (const std::string& url : std::vector<std::string>{"http://127.0.0.1:" + port, "https://127.0.0.1:" + port + "/x",
                          "ftp://127.0.0.1:" + port + "/x", std::string("http://127.0.0.1:99999/x"), "http://:" + port + "/x",
                          std::string("http:///x"), std::string("http://127.0.0.1/") + std::string(5000, 'a')}) {
    CHttpDownload client;
    BYTE buffer[16];
    int length;
    EXPECT_EQ(client.DownloadToBuffer(url.c_str(), buffer, sizeof(buffer), &length), -1) << url.substr(0, 40);
  }
  EXPECT_TRUE(server.Requests().empty());
  CHttpDownload client;
  BYTE buffer[16];
  int length;
  EXPECT_EQ(client.DownloadToBufferW(nullptr, buffer, sizeof(buffer), &length), -1);
  // The 41 characters of this text are refused as a whole, not shortened; the 15 of the next one
  // fit.
  EXPECT_FALSE(client.SetUserAgent("an agent text that is far too long to fit"));
  EXPECT_TRUE(client.SetUserAgent("QuorvaneTools/1"));
}

TEST(HttpBuffer, RefusedConnectionFailsInConnectingState) {
  // Taken from a server that lives only inside the inner block, so the download goes to a port
  // that was valid a moment ago but has no listener now.
  int port;
  { Server gone([](const std::string&, int, int) {}); port = gone.Port(); }
  CHttpDownload client;
  BYTE buffer[16];
  int length;
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/x";
  EXPECT_EQ(client.DownloadToBuffer(url.c_str(), buffer, sizeof(buffer), &length), -1);
  // The status stays at the stage that failed, which lets a caller tell a refused connection from
  // a server that accepted and then said nothing.
  EXPECT_EQ(client.GetStatus(), HTTP_STATE_CONNECTING);
}

TEST(HttpBuffer, SlowServerWithinTimeoutAndSilentServerTimesOut) {
  std::string body = Pattern(3000);
  Server server([&](const std::string& request, int fd, int) {
    if (RequestLine(request).find("/silent") != std::string::npos) {
      // Longer than the time-out of 1 s, so the client gives up before the handler returns.
      Server::Pause(1500);
      return;
    }
    std::string answer = Ok(body);
    // Header and body make four pieces with three pauses between them, so the last one comes after
    // about 1.2 s. That is more than the time-out of 1 s and must still succeed: the time-out
    // covers a single wait, not the transfer.
    for (size_t at = 0; at < answer.size(); at += 1000) {
      Server::Send(fd, answer.substr(at, 1000));
      Server::Pause(400);  // each pause is below the time-out
    }
  });
  CHttpDownload client;
  client.SetTimeout(1);
  // Without this a silent wait could be repeated, and the upper time limit for /silent below would
  // not hold.
  client.SetWaitRetries(0);
  std::vector<BYTE> buffer(4000);
  int length = 0;
  EXPECT_WEQ(u"0/S", client.GetSpeedText());
  EXPECT_EQ(client.DownloadToBuffer(server.Url("/slow").c_str(), buffer.data(), 4000, &length), 0);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), body);
  // 3000 bytes in 1.2 s or a little more: between 1K and 2K a second.
  std::string speed = U8(client.GetSpeedText());
  EXPECT_TRUE(speed == "2K/S" || speed == "1K/S") << speed;

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.DownloadToBuffer(server.Url("/silent").c_str(), buffer.data(), 4000, &length), -1);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(client.GetStatus(), HTTP_STATE_WAITING);
  // One wait of 1 s fits between the bounds, with a little slack below for timer accuracy; a
  // second wait would reach 2 s and fail.
  EXPECT_GE(took, 0.9);
  EXPECT_LT(took, 2.0);
}

TEST(HttpBuffer, RedirectsAreFollowedAndBounded) {
  // The handler holds this by reference because the number is known only once the server exists;
  // it has to be filled in before the first request.
  std::string port;
  Server server([&](const std::string& request, int fd, int) {
    std::string line = RequestLine(request);
    auto redirect = [&](const std::string& to) {
      Server::Send(fd, Server::Header(302, "Found", "Location: " + to + "\r\nContent-Length: 0\r\n"));
    };
    // Resolved against the directory /x/y/ of the request: the blanks are dropped, the backslash
    // becomes a slash and .. removes y, which gives /x/b/c.bin.
    if (line.find("GET /x/y/z.bin ") == 0) redirect("  ..\\b/c.bin");  // backslash and blanks allowed
    else if (line.find("GET /x/b/c.bin ") == 0) redirect("/New/Place");
    else if (line.find("GET /New/Place ") == 0) redirect("http://127.0.0.1:" + port + "/x/final.txt");
    else if (line.find("GET /x/final.txt ") == 0) Server::Send(fd, Ok("arrived"));
    else if (line.find("GET /loop ") == 0) redirect("/loop");
    else if (line.find("GET /secure ") == 0) redirect("https://127.0.0.1/x");
    else if (line.find("GET /nolocation ") == 0) Server::Send(fd, Server::Header(301, "Moved", "Content-Length: 0\r\n"));
    else Server::Send(fd, Server::Header(404, "Not Found", "Content-Length: 0\r\n"));
  });
  port = std::to_string(server.Port());
  CHttpDownload client;
  ProgressLog log;
  log.Attach(client);
  BYTE buffer[64];
  int length = 0;
  ASSERT_EQ(client.DownloadToBuffer(server.Url("/x/y/z.bin").c_str(), buffer, sizeof(buffer), &length), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), "arrived");
  auto requests = server.Requests();
  // z.bin, c.bin, /New/Place and final.txt: three redirects and the answer. Between them they
  // cover a relative, an absolute-path and a full-URL Location.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(RequestLine(requests[1]), "GET /x/b/c.bin HTTP/1.1");
  EXPECT_EQ(RequestLine(requests[2]), "GET /New/Place HTTP/1.1");  // case kept
  auto steps = log.Values(HTTP_PROGRESS_STEP);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), HTTP_STEP_REDIRECT), 3);

  struct Case {
    const char* path;
    int status;
  } failing[] = {{"/loop", 302}, {"/secure", 302}, {"/nolocation", 301}};
  for (const Case& c : failing) {
    // Server and client are shared by the three cases, so requests are counted as a difference.
    size_t before = server.Requests().size();
    EXPECT_EQ(client.DownloadToBuffer(server.Url(c.path).c_str(), buffer, sizeof(buffer), &length), -1) << c.path;
    EXPECT_EQ(client.GetStatus(), c.status) << c.path;
    size_t made = server.Requests().size() - before;
    // /loop costs the first request plus one for each redirect allowed, and the 302 after that
    // ends the download. A Location with https and a 301 without Location both fail on the first
    // answer. In each case the redirect's own code remains as the status.
    EXPECT_EQ(made, std::string(c.path) == "/loop" ? CHttpDownload::kMaxRedirects + 1u : 1u) << c.path;
  }
}

TEST(HttpBuffer, CancelBeforeStartIsKeptUntilTheOwnerClearsIt) {
  Server server([&](const std::string&, int fd, int) { Server::Send(fd, Ok("fine")); });
  // The flag belongs to the caller and the client only refers to it, so it is declared first and
  // outlives the client. Cancel shows up in it as 1.
  std::atomic<BYTE> flag{0};
  CHttpDownload client(&flag);
  client.Cancel();
  EXPECT_EQ(flag.load(), 1);
  BYTE buffer[16];
  int length = 0;
  // Starting a download does not reset the flag; otherwise a cancel that arrives just before the
  // start would be lost.
  EXPECT_EQ(client.DownloadToBuffer(server.Url("/x").c_str(), buffer, sizeof(buffer), &length), -1);
  EXPECT_EQ(client.GetStatus(), HTTP_STATE_CANCELLED);
  EXPECT_TRUE(server.Requests().empty());
  client.ClearCancel();
  EXPECT_EQ(client.DownloadToBuffer(server.Url("/x").c_str(), buffer, sizeof(buffer), &length), 0);
  EXPECT_EQ(length, 4);
}

TEST_F(HttpFile, WholeDownloadThenUpToDate) {
  std::string body = Pattern(50000);
  Server server([&](const std::string&, int fd, int) {
    Server::Send(fd, Ok(body, std::string("Last-Modified: ") + kDate + "\r\n"));
  });
  CHttpDownload client;
  ProgressLog log;
  log.Attach(client);
  std::string url = server.Url("/files/pack.zip");
  // The wide entry point, with URL and target name in UTF-16; the calls further down use the
  // narrow one.
  ASSERT_EQ(client.DownloadToFile(qv::FromUtf8(url).c_str(), W("pack.zip").c_str()), 0);
  EXPECT_EQ(ReadBytes("pack.zip"), body);
  EXPECT_FALSE(Exists("pack.zip.tmp"));
  // The file takes the server's Last-Modified as its own time, which is what the next download
  // compares to decide whether it is up to date.
  EXPECT_EQ(MTime("pack.zip"), kDateSeconds);
  EXPECT_EQ(U8(client.GetTargetName()), Path("pack.zip"));
  EXPECT_EQ(client.GetContentLength(), 50000);
  EXPECT_EQ(log.Values(HTTP_PROGRESS_BYTES).back(), 50000);
  EXPECT_EQ(client.GetStatus(), HTTP_STATE_IDLE);

  // Same size and a time 1 s off: up to date, the file is not touched.
  SetMTime("pack.zip", kDateSeconds + 1);
  // Emptied so that the byte counts checked below can come only from the second download.
  log.calls.clear();
  EXPECT_EQ(client.DownloadToFileA(url.c_str(), Path("pack.zip").c_str()), 1);
  // Still one second off, so the file was neither rewritten nor stamped again.
  EXPECT_EQ(MTime("pack.zip"), kDateSeconds + 1);
  EXPECT_TRUE(log.Values(HTTP_PROGRESS_BYTES).empty());
  EXPECT_FALSE(Exists("pack.zip.tmp"));

  // 3 s off, or another size: downloaded again.
  SetMTime("pack.zip", kDateSeconds + 3);
  EXPECT_EQ(client.DownloadToFileA(url.c_str(), Path("pack.zip").c_str()), 0);
  EXPECT_EQ(MTime("pack.zip"), kDateSeconds);
  WriteBytes("pack.zip", "old and short");
  // Writing the 13 bytes gave the file the current time. Setting the server's time back leaves the
  // size as the only difference, so the size alone must trigger the download.
  SetMTime("pack.zip", kDateSeconds);
  EXPECT_EQ(client.DownloadToFileA(url.c_str(), Path("pack.zip").c_str()), 0);
  EXPECT_EQ(ReadBytes("pack.zip"), body);
}

TEST_F(HttpFile, ResumesAfterInterruptionWithRange) {
  std::string body = Pattern(300000);
  Server server([&](const std::string& request, int fd, int index) {
    if (index == 0) {  // the first answer breaks off after 100 000 bytes
      // The difference of the two sizes is the length of the header, so this sends the whole
      // header and the first 100000 bytes of the body.
      Server::Send(fd, Ok(body).substr(0, Ok(body).size() - body.size() + 100000));
      return;
    }
    size_t at = request.find("Range: bytes=");
    // 13 is the length of "Range: bytes=", and stol stops at the '-' behind the number. For
    // "bytes=100000-" the rest is 200000 bytes, announced as 100000-299999/300000.
    long from = at == std::string::npos ? 0 : std::stol(request.substr(at + 13));
    std::string rest = body.substr(from);
    Server::Send(fd, Server::Header(206, "Partial Content",
                                    "Content-Length: " + std::to_string(rest.size()) + "\r\nContent-Range: bytes " +
                                        std::to_string(from) + "-299999/300000\r\n") + rest);
  });
  CHttpDownload client;
  ProgressLog log;
  log.Attach(client);
  ASSERT_EQ(client.DownloadToFileA(server.Url("/big.bin").c_str(), Path("big.bin").c_str()), 0);
  EXPECT_EQ(ReadBytes("big.bin"), body);
  EXPECT_FALSE(Exists("big.bin.tmp"));
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].find("Range:"), std::string::npos);
  EXPECT_NE(requests[1].find("\r\nRange: bytes=100000-\r\n"), std::string::npos);
  // Both attempts report the size of the whole file, not the 200000 bytes that the second answer
  // carries, so a progress bar keeps its scale.
  EXPECT_EQ(log.Values(HTTP_PROGRESS_TOTAL), (std::vector<int64_t>{300000, 300000}));
  // The progress of the second attempt continues from 100 000.
  auto bytes = log.Values(HTTP_PROGRESS_BYTES);
  // Finds the first count above the break. The one before it must be exactly 100000, so the second
  // attempt did not start counting from zero again.
  auto resumed = std::find_if(bytes.begin(), bytes.end(), [](int64_t v) { return v > 100000; });
  ASSERT_NE(resumed, bytes.end());
  EXPECT_EQ(*(resumed - 1), 100000);
  EXPECT_EQ(bytes.back(), 300000);
}

TEST_F(HttpFile, InterruptedEveryTimeKeepsPartForLaterResume) {
  std::string body = Pattern(20000);
  // The 5000 bytes include the header, so every answer breaks off well before the 20000 bytes it
  // declares.
  Server server([&](const std::string&, int fd, int) { Server::Send(fd, Ok(body).substr(0, 5000)); });
  CHttpDownload client;
  client.SetAttempts(2);
  EXPECT_EQ(client.DownloadToFileA(server.Url("/f").c_str(), Path("f").c_str()), -1);
  EXPECT_FALSE(Exists("f"));
  // The part stays on disk after the last attempt, while the final name never appears, so nobody
  // can take the fragment for the file.
  EXPECT_TRUE(Exists("f.tmp"));
}

TEST_F(HttpFile, RangeNotSatisfiableAndFullAnswerToRange) {
  std::string body = Pattern(8000);
  std::string rangeTotal;
  Server server([&](const std::string& request, int fd, int) {
    bool ranged = request.find("Range: bytes=") != std::string::npos;
    // An empty rangeTotal selects the full answer, so one server plays all three cases; the loop
    // sets it before each download.
    if (ranged && !rangeTotal.empty()) {
      Server::Send(fd, Server::Header(416, "Range Not Satisfiable",
                                      "Content-Range: bytes */" + rangeTotal + "\r\nContent-Length: 0\r\n"));
    } else {
      Server::Send(fd, Ok(body));  // a full answer even to a Range request
    }
  });
  // With 416 and a total of 8000, a temporary file of 8000 bytes is complete and only needs its
  // final name. One of 3000 bytes does not match the total and is dropped, which costs a second
  // request. A 200 carries the body from its start: appended to 3000 bytes it would make 11000, so
  // it has to replace them.
  struct Case {
    const char* name;
    std::string partial;
    std::string total;
    int requests;
  } cases[] = {
      {"416, temporary file whole", body, "8000", 1},
      {"416, sizes differ: start again", body.substr(0, 3000), "8000", 2},
      {"200 to a Range request: not appended", body.substr(0, 3000), "", 1},
  };
  for (const Case& c : cases) {
    // Removes the result of the case before, which would otherwise pass the comparison below even
    // if nothing had been downloaded.
    std::remove(Path("t.bin").c_str());
    WriteBytes("t.bin.tmp", c.partial);
    rangeTotal = c.total;
    size_t before = server.Requests().size();
    CHttpDownload client;
    EXPECT_EQ(client.DownloadToFileA(server.Url("/t.bin").c_str(), Path("t.bin").c_str()), 0) << c.name;
    EXPECT_EQ(ReadBytes("t.bin"), body) << c.name;
    EXPECT_FALSE(Exists("t.bin.tmp")) << c.name;
    EXPECT_EQ(server.Requests().size() - before, static_cast<size_t>(c.requests)) << c.name;
  }
}

TEST_F(HttpFile, CancelFromAnotherThreadDuringTheBody) {
  // Ends the handler's loop early once the download is over. Declared before the server, so it
  // still exists while the server is being destroyed.
  std::atomic<bool> stop{false};
  Server server([&](const std::string&, int fd, int) {
    // Declares 10 MB while the loop sends at most 200000 bytes over 4 s or more. The download
    // cannot complete by itself, and a return within 3 s is due to the cancel.
    Server::Send(fd, Server::Header(200, "OK", "Content-Length: 10000000\r\n"));
    for (int i = 0; i < 200 && !stop; ++i) {
      Server::Send(fd, std::string(1000, 'z'));
      Server::Pause(20);
    }
  });
  CHttpDownload client;
  ProgressLog log;
  log.Attach(client);
  // Polls the client from outside until at least 3000 body bytes are in, so the cancel falls in
  // the middle of the body and not in the connect or the header.
  std::thread canceller([&] {
    while (client.GetStatus() != HTTP_STATE_RECEIVING || client.GetBytesReceived() < 3000) Server::Pause(5);
    client.Cancel();
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.DownloadToFileA(server.Url("/huge").c_str(), Path("huge").c_str()), -1);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  canceller.join();
  stop = true;
  EXPECT_LT(took, 3.0);
  EXPECT_EQ(client.GetStatus(), HTTP_STATE_CANCELLED);
  // Unlike an interrupted download, a cancelled one keeps no part for a later resume.
  EXPECT_FALSE(Exists("huge.tmp"));
  EXPECT_FALSE(Exists("huge"));
  EXPECT_TRUE(client.IsFinished());
}

TEST_F(HttpFile, AgainstPythonHttpServer) {
  if (std::system("python3 -c 'import http.server' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
  std::string body = Pattern(123456);
  WriteBytes("served.dat", body);
  SetMTime("served.dat", kDateSeconds);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(out[0]);
    // The working directory becomes the root of the served files. Port 0 lets the system choose a
    // free one, and -u makes Python write its start line at once instead of holding it in a buffer
    // while the parent waits for it.
    if (chdir(dir.c_str()) == 0)
      execlp("python3", "python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "0", (char*)nullptr);
    // _exit and not exit, so that a child that could not start Python does not run the exit
    // handlers and buffers copied from the test process.
    _exit(127);
  }
  // With the parent's copy of the write end closed, fgets sees the end of the pipe if the child
  // dies early; otherwise it would wait forever.
  close(out[1]);
  FILE* py = fdopen(out[0], "r");
  char line[256] = {0};
  bool started = fgets(line, sizeof(line), py) != nullptr;  // "Serving HTTP on 127.0.0.1 port N ..."
  const char* at = std::strstr(line, "port ");
  if (!started || !at) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    FAIL() << "python3 http.server did not start";
  }
  // at + 5 skips "port ", and atoi stops at the blank behind the number.
  std::string url = "http://127.0.0.1:" + std::to_string(std::atoi(at + 5)) + "/served.dat";
  CHttpDownload client;
  EXPECT_EQ(client.DownloadToFileA(url.c_str(), Path("copy.dat").c_str()), 0);
  EXPECT_EQ(ReadBytes("copy.dat"), body);
  EXPECT_EQ(MTime("copy.dat"), kDateSeconds);
  // Python's server sends the file's modification time as Last-Modified, so the copy now agrees in
  // size and time and counts as up to date.
  EXPECT_EQ(client.DownloadToFileA(url.c_str(), Path("copy.dat").c_str()), 1);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  fclose(py);
}

namespace {

// Sends bytes in pieces with a pause after each; false once the client has gone.
bool Trickle(int fd, const std::string& bytes, size_t piece, int pauseMs) {
  for (size_t at = 0; at < bytes.size(); at += piece) {
    std::string part = bytes.substr(at, piece);
    // MSG_NOSIGNAL turns a write to a closed connection into an error; the SIGPIPE it would
    // otherwise raise ends the whole test process. A client that hangs up early is normal here.
    if (send(fd, part.data(), part.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(part.size())) return false;
    Server::Pause(pauseMs);
  }
  return true;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Answers whose framing or header the client cannot take as it stands: each
// fails, in a buffer and into a file, and nothing of it becomes the file.
TEST_F(HttpFile, MalformedOrAmbiguousHeadersFail) {
  using namespace std::string_literals;
  // Lets a wrong reading show: a client that trusted a length of 15 would take the framing for the
  // body and report success.
  const std::string chunked = "5\r\nhello\r\n0\r\n\r\n";  // 15 bytes of chunk framing
  // The cases with NUL use the s suffix because a plain literal would end at that byte when turned
  // into a string. 4294967311 is 2^32 + 15, so a length cut to 32 bits would look like a valid 15.
  // Faults behind a good status line leave 200; a refused status line leaves the waiting state.
  struct Case {
    const char* name;
    std::string answer;
    int status;  // the state left behind
  } cases[] = {
      {"length and chunked", "HTTP/1.1 200 OK\r\nContent-Length: 15\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked, 200},
      {"chunked first", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\nContent-Length: 15\r\n\r\n" + chunked, 200},
      {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 15\r\n\r\n" + chunked, 200},
      {"NUL in a name", "HTTP/1.1 200 OK\r\nContent-Length\0evil: 5\r\nContent-Length: 15\r\n\r\n"s + chunked, 200},
      {"NUL in a value", "HTTP/1.1 200 OK\r\nContent-Length: 15\0 or 5\r\n\r\n"s + chunked, 200},
      {"bare LF in a line", "HTTP/1.1 200 OK\r\nX-A: 1\nContent-Length: 5\r\nContent-Length: 15\r\n\r\n" + chunked, 200},
      {"blank before colon", "HTTP/1.1 200 OK\r\nContent-Length : 5\r\nContent-Length: 15\r\n\r\n" + chunked, 200},
      {"folded line", "HTTP/1.1 200 OK\r\nContent-Length: 15\r\n Transfer-Encoding: chunked\r\n\r\n" + chunked, 200},
      {"line without colon", "HTTP/1.1 200 OK\r\nContent-Length: 15\r\nchunked\r\n\r\n" + chunked, 200},
      {"length with sign", "HTTP/1.1 200 OK\r\nContent-Length: +15\r\n\r\n" + chunked, 200},
      {"length list", "HTTP/1.1 200 OK\r\nContent-Length: 15, 5\r\n\r\n" + chunked, 200},
      {"length of 2 GB", "HTTP/1.1 200 OK\r\nContent-Length: 4294967311\r\n\r\n" + chunked, 200},
      {"not HTTP", "GARBAGE 200 X\r\nContent-Length: 15\r\n\r\n" + chunked, HTTP_STATE_WAITING},
      {"HTTP/2", "HTTP/2 200 OK\r\nContent-Length: 15\r\n\r\n" + chunked, HTTP_STATE_WAITING},
      {"two-digit status", "HTTP/1.1 20 OK\r\nContent-Length: 15\r\n\r\n" + chunked, HTTP_STATE_WAITING},
      {"status glued to reason", "HTTP/1.1 200OK\r\nContent-Length: 15\r\n\r\n" + chunked, HTTP_STATE_WAITING},
  };
  for (const Case& c : cases) {
    Server server([&](const std::string&, int fd, int) { Server::Send(fd, c.answer); });
    CHttpDownload client;
    BYTE buffer[64];
    int length = -1;
    EXPECT_EQ(client.DownloadToBuffer(server.Url("/x").c_str(), buffer, sizeof(buffer), &length), -1) << c.name;
    EXPECT_EQ(length, 0) << c.name;
    EXPECT_EQ(client.GetStatus(), c.status) << c.name;
    EXPECT_EQ(client.DownloadToFileA(server.Url("/x").c_str(), Path("x").c_str()), -1) << c.name;
    EXPECT_FALSE(Exists("x")) << c.name;
    EXPECT_FALSE(Exists("x.tmp")) << c.name;
    // One request for the buffer and one for the file.
    EXPECT_EQ(server.Requests().size(), 2u) << c.name;  // header failures are not tried again
  }
}

TEST(HttpBuffer, WellFormedVariantsAreRead) {
  // The counterparts to the refused headers: a repeated length is accepted if both agree, header
  // names match in any case, identity leaves the body as it is, and tabs around a value or an
  // empty value do no harm.
  struct Case {
    const char* name;
    std::string answer;
  } cases[] = {
      {"same length twice", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\ncontent-length: 5\r\n\r\nhello"},
      {"identity coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\nContent-Length: 5\r\n\r\nhello"},
      {"HTTP/1.0, empty reason, tabs", "HTTP/1.0 200 \r\nContent-Length:\t5\t\r\nX-Empty:\r\n\r\nhello"},
  };
  for (const Case& c : cases) {
    Server server([&](const std::string&, int fd, int) { Server::Send(fd, c.answer); });
    CHttpDownload client;
    BYTE buffer[64];
    int length = -1;
    ASSERT_EQ(client.DownloadToBuffer(server.Url("/x").c_str(), buffer, sizeof(buffer), &length), 0) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), "hello") << c.name;
  }
}

// A resumed download is finished only when the server's range continues the
// temporary file and ends at the total the file then holds.
TEST_F(HttpFile, PartialAnswerNeedsAMatchingContentRange) {
  std::string body = Pattern(8000);
  std::string rest = body.substr(3000);
  std::string range;
  Server server([&](const std::string&, int fd, int) {
    std::string lines = "Content-Length: " + std::to_string(rest.size()) + "\r\n";
    // The empty case leaves the header line out altogether instead of sending it without a value.
    if (!range.empty()) lines += "Content-Range: " + range + "\r\n";
    Server::Send(fd, Server::Header(206, "Partial Content", lines) + rest);
  });
  // The temporary file holds 3000 bytes and each answer brings 5000, so only 3000-7999/8000 fits:
  // 7999 - 3000 + 1 = 5000, and 3000 + 5000 = 8000. An unknown total, written as *, is refused
  // because completeness could not be checked.
  struct Case {
    const char* range;
    int result;
  } cases[] = {
      {"", -1},
      {"bytes zz-yy/xx", -1},
      {"bytes 3000-7999/9000", -1},   // total larger than the file will be
      {"bytes 3000-7999/*", -1},
      {"bytes */8000", -1},
      {"bytes 2000-6999/8000", -1},   // does not start where the file ends
      {"bytes 3000-6999/8000", -1},   // end does not match the length
      {"bytes 3000-7999/8000 x", -1},
      {"bytes -3000-7999/8000", -1},
      {"bytes 3000-7999/8000", 0},
  };
  for (const Case& c : cases) {
    std::remove(Path("t.bin").c_str());
    WriteBytes("t.bin.tmp", body.substr(0, 3000));
    range = c.range;
    CHttpDownload client;
    EXPECT_EQ(client.DownloadToFileA(server.Url("/t.bin").c_str(), Path("t.bin").c_str()), c.result) << c.range;
    if (c.result == 0) {
      EXPECT_EQ(ReadBytes("t.bin"), body);
    } else {
      EXPECT_FALSE(Exists("t.bin")) << c.range;
      // The range has to be checked before the first byte is written, or a refused answer would
      // already have grown the part.
      EXPECT_EQ(ReadBytes("t.bin.tmp"), body.substr(0, 3000)) << c.range;  // kept for a later resume
      EXPECT_EQ(client.GetStatus(), 206) << c.range;
    }
  }
}

// Every wait is shorter than the time-out, yet each attempt ends by its
// deadline: the base time plus the declared length at the minimum rate.
TEST_F(HttpFile, TricklingServerEndsEachAttemptByItsDeadline) {
  // At one byte every 250 ms the padding line alone, 53 bytes, takes over 13 s, so the header
  // cannot be complete before the limit of 1 s.
  const std::string header = Server::Header(200, "OK", "Content-Length: 100\r\nX-Padding: " + std::string(40, 'p') + "\r\n");
  const std::string body = Pattern(100);
  Server server([&](const std::string& request, int fd, int) {
    std::string line = RequestLine(request);
    if (line.find("/header") != std::string::npos) {  // one header byte at a time
      Trickle(fd, header + body, 1, 250);
    } else if (line.find("/body") != std::string::npos) {  // one body byte at a time
      Server::Send(fd, header);
      Trickle(fd, body, 1, 250);
    } else {  // 67 bytes a second: slow, but faster than the minimum rate
      Server::Send(fd, header);
      Trickle(fd, body, 10, 150);
    }
  });
  // For /body the deadline is 1 s + 100 / 10000 s = 1.01 s, when only a few of the 100 bytes have
  // come; for /steady it is 1 s + 100 / 50 s = 3 s. Each attempt has a deadline of its own, so
  // /body fails twice.
  struct Case {
    const char* path;
    bool toFile;
    int minimumRate;
    int result;
    int state;
    size_t requests;
  } cases[] = {
      {"/header", false, 50, -1, HTTP_STATE_WAITING, 1},  // a header failure ends the download
      {"/body", false, 10000, -1, HTTP_STATE_RECEIVING, 2},
      {"/body", true, 10000, -1, HTTP_STATE_RECEIVING, 2},
      // 1.5 s of body: past the base second, within the 2 s more that 100 bytes at 50 a second give.
      {"/steady", false, 50, 0, HTTP_STATE_IDLE, 1},
      {"/steady", true, 50, 0, HTTP_STATE_IDLE, 1},
  };
  for (const Case& c : cases) {
    std::remove(Path("f").c_str());
    // A part left by the /body case would turn the next file download into a resume with a Range
    // request, which this handler does not answer.
    std::remove(Path("f.tmp").c_str());
    size_t before = server.Requests().size();
    CHttpDownload client;
    client.SetTimeout(1);
    client.SetWaitRetries(0);
    client.SetAttempts(2);
    // Limits the wait for the complete header and is also the base that the time for the body is
    // added to. SetTimeout alone would not end these transfers, since a byte arrives within every
    // second.
    client.SetResponseTimeLimit(1);
    client.SetMinimumRate(c.minimumRate);
    auto start = std::chrono::steady_clock::now();
    std::vector<BYTE> buffer(1000);
    int length = 0;
    int result = c.toFile ? client.DownloadToFileA(server.Url(c.path).c_str(), Path("f").c_str())
                          : client.DownloadToBuffer(server.Url(c.path).c_str(), buffer.data(), 1000, &length);
    double took = SecondsSince(start);
    std::string name = std::string(c.path) + (c.toFile ? " to a file" : " to a buffer");
    EXPECT_EQ(result, c.result) << name;
    EXPECT_EQ(client.GetStatus(), c.state) << name;
    EXPECT_EQ(server.Requests().size() - before, c.requests) << name;
    // Unbounded, the header alone would take 40 s and each body 25 s.
    EXPECT_LT(took, 4.0 * static_cast<double>(c.requests)) << name;
    if (c.result == 0) {
      EXPECT_EQ(c.toFile ? ReadBytes("f") : std::string(buffer.begin(), buffer.begin() + length), body) << name;
    }
  }
}
