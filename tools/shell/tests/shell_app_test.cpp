// The application object with stand-in tools: launchers, start-up switches,
// recent files, re-translation, skins, shared services, the data folder and
// the start page's own behaviour.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include "core/nrcore.h"
#include "core/print/rzprintdialog.h"
#include "core/qvfolder.h"
#include "foundation/pathfunc.h"
#include "platform/ui/global_hotkey.h"
#include "platform/win/registry.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/start_page.h"
#include "tools/shell/tests/fake_tools.h"
#include "tools/shell/tests/shell_test_env.h"

namespace {

using shelltest::Boxes;
using shelltest::Pump;
using shelltest::WaitUntil;

// The one global application object; what a test changes in it is still there for the next, which
// is why the fixture resets so much.
CQuorvaneToolsApp& app = theToolsApp;
const WCHAR kSubKey[] = u"Nortaven\\Quorvane\\QuorvaneTools";

QString Q(const TStringW& s) { return QString::fromUtf16(s.c_str()); }
// The result points into the string's own buffer. It is good only while that string lives
// unchanged, so a temporary may be passed only within a single expression.
const WCHAR* W(const QString& s) { return reinterpret_cast<const WCHAR*>(s.utf16()); }

// Replaces the files given on the command line, which the launchers treat as the pictures waiting
// to be opened.
void SetPending(const QStringList& files) {
  app.m_cmdUI.m_lstFiles.RemoveAll();
  for (const QString& f : files) app.m_cmdUI.m_lstFiles.AddTail(TStringW(W(f)));
}

// A switch left on by one test would make OpenStartWindow or a launcher of the next test take
// another path.
void ResetSwitches() {
  CQVCmdUI& c = app.m_cmdUI;
  c.page = c.cosmet = c.editor = c.effect = c.split = c.crop = c.combine = false;
  c.CutOut = c.Inpaint = c.batch = c.start = c.il = false;
}

// Calls DestroyWindow directly and not close, so the fakes' OnClose does not run and neither shows
// the start page nor changes the main window.
void DestroyTools() {
  IToolFrame* tools[] = {app.m_pEditorFrame, app.m_pEffectFrame,  app.m_pPageFrame,   app.m_pCombineFrame,
                         app.m_pSplitFrame,  app.m_pAnimationFrame, app.m_pCaptureFrame};
  for (IToolFrame* t : tools) {
    if (t) t->GetFrame()->DestroyWindow();
  }
  // The application's pointers may be cleared only once events have run, and a launcher that still
  // finds one would raise the old window instead of creating a new one.
  WaitUntil([] {
    return !app.m_pEditorFrame && !app.m_pEffectFrame && !app.m_pPageFrame && !app.m_pCombineFrame &&
           !app.m_pSplitFrame && !app.m_pAnimationFrame && !app.m_pCaptureFrame;
  });
}

class ShellAppTest : public ::testing::Test {
 protected:
  // The private home comes first, so that the settings opened by Init and read by LoadAppSettings
  // are the test's own. The local Boxes object covers message boxes during loading, since the
  // fixture's member does not exist yet.
  static void SetUpTestSuite() {
    shelltest::PrivateHome();
    shelltest::App();
    gNRCore.Init(kSubKey);
    InitShellResources();
    Boxes quiet;
    app.LoadAppSettings();
    app.RegisterContextMenus();
    fake::RegisterFakeTools();
  }

  void SetUp() override {
    fake::ClearLog();
    fake::gFailLoad = fake::gOpenFails = false;
    ResetSwitches();
    SetPending({});
    app.m_bSecondInstance = false;
    // Counts requests to end the program. The function captures this fixture object, so each test
    // has to install its own.
    app.m_onQuit = [this] { ++quits; };
    ASSERT_TRUE(app.CreateStartPage());
    // Drops whatever the creation of the page recorded, because many tests compare the whole log
    // with an exact list.
    fake::ClearLog();
  }

  // The tools go first, then the page, and the wait makes sure the next SetUp does not meet the
  // old page. A test may have destroyed the page itself, hence the null check. The main window
  // pointer is cleared last, as it may still name a window that is gone.
  void TearDown() override {
    DestroyTools();
    if (app.m_pStartPage) app.m_pStartPage->DestroyWindow();
    WaitUntil([] { return app.m_pStartPage == nullptr; });
    Pump(20);
    app.m_pMainWnd = nullptr;
  }

  // Returns the calls since the last Take or ClearLog and empties the log, so that each check sees
  // only what the step before it caused.
  static QStringList Take() {
    QStringList l = fake::Log();
    fake::ClearLog();
    return l;
  }

