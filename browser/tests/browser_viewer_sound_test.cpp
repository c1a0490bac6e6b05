// The viewer's slideshow as the desktop sees it: its music and notice sound
// heard on the monitor of the test's own null sink (parec), and the screen
// saver and sleep held off through stand-in desktop services on a message bus
// this test starts.
#include <QDir>
#include <QMediaPlayer>
#include <QProcess>
#include <QTimer>
#include <QtTest/QTest>

#include <cmath>
#include <memory>
#include <vector>

#include "browser/main_frame.h"
#include "browser/picture_list.h"
#include "browser/tests/browser_fixture.h"
#include "browser/viewer/pic_full_frame.h"
#include "browser/viewer/pic_full_wnd.h"
#include "foundation/tests/fake_desktop.h"
#include "kxuilib/notices/popup_notify.h"

namespace browsertest {
namespace {

constexpr int kRate = 44100;
constexpr int kWait = 60000;  // only how long a failure takes to show

// Both buses of the process are the test's own from the first test on.
qvtest::PrivateBus* gBus = nullptr;
class BusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { gBus = new qvtest::PrivateBus; }
  void TearDown() override {
    delete gBus;
    gBus = nullptr;
  }
};
const auto* const kBusEnvironment = ::testing::AddGlobalTestEnvironment(new BusEnvironment);

// What reaches the default sink, read from its monitor as 16-bit mono.
class SinkMonitor {
 public:
  SinkMonitor() {
    parec_.start("parec", {"--device=qv_null.monitor", "--format=s16le", "--rate=44100", "--channels=1", "--raw",
                           "--latency-msec=30"});
  }
  ~SinkMonitor() {
    parec_.kill();
    parec_.waitForFinished(10000);
  }
  bool Started() { return parec_.waitForStarted(10000); }
  // Where the next sample will be: what is heard from here on.
  size_t Mark() {
    Read();
    return samples_.size();
  }
  // A 50 ms stretch since mark, loud and (when hertz is given) of that pitch.
  bool Heard(size_t mark, double hertz = 0) {
    Read();
    for (size_t at = mark; at + kWindow <= samples_.size(); at += kWindow / 2) {
      double rms, pitch;
      Measure(at, &rms, &pitch);
      if (rms > 300 && (hertz <= 0 || std::fabs(pitch - hertz) < hertz * 0.15)) return true;
    }
    return false;
  }
  // How many seconds have been heard since mark.
  double Since(size_t mark) {
    Read();
    return samples_.size() > mark ? double(samples_.size() - mark) / kRate : 0;
  }
  // The last 100 ms, all of it after mark, near silence.
  bool Silent(size_t mark) {
    Read();
    if (samples_.size() < mark + 2 * kWindow) return false;
    double rms, pitch;
    Measure(samples_.size() - 2 * kWindow, &rms, &pitch, 2 * kWindow);
    return rms < 20;
  }

 private:
  static constexpr size_t kWindow = kRate / 20;
  void Read() {
    const QByteArray bytes = pending_ + parec_.readAllStandardOutput();
    const int whole = bytes.size() / 2 * 2;
    const auto* p = reinterpret_cast<const int16_t*>(bytes.constData());
    samples_.insert(samples_.end(), p, p + whole / 2);
    pending_ = bytes.mid(whole);
  }
  // Root mean square and the pitch from the zero crossings.
  void Measure(size_t at, double* rms, double* pitch, size_t n = kWindow) const {
    double sum = 0;
    int crossings = 0;
    for (size_t i = at; i < at + n; ++i) {
      sum += double(samples_[i]) * samples_[i];
      if (i > at && (samples_[i - 1] < 0) != (samples_[i] < 0)) ++crossings;
    }
    *rms = std::sqrt(sum / n);
    *pitch = crossings / 2.0 / (double(n) / kRate);
  }
  QProcess parec_;
  QByteArray pending_;
  std::vector<int16_t> samples_;
};

class ViewerSoundTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    ASSERT_NE(gBus, nullptr);
    static int n = 0;
    dir = Home() + QStringLiteral("/S%1").arg(++n);
    QDir().mkpath(dir);
    for (const char* name : {"a.png", "b.png", "c.png"}) MakePicture(dir + "/" + name, 320, 200);
  }
  void TearDown() override {
    CloseViewer();
    BrowserTest::TearDown();
  }
  CPicFullWnd* V() { return gpPicFullWnd; }
  bool OpenAndWait(const QString& name) {
    if (!Start()) return false;
    if (!gpPictureList->GoToFolder(W(dir).c_str(), 0) || !WaitListed(dir)) return false;
    if (!app->OpenInViewer(W(dir + "/" + name).c_str()) || !gpFullScreenFrame) return false;
    return Showing(name);
  }
  bool Showing(const QString& name) {
    return WaitUntil([&] { return V() && Q(V()->GetCurrentPath()).endsWith("/" + name); }, kWait);
  }
  // Music on, the tracks in order, a picture every speed seconds, no loop.
  ST_BrowseSetting& PlayWith(const std::vector<QString>& tracks, int speed) {
    ST_BrowseSetting& b = app->m_setting.browse;
    b.bPlayMusic = true;
    b.bLoop = false;
    b.iPlaySpeedTime = speed;
    b.lstMusic.RemoveAll();
    for (const QString& t : tracks) b.lstMusic.AddTail(W(t));
    return b;
  }
  // A sine track of our own, Ogg Vorbis as the shipped one.
  QString Track(const QString& name, int hertz, int seconds) {
    const QString path = dir + "/" + name;
    QProcess::execute("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                 QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=44100").arg(hertz).arg(seconds),
                                 "-af", "volume=4", "-c:a", "libvorbis", path});
    return QFile::exists(path) ? path : QString();
  }
  // The frame's running timer of that period, if any.
  bool TimerRunsAt(int ms) {
    for (const QTimer* t : gpFullScreenFrame->findChildren<QTimer*>())
      if (t->isActive() && t->interval() == ms) return true;
    return false;
  }
  QString dir;
};

