/*
 * Tests the uninstall request against a real socket on the loopback address. The listener is ready
 * once constructed, so the sender's thread can connect before the test thread calls Serve, which
 * answers and returns the request text for checking. The running state is polled last, because the
 * sender finishes on its own thread.
 */
#include "installer/uninstall_ping.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/win/text.h"

using namespace qv::inst;

namespace {

// One loopback listener that answers one request and keeps what it was sent.
class OneShotServer {
 public:
  OneShotServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    // The zeroed port lets the system pick a free one, and getsockname reads it back. If a step
    // fails, port_ stays 0, which the test asserts against.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 && listen(fd_, 1) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~OneShotServer() { close(fd_); }
  int Port() const { return port_; }
  // The request's header, empty when none came within the time.
  std::string Serve(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1) return std::string();
    int c = accept(fd_, nullptr, nullptr);
    std::string request;
    char buf[512];
    // One read may bring only part of the header, so pieces are joined until the blank line. The
    // timeout applies to each wait, and a timeout or early close returns what has arrived.
    while (request.find("\r\n\r\n") == std::string::npos) {
      pollfd q{c, POLLIN, 0};
      if (poll(&q, 1, timeoutMs) != 1) break;
      ssize_t n = read(c, buf, sizeof(buf));
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
    }
    const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\ncounted";
    ssize_t written = write(c, answer, sizeof(answer) - 1);
    (void)written;
    close(c);
    return request;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The request line with its escapes decoded, as a server reads the path.
std::string Decoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "%2F" becomes "/", while a percent sign with fewer
    // than two characters after it is copied unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool WaitUntilDone(int timeoutMs) {
  for (int waited = 0; UninstallPingRunning() && waited < timeoutMs; waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Asked afresh, so a request that ends during the last sleep still counts as done.
  return !UninstallPingRunning();
}

}  // namespace

TEST(UninstallPing, OneGetOnItsOwnThread) {
  OneShotServer server;
  ASSERT_NE(server.Port(), 0);
  std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/quorvane/uninst_stat";
  ASSERT_TRUE(SendUninstallPing(qv::FromUtf8(url)));  // returns before anything is answered
  EXPECT_TRUE(UninstallPingRunning());
  std::string request = server.Serve(5000);
  EXPECT_EQ(Decoded(request).rfind("GET /quorvane/uninst_stat HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("Host: 127.0.0.1:" + std::to_string(server.Port())), std::string::npos);
  EXPECT_TRUE(WaitUntilDone(5000));
}

TEST(UninstallPing, NoAddressNoRequest) {
  EXPECT_FALSE(SendUninstallPing(u""));
  EXPECT_FALSE(UninstallPingRunning());
  // The shipped default is empty: an uninstall sends nothing anywhere.
  EXPECT_EQ(qv::ToUtf8(UninstallStatUrl()), "");
}
