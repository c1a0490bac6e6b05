/*
 * Tests the posting of messages to listeners by class name, inside this process and across to a
 * child running the helper program. Inbox gathers messages on the listener's thread and lets the
 * test thread block until enough have come. The fixture lists the socket files in the private
 * runtime folder, so tests can also check what listeners leave on disk. Inboxes are declared
 * before their listeners, so that a listener's destructor ends its thread before the inbox goes.
 */
#include "platform/win/window_class.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_env.h"

namespace {

struct Message {
  UINT msg;
  WPARAM w;
  LPARAM l;
  bool operator==(const Message& o) const { return msg == o.msg && w == o.w && l == o.l; }
};

// Collects what a listener receives and lets the test wait for it.
class Inbox {
 public:
  qv::WindowClassListener::Handler Handler() {
    return [this](UINT m, WPARAM w, LPARAM l) {
      std::lock_guard<std::mutex> lock(mu_);
      got_.push_back({m, w, l});
      cv_.notify_all();
    };
  }
  // Returns once n messages are in or after ten seconds, whichever comes first, so callers must
  // check what they got. WaitFor(0) does not wait and simply copies what has arrived.
  std::vector<Message> WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait_for(lock, std::chrono::seconds(10), [&] { return got_.size() >= n; });
    return got_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Message> got_;
};

class WindowClass : public PrivateFolders {
 protected:
  std::string Dir() { return root_ + "/run/Nortaven/wndclass"; }
  std::vector<std::string> Sockets() {
    std::vector<std::string> out;
    if (DIR* d = opendir(Dir().c_str())) {
      while (dirent* e = readdir(d)) {
        if (e->d_name[0] != '.') out.push_back(Dir() + "/" + e->d_name);
      }
      closedir(d);
    }
    return out;
  }
};

// The values reach the limits of the 64-bit parameters and of the 32-bit message number, so a
// field narrowed or changed in sign on the way would show.
const Message kSamples[] = {
    {0x500, 0, 0},
    {0x502, 0xFFFFFFFFFFFFFFFFull, -1},
    {0x8001, 0x123456789ABCDEF0ull, static_cast<LPARAM>(-0x7FFFFFFFFFFFFFFFll - 1)},
    {0xFFFFFFFFu, 42, 0x7FFFFFFFFFFFFFFFll},
};

TEST_F(WindowClass, MessagesReachListenersHereAndInAnotherProcess) {
  // Having no listener yet is a count of 0; -1 is kept for bad names and a missing folder.
  EXPECT_EQ(qv::PostToWindowClass(u"QuorvaneMainFrame", 0x500, 0, 0), 0);
  EXPECT_FALSE(qv::FindWindowOfClass(u"QuorvaneMainFrame"));

  Inbox here;
  qv::WindowClassListener local;
  ASSERT_TRUE(local.Listen(u"QuorvaneMainFrame", here.Handler()));
  EXPECT_FALSE(local.Listen(u"QuorvaneMainFrame", here.Handler()));  // already listening
  // The child listens under the same class in lower case, and ends by itself after as many
  // messages as there are samples.
  ChildProcess other({"listen", "quorvanemainframe", std::to_string(std::size(kSamples))});
  std::string line;
  // Posting before the child says it is ready could miss it, and the count of 2 below would fail.
  ASSERT_TRUE(other.ReadLine(&line));
  ASSERT_EQ(line, "ready");
  EXPECT_TRUE(qv::FindWindowOfClass(u"QUORVANEMAINFRAME"));

  // A listener of another class hears nothing.
  Inbox elsewhere;
  qv::WindowClassListener unrelated;
  ASSERT_TRUE(unrelated.Listen(u"ScreenCaptureWnd", elsewhere.Handler()));

  for (const Message& m : kSamples) EXPECT_EQ(qv::PostToWindowClass(u"QuorvaneMainFrame", m.msg, m.w, m.l), 2);
  const std::vector<Message> got = here.WaitFor(std::size(kSamples));
  EXPECT_EQ(got, std::vector<Message>(std::begin(kSamples), std::end(kSamples)));
  for (const Message& m : kSamples) {
    ASSERT_TRUE(other.ReadLine(&line));
    EXPECT_EQ(line, std::to_string(m.msg) + " " + std::to_string(static_cast<uint64_t>(m.w)) + " " +
                        std::to_string(static_cast<int64_t>(m.l)));
  }
  EXPECT_EQ(other.Wait(), 0);
  EXPECT_TRUE(elsewhere.WaitFor(0).empty());

  for (const std::string& s : Sockets()) {
    struct stat st;
    ASSERT_EQ(lstat(s.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u) << s;
  }
  struct stat dir;
  ASSERT_EQ(stat(Dir().c_str(), &dir), 0);
  EXPECT_EQ(dir.st_mode & 0777, 0700u);

  // The child removed its own file when it ended, so these two stops leave the folder empty.
  local.Stop();
  unrelated.Stop();
  EXPECT_TRUE(Sockets().empty());
  EXPECT_EQ(qv::PostToWindowClass(u"QuorvaneMainFrame", 0x500, 0, 0), 0);
}

TEST_F(WindowClass, DeadListenersAreCleanedUp) {
  {
    ChildProcess other({"listen", "QvDying", "1"});
    std::string line;
    ASSERT_TRUE(other.ReadLine(&line));
    ASSERT_EQ(line, "ready");
    // A killed child cannot run Stop, so its file stays. Waiting for its end makes sure the socket
    // is closed before the post, which is then refused and deletes the file.
    other.Kill();
    other.Wait();
  }
  ASSERT_EQ(Sockets().size(), 1u);
  EXPECT_EQ(qv::PostToWindowClass(u"QvDying", 0x500, 0, 0), 0);
  EXPECT_TRUE(Sockets().empty());

  // A file left by a killed process that FindWindowOfClass probes goes too.
  ChildProcess again({"listen", "QvDying", "1"});
  std::string line;
  ASSERT_TRUE(again.ReadLine(&line));
  again.Kill();
  again.Wait();
  EXPECT_FALSE(qv::FindWindowOfClass(u"QvDying"));
  EXPECT_TRUE(Sockets().empty());
}

TEST_F(WindowClass, ListenerIgnoresMalformedPackets) {
  Inbox inbox;
  qv::WindowClassListener l;
  ASSERT_TRUE(l.Listen(u"QvStrict", inbox.Handler()));
  ASSERT_EQ(Sockets().size(), 1u);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = Sockets()[0];
  memcpy(addr.sun_path, path.data(), path.size());
  const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  // Garbage, a short header, the right header with the wrong class, a wrong length.
  std::vector<std::string> bad = {"hello", std::string("QVW1\0\0", 6)};
  // Four magic bytes, message 0x500 in little-endian order, then 16 bytes for the two parameters;
  // the name length and the name follow.
  std::string header("QVW1", 4);
  header += std::string("\x00\x05\x00\x00", 4) + std::string(16, '\1');
  const uint32_t n = 8;
  std::string wrongClass = header + std::string(reinterpret_cast<const char*>(&n), 4);
  // QVOTHERS has eight code units like the folded QvStrict, so only the comparison of the names
  // can reject this packet.
  for (char16_t c : std::u16string(u"QVOTHERS")) wrongClass += std::string(reinterpret_cast<const char*>(&c), 2);
  bad.push_back(wrongClass);
  bad.push_back(wrongClass.substr(0, wrongClass.size() - 2));
  for (const std::string& p : bad) {
    EXPECT_EQ(sendto(fd, p.data(), p.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr),
              static_cast<ssize_t>(p.size()));
  }
  close(fd);
  // Datagrams arrive in order, so if the inbox holds just this message, the bad ones before it
  // were dropped.
  EXPECT_EQ(qv::PostToWindowClass(u"qvstrict", 7, 8, -9), 1);
  const std::vector<Message> got = inbox.WaitFor(1);
  EXPECT_EQ(got, (std::vector<Message>{{7, 8, -9}}));
}

TEST_F(WindowClass, ClassNamesAreChecked) {
  Inbox inbox;
  qv::WindowClassListener l;
  EXPECT_FALSE(l.Listen(u"", inbox.Handler()));
  EXPECT_FALSE(l.Listen(nullptr, inbox.Handler()));
  EXPECT_EQ(qv::PostToWindowClass(u"", 1, 0, 0), -1);
  EXPECT_EQ(qv::PostToWindowClass(std::u16string(qv::kMaxClassName + 1, u'x').c_str(), 1, 0, 0), -1);

  // The longest name and names with separators still get a socket of their own.
  const std::u16string longest(qv::kMaxClassName, u'Ж');
  ASSERT_TRUE(l.Listen(longest.c_str(), inbox.Handler()));
  qv::WindowClassListener slashes;
  ASSERT_TRUE(slashes.Listen(u"../a/b", inbox.Handler()));
  // The lower-case letter must reach the upper-case listener, which shows that folding goes beyond
  // ASCII.
  EXPECT_EQ(qv::PostToWindowClass(std::u16string(qv::kMaxClassName, u'ж').c_str(), 3, 4, 5), 1);
  EXPECT_EQ(qv::PostToWindowClass(u"../A/B", 6, 7, 8), 1);
  std::vector<Message> got = inbox.WaitFor(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(Sockets().size(), 2u);
  for (const std::string& s : Sockets()) EXPECT_EQ(s.find("..", Dir().size()), std::string::npos) << s;
}

}  // namespace

namespace {

TEST_F(WindowClass, HandlerMayStopItsOwnListener) {
  Inbox inbox;
  qv::WindowClassListener l;
  auto record = inbox.Handler();
  ASSERT_TRUE(l.Listen(u"QvOnce", [&](UINT m, WPARAM w, LPARAM lp) {
    // Stopping before recording means the socket file is already gone when WaitFor sees the
    // message, so the checks below need no further wait.
    l.Stop();
    record(m, w, lp);
  }));
  EXPECT_EQ(qv::PostToWindowClass(u"QvOnce", 1, 2, 3), 1);
  EXPECT_EQ(inbox.WaitFor(1).size(), 1u);
  EXPECT_FALSE(qv::FindWindowOfClass(u"QvOnce"));
  EXPECT_EQ(qv::PostToWindowClass(u"QvOnce", 1, 2, 3), 0);
  l.Stop();  // joins the thread that asked to end
  EXPECT_FALSE(l.IsListening());
  ASSERT_TRUE(l.Listen(u"QvOnce", inbox.Handler()));  // and the object can listen again
  EXPECT_EQ(qv::PostToWindowClass(u"QvOnce", 4, 5, 6), 1);
  EXPECT_EQ(inbox.WaitFor(2).size(), 2u);
}

}  // namespace
