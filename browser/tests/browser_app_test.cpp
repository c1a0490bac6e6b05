// The application object: first start and the crash guard (after a real run
// is killed), the start folder's rules, the command line and the launch list
// file, the window geometry, the settings record, skins, the picture resize
// and the extension table.
#include <QDir>
#include <QCheckBox>
#include <QLayout>
#include <QMessageBox>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QDoubleSpinBox>
#include <QApplication>
#include <QtTest/QTest>

#include <csignal>
#include <sys/stat.h>

#include "browser/cmdline_ui.h"
#include "browser/main_frame.h"
#include "browser/picture_list.h"
#include "browser/list/pic_detail_wnd.h"
#include "browser/tests/browser_fixture.h"
#include "browser/viewer/pic_full_frame.h"
#include "browser/viewer/pic_full_wnd.h"
#include "core/qvfolder.h"
#include "foundation/regpath.h"
#include "kxuilib/shell/send_mail.h"
#include "platform/ui/skin.h"
#include "platform/win/named_mutex.h"
#include "platform/win/tests/locked_folder.h"

namespace browsertest {
namespace {

QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Output of ImageMagick's identify for a file ("WxH"), empty when it cannot read it.
QString Identify(const QString& path) {
  QProcess p;
  p.start("identify", {"-format", "%wx%h", path});
  p.waitForFinished(20000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using AppTest = BrowserTest;

TEST_F(AppTest, FirstStartOpensPicturesCentredWithoutACrashBox) {
  ASSERT_TRUE(Start());
  EXPECT_TRUE(boxes->texts.isEmpty()) << boxes->texts.join('|').toStdString();
  // A run is in progress until the object goes.
  EXPECT_EQ(ShowsInt(u"Safe", u"SafeFinished"), 0);
  ASSERT_NE(gpMainFrame, nullptr);
  const QRect work = WorkArea();

  // The window rectangle, its frame included, as the close stores it.
  const QRect outer = gpMainFrame->frameGeometry();
  EXPECT_EQ(outer.size(), QSize(4 * work.width() / 5, 5 * work.height() / 6));
  EXPECT_EQ(outer.topLeft(), QPoint((work.width() - outer.width()) / 2, (work.height() - outer.height()) / 2));
  EXPECT_FALSE(gpMainFrame->isMaximized());
  EXPECT_TRUE(WaitListed(Pictures()));
  EXPECT_EQ(gpPictureList->GetFolderCount(), 2);
  EXPECT_EQ(gpPictureList->GetFileCount(), 3);
  EXPECT_TRUE(gpMainFrame->GetFolderInfoText().startsWith("3 File , 2 Folder")) << gpMainFrame->GetFolderInfoText().toStdString();
  EXPECT_EQ(gpMainFrame->windowTitle(), QString("Quorvane Shows x64 2.3.0"));
  // Slideshow defaults.
  const ST_BrowseSetting& b = app->m_setting.browse;
  EXPECT_EQ(b.iPlaySpeedTime, 5);
  EXPECT_EQ(b.iVolume, 50);
  EXPECT_TRUE(b.bLoop && b.bSwitchAni && b.bFolderThumb);
  EXPECT_FALSE(b.bPlayMusic);
  EXPECT_TRUE(app->m_setting.bShowMore);
  Stop();
  EXPECT_EQ(ShowsInt(u"Safe", u"SafeFinished"), 1);
}

TEST_F(AppTest, AKilledRunIsReportedAndPicturesOpens) {
  QDir(Home()).mkpath("Elsewhere");
  const QString elsewhere = Home() + "/Elsewhere";
  SetShowsString(nullptr, u"LastViewPath", elsewhere);
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  run.setProcessEnvironment(env);
  run.start(qEnvironmentVariable("QV_BIN_DIR") + "/QuorvaneShowsX64", QStringList());
  ASSERT_TRUE(run.waitForStarted(10000));
  ASSERT_TRUE(WaitUntil([] { return ShowsInt(u"Safe", u"SafeFinished") == 0; }, 30000));
  // Up when it holds the mutex: a probe no longer gets it.
  ASSERT_TRUE(WaitUntil([] {
    qv::NamedMutex probe;
    return probe.Create(kShowsMutexName) == ERROR_ALREADY_EXISTS;
  }, 30000));
  ::kill(static_cast<pid_t>(run.processId()), SIGKILL);
  run.waitForFinished(10000);

  ASSERT_TRUE(Start());
  ASSERT_EQ(boxes->texts.size(), 1);
  EXPECT_EQ(boxes->texts[0], elsewhere);
  EXPECT_EQ(Q(app->m_strStartFolder), Pictures());
  EXPECT_EQ(Q(ShowsString(nullptr, u"LastViewPath")), Pictures());
}

TEST_F(AppTest, CrashFlagRules) {
  struct {
    const char* name;
    QString stored;
    bool otherRunning;
    int boxes;
    QString start;
  } rows[] = {
      {"crashed in another folder", Home() + "/Pictures/Trip", false, 1, Pictures()},
      {"crashed in Pictures", Pictures(), false, 1, QDir::homePath()},
      {"another browser runs", Home() + "/Pictures/Trip", true, 0, Pictures()},
  };
  for (const auto& r : rows) {
    SetUp();
    SetShowsString(nullptr, u"LastViewPath", r.stored);
    SetShowsInt(u"Safe", u"SafeFinished", 0);
    qv::NamedMutex other;
    if (r.otherRunning) {
      ASSERT_EQ(other.Create(kShowsMutexName), ERROR_SUCCESS);
    }
    ASSERT_TRUE(Start()) << r.name;
    EXPECT_EQ(boxes->texts.size(), r.boxes) << r.name;
    EXPECT_EQ(Q(app->m_strStartFolder), r.start) << r.name;
    EXPECT_EQ(Q(ShowsString(nullptr, u"LastViewPath")), r.start) << r.name;
    Stop();
  }
}

TEST_F(AppTest, AStartFolderThatIsNoFolderBecomesPictures) {
  for (QString stored : {QString("\\"), Home() + "/gone"}) {
    SetUp();
    SetShowsString(nullptr, u"LastViewPath", stored);
    ASSERT_TRUE(Start());
    EXPECT_EQ(Q(app->m_strStartFolder), Pictures()) << stored.toStdString();
    EXPECT_EQ(Q(ShowsString(nullptr, u"LastViewPath")), Pictures());
    Stop();
  }
}

TEST_F(AppTest, CommandLine) {
  // An unknown switch ends before any window.
  EXPECT_FALSE(Start({"/nosuch"}));
  EXPECT_EQ(gpMainFrame, nullptr);
  Stop();
  // A folder opens there; the stored folder stays.
  ASSERT_TRUE(Start({Pictures() + "/Trip", "/batch-"}));
  EXPECT_FALSE(app->m_bBatch);
  EXPECT_TRUE(WaitListed(Pictures() + "/Trip"));
  EXPECT_TRUE(gpMainFrame->isVisible());
  Stop();
  // A picture opens in the viewer alone; the list behind it shows its folder with it selected.
  ASSERT_TRUE(Start({Pictures() + "/b.jpg", Pictures() + "/a.png", "-import-", "/resize"}));
  ASSERT_NE(gpFullScreenFrame, nullptr);
  EXPECT_EQ(Q(gpPicFullWnd->GetCurrentPath()), Pictures() + "/b.jpg");
  EXPECT_FALSE(gpMainFrame->isVisible());
  EXPECT_TRUE(app->m_bViewerOnly);
  EXPECT_TRUE(app->m_bResize);
  EXPECT_FALSE(app->m_bImport);
  EXPECT_TRUE(WaitListed(Pictures()));
  ASSERT_TRUE(WaitUntil([] { return gpPictureList->GetSelectedCount() == 1; }));
  EXPECT_EQ(Q(gpPictureList->GetItemFullFileName(gpPictureList->GetNextSelectItem(-1))), Pictures() + "/b.jpg");
  Stop();
  // A picture without a folder part: the import destination.
  CQuorvaneShowsCmdUI cmd;
  const WCHAR* args[] = {u"loose.jpg", nullptr};
  ASSERT_TRUE(cmd.OnParams(args, 1));
  EXPECT_TRUE(cmd.m_bViewerOnly);
  EXPECT_EQ(Q(cmd.m_strStartFolder), Q(GetQVFolder(QV_FOLDER_IMPORTDES, false, false, false)));
}

TEST_F(AppTest, LaunchListFiles) {
  TStringList paths;
  for (const char* p : {"/p/one.jpg", "/p/zwei ü.png", "/p/three.webp"}) paths.AddTail(W(QString::fromUtf8(p)));
  const QString a = Q(WriteLaunchFileList(paths));
  const QString b = Q(WriteLaunchFileList(paths));
  ASSERT_FALSE(a.isEmpty());
  EXPECT_NE(a, b) << "each launch has a list of its own";
  QString expected = QString::fromUtf8("/p/one.jpg\r\n/p/zwei ü.png\r\n/p/three.webp\r\n");
  QByteArray bytes("\xFF\xFE", 2);
  bytes.append(reinterpret_cast<const char*>(expected.utf16()), expected.size() * 2);
  EXPECT_EQ(ReadAll(a), bytes);
  QFile::remove(a);
  QFile::remove(b);
  EXPECT_TRUE(WriteLaunchFileList(TStringList()).IsEmpty());
  // A temporary folder that cannot take the list: no name, nothing left behind.
  QTemporaryDir locked;
  ASSERT_TRUE(LockFolder(locked.path(), true));
  const QByteArray oldTmp = qgetenv("TMPDIR");
  qputenv("TMPDIR", locked.path().toUtf8());
  EXPECT_TRUE(WriteLaunchFileList(paths).IsEmpty());
  qputenv("TMPDIR", oldTmp);
  LockFolder(locked.path(), false);
  EXPECT_TRUE(QDir(locked.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(AppTest, WindowSizeRules) {
  const QSize work(1920, 1040);
  struct {
    int w, h;
    QSize expected;
  } rows[] = {{1200, 800, {1200, 800}}, {799, 800, {1536, 866}}, {1200, 599, {1536, 866}}, {2500, 1200, {1920, 1040}}};
  for (const auto& r : rows) EXPECT_EQ(ClampFrameSize(r.w, r.h, work), r.expected) << r.w << "x" << r.h;
  EXPECT_EQ(CenterInWorkArea(QRect(0, 0, 1920, 1040), 1536, 866), QRect(192, 87, 1536, 866));
  EXPECT_EQ(CenterInWorkArea(QRect(100, 30, 1820, 1010), 1000, 800), QRect(410, 105, 1000, 800));
}

TEST_F(AppTest, BrowseSettingsAndTheMusicList) {
  SetShowsInt(u"Browse", u"iVolume", 150);
  SetShowsString(u"Browse", u"BGMusic0", "/m/zero.ogg");
  SetShowsString(u"Browse", u"BGMusic1", "/m/one.ogg");
  SetShowsString(u"Browse", u"BGMusic3", "/m/three.ogg");
  ASSERT_TRUE(Start());
  ST_BrowseSetting& b = app->m_setting.browse;
  EXPECT_EQ(b.iVolume, 100);
  ASSERT_EQ(b.lstMusic.GetCount(), 2);
  b.lstMusic.RemoveAll();
  b.lstMusic.AddTail(TStringW(u"/m/new.ogg"));
  b.bSwitchAni = false;
  app->SaveBrowseSettings();
  EXPECT_EQ(Q(ShowsString(u"Browse", u"BGMusic0")), QString("/m/new.ogg"));
  EXPECT_EQ(ShowsString(u"Browse", u"BGMusic1").IsEmpty(), true);
  // The save stops at the first gap: number 3 stays.
  EXPECT_EQ(Q(ShowsString(u"Browse", u"BGMusic3")), QString("/m/three.ogg"));
  SetShowsInt(u"Browse", u"iVolume", -3);
  app->LoadBrowseSettings();
  EXPECT_EQ(b.iVolume, 0);
  EXPECT_FALSE(b.bSwitchAni);
}

TEST_F(AppTest, HelpAndBugReportWithoutAnAddressSaySo) {
  ASSERT_TRUE(Start());
  QStringList titles;
  boxes->onBox = [&titles](QMessageBox* box) { titles << box->windowTitle(); };
  for (UINT id : {UINT(ID_HELP_PAGES), UINT(ID_BUG_REPORT)}) {
    boxes->texts.clear();
    gpMainFrame->RunCommand(id);
    EXPECT_EQ(boxes->texts, QStringList({"No address is set for this link."})) << id;
  }
  // Titled with the program's name as its window shows it.
  EXPECT_EQ(titles, QStringList({"Quorvane Shows", "Quorvane Shows"}));
}

TEST_F(AppTest, SkinsAreStoredWhereTheToolSuiteReads) {
  const WCHAR* tools = u"HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneTools\\Skin";
  const WCHAR* own = u"HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneShows\\Skin";
  // A stored 9 is taken as Black and written back.
  RegSetDWordByPath(own, 9);
  ASSERT_TRUE(Start());
  EXPECT_EQ(app->m_nSkin, 1);
  int v = -1;
  RegGetDWordByPath(own, v, -1);
  EXPECT_EQ(v, 1);
  // The detail panel wears the skin's face, not white.
  ASSERT_NE(gpDetailWnd, nullptr);
  EXPECT_EQ(gpDetailWnd->GetBackColour(), qv::GetGlobalColors().clrBtnFace);
  EXPECT_LT(gpDetailWnd->GetBackColour().lightness(), 128);
  Stop();
  // With the tool suite's value present, that is the one read and written.
  SetUp();
  RegSetDWordByPath(tools, 4);
  RegSetDWordByPath(own, 6);
  ASSERT_TRUE(Start());
  EXPECT_EQ(app->m_nSkin, 4);
  gpMainFrame->RunCommand(ID_SKIN_PINK);
  RegGetDWordByPath(tools, v, -1);
  EXPECT_EQ(v, 2);
  RegGetDWordByPath(own, v, -1);
  EXPECT_EQ(v, 6);
  // Picking the current skin writes nothing.
  RegSetDWordByPath(tools, 5);
  gpMainFrame->RunCommand(ID_SKIN_PINK);
  RegGetDWordByPath(tools, v, -1);
  EXPECT_EQ(v, 5);
}

// Answers the core's resize dialog with a width (the height follows the
// aspect), or cancels it with an empty one.
#define AnswerResize(width, accept) AnswerResizeWith(*boxes, width, accept)
void AnswerResizeWith(Boxes& boxes, const QString& width, bool accept) {
  boxes.other = [width, accept](QDialog* d) {
    auto* w = d->findChild<QDoubleSpinBox*>("spin_width");
    if (!w || !accept) return 0;
    w->selectAll();
    QTest::keyClicks(w, width);
    return 1;
  };
}

TEST_F(AppTest, ResizePictureFile) {
  ASSERT_TRUE(Start());
  QTemporaryDir dir;
  const QString file = dir.path() + "/photo.png";
  ASSERT_TRUE(MakePicture(file, 200, 100));
  const QByteArray before = ReadAll(file);
  // Cancelled, or the same size: nothing written, nothing shown.
  AnswerResize(QString(), false);
  EXPECT_FALSE(app->ResizePictureFile(W(file).c_str()));
  AnswerResize("200", true);
  EXPECT_FALSE(app->ResizePictureFile(W(file).c_str()));
  // Declined at the question.
  boxes->answer = qv::IDNO;
  AnswerResize("100", true);
  EXPECT_FALSE(app->ResizePictureFile(W(file).c_str()));
  EXPECT_EQ(ReadAll(file), before);
  boxes->answer = qv::IDYES;
  AnswerResize("100", true);
  EXPECT_TRUE(app->ResizePictureFile(W(file).c_str()));
  EXPECT_EQ(Identify(file), QString("100x50"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"photo.png"});
  // A folder that refuses new files keeps the old bytes and says so.
  const QByteArray resized = ReadAll(file);
  ASSERT_TRUE(LockFolder(dir.path(), true));
  boxes->texts.clear();
  AnswerResize("50", true);
  EXPECT_FALSE(app->ResizePictureFile(W(file).c_str()));
  LockFolder(dir.path(), false);
  EXPECT_EQ(ReadAll(file), resized);
  EXPECT_EQ(Identify(file), QString("100x50"));
  EXPECT_EQ(boxes->texts.size(), 2);  // the question and the failure
}

TEST_F(AppTest, DefaultViewerQuestion) {
  // Asked at start while another program is the JPEG viewer; No with the box
  // cleared stops the question for good.
  SetShowsInt(u"System", u"iCheckDefaultOnStartup", 1);
  QStringList asked;
  qv::SetDialogHook([&asked](QDialog* dlg) {
    auto* box = qobject_cast<QMessageBox*>(dlg);
    if (!box) return static_cast<int>(QDialog::Rejected);
    asked << box->text();
    if (box->checkBox()) box->checkBox()->setChecked(false);
    return static_cast<int>(QMessageBox::No);
  });
  ASSERT_TRUE(Start());
  EXPECT_EQ(asked, QStringList{"Do you want to make Quorvane Shows default viewer ?"});
  EXPECT_EQ(ShowsInt(u"System", u"iCheckDefaultOnStartup"), 0);
  Stop();
  ASSERT_TRUE(Start());
  EXPECT_EQ(asked.size(), 1);
  qv::SetDialogHook(nullptr);
}

TEST(AppTables, ImageTypeFromExtension) {
  struct {
    const WCHAR* path;
    int type;
  } rows[] = {{u"/a/b.WEBP", 21}, {u"/a/b.jpg", 3}, {u"x.Png", 4}, {u"/d.ir/file", -1}, {u"/a/b.", -1},
              {u"/a/b.jpeg", -1}, {u"/a/b.tiff", -1}, {u"/a/b.ras", 15}, {nullptr, -1}};
  for (const auto& r : rows) EXPECT_EQ(CQuorvaneShowsApp::ImageTypeFromExtension(r.path), r.type);
}

TEST(AppTables, SendMailAttachesEachFile) {
  TStringList files;
  files.AddTail(TStringW(u"/p/a b.jpg"));
  files.AddTail(TStringW(u"/p/c.png"));
  EXPECT_EQ(SendMailArguments(files), (QStringList{"--attach", "/p/a b.jpg", "--attach", "/p/c.png"}));
  EXPECT_FALSE(SendMail(TStringList()));
}

}  // namespace
}  // namespace browsertest
