#include "platform/win/window_class.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/win/case_fold.h"
#include "platform/win/runtime_dir.h"

namespace qv {
namespace {

// Packet: magic, message, wParam, lParam, name length, folded class name.
constexpr char kMagic[4] = {'Q', 'V', 'W', '1'};
constexpr size_t kHeader = 4 + 4 + 8 + 8 + 4;
constexpr size_t kMaxPacket = kHeader + kMaxClassName * 2;
// ".<pid>.<counter>" after the class part of a socket file name.
constexpr size_t kSuffixRoom = 1 + 10 + 1 + 10;
// How long a post waits for a listener whose queue is full.
constexpr int kSendTimeoutMs = 1000;

std::atomic<unsigned> g_counter{0};

bool FoldClassName(LPCWSTR name, std::u16string* folded) {
  if (!name || !*name) return false;
  const std::u16string n(name);
  if (n.size() > kMaxClassName) return false;
  *folded = FoldCase(n.data(), n.size());
  return true;
}

// The folder and the class part of the socket file names. Names too long
// for sun_path are hashed; the packet still carries the full name.
bool ClassFilePrefix(const std::u16string& folded, std::string* dir, std::string* prefix) {
  if (!RuntimeDir("wndclass", dir)) return false;
  const size_t room = sizeof(sockaddr_un{}.sun_path) - 1;
  if (dir->size() + 1 + 17 + kSuffixRoom > room) return false;
  *prefix = EncodeObjectName(folded, room - dir->size() - 1 - kSuffixRoom);
  return true;
}

bool MakeAddress(const std::string& path, sockaddr_un* addr) {
  memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof addr->sun_path) return false;
  memcpy(addr->sun_path, path.data(), path.size());
  return true;
}

std::vector<char> BuildPacket(const std::u16string& folded, UINT msg, WPARAM w, LPARAM l) {
  std::vector<char> p(kHeader + folded.size() * 2);
  const uint64_t w64 = w;
  const int64_t l64 = l;
  const uint32_t n = static_cast<uint32_t>(folded.size());
  char* q = p.data();
  memcpy(q, kMagic, 4);
  memcpy(q + 4, &msg, 4);
  memcpy(q + 8, &w64, 8);
  memcpy(q + 16, &l64, 8);
  memcpy(q + 24, &n, 4);
  if (n) memcpy(q + kHeader, folded.data(), n * 2);
  return p;
}

// The socket files of a class: "<prefix>.<pid>.<counter>".
std::vector<std::string> ClassSockets(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> out;
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    const char* name = e->d_name;
    if (strncmp(name, prefix.c_str(), prefix.size()) != 0 || name[prefix.size()] != '.') continue;
    const char* rest = name + prefix.size() + 1;
    int dots = 0;
    bool ok = *rest != 0;
    for (const char* c = rest; *c && ok; ++c) {
      if (*c == '.') ++dots;
      else ok = *c >= '0' && *c <= '9';
    }
    if (ok && dots == 1) out.push_back(dir + "/" + name);
  }
  closedir(d);
  return out;
}