  // One object per test, so texts and prepared answers do not carry over to the next.
  Boxes boxes;
  int quits = 0;
};

// Launchers ---------------------------------------------------------------

TEST_F(ShellAppTest, LaunchersHandPendingPicturesToTheWindowTheyCreate) {
  // Two pictures wait for each launcher. Editor, combine and animation take both; effect, cosmet,
  // split and crop open only the first. The order inside a row counts as well: split sets its open
  // mode before the flag, crop sets the flag first.
  struct Row {
    const char* name;
    void (CQuorvaneToolsApp::*launch)();
    QStringList expected;
  } rows[] = {
      {"editor", &CQuorvaneToolsApp::OpenEditor,
       {"Editor LoadFrame", "Editor Shown", "Editor TranslateMenuBar", "Editor SetOpenMode 31",
        "Editor OpenFileInEditor /p/a.jpg", "Editor OpenFileInEditor /p/b.jpg"}},
      {"cosmet", &CQuorvaneToolsApp::OpenCosmetTool,
       {"Effect LoadFrame", "Effect Shown", "Effect TranslateMenuBar", "Effect SetActiveMethodPage 1",
        "Effect SetOpenMode 32", "Effect OpenPictureOrProject /p/a.jpg"}},
      {"effect", &CQuorvaneToolsApp::OpenEffectTool,
       {"Effect LoadFrame", "Effect Shown", "Effect TranslateMenuBar", "Effect SetActiveMethodPage 2",
        "Effect SetOpenMode 32", "Effect OpenPictureOrProject /p/a.jpg"}},
      // The page tool is translated before it shows and takes the pictures itself.
      {"page", &CQuorvaneToolsApp::OpenPageTool,
       {"Page LoadFrame", "Page TranslateMenuBar", "Page Shown", "Page SetOpenMode 34"}},
      {"split", &CQuorvaneToolsApp::OpenSplitTool,
       {"Split LoadFrame", "Split Shown", "Split TranslateMenuBar", "Split SetOpenMode 36", "Split SetSplitFlag 1",
        "Split OpenPicture /p/a.jpg 1", "Split OnSplit"}},
      {"crop", &CQuorvaneToolsApp::OpenCropTool,
       {"Split LoadFrame", "Split Shown", "Split TranslateMenuBar", "Split SetSplitFlag 0", "Split SetOpenMode 36",
        "Split OpenPicture /p/a.jpg 1", "Split OnCrop"}},
      {"combine", &CQuorvaneToolsApp::OpenCombineTool,
       {"Combine LoadFrame", "Combine Shown", "Combine TranslateMenuBar", "Combine SetOpenMode 35",
        "Combine AddPictureFiles /p/a.jpg,/p/b.jpg"}},
      {"animation", &CQuorvaneToolsApp::OpenAnimationTool,
       {"Animation LoadFrame", "Animation Shown", "Animation TranslateMenuBar", "Animation SetOpenMode 37",
        "Animation SetModified 1", "Animation LoadPictureFile /p/a.jpg", "Animation LoadPictureFile /p/b.jpg"}},
  };
  for (const Row& row : rows) {
    // Filled again for each row, because the launcher before it has used up the list.
    SetPending({"/p/a.jpg", "/p/b.jpg"});
    (app.*row.launch)();
    EXPECT_EQ(Take(), row.expected) << row.name;
    // Taken by the window: a tool opened later for a hand-over gets none of them
    // (the page tool's scene list takes them once it is made).
    EXPECT_EQ(app.PendingPictures() == nullptr, row.name != std::string("page")) << row.name;
    // Casts across from the window class to the tool interface, which also proves that the
    // launched tool became the main window.
    auto* tool = dynamic_cast<IToolFrame*>(app.m_pMainWnd);
    ASSERT_NE(tool, nullptr) << row.name;
    // A second launch only brings the window to the front.
    (app.*row.launch)();
    EXPECT_TRUE(Take().isEmpty()) << row.name;
    // Needed between rows because cosmet and effect share one window, as do split and crop; a
    // window left open would only be raised and record nothing.
    DestroyTools();
  }
}

// Runs both launchers with a good and a failing open, four runs in all. The failure text carries
// only the file's name, "broken.jpg", without its folder, and a good open shows no box.
TEST_F(ShellAppTest, EffectLaunchersSayWhenThePendingPictureDoesNotOpen) {
  for (auto launch : {&CQuorvaneToolsApp::OpenEffectTool, &CQuorvaneToolsApp::OpenCosmetTool}) {
    for (bool fails : {false, true}) {
      fake::gOpenFails = fails;
      boxes.texts.clear();
      SetPending({"/p/broken.jpg"});
      (app.*launch)();
      EXPECT_EQ(boxes.texts, fails ? QStringList({"Fail to load !\nbroken.jpg: The file does not exist."}) : QStringList())
          << fails;
      DestroyTools();
    }
  }
  fake::gOpenFails = false;
}

TEST_F(ShellAppTest, LaunchersWithoutPicturesAndTheirSpecialCases) {
  // Crop without pictures: titled and in crop mode, but no crop step.
  app.OpenCropTool();
  ASSERT_NE(app.m_pSplitFrame, nullptr);
  EXPECT_EQ(app.m_pSplitFrame->GetFrame()->windowTitle(), QStringLiteral("Crop"));
  EXPECT_EQ(app.m_pSplitFrame->GetSplitFlag(), 0);
  EXPECT_FALSE(Take().contains("Split OnCrop"));
  // Split and crop share one window: the split launcher only raises it.
  app.OpenSplitTool();
  EXPECT_TRUE(Take().isEmpty());
  // Still 0 from the crop launch: raising the shared window does not turn it into the split tool.
  EXPECT_EQ(app.m_pSplitFrame->GetSplitFlag(), 0);
  DestroyTools();

  // Split alone leaves the flag as the tool has it and runs no split step.
  app.OpenSplitTool();
  // There is no SetOpenMode line, so without pictures the window stays in mode 0, in which closing
  // it brings the start page back.
  EXPECT_EQ(Take(), QStringList({"Split LoadFrame", "Split Shown", "Split TranslateMenuBar"}));
  DestroyTools();

  // CutOut wins over Inpaint; Inpaint waits for the next new window.
  app.m_cmdUI.CutOut = app.m_cmdUI.Inpaint = true;
  app.OpenEffectTool();
  QStringList log = Take();
  EXPECT_TRUE(log.contains("Effect ShowCutoutDialog"));
  EXPECT_FALSE(log.contains("Effect ShowInPaintDialog"));
  EXPECT_FALSE(app.m_cmdUI.CutOut);
  EXPECT_TRUE(app.m_cmdUI.Inpaint);
  DestroyTools();
  app.OpenEffectTool();
  EXPECT_TRUE(Take().contains("Effect ShowInPaintDialog"));
  EXPECT_FALSE(app.m_cmdUI.Inpaint);
  DestroyTools();

  // A window that fails to load leaves no pointer; the next launch tries anew.
  fake::gFailLoad = true;
  app.OpenCombineTool();
  // The launcher has to clear its pointer when LoadFrame answers false; otherwise the next launch
  // would take the tool for open.
  EXPECT_EQ(app.m_pCombineFrame, nullptr);
  fake::gFailLoad = false;
  app.OpenCombineTool();
  EXPECT_NE(app.m_pCombineFrame, nullptr);
}

TEST_F(ShellAppTest, AbsentToolSaysSoAndChangesNothing) {
  RegisterToolFrame(ToolKind::Animation, nullptr);
  // The page is put on the screen first, so the check below can tell that a click on an absent
  // tool does not hide it.
  app.m_pStartPage->ShowPage(SW_SHOW);
  app.m_pStartPage->OnTileClick(TILE_ANIMATION);
  Pump();
  EXPECT_EQ(boxes.texts, QStringList({"Animation is not available in this version."}));
  EXPECT_EQ(app.m_pAnimationFrame, nullptr);
  EXPECT_TRUE(app.m_pStartPage->isVisible());
  EXPECT_NE(app.m_pStartPage->GetTile(TILE_ANIMATION), nullptr);
  // The makers are registered once for the whole suite, so the removed one has to come back here.
  // The checks above are EXPECTs and do not return early, so this line is reached even when one
  // fails.
  fake::RegisterFakeTools();
}

TEST_F(ShellAppTest, StartOpensTheFirstToolSwitchOnly) {
  // Three switches at once: the editor wins over page and combine, and the other two windows must
  // not be created.
  app.m_cmdUI.page = app.m_cmdUI.editor = app.m_cmdUI.combine = true;
  SetPending({"/x/a.jpg", "/x/b.jpg"});
  app.OpenStartWindow();
  EXPECT_TRUE(app.m_bToolStart);
  EXPECT_NE(app.m_pEditorFrame, nullptr);
  EXPECT_EQ(app.m_pPageFrame, nullptr);
  EXPECT_EQ(app.m_pCombineFrame, nullptr);
  QStringList log = Take();
  // Only the opening lines are picked out, which shows that both waiting pictures reached the
  // editor in their order.
  EXPECT_EQ(log.filter("OpenFileInEditor"), QStringList({"Editor OpenFileInEditor /x/a.jpg", "Editor OpenFileInEditor /x/b.jpg"}));
  EXPECT_FALSE(app.m_pStartPage->isVisible());
  DestroyTools();

  // A plain start shows the page; "/start" keeps it hidden.
  ResetSwitches();
  app.OpenStartWindow();
  EXPECT_FALSE(app.m_bToolStart);
  EXPECT_TRUE(app.m_pStartPage->isVisible());
  // Hidden by hand first, because the plain start above left the page visible and the last check
  // would otherwise prove nothing.
  app.m_pStartPage->ShowPage(SW_HIDE);
  app.m_cmdUI.start = true;
  app.OpenStartWindow();
  EXPECT_FALSE(app.m_pStartPage->isVisible());
}

TEST_F(ShellAppTest, ClosingAToolInPlainModeReturnsToThePageAndTheMainToolEndsTheProgram) {
  app.OpenEditor();
  ASSERT_NE(app.m_pEditorFrame, nullptr);
  // Opened without pictures, the editor is in mode 0, so the fake's OnClose shows the page and
  // makes it the main window before it destroys itself.
  app.m_pEditorFrame->GetFrame()->close();
  EXPECT_TRUE(WaitUntil([] { return app.m_pEditorFrame == nullptr; }));
  EXPECT_TRUE(app.m_pStartPage->isVisible());
  EXPECT_EQ(app.m_pMainWnd, app.m_pStartPage);

  // Opened from the command line, the editor is the main window: closing it ends.
  SetPending({"/x/a.jpg"});
  app.OpenEditor();
  // The picture gave the editor mode 31, so its OnClose leaves the page and the main window
  // pointer alone, and the main window itself goes away.
  app.m_pEditorFrame->GetFrame()->close();
  // The count covers both closings, so it also shows that the first one, in plain mode, did not
  // end the program.
  EXPECT_EQ(quits, 1);
}

// Application services -----------------------------------------------------

TEST_F(ShellAppTest, RecentFileOpensInEveryToolAndDropsAFailure) {
  app.OpenEditor();
  app.OpenSplitTool();
  app.m_recentFiles.Add(QStringLiteral("/r/old.png"));
  app.m_recentFiles.Add(QStringLiteral("/r/new.png"));
  Take();
  // The newest file is at index 0, so after the two additions index 1 is old.png. Both open tools
  // get it, not just the active one, and it then moves to the front.
  app.OpenRecentFile(1);
  EXPECT_EQ(Take(), QStringList({"Editor OpenFileInEditor /r/old.png", "Split OpenPicture /r/old.png 1"}));
  EXPECT_EQ(app.m_recentFiles[0], QStringLiteral("/r/old.png"));
  fake::gOpenFails = true;
  app.OpenRecentFile(0);
  EXPECT_EQ(app.m_recentFiles.Find(QStringLiteral("/r/old.png")), -1);
  // Index 9 lies beyond the list and is ignored.
  app.OpenRecentFile(9);
  // The two lines come from index 0 while opens failed, one from the editor and one from the split
  // tool.
  EXPECT_EQ(Take().size(), 2);  // only the failed opens above
}

TEST_F(ShellAppTest, RetranslatesThePageThenEachToolInItsOrder) {
  // The tools are opened in exactly the reverse of the expected order, so the result cannot simply
  // follow the order of creation.
  for (auto launch : {&CQuorvaneToolsApp::OpenAnimationTool, &CQuorvaneToolsApp::OpenSplitTool,
                      &CQuorvaneToolsApp::OpenCombineTool, &CQuorvaneToolsApp::OpenPageTool,
                      &CQuorvaneToolsApp::OpenEffectTool, &CQuorvaneToolsApp::OpenEditor})
    (app.*launch)();
  Take();
  // Emptied so that the check below proves the title was written again.
  app.m_pStartPage->setWindowTitle(QString());
  app.RetranslateWindows();
  EXPECT_EQ(app.m_pStartPage->windowTitle(), QStringLiteral("Quorvane Tools x64 2.3.0"));
  EXPECT_EQ(Take(), QStringList({"Editor TranslateMenuBar", "Effect TranslateMenuBar", "Page TranslateMenuBar",
                                 "Combine TranslateMenuBar", "Split TranslateMenuBar", "Animation TranslateMenuBar"}));
}

TEST_F(ShellAppTest, ApplySkinStoresOnlyChangesAndReskinsTheMainWindow) {
  app.ApplySkin(2);
  // 77 is a marker put into the settings behind the application's back: if either of the next two
  // calls stored a skin, it would be overwritten.
  theCfg.SetInt(nullptr, u"Skin", 77);
  app.ApplySkin(2);   // the skin in force: nothing at all
  app.ApplySkin(-1);  // the look again, not stored
  EXPECT_EQ(theCfg.GetInt(nullptr, u"Skin", 0), 77);
  app.ApplySkin(5);
  EXPECT_EQ(theCfg.GetInt(nullptr, u"Skin", 0), 5);
  EXPECT_TRUE(app.m_pStartPage->GetBackgroundPath().endsWith("Data/StartPage/BKBlue.webp"));

  // An inactive tool keeps its look; the main window and the page follow.
  app.OpenCombineTool();
  app.OpenEditor();
  Take();
  app.ApplySkin(4);
  // Combine is open too but records nothing, because the editor was launched last and is the main
  // window.
  EXPECT_EQ(Take(), QStringList({"Editor ChangeSkin"}));
  EXPECT_TRUE(app.m_pStartPage->GetBackgroundPath().endsWith("BKGreen.webp"));
  app.OpenSplitTool();
  Take();
  app.ApplySkin(6);
  EXPECT_EQ(Take(), QStringList({"Split ChangeSkin"}));
  // The split fake does not pass the skin on to the page as the others do, so the new background
  // shows that the shell itself updated the page.
  EXPECT_TRUE(app.m_pStartPage->GetBackgroundPath().endsWith("BKPurple.webp"));
}

TEST(ShellServices, ThumbnailPaneWidth) {
  // The width is two items plus 40 plus the scroll bar, with the item scaled by the work area's
  // width over 1920 but never made smaller. For 140, 1920 and 17 that is 280 + 40 + 17 = 337; at
  // 2880 the factor is 1.5 and gives 420 + 57 = 477; at 1024 it stays 337.
  struct {
    int item, work, bar, width;
  } rows[] = {{140, 1920, 17, 337}, {140, 3840, 17, 140 * 2 * 2 + 40 + 17}, {140, 1024, 17, 337},
              {128, 1920, 17, 128 * 2 + 40 + 17}, {140, 2880, 17, int(140 * 1.5f * 2 + 40 + 17)}};
  for (const auto& r : rows) EXPECT_EQ(CalcThumbnailPaneWidthFor(r.item, r.work, r.bar), r.width) << r.work;
}

TEST_F(ShellAppTest, FoldersAreWrittenWhenTheyChange) {
  app.SetOpenDirectory(u"/pics/one/a.jpg");
  EXPECT_EQ(Q(app.m_strOpenDir), QStringLiteral("/pics/one"));
  EXPECT_EQ(Q(theCfg.GetString(u"General", u"OpenDirectory", u"")), QStringLiteral("/pics/one"));
  // Written past the application, so it survives only if the next call, with another file of the
  // same folder, does not store again.
  theCfg.SetString(u"General", u"OpenDirectory", u"marker");
  app.SetOpenDirectory(u"/pics/one/b.jpg");  // same folder: not written again
  EXPECT_EQ(Q(theCfg.GetString(u"General", u"OpenDirectory", u"")), QStringLiteral("marker"));
  app.SetSaveDirectory(u"/out/c.png");
  app.SetSaveDirectory(u"/out2/c.png");
  EXPECT_EQ(Q(theCfg.GetString(u"General", u"SaveDirectory", u"")), QStringLiteral("/out2"));

  // A stored folder that is gone: the dialogs start in the pictures folder.
  theCfg.SetString(u"General", u"OpenDirectory", u"/no/such/folder");
  Boxes quiet;
  app.LoadAppSettings();
  EXPECT_EQ(Q(app.m_strOpenDir), QDir::homePath() + "/Pictures");
}

// The data folder -----------------------------------------------------------

class DataFolderTest : public ShellAppTest {
 protected:
  // Builds a small installed folder and leaves the user's folder uncreated. Frame/one.png serves
  // as the probe: its absence from the user's folder does not by itself start a copy, so the tests
  // delete it and see from its return whether a copy ran.
  void SetUp() override {
    ShellAppTest::SetUp();
    ASSERT_TRUE(tmp.isValid());
    source = tmp.path() + "/install/Data";
    target = tmp.path() + "/user/Data";
    Put(source + "/StartPage/BKBlack.webp", "black");
    Put(source + "/Editor/Filter/Filter.xml", "<Effects/>");
    Put(source + "/Sample/Sample.webp", "sample");
    Put(source + "/Frame/one.png", "frame");
  }
  // Creates the parent folders and overwrites an existing file, so it also serves to change a
  // file's size. The data is on disk on return, as the QFile closes when it goes out of scope.
  static void Put(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
  }
  bool Check(bool force = false) { return CheckDataFolderAt(W(source), W(target), force); }
  QTemporaryDir tmp;
  QString source, target;
};

TEST_F(DataFolderTest, CopiesWhenNeededAndWritesTheVersionOnlyAfterAWholeCopy) {
  // With no stored version and no user folder the first check has to copy, and afterwards the
  // version must be there.
  theCfg.Delete(nullptr, u"DataVer");
  ASSERT_TRUE(Check());  // no user folder yet
  EXPECT_TRUE(QFile::exists(target + "/Frame/one.png"));
  EXPECT_EQ(Q(theCfg.GetString(nullptr, u"DataVer", u"")), QStringLiteral("2.3.0"));

  // Current: nothing is copied.
  QFile::remove(target + "/Frame/one.png");
  ASSERT_TRUE(Check());
  EXPECT_FALSE(QFile::exists(target + "/Frame/one.png"));

  // A check file of another size in the installed folder copies everything.
  Put(source + "/Editor/Filter/Filter.xml", "<Effects></Effects>");
  // Filter.xml has grown from 10 to 19 bytes in the installed folder, and this difference alone
  // brings the probe back.
  ASSERT_TRUE(Check());
  EXPECT_TRUE(QFile::exists(target + "/Frame/one.png"));

  // The installed sample gone while the user's copy exists: no error, no copy.
  QFile::remove(source + "/Sample/Sample.webp");
  // The copy just made restored the probe, so it has to be removed again before the next case.
  QFile::remove(target + "/Frame/one.png");
  ASSERT_TRUE(Check());
  EXPECT_FALSE(QFile::exists(target + "/Frame/one.png"));
  EXPECT_TRUE(boxes.texts.isEmpty());

  // Missing in both: an error naming the file, nothing copied.
  QFile::remove(target + "/Sample/Sample.webp");
  // The sample is now gone from both folders. The check fails before copying, so the probe stays
  // absent as well.
  EXPECT_FALSE(Check());
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_EQ(boxes.texts[0], QStringLiteral("Missing file(s) : \"Sample/Sample.webp\""));
  EXPECT_FALSE(QFile::exists(target + "/Frame/one.png"));

  // Another version copies; a copy that fails keeps the old version and says
  // which folder, so the next start tries again.
  Put(source + "/Sample/Sample.webp", "sample");
  theCfg.SetString(nullptr, u"DataVer", u"2.2.9");
  // A link to a path that does not exist cannot be copied, which makes the copy fail part of the
  // way.
  ASSERT_TRUE(QFile::link(tmp.path() + "/nowhere", source + "/Frame/broken.png"));
  boxes.texts.clear();
  EXPECT_FALSE(Check());
  EXPECT_EQ(Q(theCfg.GetString(nullptr, u"DataVer", u"")), QStringLiteral("2.2.9"));
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_TRUE(boxes.texts[0].contains(target)) << boxes.texts[0].toStdString();
  QFile::remove(source + "/Frame/broken.png");
  // The version was left at 2.2.9, so this check still sees a difference and copies again without
  // being forced.
  EXPECT_TRUE(Check());
  EXPECT_EQ(Q(theCfg.GetString(nullptr, u"DataVer", u"")), QStringLiteral("2.3.0"));

  // Forced (Reset Data) copies although everything is current.
  QFile::remove(target + "/Frame/one.png");
  EXPECT_TRUE(Check(true));
  EXPECT_TRUE(QFile::exists(target + "/Frame/one.png"));
}

TEST_F(ShellAppTest, DataFolderOfTheUserIsUnderTheDataHome) {
  EXPECT_EQ(Q(GetQVDataFolder(u"Data")), shelltest::PrivateHome() + "/data/Quorvane/Data");
}

// Start page ---------------------------------------------------------------

TEST(StartPageGeometry, SizeAndPlaceByScreenClass) {
  // The icon-font height and the work area's width together choose the size: height 15 gives 1190
  // by 850 at width 1920 but only 1006 by 718 at 1366. The window is centred, so the second row
  // has (1920 - 1190) / 2 = 365 and (1040 - 850) / 2 = 95. A window larger than the work area goes
  // to 0, 0 and not to a negative position.
  struct {
    int font;
    QRect work;
    QSize window, tile;
    QPoint topLeft;
  } rows[] = {
      {26, QRect(0, 0, 1280, 720), {2048, 1460}, {310, 300}, {0, 0}},
      {15, QRect(0, 0, 1920, 1040), {1190, 850}, {175, 165}, {365, 95}},
      {15, QRect(0, 0, 1366, 740), {1006, 718}, {155, 145}, {180, 11}},
      {13, QRect(0, 0, 1920, 1080), {1006, 718}, {155, 145}, {457, 181}},
      {13, QRect(0, 0, 1024, 768), {910, 650}, {135, 128}, {57, 59}},
      {13, QRect(100, 30, 800, 600), {910, 650}, {135, 128}, {0, 0}},
  };
  for (const auto& r : rows) {
    CMainFrameStartPage::Geometry g = CMainFrameStartPage::CalcGeometry(r.font, r.work);
    EXPECT_EQ(g.window, r.window) << r.font << " " << r.work.width();
    EXPECT_EQ(g.tile, r.tile);
    EXPECT_EQ(g.topLeft, r.topLeft);
  }
}

TEST_F(ShellAppTest, PageHasItsTilesAndTheMakersOnlyWithoutItsProgram) {
  CMainFrameStartPage* page = app.m_pStartPage;
  page->ShowPage(SW_SHOW);
  EXPECT_EQ(page->GetTiles()->GetTileCount(), 17);
  EXPECT_EQ(page->GetTile(TILE_SPLIT)->m_strName, QStringLiteral("Crop & Split"));
  EXPECT_EQ(page->GetTile(TILE_CAPTURE)->m_strText, QStringLiteral("Screen Capture\nCtrl+F5"));
  EXPECT_EQ(page->GetTile(TILE_PAGE)->m_frames.size(), 2u);
  // Checks that the layout keeps each tile wholly inside the tile control for the size chosen on
  // this screen.
  for (int i = 0; i < page->GetTiles()->GetTileCount(); ++i) {
    qv::CTile* t = page->GetTiles()->GetTile(i);
    EXPECT_TRUE(page->GetTiles()->rect().contains(t->m_rect)) << t->m_nNumber;
  }
  // The page has to be built anew, as the set of tiles is decided when it is created.
  page->DestroyWindow();
  WaitUntil([] { return app.m_pStartPage == nullptr; });
  HKEY key = nullptr;
  // An empty key is enough: its mere existence counts as the program being installed, and the
  // count drops from 17 to 16.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Nortaven\\Kalvimark", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_TRUE(app.CreateStartPage());
  EXPECT_EQ(app.m_pStartPage->GetTiles()->GetTileCount(), 16);
  EXPECT_EQ(app.m_pStartPage->GetTile(TILE_MAKER), nullptr);
  // Removed again so that pages created by later tests have the maker tile.
  RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Nortaven\\Kalvimark");
}

TEST_F(ShellAppTest, StoredSkinOutOfRangeIsTheBlackSkin) {
  app.m_pStartPage->DestroyWindow();
  WaitUntil([] { return app.m_pStartPage == nullptr; });
  theCfg.SetInt(nullptr, u"Skin", 9);
  // With -1 in the application object, the 1 checked below must come from creating the page, which
  // also writes it over the stored 9.
  app.m_nSkin = -1;
  ASSERT_TRUE(app.CreateStartPage());
  EXPECT_EQ(app.m_nSkin, 1);
  EXPECT_EQ(theCfg.GetInt(nullptr, u"Skin", 0), 1);
  EXPECT_TRUE(app.m_pStartPage->GetBackgroundPath().endsWith("BKBlack.webp"));
}

TEST_F(ShellAppTest, TilesOpenTheirToolsAndFollowUpCalls) {
  // Only the end of each log is compared, as the beginning is the usual loading of the window.
  // Cutout and erase both open the effect tool on page 2 and differ in the call that follows.
  struct {
    UINT tile;
    QStringList tail;  // the last calls made
  } rows[] = {
      {TILE_COMBINE, {"Combine TranslateMenuBar", "Combine RebuildLayout"}},
      {TILE_CUTOUT, {"Effect SetActiveMethodPage 2", "Effect OpenPictureForCutout"}},
      {TILE_ERASE, {"Effect SetActiveMethodPage 2", "Effect OpenPictureForInPaint"}},
      {TILE_COSMET, {"Effect TranslateMenuBar", "Effect SetActiveMethodPage 1"}},
      {TILE_ANIMATION, {"Animation TranslateMenuBar", "Animation ClearCanvas"}},
      {TILE_PAGE, {"Page TranslateMenuBar", "Page Shown"}},
      {TILE_SPLIT, {"Split Shown", "Split TranslateMenuBar"}},
      {TILE_EDITOR, {"Editor Shown", "Editor TranslateMenuBar"}},
  };
  for (const auto& r : rows) {
    // Each click hides the page, so it is shown again for each row; otherwise the visibility check
    // would pass without the click doing anything.
    app.m_pStartPage->ShowPage(SW_SHOW);
    app.m_pStartPage->OnTileClick(r.tile);
    QStringList log = Take();
    // Stops the test before a log shorter than the tail would give mid a negative start. With five
    // lines and a tail of two, mid starts at 3.
    ASSERT_GE(log.size(), r.tail.size()) << r.tile;
    EXPECT_EQ(log.mid(log.size() - r.tail.size()), r.tail) << r.tile;
    EXPECT_FALSE(app.m_pStartPage->isVisible()) << r.tile;
    DestroyTools();
  }
  // A program that does not start brings the page back at once, silently.
  app.m_pStartPage->ShowPage(SW_SHOW);
  // The recorder's program cannot be started here, so hiding the page has to be undone before the
  // click returns.
  app.m_pStartPage->OnTileClick(TILE_RECORDER);
  EXPECT_TRUE(app.m_pStartPage->isVisible());
  EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(ShellAppTest, LinksWithoutAnAddressSaySoInsteadOfDoingNothing) {
  for (const WCHAR* name : {u"Homepage", u"SupportMail", u"MakerSite"}) theCfg.SetString(u"Links", name, u"");
  const UINT commands[] = {33268 /* homepage */, 33225 /* help */, 33203 /* bug report */};
  QString title;
  boxes.onBox = [&title](QMessageBox* box) { title = box->windowTitle(); };
  for (UINT id : commands) {
    boxes.texts.clear();
    EXPECT_TRUE(app.OnCmdMsg(id, nullptr)) << id;
    EXPECT_EQ(boxes.texts, QStringList({"No address is set for this link."})) << id;
  }
  // Titled with the program's name as its windows show it.
  EXPECT_EQ(title, QStringLiteral("Quorvane Tools"));
  // The function refers to the local title, and the fixture's boxes outlive this test body, so it
  // is taken out before title goes away.
  boxes.onBox = nullptr;
  // The tile exists only while the maker's own program is not installed.
  if (app.m_pStartPage->GetTile(TILE_MAKER)) {
    boxes.texts.clear();
    app.m_pStartPage->OnTileClick(TILE_MAKER);
    EXPECT_EQ(boxes.texts, QStringList({"No address is set for this link."}));
  }
}

TEST_F(ShellAppTest, HotKeysHideThePageAndStartTheCaptureInItsMode) {
  CMainFrameStartPage* page = app.m_pStartPage;
  page->ShowPage(SW_SHOW);
  // The message is sent straight to the page, so the test does not depend on the system granting
  // the hot key.
  page->SendMessage(WM_HOTKEY, HOTKEY_CAPTURE_SAVE, 0);
  EXPECT_FALSE(page->isVisible());
  // On a real screen the shown page first leaves it.
  EXPECT_TRUE(WaitUntil([] { return fake::Log().size() >= 4; }));
  EXPECT_EQ(Take(), QStringList({"Capture CreateCaptureFrame", "Capture Shown", "Capture CreateToolbar",
                                 "Capture SetSaveMode 1"}));
  // The page is already hidden and needs no time to leave the screen, so the log can be read at
  // once. The capture window exists by now and is reset instead of created.
  page->SendMessage(WM_HOTKEY, HOTKEY_CAPTURE, 0);
  EXPECT_EQ(Take(), QStringList({"Capture ResetCapture", "Capture SetSaveMode 0"}));
  // 77 is neither of the two capture hot keys and has to be ignored.
  page->SendMessage(WM_HOTKEY, 77, 0);
  EXPECT_TRUE(Take().isEmpty());
}

TEST_F(ShellAppTest, ClosingWithoutNotificationAreaAsksAndTheInstallerCloses) {
  // No notification area here (offscreen): closing asks as a later instance does.
  CMainFrameStartPage* page = app.m_pStartPage;
  page->ShowPage(SW_SHOW);
  // Answering no must leave the page alive; the same close with yes then destroys it.
  boxes.answer = qv::IDNO;
  page->close();
  EXPECT_EQ(boxes.texts, QStringList({"Do you want to exit ?"}));
  EXPECT_NE(app.m_pStartPage, nullptr);
  boxes.answer = qv::IDYES;
  page->close();
  EXPECT_TRUE(WaitUntil([] { return app.m_pStartPage == nullptr; }));

  // The page was closed just above, so a new one is needed to receive the installer's message.
  ASSERT_TRUE(app.CreateStartPage());
  app.m_pStartPage->SendMessage(WM_INSTALLER_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([] { return app.m_pStartPage == nullptr; }));
}

TEST_F(ShellAppTest, CameraSnapshotGoesToTheChosenTool) {
  fake::gCameraSnapshot = QStringLiteral("/snap/one.bmp");
  // Choice 3 sends the snapshot to the split tool, whose log line is checked below.
  fake::gCameraOpenWith = 3;
  SetPending({"/old.jpg"});
  app.OpenCamera();
  QStringList log = Take();
  EXPECT_EQ(log.first(), QStringLiteral("Camera Run 1"));
  EXPECT_TRUE(log.contains("Split OpenPicture /snap/one.bmp 1"));
  // The snapshot took the old picture's place, and the window took the snapshot.
  EXPECT_FALSE(log.contains("Split OpenPicture /old.jpg 1"));
  // An empty list shows that neither the old picture nor the snapshot is left for a tool opened
  // later.
  EXPECT_EQ(app.m_cmdUI.m_lstFiles.GetCount(), 0);
  DestroyTools();

  // Saved only: no tool; without a notification area the page comes back.
  fake::gCameraOpenWith = 5;
  app.OpenCamera();
  EXPECT_EQ(Take(), QStringList({"Camera Run 1"}));
  EXPECT_TRUE(app.m_pStartPage->isVisible());
  // Cancelled: the page is shown again.
  fake::gCameraOk = false;
  // Hidden first, so that its being visible afterwards can only come from the cancelled camera.
  app.m_pStartPage->ShowPage(SW_HIDE);
  app.OpenCamera();
  EXPECT_TRUE(app.m_pStartPage->isVisible());
  // SetUp does not reset this switch, so later tests rely on it being put back here.
  fake::gCameraOk = true;
}

TEST_F(ShellAppTest, PrintTakesTheChosenPicturesToThePrintDialog) {
  // Answers the dialogs that are not message boxes. It refuses them all, and for the file dialog
  // it also checks that several existing files can be chosen.
  boxes.other = [](QDialog* dlg) {
    auto* fd = qobject_cast<QFileDialog*>(dlg);
    if (!fd) return int(QDialog::Rejected);
    EXPECT_EQ(fd->fileMode(), QFileDialog::ExistingFiles);
    return int(QDialog::Rejected);
  };
  app.PrintPictures();
  EXPECT_TRUE(boxes.texts.isEmpty());  // cancelled: no print dialog

  QTemporaryDir dir;
  QFile f(dir.path() + "/IMG_1.JPG");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Leaves an empty file on disk, which is enough because the file dialog asks only for files that
  // exist.
  f.close();
  QStringList printed;
  // The two dialogs come one after the other through this same function: the file dialog accepts
  // the picture, then the print dialog gives up its file list and is rejected, so nothing is
  // printed.
  boxes.other = [&](QDialog* dlg) {
    if (auto* print = dynamic_cast<CRZPrintDialog*>(dlg)) {
      for (const TStringW& path : print->m_fileList) printed << QString::fromUtf16(path.c_str());
      return int(QDialog::Rejected);
    }
    auto* fd = qobject_cast<QFileDialog*>(dlg);
    if (!fd) return int(QDialog::Rejected);
    fd->selectFile(dir.path() + "/IMG_1.JPG");
    return int(QDialog::Accepted);
  };
  app.PrintPictures();
  EXPECT_EQ(printed, QStringList({dir.path() + "/IMG_1.JPG"}));
}

}  // namespace

int main(int argc, char** argv) {
  // Called ahead of everything else, so the plain tests, which do not use the fixture, run with
  // the private home too.
  shelltest::PrivateHome();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
