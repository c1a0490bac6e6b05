/*
 * Builds the private home and settings key that the browser's tests run against, and drives the
 * application object through start, close and exit. The home is made once per process, while
 * settings and message boxes are renewed for each test. A test calls Start, works through the
 * global frame and list pointers, and may call Stop itself; TearDown calls it again, which does
 * nothing once the application is gone. The waiting helpers poll those globals and check them for
 * null first.
 */
#include "browser/tests/browser_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include "browser/main_frame.h"
#include "browser/picture_list.h"
#include "browser/viewer/pic_full_frame.h"
#include "foundation/cfg.h"
#include "foundation/regpath.h"
#include "kxuilib/notices/popup_notify.h"
#include "platform/win/registry.h"

namespace browsertest {

QStringList Notices() {
  QStringList texts;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* n = dynamic_cast<CPopupNotifyWnd*>(w))
      if (n->isVisible()) texts << n->GetText();
  return texts;
}


QString Q(const TStringW& s) { return QString::fromUtf16(s.c_str()); }
TStringW W(const QString& s) { return TStringW(reinterpret_cast<const WCHAR*>(s.utf16())); }

bool WriteScript(const QString& path, const QString& body) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(("#!/bin/sh\n" + body).toUtf8()) < 0) return false;
  f.close();
  return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// With a null format QImage::save picks the type from the file suffix. Red grows with x and green
// with y: at width 64, x = 32 gives 32 * 255 / 64 = 127.
bool MakePicture(const QString& path, int width, int height, const char* format) {
  QImage img(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) img.setPixel(x, y, qRgb((x * 255) / width, (y * 255) / height, 128));
  return img.save(path, format);
}

QString Home() {
  // The static is filled by the first call only, so a test that changes a picture here changes it
  // for the tests after it.
  static QString home = [] {
    QString h = testsupport::PrivateHome();
    QDir d(h + "/Pictures");
    d.mkpath("Trip");
    d.mkpath("Work");
    MakePicture(d.filePath("a.png"), 64, 48);
    MakePicture(d.filePath("b.jpg"), 80, 60);
    MakePicture(d.filePath("c.png"), 32, 32);
    MakePicture(d.filePath("Trip/d.png"), 40, 30);
    // The desktop's own folder names, as xdg-user-dirs writes them.
    QDir().mkpath(h + "/config");
    QFile dirs(h + "/config/user-dirs.dirs");
    // $HOME is written as literal text, for the reader of the file to expand.
    if (dirs.open(QIODevice::WriteOnly)) dirs.write("XDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
    return h;
  }();
  return home;
}

QString Pictures() { return Home() + "/Pictures"; }

void ClearSettings() {
  RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Nortaven\\Quorvane");
}

namespace {
CCfg& Cfg() {
  static CCfg cfg;
  cfg.SetSubKey(u"Nortaven\\Quorvane\\QuorvaneShows");
  return cfg;
}
}  // namespace

int ShowsInt(const WCHAR* section, const WCHAR* name, int missing) { return Cfg().GetInt(section, name, missing); }
TStringW ShowsString(const WCHAR* section, const WCHAR* name) { return Cfg().GetString(section, name, u""); }
void SetShowsInt(const WCHAR* section, const WCHAR* name, int value) { Cfg().SetInt(section, name, value); }
void SetShowsString(const WCHAR* section, const WCHAR* name, const QString& value) {
  Cfg().SetString(section, name, W(value).c_str());
}

void BrowserTest::SetUpTestSuite() {
  Home();
  testsupport::App();
}

void BrowserTest::SetUp() {
  // Clearing comes first, since it deletes the whole tree in which the two values below are then
  // written.
  ClearSettings();
  // No question about the default viewer unless a test asks for it.
  SetShowsInt(u"System", u"iCheckDefaultOnStartup", 0);
  RegSetBoolByPath(u"HKCU\\Software\\Nortaven\\Quorvane\\iCheckNewVersion", false);
  // The old hook goes first: its destructor clears whatever is installed.
  boxes.reset();
  // Assigning without the reset above would build the new hook before the old destructor ran,
  // leaving none installed.
  boxes = std::make_unique<Boxes>();
}

void BrowserTest::TearDown() {
  // The run ends while the boxes are still hooked, so a question raised on exit is still answered.
  Stop();
  boxes.reset();
}

void BrowserTest::CloseViewer() {
  if (gpFullScreenFrame) {
    gpFullScreenFrame->close();
    Pump(50);
  }
  CloseAllPopupWnd();
}

bool BrowserTest::Start(const QStringList& args) {
  app = std::make_unique<CQuorvaneShowsApp>();
  app->m_onQuit = [this] { ++quits; };
  // Tests stay off the network: no update check, no usage requests.
  app->m_query.SetOnlineTest([] { return false; });
  // The suite's other programs are beside the program, not beside the tests.
  app->m_strProgramFolder = W(qEnvironmentVariable("QV_BIN_DIR") + "/");
  std::vector<QByteArray> bytes{QByteArray("QuorvaneShowsX64")};
  for (const QString& a : args) bytes.push_back(a.toUtf8());
  std::vector<char*> argv;
  // The pointers lead into bytes, so it must be complete first, and they hold only until Start
  // returns. The closing null is not counted: one argument gives a count of 2.
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  return app->InitInstance(static_cast<int>(bytes.size()), argv.data());
}

bool BrowserTest::CloseFrame() {
  if (!gpMainFrame) return true;
  gpMainFrame->close();
  // A refused close shows up as false after the full five seconds; no frame at all counts as
  // closed.
  return WaitUntil([] { return !gpMainFrame || gpMainFrame->IsDestroyed(); }, 5000);
}

void BrowserTest::Stop() {
  if (!app) return;
  app->ExitInstance();
  app.reset();
  Pump(20);
}

// The folder must match as exact text and hold at least one item, so an empty folder runs into the
// timeout.
bool BrowserTest::WaitListed(const QString& folder, int ms) {
  return WaitUntil([&] {
    return gpPictureList && Q(gpPictureList->GetCurrentFolder()) == folder && !gpPictureList->IsSearching() &&
           gpPictureList->GetItemCount() > 0;
  }, ms);
}

}  // namespace browsertest