// Sends to every socket of the class, or only probes them (packet null).
// Removes the files nobody listens on any more.
int ForEachListener(const std::u16string& folded, const std::vector<char>* packet) {
  std::string dir, prefix;
  if (!ClassFilePrefix(folded, &dir, &prefix)) return -1;
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval tv{kSendTimeoutMs / 1000, (kSendTimeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  int count = 0;
  for (const std::string& path : ClassSockets(dir, prefix)) {
    sockaddr_un addr;
    if (!MakeAddress(path, &addr)) continue;
    ssize_t rc;
    do {
      rc = packet ? sendto(fd, packet->data(), packet->size(), MSG_NOSIGNAL,
                           reinterpret_cast<sockaddr*>(&addr), sizeof addr)
                  : connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (rc < 0 && errno == EINTR);
    if (rc >= 0) {
      ++count;
      if (!packet) break;
    } else if (errno == ECONNREFUSED) {
      unlink(path.c_str());
    }
  }
  close(fd);
  return count;
}

}  // namespace

WindowClassListener::~WindowClassListener() { Stop(); }

bool WindowClassListener::Listen(LPCWSTR className, Handler onMessage) {
  if (fd_ >= 0 || thread_.joinable() || !onMessage) return false;
  std::u16string folded;
  std::string dir, prefix;
  if (!FoldClassName(className, &folded) || !ClassFilePrefix(folded, &dir, &prefix)) return false;

  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The socket inode's mode becomes the file's: no umask games needed.
  fchmod(fd, 0600);
  std::string path;
  bool bound = false;
  for (int tries = 0; tries < 8 && !bound; ++tries) {
    path = dir + "/" + prefix + "." + std::to_string(getpid()) + "." + std::to_string(g_counter++);
    sockaddr_un addr;
    if (!MakeAddress(path, &addr)) break;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      bound = true;
    } else if (errno == EADDRINUSE) {
      // Left by an earlier process with our pid: free it when nobody answers.
      const int probe = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      if (probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 &&
          errno == ECONNREFUSED) {
        unlink(path.c_str());
      }
      if (probe >= 0) close(probe);
    } else {
      break;
    }
  }
  if (!bound || chmod(path.c_str(), 0600) != 0 || pipe2(wake_, O_CLOEXEC) != 0) {
    if (bound) unlink(path.c_str());
    close(fd);
    return false;
  }
  fd_ = fd;
  path_ = path;
  folded_ = folded;
  handler_ = std::move(onMessage);
  stop_ = false;
  thread_ = std::thread(&WindowClassListener::Run, this);
  return true;
}

void WindowClassListener::Run() {
  std::vector<char> buf(kMaxPacket + 1);
  while (!stop_) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) break;
    if (!(fds[0].revents & POLLIN)) continue;
    const ssize_t n = recv(fd_, buf.data(), buf.size(), MSG_DONTWAIT);
    if (n < static_cast<ssize_t>(kHeader) || memcmp(buf.data(), kMagic, 4) != 0) continue;
    UINT msg;
    uint64_t w;
    int64_t l;
    uint32_t len;
    memcpy(&msg, buf.data() + 4, 4);
    memcpy(&w, buf.data() + 8, 8);
    memcpy(&l, buf.data() + 16, 8);
    memcpy(&len, buf.data() + 24, 4);
    // Sizes must agree and the class must be ours: a hashed file name may be shared.
    if (len != folded_.size() || static_cast<size_t>(n) != kHeader + len * 2) continue;
    if (memcmp(buf.data() + kHeader, folded_.data(), len * 2) != 0) continue;
    handler_(msg, static_cast<WPARAM>(w), static_cast<LPARAM>(l));
  }
}

void WindowClassListener::Stop() {
  if (fd_ < 0) return;
  stop_ = true;
  // Remove the file first so no new post counts this listener.
  if (!path_.empty()) unlink(path_.c_str());
  path_.clear();
  if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) return;
  const char b = 1;
  if (write(wake_[1], &b, 1) < 0) {
    // The pipe cannot be full: one byte per Stop. stop_ ends the loop anyway.
  }
  if (thread_.joinable()) thread_.join();
  close(fd_);
  close(wake_[0]);
  close(wake_[1]);
  fd_ = -1;
  wake_[0] = wake_[1] = -1;
  handler_ = nullptr;
}

int PostToWindowClass(LPCWSTR className, UINT msg, WPARAM w, LPARAM l) {
  std::u16string folded;
  if (!FoldClassName(className, &folded)) return -1;
  const std::vector<char> packet = BuildPacket(folded, msg, w, l);
  return ForEachListener(folded, &packet);
}

bool FindWindowOfClass(LPCWSTR className) {
  std::u16string folded;
  if (!FoldClassName(className, &folded)) return false;
  return ForEachListener(folded, nullptr) > 0;
}

}  // namespace qv
