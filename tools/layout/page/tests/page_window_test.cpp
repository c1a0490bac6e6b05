// The page tool's window in-process on the offscreen platform, over the
// build's generated layouts: creation and panes, the zoom mapping, adding
// pictures, saving by extension and its failures, opening a damaged
// document, closing in each open mode, the layout bar and the hand-overs
// to a stand-in editor and effect tool.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPainter>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

#include "core/nrcore.h"
#include "core/qvfolder.h"
#include "kxuilib/lists/res_listview.h"
#include "kxuilib/model/qvcanvas.h"
#include "platform/ui/status_bar.h"
#include "kxuilib/base/qv_toolbar.h"
#include "tools/editor/func_panes.h"
#include "tools/editor/material_view.h"
#include "tools/effects/lists/scene_listview.h"
#include "tools/effects/lists/src_listview.h"
#include "tools/effects/view/frame_view.h"
#include "tools/effects/window/effect_ids.h"
#include "tools/effects/window/main_frame_effect.h"
#include "tools/layout/common/page_main_bar.h"
#include "tools/layout/dialogs/dlg_page_open_size.h"
#include "tools/layout/page/main_frame_page.h"
#include "tools/layout/page/page_method_bar.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/tests/fake_tools.h"
#include "platform/win/tests/locked_folder.h"
#include "tools/shell/tests/shell_test_env.h"

namespace {

// Points into the string's own buffer, so the pointer is good only while s lives unchanged. With a
// temporary, as in W(Temp("x")), that is the end of the full statement.
const WCHAR* W(const QString& s) { return reinterpret_cast<const WCHAR*>(s.utf16()); }

// Returns path unchanged so that a call can sit inside the list of files to add. At the default
// 320 x 240 the white corner covers the top left 80 x 60, so pixel checks for the colour c must
// look outside it. A failed write is reported but does not stop the test.
QString Save(const QString& path, QColor c, int w = 320, int h = 240) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  QPainter p(&img);
  p.fillRect(0, 0, w / 4, h / 4, Qt::white);  // a corner that shows turns and flips
  p.end();
  EXPECT_TRUE(img.save(path)) << path.toStdString();
  return path;
}

// Looked up at each call rather than kept in a constant, because the folder is the private home's
// only once SetUpTestSuite has run.
QString DataPage() { return QString::fromUtf16(GetQVDataFolder(u"Data/Page").c_str()); }
QString Template(const char* name) { return DataPage() + "/Template/" + name + ".webp"; }


// Holds at most one page window in `frame` and puts the application's shared state back after each
// test. A test calls Open, works on `frame`, and leaves the rest to TearDown. A test that closes
// the window itself sets `frame` to null, as the object is gone by then.
class PageWindow : public ::testing::Test {
 protected:
  // Runs once for each suite, so PageWithPictures goes through it again. The private home comes
  // first, since the paths below are built from it.
  static void SetUpTestSuite() {
    const QString home = shelltest::PrivateHome();
    shelltest::App();
    // The user's data folder holds the program's Data, as after the shell's first start.
    QDir().mkpath(home + "/data/Quorvane/Data");
    // The folder Data exists by now, so cp puts Page inside it, giving Data/Page. The call waits
    // for cp to end, and no test can start on a half-copied folder.
    QProcess::execute("cp", {"-r", qEnvironmentVariable("QV_BIN_DIR") + "/Data/Page", home + "/data/Quorvane/Data/"});
    CQVResListView::SetDefaultDataFolder(GetQVDataFolder(nullptr).c_str());
  }
  void SetUp() override {
    fake::RegisterFakeTools(false, true);
    fake::ClearLog();
    RegisterToolFrame(ToolKind::Page, [] { return static_cast<IToolFrame*>(new CMainFramePage); });
    theCfg.Delete(u"Page", u"LastPage");
  }
  // The page window goes first, then any editor or effect window a hand-over opened, and only then
  // are the shared pointers cleared. The random layout flag goes back to true because many tests
  // switch it off.
  void TearDown() override {
    Close();
    for (IToolFrame* t : {static_cast<IToolFrame*>(theToolsApp.m_pEditorFrame),
                          static_cast<IToolFrame*>(theToolsApp.m_pEffectFrame)})
      if (t) t->GetFrame()->DestroyWindow();
    theToolsApp.m_pEditorFrame = nullptr;
    theToolsApp.m_pEffectFrame = nullptr;
    theToolsApp.m_pMainWnd = nullptr;
    theToolsApp.m_bRandomScene = true;
    // A camera snapshot stays pending for the next tool opened (its file is gone with the test's folder).
    theToolsApp.m_cmdUI.m_lstFiles.RemoveAll();
    fake::UnregisterFakeTools();
    shelltest::Pump(20);
  }
  // Gives null when the window cannot be created, so callers assert on the result. It does not
  // look for an earlier window: a test that opens a second one calls Close first.
  CMainFramePage* Open(int workWidth = 1600) {
    frame = new CMainFramePage;
    // Set before LoadFrame because the panes get their width while the window is built: 1926 here
    // gives panes 321 wide.
    frame->m_nWorkAreaWidth = workWidth;
    theToolsApp.m_pPageFrame = frame;
    if (!frame->LoadFrame()) return nullptr;
    frame->resize(1200, 800);
    frame->show();
    theToolsApp.m_pMainWnd = frame;
    // The panes take their sizes: crop outlines live in the box control's client area.
    shelltest::Pump(300);
    return frame;
  }
  // Can be called at any time, also twice. When the window has closed itself, the application's
  // pointer is already null, the comparison fails and the stale `frame` is not followed.
  void Close() {
    if (frame && theToolsApp.m_pPageFrame == frame) {
      // With the changed mark cleared, the window has nothing to ask about on its way out.
      frame->m_bModified = 0;
      frame->DestroyWindow();
    }
    frame = nullptr;
    theToolsApp.m_pPageFrame = nullptr;
    shelltest::Pump(20);
  }
  // The template opened as the layout bar's list opens it.
  void OpenLayout(const QString& path, int kind) {
    // The kind must fit the folder the file comes from: 2 for Template, 1 for Scene, 0 for
    // FreeScene. The pages are reset for that kind before the file is opened.
    frame->ResetPagesForScene(kind);
    frame->BeginSceneOpen(W(path));
    frame->OpenSceneTemplate(W(path));
  }
  // A command nobody handles counts as off. One whose handler says nothing about its state counts
  // as on, so only an explicit "disabled" turns a handled command off.
  bool Enabled(UINT id) {
    qv::CCmdUpdater u(frame);
    bool handled = false;
    const qv::CCmdUI& ui = u.Query(id, &handled);
    return handled && (!ui.IsEnableSet() || ui.IsEnabled());
  }
  // Empty slots are pages too, so this differs from the page count: a fresh Collage_04 has four
  // pages and zero pictures.
  int Pictures() {
    int n = 0;
    for (int i = 0; i < frame->GetPages().GetPageCount(); ++i) n += frame->GetPages().GetPageUpdate(i) != 0;
    return n;
  }
  QString Temp(const QString& name) const { return dir.path() + "/" + name; }
  // File dialogs answer with path (empty: cancel); other dialogs with other.
  void AnswerFilesWith(const QStringList& paths, std::function<int(QDialog*)> other = nullptr) {
    // The paths and the second answer are captured by value, because the dialogs appear long after
    // this method has returned. A later call replaces the whole answer.
    boxes.other = [this, paths, other](QDialog* d) {
      if (auto* fd = qobject_cast<QFileDialog*>(d)) {
        // Counted before the cancel check, so a cancelled dialog counts as one that was shown.
        ++fileDialogs;
        if (paths.isEmpty()) return int(QDialog::Rejected);
        QStringList quoted;
        // Several files are typed into the dialog as one line of quoted names, such as "a.png"
        // "b.png" "c.png". Only the first file's folder is set, so all of them must lie in the
        // same one.
        for (const QString& p : paths) quoted << '"' + QFileInfo(p).fileName() + '"';
        fd->setDirectory(QFileInfo(paths.first()).absolutePath());
        fd->selectFile(paths.size() == 1 ? paths.first() : quoted.join(' '));
        return int(QDialog::Accepted);
      }
      return other ? other(d) : int(QDialog::Rejected);
    };
  }

