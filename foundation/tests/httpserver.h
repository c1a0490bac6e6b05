// A small HTTP server on 127.0.0.1 for the download tests: each connection's
// request is recorded and answered by the test's own handler, which writes
// whatever bytes it likes (short bodies, pauses, early closes).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Serves connections one after another on a background thread: Run accepts, reads up to the blank
// line after the headers, stores the text and only then calls the handler, so a client that has an
// answer finds its request in Requests(). The handler runs on that thread and must leave the
// socket open, as Run closes it afterwards. The constructor starts the thread and the destructor
// joins it.
class LoopbackHttpServer {
 public:
  // Handler (request text, connection socket, connection number from 0).
  typedef std::function<void(const std::string&, int, int)> Handler;

  // The zeroed address asks for port 0, so the kernel picks a free one and getsockname reads it
  // back. The thread starts last, once the socket listens.
  explicit LoopbackHttpServer(Handler handler) : m_handler(std::move(handler)) {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    listen(m_listen, 16);
    m_thread = std::thread([this] { Run(); });
  }
  ~LoopbackHttpServer() {
    // Run polls for at most 50 ms before it looks at the flag again, but a running handler is
    // waited for.
    m_stop = true;
    m_thread.join();
    close(m_listen);
  }

  int Port() const { return m_port; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
  }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
  }

  static void Send(int fd, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
      // send may take only part of the bytes; MSG_NOSIGNAL turns a closed peer into an error, not
      // a SIGPIPE.
      ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }
  static std::string Header(int status, const std::string& reason, const std::string& lines) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + lines + "\r\n";
  }
  static void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

 private:
  void Run() {
    for (int index = 0; !m_stop; ) {
      pollfd pfd = {m_listen, POLLIN, 0};
      if (poll(&pfd, 1, 50) <= 0) continue;
      int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::string request;
      char buf[4096];
      // A client that closes early leaves a partial or empty request, which is still recorded and
      // handled.
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
      }
      m_handler(request, fd, index++);
      close(fd);
    }
  }

  Handler m_handler;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::vector<std::string> m_requests;
  std::thread m_thread;
};
