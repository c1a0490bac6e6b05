/*
 * Sets wallpapers through SetWallpaper and reads back what each desktop would have received. GNOME
 * is checked with the real gsettings tool, XFCE with a shell script that logs its arguments, and
 * Plasma with a D-Bus object served from a second thread. XDG_CURRENT_DESKTOP picks the branch
 * under test, so each test sets it before the call. The fixture supplies a picture whose path
 * needs percent-encoding.
 */
#include "platform/desktop/wallpaper.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/tests/fake_desktop.h"

#include "platform/desktop/tests/desktop_fixture.h"
#include "platform/win/text.h"

using namespace qv::desktop;
using qv::FromUtf8;

namespace {

class WallpaperTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    picture_ = root_ + "/My Pics/wall é.jpg";
    // Any content will do, because SetWallpaper asks only for a regular file and never opens it as
    // a picture.
    Write(picture_, "not really a picture");
    // The real gsettings with a private key-file store.
    SetEnv("GSETTINGS_BACKEND", "keyfile");
    SetEnv("XDG_DATA_DIRS", "/usr/share");  // where the schemas are
  }
  std::string Gnome(const char* key) {
    // gsettings prints strings as GVariant text, hence the single quotes inside the expected
    // values.
    return Output({"gsettings", "get", "org.gnome.desktop.background", key});
  }
  std::string picture_;
};

}  // namespace

TEST_F(WallpaperTest, GnomeTakesTheFileUriAndEachStyle) {
  // Splits into "ubuntu" and "gnome"; the unknown first name must not keep the second from being
  // used.
  SetEnv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
  struct Case {
    WallpaperStyle style;
    const char* option;
  } cases[] = {
      {WallpaperStyle::Center, "'centered'"},  {WallpaperStyle::Tile, "'wallpaper'"},
      {WallpaperStyle::Stretch, "'stretched'"}, {WallpaperStyle::KeepAspect, "'scaled'"},
      {WallpaperStyle::Crop, "'zoom'"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetWallpaper(FromUtf8(picture_), c.style));
    EXPECT_EQ(Gnome("picture-options"), c.option);
  }
  // The blank is byte 20 and é is the UTF-8 pair C3 A9, each written as % and two hex digits;
  // slashes stay.
  std::string uri = "'file://" + root_ + "/My%20Pics/wall%20%C3%A9.jpg'";
  EXPECT_EQ(Gnome("picture-uri"), uri);
  EXPECT_EQ(Gnome("picture-uri-dark"), uri);
}

TEST_F(WallpaperTest, FailsWhenNoKnownDesktopAnswers) {
  EXPECT_FALSE(SetWallpaper(FromUtf8(picture_), WallpaperStyle::Center));  // no desktop named
  // Holds only where no Plasma shell answers on the session bus that the environment names.
  SetEnv("XDG_CURRENT_DESKTOP", "KDE");
  EXPECT_FALSE(SetWallpaper(FromUtf8(picture_), WallpaperStyle::Center));
  SetEnv("XDG_CURRENT_DESKTOP", "MATE");  // its schema is not installed here
  EXPECT_FALSE(SetWallpaper(FromUtf8(picture_), WallpaperStyle::Center));
  SetEnv("XDG_CURRENT_DESKTOP", "GNOME");
  EXPECT_FALSE(SetWallpaper(FromUtf8(root_ + "/missing.jpg"), WallpaperStyle::Center));
  // A folder resolves to a real path but is not a regular file.
  EXPECT_FALSE(SetWallpaper(FromUtf8(root_ + "/My Pics"), WallpaperStyle::Center));
  // 9 matches no enumerator, so the call returns before any desktop is tried.
  EXPECT_FALSE(SetWallpaper(FromUtf8(picture_), static_cast<WallpaperStyle>(9)));
  // "wall" is part of the picture's name; finding it would mean that a refused call still wrote
  // the setting.
  EXPECT_EQ(Gnome("picture-uri").find("wall"), std::string::npos);
}

TEST_F(WallpaperTest, XfceSetsEveryMonitorThroughXfconf) {
  // xfconfd needs a session; stand in for xfconf-query and record its arguments.
  std::string bin = root_ + "/fakebin";
  // Each call adds one log line with "|" after every argument, which keeps blanks inside an
  // argument visible. A listing call also prints two monitors and one property outside /backdrop/.
  // Mode 0755 lets the script be executed.
  Write(bin + "/xfconf-query",
        "#!/bin/sh\n"
        "printf '%s|' \"$@\" >> \"" + root_ + "/xfconf.log\"; echo >> \"" + root_ + "/xfconf.log\"\n"
        "if [ \"$3\" = -l ] || [ \"$1 $2 $3\" = '-c xfce4-desktop -l' ]; then\n"
        "  printf '/backdrop/screen0/monitorHDMI-1/workspace0/last-image\\n"
        "/backdrop/screen0/monitorHDMI-1/workspace0/image-style\\n"
        "/backdrop/screen0/monitoreDP-1/workspace0/last-image\\n/desktop-icons/style\\n'\n"
        "fi\n",
        0755);
  const char* path = std::getenv("PATH");
  // The script's folder goes first so that it is found before an installed xfconf-query; the rest
  // of PATH stays for the other programs.
  SetEnv("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
  SetEnv("XDG_CURRENT_DESKTOP", "XFCE");
  ASSERT_TRUE(SetWallpaper(FromUtf8(picture_), WallpaperStyle::Crop));
  // One listing, then two writes for each of the two monitors, five lines in all. eDP-1 gets an
  // image-style although the listing has none, as the style path is derived from last-image. The
  // unrelated /desktop-icons/style is left alone.
  EXPECT_EQ(Read(root_ + "/xfconf.log"),
            "-c|xfce4-desktop|-l|\n"
            "-c|xfce4-desktop|-p|/backdrop/screen0/monitorHDMI-1/workspace0/last-image|-n|-t|string|-s|" +
                picture_ + "|\n"
            "-c|xfce4-desktop|-p|/backdrop/screen0/monitorHDMI-1/workspace0/image-style|-n|-t|int|-s|5|\n"
            "-c|xfce4-desktop|-p|/backdrop/screen0/monitoreDP-1/workspace0/last-image|-n|-t|string|-s|" +
                picture_ + "|\n"
            "-c|xfce4-desktop|-p|/backdrop/screen0/monitoreDP-1/workspace0/image-style|-n|-t|int|-s|5|\n");
}

namespace {

// Plasma's shell as the wallpaper call sees it: evaluateScript recorded and
// answered, on a thread of its own (the call blocks the test's thread).
class FakePlasma : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return QString(); }
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
    // Returning false leaves the message unhandled, and QtDBus then answers the caller with an
    // error.
    if (m.interface() != "org.kde.PlasmaShell" || m.member() != "evaluateScript") return false;
    {
      // The serving thread appends here while the test's thread reads through Scripts(), so both
      // take the lock. Recording before the reply goes out means the script is already stored when
      // SetWallpaper returns.
      std::lock_guard<std::mutex> hold(lock_);
      scripts_.push_back(m.arguments().value(0).toString().toStdString());
    }
    // The caller waits for this reply; without it the call would run into its timeout and fail.
    bus.send(m.createReply(QString()));
    return true;
  }
  std::vector<std::string> Scripts() const {
    std::lock_guard<std::mutex> hold(lock_);
    return scripts_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> scripts_;
};

