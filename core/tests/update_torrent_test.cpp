// The torrent downloader against real peers on 127.0.0.1: aria2c seeding a
// .torrent file, and a second libtorrent session seeding for a magnet link.
#include "core/update/kxtorrent.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/magnet_uri.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>

#include "core/tests/update_torrent_fixture.h"
#include "platform/win/text.h"

namespace lt = libtorrent;

namespace {

// Runs CKXTorrent against peers on loopback and checks the saved file, the reported progress and
// the state left in the save folder. The Torrent fixture makes the folders and the payload and can
// start aria2c as a child process. Recorder is the downloader itself with its callbacks recorded.
// A test makes a torrent, starts a seeder, passes the port to a Recorder and calls Run, which
// blocks until the session ends or is stopped.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Records progress; can stop itself at a percentage; a watchdog stops a
// session that would otherwise never end.
class Recorder : public CKXTorrent {
 public:
  // Port 0 adds no peer, which the tests of downloads that cannot succeed use.
  explicit Recorder(int port) {
    SetLoopbackOnly(true);
    if (port) AddKnownPeer("127.0.0.1", port);
  }
  void OnProgress(int percent) override {
    progress.push_back(percent);
    // A report of 100 never triggers the stop, so a finished download is not turned into a stopped
    // one.
    if (stopAt >= 0 && percent >= stopAt && percent < 100) m_bOwnStop.store(1);
  }
  void OnRange(int maximum) override { range = maximum; }
  void OnMessage(const char* text) override { messages.push_back(text); }
  // Download runs on the calling thread while a second thread waits for the end or the time limit.
  // On timeout that thread sets the same stop flag as OnProgress, and the tests expect a stopped
  // download to return false.
  bool Run(const std::string& url, const std::string& folder, int seconds = 60) {
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    std::thread dog([&] {
      std::unique_lock<std::mutex> lock(m);
      if (!cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return finished; })) m_bOwnStop.store(1);
    });
    bool r = Download(qv::FromUtf8(url).c_str(), qv::FromUtf8(folder).c_str());
    {
      // Set under the lock so that the watchdog cannot test the flag, miss the notification and
      // then sleep until its timeout.
      std::lock_guard<std::mutex> lock(m);
      finished = true;
    }
    cv.notify_all();
    // The thread uses m, cv and finished by reference, so it must end before they go out of scope.
    dog.join();
    return r;
  }
  std::vector<int> progress;
  std::vector<std::string> messages;
  // A negative value means no stop at a percentage.
  int stopAt = -1;
  int range = 0;
};

class Torrent : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvtorrent.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    seed = dir + "/seed";
    save = dir + "/save";
    mkdir(seed.c_str(), 0755);
    mkdir(save.c_str(), 0755);
  }
  void TearDown() override {
    // The pid stays -1 until aria2c is forked, and kill with -1 would signal every process this
    // user may signal. Waiting for the child reaps it and makes sure it has left the folder before
    // the delete.
    if (aria > 0) {
      kill(aria, SIGTERM);
      waitpid(aria, nullptr, 0);
    }
    std::system(("rm -rf " + dir).c_str());
  }
  // A v1 torrent of one file of n pattern bytes in the seed folder.
  std::shared_ptr<lt::torrent_info> Make(const std::string& name, size_t n) {
    payload.resize(n);
    // The product alone would repeat every 256 bytes; adding i / 251 shifts the cycle. Byte 0 is
    // 0, for example, but byte 256 is 1.
    for (size_t i = 0; i < n; ++i) payload[i] = static_cast<char>((i * 7919 + i / 251) & 0xFF);
    std::ofstream(seed + "/" + name, std::ios::binary) << payload;
    torrentFile = dir + "/" + name + ".torrent";
    return updatetest::MakeTorrent(seed, name, torrentFile);
  }
  // aria2c seeding the torrent on 127.0.0.1; returns its port.
  int SeedWithAria2(const char* uploadLimit = "0") {
    int port = updatetest::FreePort();
    // A seed ratio of 0.0 keeps aria2c seeding however much it has sent, and an upload limit of 0
    // means no limit. The file is seeded without a hash check first.
    std::vector<std::string> args = {"aria2c", "--enable-dht=false", "--enable-dht6=false", "--bt-enable-lpd=false",
        "--enable-peer-exchange=false", "--disable-ipv6=true", "--interface=127.0.0.1",
        "--listen-port=" + std::to_string(port), "--seed-ratio=0.0", "--bt-seed-unverified=true",
        "--check-integrity=false", "--max-overall-upload-limit=" + std::string(uploadLimit),
        "--summary-interval=0", "--console-log-level=error", "--quiet=true", "--dir=" + seed, torrentFile};
    aria = fork();
    if (aria == 0) {
      std::vector<char*> argv;
      // The pointers refer into args, which therefore has to stay unchanged until execvp. The list
      // must end with a null.
      for (std::string& a : args) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      execvp("aria2c", argv.data());
      // Reached only if aria2c could not be started. _exit leaves without running the exit
      // handlers and buffers copied from the test process.
      _exit(127);
    }
    // An EXPECT because the fatal ASSERT form cannot be used in a function that returns a value.
    EXPECT_TRUE(updatetest::WaitListening(port)) << "aria2c does not listen";
    return port;
  }
  // The file is named after the v1 info hash, which streams as 40 lower-case hex digits, the form
  // IsResumeFileName accepts.
  std::string ResumeFile(const lt::torrent_info& ti) {
    std::ostringstream s;
    s << ti.info_hashes().v1;
    return save + "/.resume/" + s.str() + ".resume";
  }

  std::string dir, seed, save, torrentFile, payload;
  pid_t aria = -1;
};