TEST_F(ViewerSoundTest, SlideshowMusicIsHeardPausesResumesAndFollowsOn) {
  const QString low = Track("low.ogg", 440, 20), high = Track("high.ogg", 1000, 20);
  ASSERT_FALSE(low.isEmpty());
  ASSERT_FALSE(high.isEmpty());
  SinkMonitor sink;
  ASSERT_TRUE(sink.Started());
  ASSERT_TRUE(OpenAndWait("a.png"));
  PlayWith({low, high}, 30);  // no picture changes meanwhile
  CMCIControl& mci = gpFullScreenFrame->GetMusicPlayer();

  size_t mark = sink.Mark();
  QTest::keyClick(V(), Qt::Key_Space);
  ASSERT_TRUE(gpFullScreenFrame->IsSlideshowRunning());
  EXPECT_EQ(gpFullScreenFrame->GetMusicIndex(), 0);
  ASSERT_TRUE(WaitUntil([&] { return sink.Heard(mark, 440); }, kWait)) << "the first track is heard";

  // Music off pauses: the sink falls silent and the track keeps its place.
  gpFullScreenFrame->ToggleMusic();
  EXPECT_EQ(mci.GetMode(), MCI_MODE_PAUSE);
  mark = sink.Mark();
  EXPECT_TRUE(WaitUntil([&] { return sink.Silent(mark); }, kWait)) << "paused music is not heard";
  const qint64 pausedAt = mci.GetPlayer()->position();
  EXPECT_GT(pausedAt, 0);
  // Music on resumes where it stopped.
  mark = sink.Mark();
  gpFullScreenFrame->ToggleMusic();
  EXPECT_TRUE(WaitUntil([&] { return sink.Heard(mark, 440); }, kWait)) << "the track resumes";
  EXPECT_EQ(gpFullScreenFrame->GetMusicIndex(), 0);
  EXPECT_GE(mci.GetPlayer()->position(), pausedAt);

  // At the end of the first track the second one plays.
  ASSERT_TRUE(WaitUntil([&] { return mci.GetPlayer()->duration() > 0; }, kWait));
  mci.GetPlayer()->setPosition(mci.GetPlayer()->duration() - 300);
  mark = sink.Mark();
  EXPECT_TRUE(WaitUntil([&] { return gpFullScreenFrame->GetMusicIndex() == 1; }, kWait));
  EXPECT_TRUE(WaitUntil([&] { return sink.Heard(mark, 1000); }, kWait)) << "the second track is heard";

  // Space stops the slideshow and its music.
  QTest::keyClick(V(), Qt::Key_Space);
  EXPECT_FALSE(gpFullScreenFrame->IsSlideshowRunning());
  EXPECT_EQ(gpFullScreenFrame->GetMusicIndex(), -1);
  mark = sink.Mark();
  EXPECT_TRUE(WaitUntil([&] { return sink.Silent(mark); }, kWait)) << "stopped music is not heard";

  // Closing the viewer ends a track left playing after the slideshow.
  gpFullScreenFrame->ToggleMusic();  // off: the stopped player starts the first track and pauses it
  gpFullScreenFrame->ToggleMusic();  // on: it plays without a slideshow
  mark = sink.Mark();
  ASSERT_TRUE(WaitUntil([&] { return sink.Heard(mark, 440); }, kWait));
  gpFullScreenFrame->close();
  ASSERT_TRUE(WaitUntil([] { return gpFullScreenFrame == nullptr; }, kWait));
  mark = sink.Mark();
  EXPECT_TRUE(WaitUntil([&] { return sink.Silent(mark); }, kWait)) << "music outlived the viewer";
}