  // The fixture does not delete it: DestroyWindow or the window's own closing ends it.
  CMainFramePage* frame = nullptr;
  shelltest::Boxes boxes;
  // Grows over the whole test and is not reset by a new AnswerFilesWith, so checks compare with
  // the running total.
  int fileDialogs = 0;
  // Removed when the fixture is destroyed, which is after TearDown, so the windows are gone before
  // their files.
  QTemporaryDir dir;
};

// ---------------------------------------------------------------- creation

TEST_F(PageWindow, PaneWidthFollowsTheWorkArea) {
  // The rows fit a sixth of the work area's width in whole pixels, with 320 as the least: 1925 / 6
  // gives 320, 1926 / 6 gives 321, and 1024 / 6 would be 170 and is raised to 320.
  const struct {
    int work, pane;
  } rows[] = {{1024, 320}, {1925, 320}, {1926, 321}, {2400, 400}};
  for (const auto& r : rows) EXPECT_EQ(CMainFramePage::PaneWidthFor(r.work), r.pane) << r.work;
  ASSERT_NE(Open(1926), nullptr);
  EXPECT_EQ(frame->GetPaneWidth(), 321);
  EXPECT_EQ(frame->GetMethodBar()->GetDefaultSize(), QSize(321, 500));
  EXPECT_EQ(frame->GetMainBar()->GetDefaultSize(), QSize(321, 240));
  // The image pane lies below the material pane, the frame pane is its tab.
  EXPECT_TRUE(frame->tabifiedDockWidgets(frame->GetMainBar()).isEmpty());
  EXPECT_TRUE(frame->tabifiedDockWidgets(frame->GetMaterialBar()).contains(frame->GetFrameBar()));
}

TEST_F(PageWindow, ZoomSliderMapping) {
  // The rows fit two straight lines that meet at zoom 1: 1500 * zoom below it, and 1500 + 100 *
  // (zoom - 1) above it. So 0.1 gives 150, 8 gives 1500 + 700 = 2200 and 16 gives 3000.
  const struct {
    float zoom;
    int pos;
  } rows[] = {{1.0f, 1500}, {1.5f, 1550}, {0.1f, 150}, {8.0f, 2200}, {16.0f, 3000}};
  // Each row is checked both ways, so a change to one function without its inverse fails here.
  for (const auto& r : rows) {
    EXPECT_EQ(CMainFramePage::ZoomToSliderPos(r.zoom), r.pos) << r.zoom;
    EXPECT_FLOAT_EQ(CMainFramePage::SliderPosToZoom(r.pos), r.zoom) << r.pos;
  }
  ASSERT_NE(Open(), nullptr);
  OpenLayout(Template("Collage_04"), 2);
  // The zoom is read from the slider when the command runs, so the position is set first.
  frame->GetZoomSlider()->SetPos(2200);
  ASSERT_TRUE(frame->RunCommand(ID_PAGE_ZOOM_SLIDER));
  EXPECT_FLOAT_EQ(frame->GetView()->GetZoom(), 8.0f);
  // Position 0 changes nothing.
  frame->GetZoomSlider()->SetPos(0);
  ASSERT_TRUE(frame->RunCommand(ID_PAGE_ZOOM_SLIDER));
  EXPECT_FLOAT_EQ(frame->GetView()->GetZoom(), 8.0f);
}