TEST(TorrentNames, ResumeFileNames) {
  std::string hex(40, 'a');
  EXPECT_TRUE(CKXTorrent::IsResumeFileName((hex + ".resume").c_str()));
  EXPECT_TRUE(CKXTorrent::IsResumeFileName("0123456789abcdef0123456789abcdef01234567.resume"));
  // Each name breaks one rule: upper-case digits, one digit too few, one too many, a wrong ending,
  // text after the ending, and a letter that is not hex.
  for (std::string bad : {std::string(40, 'A') + ".resume", std::string(39, 'a') + ".resume",
                          std::string(41, 'a') + ".resume", hex + ".resumx", hex + ".resume.tmp",
                          std::string(39, 'a') + "g.resume"})
    EXPECT_FALSE(CKXTorrent::IsResumeFileName(bad.c_str())) << bad;
}

TEST_F(Torrent, FetchesFromAria2cAndKeepsItsState) {
  auto ti = Make("setup.exe", 700 * 1024);
  int port = SeedWithAria2();
  Recorder r(port);
  ASSERT_TRUE(r.Run(torrentFile, save));
  EXPECT_EQ(ReadAll(save + "/setup.exe"), payload);
  EXPECT_EQ(r.range, 100);
  ASSERT_FALSE(r.progress.empty());
  EXPECT_EQ(r.progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(r.progress.begin(), r.progress.end()));
  EXPECT_EQ(r.m_nTotalWanted, static_cast<int64_t>(payload.size()));
  EXPECT_FALSE(ReadAll(ResumeFile(*ti)).empty());
  struct stat st;
  EXPECT_EQ(stat((save + "/.ses_state").c_str(), &st), 0);
  EXPECT_TRUE(r.messages.empty());
}

TEST_F(Torrent, FetchesAMagnetLinkFromASecondSession) {
  auto ti = Make("setup.exe", 300 * 1024);
  updatetest::LoopbackSeeder seeder(ti, seed);
  int port = seeder.Port();
  Recorder r(port);
  // The link carries the info hash but not the piece hashes, so the metadata has to come from the
  // seeder before the file can.
  ASSERT_TRUE(r.Run(lt::make_magnet_uri(*ti), save));
  EXPECT_EQ(ReadAll(save + "/setup.exe"), payload);
  EXPECT_EQ(r.progress.back(), 100);
  EXPECT_FALSE(ReadAll(ResumeFile(*ti)).empty());  // with the metadata, for a later start
}

TEST_F(Torrent, StopSavesResumeDataAndTheNextSessionContinues) {
  auto ti = Make("setup.exe", 1536 * 1024);
  int port = SeedWithAria2("256K");  // some six seconds in all
  Recorder first(port);
  first.stopAt = 25;
  EXPECT_FALSE(first.Run(torrentFile, save));
  ASSERT_FALSE(first.progress.empty());
  int reached = first.progress.back();
  EXPECT_GE(reached, 25);
  EXPECT_LT(reached, 100);
  ASSERT_FALSE(ReadAll(ResumeFile(*ti)).empty());

  // Uses the same save folder, so it finds the resume file and the partial download of the first
  // session. Its stopAt is still -1, so it runs to the end.
  Recorder second(port);
  ASSERT_TRUE(second.Run(torrentFile, save));
  // Before the check of the resume data ends the status says 0; the first
  // real figure is where the first session stopped (a piece in flight may be lost).
  auto firstReal = std::find_if(second.progress.begin(), second.progress.end(), [](int p) { return p > 0; });
  ASSERT_NE(firstReal, second.progress.end());
  // The file has 96 pieces of 16 KiB, each a little over one percent, so two points cover one lost
  // piece and the rounding.
  EXPECT_GE(*firstReal, reached - 2);
  EXPECT_EQ(ReadAll(save + "/setup.exe"), payload);
}

TEST_F(Torrent, NothingToDownloadEndsAtOnce) {
  struct Case { const char* name; std::string url; } cases[] = {
      {"invalid magnet link", "magnet:?xt=urn:btih:zz"},
      {"missing torrent file", dir + "/none.torrent"},
      {"not a torrent", dir + "/seed"},
  };
  for (const Case& c : cases) {
    Recorder r(0);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(r.Run(c.url, save, 20)) << c.name;
    // Below the watchdog's 20 seconds, so a session that ended only because it was stopped fails
    // here.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(15)) << c.name;
    EXPECT_TRUE(r.progress.empty()) << c.name;
  }
  // A save folder whose resume folder cannot be made: told, and the session
  // goes on (here until the watchdog stops it, as no peer is known).
  auto ti = Make("setup.exe", 1000);
  // A plain file in place of the save folder, so no directory can be created beneath it.
  std::ofstream(dir + "/plain") << "x";
  Recorder r(0);
  EXPECT_FALSE(r.Run(lt::make_magnet_uri(*ti), dir + "/plain", 2));
  ASSERT_EQ(r.messages.size(), 1u);
  // rfind from position 0 tests for a prefix; what follows the bracket is left open.
  EXPECT_EQ(r.messages[0].rfind("failed to create resume file directory: (", 0), 0u);
}

}  // namespace
