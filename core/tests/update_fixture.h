// Shared pieces of the update tests: a loopback update server that serves
// named files (with Range), a host window that records the result messages.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/update/nrquery.h"
#include "foundation/tests/httpserver.h"
#include "platform/ui/msg_wnd.h"

namespace updatetest {

// Runs the event loop until done() or the time is up; returns done().
inline bool PumpUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Outside a running loop deleteLater needs this to happen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return done();
}

struct Posted {
  UINT msg;
  WPARAM wParam;
};

class HostWindow : public QObject, public qv::CMsgWnd {
 public:
  HostWindow() : qv::CMsgWnd(this) {}
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg >= WM_NRQUERY_NEWVERSION && msg <= WM_NRQUERY_UNREADABLE) got.push_back({msg, wParam});
    return qv::CMsgWnd::WindowProc(msg, wParam, lParam);
  }
  // What arrived within the time.
  std::vector<Posted> Take(int ms = 300) {
    PumpUntil([] { return false; }, ms);
    std::vector<Posted> r;
    r.swap(got);
    return r;
  }
  std::vector<Posted> got;
};

// Serves files by path (the query ignored); "Range: bytes=N-" gets 206.
class UpdateServer {
 public:
  UpdateServer()
      : server([this](const std::string& request, int fd, int) { Answer(request, fd); }) {}
  void Put(const std::string& path, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex);
    files[path] = body;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    files.clear();
  }
  // Request targets ("/path?query") in arrival order, percent-escapes decoded.
  std::vector<std::string> Targets() {
    std::vector<std::string> r;
    for (const std::string& req : server.Requests()) {
      std::string t = req.substr(4, req.find(' ', 4) - 4), plain;
      for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '%' && i + 2 < t.size()) {
          plain += static_cast<char>(std::stoi(t.substr(i + 1, 2), nullptr, 16));
          i += 2;
        } else {
          plain += t[i];
        }
      }
      r.push_back(plain);
    }
    return r;
  }
  std::string Url(const std::string& path) const { return server.Url(path); }

  std::mutex mutex;
  std::map<std::string, std::string> files;
  int chunkPauseMs = 0;  // between 4 KiB pieces of a body
  LoopbackHttpServer server;

 private:
  void Answer(const std::string& request, int fd) {
    std::string path = request.substr(4, request.find(' ', 4) - 4);
    path = path.substr(0, path.find('?'));
    std::string body;
    bool found;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = files.find(path);
      found = it != files.end();
      if (found) body = it->second;
    }
    if (!found) {
      LoopbackHttpServer::Send(fd, LoopbackHttpServer::Header(404, "Not Found", "Content-Length: 0\r\n"));
      return;
    }
    size_t from = 0;
    size_t at = request.find("Range: bytes=");
    if (at != std::string::npos) from = std::stoul(request.substr(at + 13));
    std::string head;
    if (from > 0 && from < body.size()) {
      head = LoopbackHttpServer::Header(206, "Partial Content",
          "Content-Length: " + std::to_string(body.size() - from) + "\r\nContent-Range: bytes " +
          std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/" + std::to_string(body.size()) + "\r\n");
    } else {
      from = 0;
      head = LoopbackHttpServer::Header(200, "OK", "Content-Length: " + std::to_string(body.size()) + "\r\n");
    }
    LoopbackHttpServer::Send(fd, head);
    for (size_t i = from; i < body.size(); i += 4096) {
      LoopbackHttpServer::Send(fd, body.substr(i, 4096));
      if (chunkPauseMs) LoopbackHttpServer::Pause(chunkPauseMs);
    }
  }
};

}  // namespace updatetest