TEST_F(ViewerSoundTest, MusicSwitchedOnAgainAfterASlideshowEndedPausedIsHeard) {
  const QString low = Track("low.ogg", 440, 20);
  ASSERT_FALSE(low.isEmpty());
  SinkMonitor sink;
  ASSERT_TRUE(sink.Started());
  ASSERT_TRUE(OpenAndWait("c.png"));
  ST_BrowseSetting& b = PlayWith({low}, 1);
  // Music off before the first tick ends the slideshow at the last picture.
  QTest::keyClick(V(), Qt::Key_Space);
  gpFullScreenFrame->ToggleMusic();
  EXPECT_EQ(gpFullScreenFrame->GetMusicPlayer().GetMode(), MCI_MODE_PAUSE);
  ASSERT_TRUE(WaitUntil([] { return !gpFullScreenFrame->IsSlideshowRunning(); }, kWait));
  // The next slideshow starts silent, as music is off; Music then plays.
  b.iPlaySpeedTime = 30;
  QTest::keyClick(V(), Qt::Key_Space);
  ASSERT_TRUE(gpFullScreenFrame->IsSlideshowRunning());
  const size_t mark = sink.Mark();
  gpFullScreenFrame->ToggleMusic();
  EXPECT_TRUE(WaitUntil([&] { return sink.Heard(mark, 440); }, kWait)) << "Music on plays again";
  EXPECT_EQ(gpFullScreenFrame->GetMusicIndex(), 0);
}

TEST_F(ViewerSoundTest, AtTheLastPictureTheTrackPlaysToItsEndAndNoOtherFollows) {
  const QString low = Track("low.ogg", 440, 4), high = Track("high.ogg", 1000, 20);
  ASSERT_FALSE(low.isEmpty());
  ASSERT_FALSE(high.isEmpty());
  SinkMonitor sink;
  ASSERT_TRUE(sink.Started());
  ASSERT_TRUE(OpenAndWait("c.png"));
  PlayWith({low, high}, 1);
  QTest::keyClick(V(), Qt::Key_Space);
  ASSERT_TRUE(WaitUntil([] { return !gpFullScreenFrame->IsSlideshowRunning(); }, kWait));
  EXPECT_EQ(gpFullScreenFrame->GetMusicIndex(), -1);
  CMCIControl& mci = gpFullScreenFrame->GetMusicPlayer();
  ASSERT_TRUE(WaitUntil([&] { return mci.GetPlayer()->duration() > 0; }, kWait));
  mci.GetPlayer()->setPosition(mci.GetPlayer()->duration() - 1000);
  size_t mark = sink.Mark();
  EXPECT_TRUE(WaitUntil([&] { return sink.Heard(mark, 440); }, kWait)) << "the track plays on";
  ASSERT_TRUE(WaitUntil([&] { return mci.GetMode() == MCI_MODE_STOP; }, kWait));
  // What was still on its way to the sink drains first (slowly on a busy
  // machine); a second of sound after that holds neither track.
  mark = sink.Mark();
  ASSERT_TRUE(WaitUntil([&] { return sink.Silent(mark); }, kWait)) << "another track follows";
  mark = sink.Mark();
  ASSERT_TRUE(WaitUntil([&] { return sink.Since(mark) > 1.0; }, kWait));
  EXPECT_FALSE(sink.Heard(mark));
  EXPECT_EQ(gpFullScreenFrame->GetMusicIndex(), -1);
}

TEST_F(ViewerSoundTest, ShippedMusicIsHeard) {
  const QString track = qEnvironmentVariable("QV_BIN_DIR") + "/Data/Music/Lilac.ogg";
  ASSERT_TRUE(QFile::exists(track));
  SinkMonitor sink;
  ASSERT_TRUE(sink.Started());
  ASSERT_TRUE(OpenAndWait("a.png"));
  app->m_setting.browse.bPlayMusic = true;
  app->m_setting.browse.iPlaySpeedTime = 30;
  app->m_setting.browse.lstMusic.RemoveAll();
  app->m_setting.browse.lstMusic.AddTail(W(track));
  const size_t mark = sink.Mark();
  gpFullScreenFrame->RunCommand(ID_VIEW_PLAY);
  EXPECT_TRUE(WaitUntil([&] { return sink.Heard(mark); }, kWait));
}