TEST_F(PageWindow, ARandomLayoutOpensOnCreationExceptAfterTheEditorsExport) {
  for (bool random : {true, false}) {
    // The flag is read while the window is created, so it has to be set before Open in each pass.
    theToolsApp.m_bRandomScene = random;
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(!frame->GetView()->m_strPicture.IsEmpty(), random) << random;
    EXPECT_EQ(frame->GetView()->GetCanvas().LayerListCount() > 0, random) << random;
    Close();
  }
}

// ---------------------------------------------------------------- pictures

TEST_F(PageWindow, AddPictureFilesDropsEmptyPagesAndFillsTheFirstSlots) {
  theToolsApp.m_bRandomScene = false;
  ASSERT_NE(Open(), nullptr);
  OpenLayout(Template("Collage_04"), 2);
  ASSERT_EQ(frame->GetPages().GetPageCount(), 4);
  EXPECT_EQ(Pictures(), 0);
  // Opening a template sets the mark, so it is cleared here to show that an empty list leaves both
  // the mark and the pages alone.
  frame->m_bModified = 0;
  frame->AddPictureFiles(TStringList());
  EXPECT_EQ(frame->m_bModified, 0);
  EXPECT_EQ(frame->GetPages().GetPageCount(), 4);

  TStringList two;
  two.AddTail(TStringW(W(Save(Temp("a.png"), Qt::red))));
  two.AddTail(TStringW(W(Save(Temp("b.png"), Qt::green))));
  frame->AddPictureFiles(two);
  EXPECT_EQ(frame->m_bModified, 1);
  ASSERT_EQ(frame->GetPages().GetPageCount(), 4);
  // Pages 0 and 1 take the pictures and two empty pages fill up the four slots. Pictures appended
  // behind the empty pages would have given six pages, with the first two still empty.
  const int expected[] = {1, 1, 0, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(frame->GetPages().GetPageUpdate(i), expected[i]) << i;
}

TEST_F(PageWindow, AddPictureOfThreeOntoFourEmptySlotsAsksTheSizeUntilToldNotTo) {
  theToolsApp.m_bRandomScene = false;
  ASSERT_NE(Open(), nullptr);
  OpenLayout(Template("Collage_04"), 2);
  const QStringList three = {Save(Temp("a.png"), Qt::red), Save(Temp("b.png"), Qt::green),
                             Save(Temp("c.png"), Qt::blue)};
  int sizeDialogs = 0;
  // The file dialog is answered with the three paths, so this function sees only the dialogs that
  // come after it. It ticks the size dialog's box and accepts, and rejects whatever else appears.
  AnswerFilesWith(three, [&](QDialog* d) {
    if (!dynamic_cast<CDlgPageOpenSize*>(d)) return int(QDialog::Rejected);
    ++sizeDialogs;
    if (auto* box = d->findChild<QCheckBox*>("1558")) box->click();
    return int(qv::IDOK);
  });
  ASSERT_TRUE(frame->RunCommand(ID_PAGE_ADD_PICTURE));
  EXPECT_EQ(sizeDialogs, 1);
  ASSERT_EQ(frame->GetPages().GetPageCount(), 4);
  EXPECT_EQ(Pictures(), 3);
  EXPECT_EQ(frame->GetPages().GetPageUpdate(3), 0);
  // "Do not ask me again." holds for this window only.
  ASSERT_TRUE(frame->RunCommand(ID_PAGE_ADD_PICTURE));
  EXPECT_EQ(sizeDialogs, 1);
  // A new window starts without the earlier choice, so the count goes from 1 to 2 below.
  Close();
  ASSERT_NE(Open(), nullptr);
  OpenLayout(Template("Collage_04"), 2);
  ASSERT_TRUE(frame->RunCommand(ID_PAGE_ADD_PICTURE));
  EXPECT_EQ(sizeDialogs, 2);
}

TEST_F(PageWindow, PicturesAddedToAFreeSceneKeepOneLayerForEachPage) {
  theToolsApp.m_bRandomScene = false;
  ASSERT_NE(Open(), nullptr);
  OpenLayout(DataPage() + "/FreeScene/Beach.webp", 0);
  // Counts picture layers only, as the scene may bring layers of other types.
  auto pictureLayers = [&] {
    int n = 0;
    CLayeredManage& m = frame->GetView()->GetCanvas().GetLayeredManage();
    for (int i = 0; i < m.GetCount(); ++i) n += m.GetLayer(i)->GetType() == LAYER_IMAGE;
    return n;
  };
  // Pages are rendered in the background, and layers appear while events are handled. All three
  // conditions must hold at once, since the page count alone can be right before the layers exist.
  // The wait gives up after 20 seconds.
  auto settled = [&](int n) {
    return shelltest::WaitUntil(
        [&] { return !frame->GetPages().IsRendering() && frame->GetPages().GetPageCount() == n && pictureLayers() == n; },
        20000);
  };
  ASSERT_TRUE(frame->AddPicturesToPages({Save(Temp("a.png"), Qt::red), Save(Temp("b.png"), Qt::green)}));
  ASSERT_TRUE(settled(2));
  CLayerInfo* first = frame->GetView()->GetCanvas().GetLayeredManage().FindById(frame->GetPages().GetPageLayer(0));
  ASSERT_NE(first, nullptr);
  // The position is copied, because the layer itself could be moved when the next picture comes.
  const CKXPointF place = first->GetReal();
  // A third picture: three layers, the first page's still where it was.
  ASSERT_TRUE(frame->AddPicturesToPages({Save(Temp("c.png"), Qt::blue)}));
  ASSERT_TRUE(settled(3));
  // More events are handled before counting again, so that a surplus layer arriving late is
  // noticed too.
  shelltest::Pump(200);
  EXPECT_EQ(pictureLayers(), 3);
  CLayerInfo* still = frame->GetView()->GetCanvas().GetLayeredManage().FindById(frame->GetPages().GetPageLayer(0));
  // The same object, not merely an equal one: adding a page must not rebuild the layers of the
  // others.
  ASSERT_EQ(still, first);
  EXPECT_FLOAT_EQ(still->GetReal().x, place.x);
  EXPECT_FLOAT_EQ(still->GetReal().y, place.y);
}

TEST_F(PageWindow, FreeLayoutDefaults) {
  // The rows fit this: columns are the smallest whole number whose square holds n, so 12 pages
  // give 4. The least size is 90% of the shorter side over the columns, the greatest the same over
  // one column fewer, but not under one: 1080 / 4 = 270 and 1080 / 3 = 360.
  const struct {
    int W, H, n, columns, rows, min, max;
  } rows[] = {{1000, 500, 2, 2, 2, 225, 450}, {1000, 500, 3, 2, 2, 225, 450}, {500, 1000, 1, 1, 2, 450, 450},
              {1600, 1200, 12, 4, 4, 270, 360}};
  for (const auto& r : rows) {
    int c = 0, ro = 0, mi = 0, ma = 0;
    CMainFramePage::FreeLayoutDefaults(r.W, r.H, r.n, c, ro, mi, ma);
    EXPECT_EQ(c, r.columns) << r.n;
    EXPECT_EQ(ro, r.rows) << r.n;
    EXPECT_EQ(mi, r.min) << r.n;
    EXPECT_EQ(ma, r.max) << r.n;
  }
}

// ---------------------------------------------------------------- documents

class PageWithPictures : public PageWindow {
 protected:
  // Leaves each test with red in slot 0, green in slot 1 and slots 2 and 3 empty. If an assertion
  // here fails, googletest skips the test body but still runs TearDown.
  void SetUp() override {
    PageWindow::SetUp();
    theToolsApp.m_bRandomScene = false;
    ASSERT_NE(Open(), nullptr);
    OpenLayout(Template("Collage_04"), 2);
    TStringList files;
    files.AddTail(TStringW(W(Save(Temp("a.png"), Qt::red))));
    files.AddTail(TStringW(W(Save(Temp("b.png"), Qt::green))));
    frame->AddPictureFiles(files);
    // Tests that save or read pixels need finished pictures, so the background rendering is waited
    // for.
    ASSERT_TRUE(shelltest::WaitUntil([&] { return !frame->GetPages().IsRendering(); }, 20000));
    shelltest::Pump(100);
  }
};

TEST_F(PageWithPictures, SaveWritesByExtension) {
  const struct {
    const char* name;
    const char* kind;  // "page", "project", "picture"
  } rows[] = {{"a.qnpage", "page"},  {"a.QNPAGE", "page"},     {"a.QnPage", "page"}, {"a.qvd", "project"},
              {"a.QNimage", "project"}, {"a.png", "picture"}, {"a.JPG", "picture"}};
  for (const auto& r : rows) {
    // Passed as a variable because saving may change the name: "a.qnpage" comes back ending in
    // "a.QNpage", and that is the file to look for on disk.
    TStringW written(W(Temp(r.name)));
    ASSERT_TRUE(frame->SaveByExtension(written)) << r.name;
    // A page document is named <title>.QNpage whatever the case typed.
    const QString path = QString::fromUtf16(written.c_str());
    if (std::string(r.kind) == "page") {
      EXPECT_EQ(path, Temp("a.QNpage")) << r.name;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << r.name;
    const QByteArray head = f.read(8);
    const std::string kind = r.kind;
    if (kind == "page") {
      // A zip archive starts with these two letters. That alone says little about the content, so
      // the names inside are listed as well.
      EXPECT_TRUE(head.startsWith("PK")) << r.name;
      QProcess unzip;
      unzip.start("unzip", {"-Z1", path});
      ASSERT_TRUE(unzip.waitForFinished(20000));
      EXPECT_TRUE(unzip.readAllStandardOutput().contains("main.xml")) << r.name;
    } else if (kind == "project") {
      // A canvas of its own reads the file, so the check rests on what was written and not on the
      // window's state.
      CQVCanvas probe;
      EXPECT_TRUE(probe.OpenFromQVD(W(path))) << r.name;
      EXPECT_EQ(probe.GetWidth(), frame->GetCanvasWidth()) << r.name;
    } else {
      QImage img;
      EXPECT_TRUE(img.load(path)) << r.name;
      EXPECT_EQ(img.width(), frame->GetCanvasWidth()) << r.name;
    }
  }
}

TEST_F(PageWithPictures, ANameTypedWithoutExtensionBecomesAPageDocument) {
  // The save dialog completes the name with its first row's extension.
  AnswerFilesWith({Temp("a")});
  ASSERT_TRUE(frame->OnSaveAs());
  EXPECT_EQ(QString::fromUtf16(frame->m_strDocPath.c_str()), Temp("a.QNpage"));
  EXPECT_TRUE(QFile::exists(Temp("a.QNpage")));
  EXPECT_FALSE(QFile::exists(Temp("a")));
}

TEST_F(PageWithPictures, SaveWithAPathAsksNothingSaveAsAlwaysAsks) {
  const QString first = Temp("first.QNpage"), second = Temp("second.QNpage");
  AnswerFilesWith({first});
  // The document has no path yet, so the first save has to ask for one. The second save finds the
  // path and leaves the dialog count at 1.
  ASSERT_TRUE(frame->OnSave());
  EXPECT_EQ(fileDialogs, 1);
  EXPECT_EQ(QString::fromUtf16(frame->m_strDocPath.c_str()), first);
  EXPECT_EQ(frame->m_bModified, 0);
  frame->m_bModified = 1;
  ASSERT_TRUE(frame->OnSave());
  EXPECT_EQ(fileDialogs, 1);
  EXPECT_EQ(frame->m_bModified, 0);
  AnswerFilesWith({second});
  ASSERT_TRUE(frame->OnSaveAs());
  EXPECT_EQ(fileDialogs, 2);
  EXPECT_EQ(QString::fromUtf16(frame->m_strDocPath.c_str()), second);
  EXPECT_TRUE(QFile::exists(second));
  // A cancelled Save As changes nothing.
  AnswerFilesWith({});
  frame->m_bModified = 1;
  EXPECT_FALSE(frame->OnSaveAs());
  EXPECT_EQ(frame->m_bModified, 1);
  EXPECT_EQ(QString::fromUtf16(frame->m_strDocPath.c_str()), second);
}

TEST_F(PageWithPictures, AFailedSaveKeepsTheOldFileTheMarkAndTheQuestion) {
  const QString folder = Temp("locked");
  QDir().mkpath(folder);
  const QString path = folder + "/card.QNpage";
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  // With a path already set, saving goes straight to the file and no file dialog comes between.
  frame->m_strDocPath = W(path);
  // Where locking has no effect the save would succeed, so the test is skipped rather than failed.
  if (!LockFolder(folder, true)) GTEST_SKIP() << "no folder can be locked here";
  // The locked folder stops a new file from being put in place of the old one, and the read-only
  // mode stops writing into the old one. Either way of saving must fail.
  chmod(QFile::encodeName(path).constData(), 0444);
  frame->m_bModified = 1;
  boxes.answer = qv::IDYES;
  EXPECT_FALSE(frame->OnSave());
  EXPECT_EQ(frame->m_bModified, 1);
  // The one message so far is the failure itself. Closing adds the question and a second failure,
  // which makes three.
  ASSERT_EQ(boxes.texts.size(), 1);
  // Closing: Yes to the question, the save fails, the window stays.
  frame->close();
  shelltest::Pump(30);
  EXPECT_EQ(theToolsApp.m_pPageFrame, frame);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(boxes.texts.size(), 3);  // the question and the failure
  // Unlocked again so that the file can be read below and the temporary folder can be removed.
  LockFolder(folder, false);
  chmod(QFile::encodeName(path).constData(), 0644);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("old"));
}

TEST_F(PageWithPictures, ADamagedDocumentIsNamedAndThePageStays) {
  const QString bad = Temp("bad.QNpage");
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The first four bytes are those of a real zip entry, so a look at the start of the file is not
  // enough to refuse it. The space after \x04 also ends the hex escape.
  f.write("PK\x03\x04 not really a zip");
  f.close();
  frame->m_strDocPath = W(Temp("kept.QNpage"));
  frame->m_bModified = 1;
  // Taken before the attempt, to show that a failed open does not clear the canvas first and then
  // give up.
  const int layers = frame->GetCanvasLayerCount();
  EXPECT_FALSE(frame->OpenPageDocument(W(bad)));
  EXPECT_EQ(boxes.texts.size(), 1);
  EXPECT_EQ(QString::fromUtf16(frame->m_strDocPath.c_str()), Temp("kept.QNpage"));
  EXPECT_EQ(frame->m_bModified, 1);
  EXPECT_EQ(Pictures(), 2);
  EXPECT_EQ(frame->GetCanvasLayerCount(), layers);
}

TEST_F(PageWithPictures, SaveAndOpenGiveTheSamePage) {
  const QString path = Temp("card.QNpage");
  TStringW written(W(path));
  ASSERT_TRUE(frame->SaveByExtension(written));
  CKXImage before;
  // The picture is merged now because the window, and its canvas with it, is destroyed by the
  // Close that follows.
  ASSERT_TRUE(frame->GetView()->GetCanvas().MergeAllLayerToImage(before));
  Close();
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(frame->OpenPageDocument(W(path)));
  ASSERT_TRUE(shelltest::WaitUntil([&] { return !frame->GetPages().IsRendering(); }, 20000));
  shelltest::Pump(200);
  EXPECT_EQ(Pictures(), 2);
  EXPECT_EQ(frame->m_bModified, 0);
  EXPECT_EQ(QString::fromUtf16(frame->m_strDocPath.c_str()), path);
  CKXImage after;
  ASSERT_TRUE(frame->GetView()->GetCanvas().MergeAllLayerToImage(after));
  const QImage a = before.ToQImage().convertToFormat(QImage::Format_RGB32);
  const QImage b = after.ToQImage().convertToFormat(QImage::Format_RGB32);
  // Sizes must agree before pixels are compared, as the probe points are worked out from the first
  // picture and used on both.
  ASSERT_EQ(a.width(), b.width());
  ASSERT_EQ(a.height(), b.height());
  // The page, the photos in their slots and the empty slots come back. (The
  // crop is kept in the box control's pixels: a pane of another height may
  // move its edge by a few pixels.)
  // Pictures are stored as WebP: a channel may move by a step or two.
  auto near = [](QRgb x, QRgb y) {
    // Each channel may differ by 3: 255 against 252 passes, 255 against 251 does not.
    return std::abs(qRed(x) - qRed(y)) <= 3 && std::abs(qGreen(x) - qGreen(y)) <= 3 && std::abs(qBlue(x) - qBlue(y)) <= 3;
  };
  const int w = a.width(), h = a.height();
  const QPoint probes[] = {{5, 5}, {w - 5, h - 5}, {w / 4, h / 3}, {3 * w / 4, h / 3}, {w / 8, 2 * h / 3},
                           {5 * w / 8, 2 * h / 3}, {w / 2, h / 2}};
  for (const QPoint& p : probes) EXPECT_TRUE(near(a.pixel(p), b.pixel(p))) << p.x() << "," << p.y();
  // Comparing the two pictures would also succeed if both had lost their photos, so the reopened
  // one is checked against the colours themselves.
  EXPECT_TRUE(near(b.pixel(w / 4, h / 3), qRgb(255, 0, 0)));
  EXPECT_TRUE(near(b.pixel(3 * w / 4, h / 3), qRgb(0, 255, 0)));
}

// ---------------------------------------------------------------- closing

TEST_F(PageWithPictures, ClosingAsksInEveryModeWhenPicturesChanged) {
  // Cancel comes last because it leaves the window open. After each other row the window is gone
  // and the next pass opens a new one.
  const struct {
    int mode;
    int answer;
    bool closes;
  } rows[] = {{3, qv::IDNO, true}, {8, qv::IDNO, true}, {15, qv::IDNO, true}, {26, qv::IDNO, true},
              {3, qv::IDCANCEL, false}};
  for (const auto& r : rows) {
    if (!frame) {
      ASSERT_NE(Open(), nullptr);
      OpenLayout(Template("Collage_04"), 2);
      TStringList files;
      // The file is there from SetUp, so it need not be written again.
      files.AddTail(TStringW(W(Temp("a.png"))));
      frame->AddPictureFiles(files);
    }
    frame->SetOpenMode(r.mode);
    frame->m_bModified = 1;
    boxes.texts.clear();
    boxes.answer = r.answer;
    // The member is cleared when the window closes, so the local copy serves the visibility check.
    // It is followed only in the row where the window stays.
    CMainFramePage* f = frame;
    f->close();
    shelltest::Pump(30);
    EXPECT_EQ(boxes.texts.size(), 1) << r.mode;
    EXPECT_EQ(theToolsApp.m_pPageFrame == nullptr, r.closes) << r.mode;
    if (r.closes) frame = nullptr;
    else EXPECT_TRUE(f->isVisible());
  }
}

TEST_F(PageWindow, ClosingAfterOnlyATemplateAsksNothing) {
  theToolsApp.m_bRandomScene = false;
  ASSERT_NE(Open(), nullptr);
  OpenLayout(Template("Collage_04"), 2);
  // The changed mark is set although no picture was added, so the missing question shows that the
  // mark alone does not make the window ask.
  EXPECT_EQ(frame->m_bModified, 1);
  frame->close();
  shelltest::Pump(30);
  EXPECT_TRUE(boxes.texts.isEmpty());
  EXPECT_EQ(theToolsApp.m_pPageFrame, nullptr);
  // Switched off at the start of this test, so closing the window must have turned it on again.
  EXPECT_TRUE(theToolsApp.m_bRandomScene);
  frame = nullptr;
}

// ---------------------------------------------------------------- commands

TEST_F(PageWindow, RotateNinetyIsOffForScenesOnly) {
  theToolsApp.m_bRandomScene = false;
  ASSERT_NE(Open(), nullptr);
  const struct {
    const char* path;
    int kind;
    // One window serves all rows. The free scene comes after the scene, so the command is also
    // seen to come back on.
    bool enabled;
  } rows[] = {{"/Template/Collage_04.webp", 2, true}, {"/Scene/Autumn.webp", 1, false},
              {"/FreeScene/Beach.webp", 0, true}};
  for (const auto& r : rows) {
    OpenLayout(DataPage() + r.path, r.kind);
    EXPECT_EQ(Enabled(ID_PAGE_ROTATE_CANVAS), r.enabled) << r.path;
  }
}

TEST_F(PageWithPictures, DeleteClearsTheSlotAndKeepsItsPlace) {
  // The current page and its layer are chosen separately. Both must point at slot 0, and the check
  // below confirms it before anything is deleted.
  frame->GetPages().m_nCurPage.exchange(0);
  frame->SetPageLayerCurrent(0, -1);
  ASSERT_EQ(frame->GetView()->IsCurrentLayerPage(), 1);
  frame->DeleteCurrentPage();
  // The page stays in the list without its picture. Were it removed, the green picture would move
  // into slot 0.
  EXPECT_EQ(frame->GetPages().GetPageCount(), 4);
  EXPECT_EQ(frame->GetPages().GetPageUpdate(0), 0);
  EXPECT_EQ(Pictures(), 1);
}

// ---------------------------------------------------------------- the layout bar

TEST_F(PageWindow, LayoutBarReadsOnlyTheTabItShowsAndRemembersIt) {
  theToolsApp.m_bRandomScene = false;
  const struct {
    int stored;  // -1: none
    int shown;
  } rows[] = {{-1, 0}, {2, 2}, {1, 1}, {7, 0}};
  // A stored tab that does not exist, such as 7, falls back to the first one, as does a missing
  // value.
  for (const auto& r : rows) {
    if (r.stored >= 0) theCfg.SetInt(u"Page", u"LastPage", r.stored);
    else theCfg.Delete(u"Page", u"LastPage");
    ASSERT_NE(Open(), nullptr);
    CPageMethodBar* bar = frame->GetMethodBar();
    EXPECT_EQ(bar->GetActiveLayoutTab(), r.shown) << r.stored;
    for (int tab = 0; tab < 3; ++tab)
      EXPECT_EQ(bar->GetList(tab)->IsUpdated(), tab == r.shown) << r.stored << " tab " << tab;
    EXPECT_GT(bar->GetList(r.shown)->GetFileCount(), 0) << r.stored;
    Close();
  }
  // Written when the tab changed, and only then.
  ASSERT_NE(Open(), nullptr);
  // The stored value is still the last row's 7, so the bar opened on tab 0 and this is a real
  // change.
  ASSERT_TRUE(frame->GetMethodBar()->SetActiveTab(1));
  Close();
  EXPECT_EQ(theCfg.GetInt(u"Page", u"LastPage", -1), 1);
  theCfg.SetInt(u"Page", u"LastPage", 1);
  ASSERT_NE(Open(), nullptr);
  // Deleted while the window is open: if closing wrote the tab again, the value would be back and
  // the last check would not see the default of -1.
  theCfg.Delete(u"Page", u"LastPage");
  Close();
  EXPECT_EQ(theCfg.GetInt(u"Page", u"LastPage", -1), -1);
}

TEST_F(PageWindow, SwitchingTabsReloadsNoFolder) {
  theToolsApp.m_bRandomScene = false;
  ASSERT_NE(Open(), nullptr);
  CPageMethodBar* bar = frame->GetMethodBar();
  const int templates = bar->GetList(0)->GetFileCount();
  ASSERT_GT(templates, 0);
  // A layout added after the first reading shows only when the list is read again.
  QFile::copy(Template("Collage_04"), DataPage() + "/Template/Added_04.webp");
  // A layout is a picture with its slot file beside it, so both are copied. They are removed at
  // the end because the whole suite shares this folder.
  QFile::copy(DataPage() + "/Template/Collage_04.xml", DataPage() + "/Template/Added_04.xml");
  ASSERT_TRUE(bar->SetActiveTab(2));
  ASSERT_TRUE(bar->SetActiveTab(0));
  // An unchanged count means the folder was not read again, since a fresh reading would find one
  // layout more.
  EXPECT_EQ(bar->GetList(0)->GetFileCount(), templates);
  QFile::remove(DataPage() + "/Template/Added_04.webp");
  QFile::remove(DataPage() + "/Template/Added_04.xml");
}

TEST_F(PageWindow, TheLayoutBarSlidesOutInTenStepsAndComesBack) {
  theToolsApp.m_bRandomScene = false;
  ASSERT_NE(Open(), nullptr);
  CPageMethodBar* bar = frame->GetMethodBar();
  const int width = bar->GetPaneWidth();
  ASSERT_GT(width, 20);
  ASSERT_TRUE(frame->RunCommand(ID_PAGE_HIDE_BAR));
  EXPECT_TRUE(bar->IsSlidingOut());
  // Whole-number division: a bar 320 wide moves 32 pixels at a time. The width is taken before the
  // command, as it shrinks during the slide.
  EXPECT_EQ(bar->m_nSlideStep, width / 10);
  ASSERT_TRUE(shelltest::WaitUntil([&] { return bar->isHidden(); }, 20000));
  EXPECT_LE(bar->m_nSlideSteps, 1);
  // Drawing must be on again once the bar is hidden, or it would come back blank.
  EXPECT_TRUE(bar->updatesEnabled());
  CQVToolbar* tb = frame->GetToolBar();
  EXPECT_FALSE(tb->IsButtonVisible(tb->CommandToIndex(ID_PAGE_HIDE_BAR)));
  EXPECT_TRUE(tb->IsButtonVisible(tb->CommandToIndex(ID_PAGE_SHOW_BAR)));
  ASSERT_TRUE(frame->RunCommand(ID_PAGE_SHOW_BAR));
  EXPECT_TRUE(shelltest::WaitUntil(
      [&] { return bar->isVisible() && std::abs(bar->GetPaneWidth() - width) <= 2; }, 20000));
}

// ---------------------------------------------------------------- hand-overs

TEST_F(PageWithPictures, HandOversGiveTheCurrentPictureToTheOtherTool) {
  // The calls are separated by bars and looked for one by one, so their order is not checked.
  // 320x240 is the full size of the saved picture, not that of its slot.
  const struct {
    UINT command;
    const char* tool;
    const char* calls;
  } rows[] = {
      {ID_PAGE_EDITOR, "Editor", "Editor NewDocumentFromImage 320x240|Editor SetOpenMode 18"},
      {ID_PAGE_FRAME, "Effect", "Effect SetOpenMode 20|Effect CreateCanvasFromImage"},
      {ID_PAGE_CUTOUT, "Effect", "Effect SetOpenMode 20|Effect CreateCanvasFromImage 320x240|Effect ShowCutoutDialog"},
  };
  for (const auto& r : rows) {
    // The hand-over of the row before hid the window, so it is shown and made the main window
    // again before each command.
    frame->show();
    theToolsApp.m_pMainWnd = frame;
    frame->SetOpenMode(3);
    frame->GetPages().m_nCurPage.exchange(0);
    frame->SetPageLayerCurrent(0, -1);
    ASSERT_TRUE(Enabled(r.command)) << r.tool;
    // Cleared right before the command, because two rows share the call "Effect SetOpenMode 20"
    // and an old entry could satisfy the later row.
    fake::ClearLog();
    ASSERT_TRUE(frame->RunCommand(r.command)) << r.tool;
    const QString log = fake::Log().join('|');
    for (const QString& call : QString(r.calls).split('|')) EXPECT_TRUE(log.contains(call)) << log.toStdString();
    EXPECT_FALSE(frame->isVisible()) << r.tool;
  }
  // From another tool the page offers no hand-over.
  frame->SetOpenMode(8);
  EXPECT_FALSE(Enabled(ID_PAGE_EDITOR));
}

TEST_F(PageWithPictures, ThePictureHandedBackReplacesTheCurrentPage) {
  frame->GetPages().m_nCurPage.exchange(1);
  // The strip's reduced copy of the old picture, made as the strip draws it.
  CQVImageFile* shown = frame->GetSourcePicture(1);
  ASSERT_NE(shown, nullptr);
  // Forces the reduced copy into being. Without it the last check would hold even if nothing were
  // ever thrown away.
  ASSERT_TRUE(shown->DrawFullSupport(nullptr, RECT{0, 0, 64, 48}));
  ASSERT_NE(shown->GetSmallImage(), nullptr);
  // The hand-back comes while the other tool is still the main window.
  theToolsApp.m_pMainWnd = nullptr;
  QImage cyan(QSize(90, 60), QImage::Format_RGB32);
  cyan.fill(Qt::cyan);
  CKXImage pic;
  ASSERT_TRUE(pic.CreateFromQImage(cyan));
  frame->SetCurrentPagePicture(pic);
  CKXImage out;
  ASSERT_TRUE(frame->GetPages().GetPagePicture(1, out));
  EXPECT_EQ(int(out.GetWidth()), 90);
  EXPECT_EQ(int(out.GetHeight()), 60);
  // Still two: the picture took the place of page 1 and was not added as a new page.
  EXPECT_EQ(Pictures(), 2);
  // The strip shows the new picture: the old reduced copy is gone.
  const CKXImage* small = frame->GetSourcePicture(1)->GetSmallImage();
  // Either there is no reduced copy yet or it was made from the cyan picture. A green centre would
  // mean the old one is still in use.
  EXPECT_TRUE(!small || small->ToQImage().pixel(small->GetWidth() / 2, small->GetHeight() / 2) == qRgb(0, 255, 255));
}

TEST_F(PageWindow, CameraOpenWithPageMakesTheSnapshotAPage) {
  fake::gCameraOk = true;
  fake::gCameraSnapshot = Save(Temp("snap.png"), Qt::cyan);
  fake::gCameraOpenWith = 2;
  theToolsApp.OpenCamera();
  // Switched off at once, before an assertion can end the test and leave it on for the next one.
  fake::gCameraOk = false;
  // The application made this window, so the fixture takes it over here and TearDown can then
  // close it.
  frame = dynamic_cast<CMainFramePage*>(theToolsApp.m_pPageFrame);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetOpenMode(), PAGE_OPEN_CMDLINE);
  // Only a lower bound, since a random layout may bring empty pages of its own. The number of
  // pictures is exact.
  ASSERT_GE(frame->GetPages().GetPageCount(), 1);
  EXPECT_EQ(Pictures(), 1);
  EXPECT_EQ(QString::fromUtf16(frame->GetSourceFileName(0).c_str()), QString("snap.png"));
}