// Runs a FakePlasma on its own event loop for as long as the object lives. Both constructor and
// destructor block until their work on that thread is done, so serving_ is settled before the test
// can read it.
class PlasmaThread {
 public:
  explicit PlasmaThread(const std::string& address) {
    // The loop has to be started before the blocking call below, which would otherwise wait for
    // ever.
    thread_.start();
    // A queued call runs on the thread its target object belongs to, so the move decides where the
    // lambda runs.
    plasma_.moveToThread(&thread_);
    QMetaObject::invokeMethod(&plasma_, [&] {
      QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(address), "fake-plasma");
      serving_ = bus.isConnected() && bus.registerService("org.kde.plasmashell") &&
                 bus.registerVirtualObject("/PlasmaShell", &plasma_);
    }, Qt::BlockingQueuedConnection);
  }
  ~PlasmaThread() {
    // Goes through the event loop and so must come before quit(); a blocking call to a stopped
    // loop would not return.
    QMetaObject::invokeMethod(&plasma_, [] {
      QDBusConnection("fake-plasma").unregisterObject("/PlasmaShell");
      QDBusConnection::disconnectFromBus("fake-plasma");
    }, Qt::BlockingQueuedConnection);
    thread_.quit();
    // A QThread must not be destroyed while it is still running.
    thread_.wait();
  }
  bool Serving() const { return serving_; }
  std::vector<std::string> Scripts() const { return plasma_.Scripts(); }

 private:
  QThread thread_;
  FakePlasma plasma_;
  bool serving_ = false;
};

}  // namespace

TEST_F(WallpaperTest, PlasmaGetsAScriptForEveryDesktopWithTheFileAndItsFillMode) {
  // QCoreApplication keeps references to argc and argv, which therefore have to outlive this test.
  static int argc = 1;
  static char name[] = "desktop_test";
  static char* argv[] = {name, nullptr};
  // A process can have only one application object, so an existing one is reused.
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  for (const char* v : {"DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS"}) SetEnv(v, "");
  qvtest::PrivateBus bus;
  if (bus.Address().empty()) GTEST_SKIP() << "no dbus-daemon";
  // Declared after the bus and thus destroyed before it, so the service disconnects while the bus
  // object still exists.
  PlasmaThread plasma(bus.Address());
  ASSERT_TRUE(plasma.Serving());
  SetEnv("XDG_CURRENT_DESKTOP", "KDE");
  const std::string quoted = root_ + "/it's.jpg";
  Write(quoted, "not really a picture");
  struct Case {
    WallpaperStyle style;
    int fill;
  } cases[] = {{WallpaperStyle::Center, 6}, {WallpaperStyle::Tile, 3}, {WallpaperStyle::Stretch, 0},
               {WallpaperStyle::KeepAspect, 1}, {WallpaperStyle::Crop, 2}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SetWallpaper(FromUtf8(picture_), c.style));
    // SetWallpaper returns after the reply, so the last script is the one of this round.
    const std::string script = plasma.Scripts().back();
    EXPECT_NE(script.find("desktops()"), std::string::npos);
    EXPECT_NE(script.find("d.wallpaperPlugin = 'org.kde.image'"), std::string::npos);
    EXPECT_NE(script.find("writeConfig('FillMode', " + std::to_string(c.fill) + ")"), std::string::npos) << script;
    EXPECT_NE(script.find("writeConfig('Image', 'file://" + root_ + "/My%20Pics/wall%20%C3%A9.jpg')"),
              std::string::npos) << script;
  }
  // A quote in the name stays inside the script's string.
  ASSERT_TRUE(SetWallpaper(FromUtf8(quoted), WallpaperStyle::Center));
  // The apostrophe is byte 27 and becomes %27; the quote after .jpg is the one that closes the
  // script's string.
  EXPECT_NE(plasma.Scripts().back().find("/it%27s.jpg'"), std::string::npos) << plasma.Scripts().back();
  // Five styles and the quoted name, with exactly one script for each call.
  EXPECT_EQ(plasma.Scripts().size(), 6u);
}