TEST_F(ViewerSoundTest, LastPictureNoticeSoundsWithoutLoop) {
  SinkMonitor sink;
  ASSERT_TRUE(sink.Started());
  ASSERT_TRUE(OpenAndWait("b.png"));
  app->m_setting.browse.bLoop = false;
  app->m_setting.browse.iPlaySpeedTime = 1;
  const size_t mark = sink.Mark();  // nothing else sounds meanwhile: no music
  QTest::keyClick(V(), Qt::Key_Space);
  ASSERT_TRUE(Showing("c.png"));
  ASSERT_TRUE(WaitUntil([] { return !gpFullScreenFrame->IsSlideshowRunning(); }, kWait));
  EXPECT_TRUE(Notices().contains("This is the last one")) << Notices().join('|').toStdString();
  EXPECT_TRUE(WaitUntil([&] { return sink.Heard(mark); }, kWait)) << "the notice sound is heard";
  EXPECT_TRUE(Q(V()->GetCurrentPath()).endsWith("/c.png"));
  // Going back from the first picture sounds again.
  ASSERT_TRUE(V()->ShowPicture(0, kShowNoAnimation));
  ASSERT_TRUE(Showing("a.png"));
  const size_t again = sink.Mark();
  EXPECT_TRUE(WaitUntil([&] { return sink.Silent(again); }, kWait));
  const size_t first = sink.Mark();
  EXPECT_FALSE(V()->ShowPicture(kShowPrev, 0));
  EXPECT_TRUE(WaitUntil([&] { return sink.Heard(first); }, kWait)) << "the first-one notice sounds";
}

TEST_F(ViewerSoundTest, ScreenSaverHeldOffWhileTheSlideshowRunsAndLoops) {
  ASSERT_FALSE(gBus->Address().empty()) << "dbus-daemon did not start";
  qvtest::FakeDesktopThread desktop(gBus->Address());
  ASSERT_TRUE(desktop.Serving());
  const qvtest::FakeDesktop& d = desktop.Desktop();
  ASSERT_TRUE(OpenAndWait("b.png"));
  ST_BrowseSetting& b = app->m_setting.browse;
  b.bPlayMusic = false;
  b.bLoop = true;
  b.iPlaySpeedTime = 7;

  // Space holds off the screen saver and sleep, at the play speed.
  QTest::keyClick(V(), Qt::Key_Space);
  ASSERT_TRUE(gpFullScreenFrame->IsSlideshowRunning());
  EXPECT_EQ(d.ScreenInhibits(), 1);
  ASSERT_EQ(d.SleepLocks(), 1u);
  EXPECT_FALSE(d.SleepLockReleased(0));
  EXPECT_TRUE(TimerRunsAt(7000));
  // A new speed waits for the next start.
  b.iPlaySpeedTime = 1;
  EXPECT_TRUE(TimerRunsAt(7000));
  // Stopping gives both back.
  QTest::keyClick(V(), Qt::Key_Space);
  EXPECT_FALSE(gpFullScreenFrame->IsSlideshowRunning());
  EXPECT_FALSE(TimerRunsAt(7000));
  EXPECT_EQ(d.Uninhibited(), std::vector<uint>{77});
  EXPECT_TRUE(WaitUntil([&] { return d.SleepLockReleased(0); }, kWait));

  // Started again at one second: with loop on it wraps past the last picture and runs on.
  QTest::keyClick(V(), Qt::Key_Space);
  EXPECT_TRUE(TimerRunsAt(1000));
  EXPECT_EQ(d.ScreenInhibits(), 2);
  ASSERT_TRUE(Showing("c.png"));
  ASSERT_TRUE(Showing("a.png"));
  EXPECT_TRUE(gpFullScreenFrame->IsSlideshowRunning());
  EXPECT_EQ(d.Uninhibited().size(), 1u);

  // Closing the viewer during the slideshow gives both back too.
  gpFullScreenFrame->close();
  ASSERT_TRUE(WaitUntil([] { return gpFullScreenFrame == nullptr; }, kWait));
  EXPECT_EQ(d.Uninhibited(), (std::vector<uint>{77, 77}));
  ASSERT_EQ(d.SleepLocks(), 2u);
  EXPECT_TRUE(WaitUntil([&] { return d.SleepLockReleased(1); }, kWait));
}

}  // namespace
}  // namespace browsertest