TEST_F(PageWindow, TheEffectToolsPageCommandHandsItsPictureOverAndGetsTheWindowBack) {
  RegisterToolFrame(ToolKind::Effect, [] { return static_cast<IToolFrame*>(new CMainFrameEffect); });
  theToolsApp.m_bRandomScene = false;
  theToolsApp.OpenEffectTool();
  auto* effect = dynamic_cast<CMainFrameEffect*>(theToolsApp.m_pEffectFrame);
  ASSERT_NE(effect, nullptr);
  ASSERT_TRUE(effect->OpenPictureOrProject(W(Save(Temp("e.png"), Qt::magenta, 200, 100))));
  ASSERT_TRUE(effect->RunCommand(ID_EFFECT_TO_PAGE));
  frame = dynamic_cast<CMainFramePage*>(theToolsApp.m_pPageFrame);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetOpenMode(), 15);
  EXPECT_FALSE(effect->isVisible());
  EXPECT_TRUE(frame->GetCaptionBar()->isHidden());
  ASSERT_EQ(frame->GetPages().GetPageCount(), 1);
  CKXImage page;
  ASSERT_TRUE(frame->GetPages().GetPagePicture(0, page));
  // The picture was saved 200 x 100, so this width shows that it arrived unscaled.
  EXPECT_EQ(int(page.GetWidth()), 200);
  // Closing (No to the question) shows the effect tool again.
  boxes.answer = qv::IDNO;
  frame->close();
  shelltest::Pump(30);
  EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join(" | ").toStdString();
  EXPECT_EQ(theToolsApp.m_pPageFrame, nullptr);
  EXPECT_TRUE(effect->isVisible());
  // The window has destroyed itself, so TearDown must find nothing left to close.
  frame = nullptr;
  effect->GetView()->GetCanvas().GetHistory().Save();
}

}  // namespace
