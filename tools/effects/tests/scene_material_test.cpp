// The page-layout lists (on a stand-in page tool that records what it is
// asked), the material list in the effect tool's method bar, the material
// folder list's refresh against a loopback server, and the generated
// layouts and materials as ImageMagick and xmllint read them.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QToolButton>

#include <sys/stat.h>
#include <utime.h>

#include "foundation/tests/httpserver.h"
#include "kximage/kximage.h"
#include "kxuilib/model/qvcanvas.h"
#include "platform/ui/cmd_target.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/menu.h"
#include "platform/ui/mdi.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/material_view.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/effects/lists/material_listview.h"
#include "tools/effects/lists/scene_listview.h"
#include "tools/effects/view/frame_view.h"
#include "tools/effects/window/frame_method_bar.h"
#include "tools/effects/window/main_frame_effect.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/tests/shell_test_env.h"
#include "tools/shell/tool_frames.h"

namespace {

// Used as W(x).c_str() in arguments, the temporary lives until the call has returned. The pointer
// must not be stored beyond that.
TStringW W(const QString& s) { return TStringW(reinterpret_cast<const WCHAR*>(s.utf16())); }
QString Q(const TStringW& s) { return QString::fromUtf16(s.c_str()); }

// A stand-in page tool: what the scene and material lists ask, in order.
class FakePage : public qv::CFrameWnd, public IPageFrame {
 public:
  qv::CFrameWnd* GetFrame() override { return this; }
  bool LoadFrame() override { return true; }
  void TranslateMenuBar() override {}
  void ChangeSkin() override {}
  int GetOpenMode() const override { return 0; }
  void SetOpenMode(int) override {}
  void SetCurrentPagePicture(const CKXImage&) override {}
  bool AddImage(const CKXImage&) override { return false; }
  bool AddImagePages(const std::vector<CKXImage>&) override { return false; }

  // Tests set "shown" by hand to say which list the method bar displays; null stands for none of
  // them.
  bool IsMethodPageShown(const QWidget* list) const override { return list == shown; }
  // Remembers the kind so that GetPagesSceneKind answers with the last reset, as later clicks may
  // ask for it.
  void ResetPagesForScene(int kind) override { kind_ = kind, Rec(QStringLiteral("reset %1").arg(kind)); }
  int GetPagesSceneKind() const override { return kind_; }
  void ShowSceneLoading(int percent) override { Rec(QStringLiteral("loading %1").arg(percent)); }
  void SetSceneLoadingProgress(const WCHAR* text, int percent) override {
    Rec(QStringLiteral("progress %1 %2").arg(QString::fromUtf16(text)).arg(percent));
  }
  void HideSceneLoading() override { Rec("loaded"); }
  // Only the file name is recorded, so the expected strings do not depend on the temporary
  // directory.
  void BeginSceneOpen(const WCHAR* path) override { Rec("begin " + QFileInfo(QString::fromUtf16(path)).fileName()); }
  void OpenSceneTemplate(const WCHAR* path) override {
    Rec("open " + QFileInfo(QString::fromUtf16(path)).fileName());
  }
  void FitCanvasToScene(const CKXImage& pic) override { Rec(QStringLiteral("fit %1").arg(pic.GetWidth())); }
  void ShowFramesPane(bool show) override { Rec(QStringLiteral("frames %1").arg(show)); }
  void ShowEditorWizard(int kind) override { Rec(QStringLiteral("wizard %1").arg(kind)); }
  void AddPictureFiles(const TStringList& paths) override { Rec(QStringLiteral("pictures %1").arg(paths.GetCount())); }
  bool AddMaterialPicture(const WCHAR* path) override {
    Rec("material " + QFileInfo(QString::fromUtf16(path)).fileName());
    return true;
  }

  void Rec(const QString& s) { calls << s; }
  // One entry for each recorded call, in order. Tests compare whole stretches of it, so a call
  // that is added, dropped or moved fails them.
  QStringList calls;
  const QWidget* shown = nullptr;

 private:
  int kind_ = 0;
};

// A picture file of the given size.
void WritePicture(const QString& path, int w, int h, QColor c = QColor(200, 120, 40)) {
  // A single flat colour; the suffix of the path picks the file format. A failed ASSERT leaves
  // only this helper, and the calling test goes on.
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(c);
  ASSERT_TRUE(img.save(path));
}

// A layout picture with its slot file of n slots (n < 0: no slot file).
void WriteLayout(const QString& folder, const QString& name, int n) {
  QDir().mkpath(folder);
  WritePicture(folder + "/" + name + ".png", 40, 30);
  // A count of 0 still writes a slot file, one without slots, whereas a negative count leaves the
  // picture with no description at all.
  if (n < 0) return;
  QFile f(folder + "/" + name + ".xml");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  QByteArray x = "<Slots Move='on'>";
  for (int i = 0; i < n; ++i) x += "<Slot a='0'><box x='0' y='0' width='10' height='10'/><rect x='0' y='0' width='10' height='10'/></Slot>";
  f.write(x + "</Slots>");
}

// Runs a scene list over a temporary data folder, with the recording page as the program's main
// window. The lists reach the page through the global theToolsApp, so each test sets that pointer
// and TearDown clears it before the page is destroyed.
class SceneList : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::PrivateHome();
    shelltest::App();
  }
  void TearDown() override { theToolsApp.m_pMainWnd = nullptr; }
  // A list of kind over data/Data/Page/<sub>, with the stand-in as main window.
  std::unique_ptr<CQVSceneListView> Make(int kind, const QString& sub) {
    // The kind and the data folder are set before the list is created and pointed at its folder.
    // Anything a test wants to find in the list must already be on disk, because the folder is
    // read here.
    auto list = std::make_unique<CQVSceneListView>();
    list->m_nSceneKind = kind;
    list->m_strDataFolder = W(dir.path());
    EXPECT_TRUE(list->Create(nullptr));
    list->UpdateResFolder(W("Data/Page/" + sub).c_str(), -1);
    theToolsApp.m_pMainWnd = &page;
    // Marks the new list as the page on display, since clicks on a list that is not shown are
    // ignored. After a second Make the first list is no longer the shown one.
    page.shown = list.get();
    return list;
  }
  QStringList Names(CQVSceneListView& l) {
    QStringList out;
    // Folders come before files in the list, so with two folders and three files the files have
    // the indices 2 to 4.
    for (int i = l.GetFolderCount(); i < l.GetFolderCount() + l.GetFileCount(); ++i)
      out << Q(l.GetListFile(i)->m_strName);
    return out;
  }
  QString Folder(const QString& sub) const { return dir.path() + "/Data/Page/" + sub; }
  // The page is a window and needs the application object, but members are built before SetUp
  // runs. The application is therefore started here as well, from the initialiser of "owned".
  static FakePage* NewPage() {
    shelltest::PrivateHome();
    shelltest::App();
    return new FakePage;
  }
  QTemporaryDir dir;
  std::unique_ptr<FakePage> owned{NewPage()};
  // Has to stay below "owned", because members are initialised in the order of their declaration.
  FakePage& page = *owned;
};

// The function gets the path of a picture and reads the .xml file beside it, so the paths in the
// table mostly carry picture suffixes.
TEST_F(SceneList, SlotCountComesFromTheSlotsElement) {
  const QString f = dir.path();
  auto write = [&](const QString& name, const QByteArray& body) {
    QFile x(f + "/" + name);
    ASSERT_TRUE(x.open(QIODevice::WriteOnly));
    x.write(body);
  };
  write("three.xml", "<Slots><Slot/><Slot/><!-- a note --><Slot/></Slots>");
  write("case.xml", "<slots><Slot/></slots>");
  write("broken.xml", "<Slots><Slot>");
  write("plain.xml", "<Slots><Slot/><Slot/></Slots>");
  write("a.b.xml", "<Slots><Slot/></Slots>");
  // Only the last suffix is swapped, so a.b.c reads a.b.xml, and a name without a suffix gets one.
  // Comments between slots are not counted, and element names are case-sensitive. Broken XML, a
  // missing file and an empty path all give 0.
  const struct {
    QString path;
    int count;
  } cases[] = {{f + "/three.webp", 3}, {f + "/case.png", 0},  {f + "/broken.png", 0}, {f + "/missing.png", 0},
               {f + "/plain", 2},      {f + "/a.b.c", 1},     {QString(), 0}};
  for (const auto& c : cases) EXPECT_EQ(GetTemplateSlotCount(W(c.path).c_str()), c.count) << c.path.toStdString();
}

TEST_F(SceneList, FilterShowsLayoutsBySlotsAndChecksItsItem) {
  // Two layouts share the count 3, so a filter can return more than one. 10 and 12 are both above
  // the highest single entry, and G has no slot file, so it appears only when everything is shown.
  for (auto [name, n] : std::vector<std::pair<QString, int>>{
           {"A1", 1}, {"B3", 3}, {"C3", 3}, {"D9", 9}, {"E10", 10}, {"F12", 12}, {"G", -1}})
    WriteLayout(Folder("Template"), name, n);
  auto list = Make(CQVSceneListView::SCENE_TEMPLATE, "Template");
  QMenu* menu = qv::GetContextMenuManager()->GetMenuById(IDR_MENU_SCENE_SORT);
  ASSERT_NE(menu, nullptr);
  QStringList items;
  for (QAction* a : menu->actions()) items << a->text();
  EXPECT_EQ(items, QStringList({"Show All", "More", "9 Slot", "8 Slot", "7 Slot", "6 Slot", "5 Slot", "4 Slot", "3 Slot",
                                "2 Slot", "1 Slot"}));
  // The slot commands follow one another, so ID_SCENE_SLOT_1 + 2 asks for three slots.
  // ID_SCENE_SLOT_1 + 4 asks for five, which no layout has, and must leave an empty list.
  const struct {
    UINT command;
    QStringList names;
  } cases[] = {{ID_SCENE_SLOT_1 + 2, {"B3.png", "C3.png"}},
               {ID_SCENE_SLOT_1, {"A1.png"}},
               {ID_SCENE_SLOT_9, {"D9.png"}},
               {ID_SCENE_SLOT_1 + 4, {}},
               {ID_SCENE_MORE, {"E10.png", "F12.png"}},
               {ID_SCENE_SHOW_ALL, {"A1.png", "B3.png", "C3.png", "D9.png", "E10.png", "F12.png", "G.png"}}};
  for (const auto& c : cases) {
    ASSERT_TRUE(list->OnCmdMsg(c.command, nullptr));
    EXPECT_EQ(Names(*list), c.names) << c.command;
    // Exactly the chosen item carries the check mark.
    for (UINT id = ID_SCENE_SLOT_1; id <= ID_SCENE_MORE; ++id) {
      if (id == 33155) continue;
      qv::CCmdUI ui(id);
      // With a CCmdUI the call only reports the state of the menu item; with null, as above, it
      // carries the command out.
      ASSERT_TRUE(list->OnCmdMsg(id, &ui)) << id;
      EXPECT_EQ(ui.GetCheck(), id == c.command ? 1 : 0) << c.command << " " << id;
    }
  }
  // Free scenes are never filtered.
  WriteLayout(Folder("FreeScene"), "Sea", 0);
  WriteLayout(Folder("FreeScene"), "Sky", 2);
  // The filter value is stored for this kind too, as 3, but both layouts stay visible although
  // neither has three slots.
  auto free = Make(CQVSceneListView::SCENE_FREE, "FreeScene");
  free->OnCmdMsg(ID_SCENE_SLOT_1 + 2, nullptr);
  EXPECT_EQ(free->m_nSlotFilter, 3);
  EXPECT_EQ(Names(*free), QStringList({"Sea.png", "Sky.png"}));
  EXPECT_FALSE(free->HasButton(kSceneButtonCustom));
  EXPECT_TRUE(list->HasButton(kResButtonRefresh));
  EXPECT_FALSE(list->HasButton(kResButtonOpenFolder));
}

TEST_F(SceneList, OpeningGoesToThePageToolByKind) {
  WriteLayout(Folder("Scene"), "Party", 4);
  WriteLayout(Folder("FreeScene"), "Sea", 0);
  WriteLayout(Folder("FreeScene"), "Sky", 0);
  QFile bad(Folder("FreeScene") + "/Zbad.png");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a picture");
  bad.close();

  auto scene = Make(CQVSceneListView::SCENE_SCENE, "Scene");
  // Not the page the tool's method bar shows, or no page tool: nothing.
  page.shown = nullptr;
  // Two clicks that must not reach the page: first no list is shown, then the main window is a
  // plain frame that is no page tool. "other" is a local object, so the pointer is set back to the
  // page before the test goes on.
  scene->OnItemClicked(0, 0);
  qv::CFrameWnd other;
  theToolsApp.m_pMainWnd = &other;
  page.shown = scene.get();
  scene->OnItemClicked(0, 0);
  EXPECT_TRUE(page.calls.isEmpty());
  theToolsApp.m_pMainWnd = &page;
  // A scene opens in full each time, so the second round must record the same calls as the first,
  // although the open count has gone up.
  for (int round = 0; round < 2; ++round) {
    page.calls.clear();
    scene->OnItemClicked(0, 0);
    EXPECT_EQ(page.calls, QStringList({"reset 1", "begin Party.png", "open Party.png", "loaded", "frames 0"}));
  }
  EXPECT_EQ(scene->m_nOpenCount, 2);
  EXPECT_EQ(Q(scene->GetListFile(0)->GetDisplayText()), "Party");

  auto free = Make(CQVSceneListView::SCENE_FREE, "FreeScene");
  page.calls.clear();
  // The first free scene opens in full like a scene, but resets the pages to kind 0 and ends with
  // the frames pane shown.
  free->OnItemClicked(0, 0);
  EXPECT_EQ(page.calls, QStringList({"reset 0", "begin Sea.png", "open Sea.png", "loaded", "frames 1"}));
  // Later free scenes only swap the background; a file that is no picture changes nothing.
  page.calls.clear();
  free->OnItemClicked(1, 0);
  free->OnItemClicked(2, 0);
  // "fit 40" is the width of the picture WriteLayout makes. The unreadable file has no fit entry,
  // yet "loaded" still follows its "begin", so the loading display is taken down in that case too.
  EXPECT_EQ(page.calls, QStringList({"reset 0", "begin Sky.png", "fit 40", "loaded", "frames 1", "reset 0",
                                     "begin Zbad.png", "loaded", "frames 1"}));
  // The tab chosen again: the next one opens fully.
  free->m_nOpenCount = 0;
  page.calls.clear();
  free->OnItemClicked(1, 0);
  EXPECT_TRUE(page.calls.contains("open Sky.png"));
}

// Follows a layout that exists only on the server: it is listed, clicked, downloaded with its slot
// file and then opened like a local one.
TEST_F(SceneList, ADownloadShowsItsProgressThenOpens) {
  // The picture is made in memory because the file list has to state its exact size in bytes.
  const QByteArray picture = [] {
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray b;
    QBuffer buf(&b);
    img.save(&buf, "PNG");
    return b;
  }();
  const QByteArray xml = "<Slots><Slot/><Slot/></Slots>";
  const QByteArray list = "<FileList><File Name='Far.png' Size='" + QByteArray::number(picture.size()) + "'/></FileList>";
  // Serves the list, the picture and its slot file, and answers 404 to any other request. The
  // bodies are captured by reference, so they are declared before the server and outlive it.
  LoopbackHttpServer server([&](const std::string& request, int fd, int) {
    const QByteArray r = QByteArray::fromStdString(request);
    const QByteArray body = r.contains("/Scene/FileList.xml") ? list
                            : r.contains("/Scene/Far.png")   ? picture
                            : r.contains("/Scene/Far.xml")   ? xml
                                                             : QByteArray();
    if (body.isEmpty()) {
      LoopbackHttpServer::Send(fd, LoopbackHttpServer::Header(404, "Not Found", "Content-Length: 0\r\n"));
      return;
    }
    LoopbackHttpServer::Send(fd, LoopbackHttpServer::Header(200, "OK", "Content-Length: " + std::to_string(body.size()) + "\r\n") +
                                     body.toStdString());
  });
  QDir().mkpath(Folder("Scene"));
  // Set up by hand instead of through Make, because the server address has to be in place before
  // the list is created and filled.
  auto scene = std::make_unique<CQVSceneListView>();
  scene->m_nSceneKind = CQVSceneListView::SCENE_SCENE;
  scene->m_strDataFolder = W(dir.path());
  scene->SetServer(W(QString::fromStdString(server.Url("/res/"))).c_str());
  ASSERT_TRUE(scene->Create(nullptr));
  theToolsApp.m_pMainWnd = &page;
  page.shown = scene.get();
  scene->UpdateResFolder(u"Data/Page/Scene", 0);
  ASSERT_TRUE(shelltest::WaitUntil([&] { return scene->GetFileCount() == 1; }, 30000));
  // The entry comes from the server's list alone; the picture itself is not on disk yet.
  EXPECT_FALSE(scene->IsItemLocal(0));
  // The click waits until the list's own fetch has ended.
  ASSERT_TRUE(shelltest::WaitUntil([&] { return scene->OnItemClicked(0, 0) && !page.calls.isEmpty(); }, 30000));
  EXPECT_EQ(page.calls.mid(0, 2), QStringList({"reset 1", "loading 0"}));
  ASSERT_TRUE(shelltest::WaitUntil([&] { return page.calls.contains("open Far.png"); }, 30000)) << page.calls.join("|").toStdString();
  bool progress = false;
  for (const QString& c : page.calls) progress |= c.startsWith("progress Downloading... ");
  EXPECT_TRUE(progress) << page.calls.join("|").toStdString();
  // The number of progress messages varies, so only the start, the presence of some progress and
  // the last five calls are checked. "reset 1" comes twice, once when the download starts and once
  // when the finished file opens.
  EXPECT_EQ(page.calls.mid(page.calls.size() - 5),
            QStringList({"reset 1", "begin Far.png", "open Far.png", "loaded", "frames 0"}));
  // Gives 2 only if the slot file was fetched along with the picture.
  EXPECT_EQ(GetTemplateSlotCount(W(Folder("Scene") + "/Far.png").c_str()), 2);
}

// The layouts are taken in name order, and the random choice covers those before the first name
// that starts with "R_". Here that means A, B and C; Z is a normal layout but comes after R_Kept
// and must not turn up.
TEST_F(SceneList, RandomSceneComesFromBeforeTheFirstRLayout) {
  for (const char* n : {"A", "B", "C", "R_Kept", "Z"}) WriteLayout(Folder("Scene"), n, 1);
  auto scene = Make(CQVSceneListView::SCENE_SCENE, "Scene");
  QSet<QString> opened;
  // One draw could be right by luck, so there are forty. Each draw must record the five calls of a
  // full opening, and the third of them names the layout.
  for (int i = 0; i < 40; ++i) {
    page.calls.clear();
    scene->SelectRandomScene();
    ASSERT_EQ(page.calls.size(), 5);
    opened << page.calls[2];
    shelltest::Pump(3);
  }
  for (const QString& o : opened) EXPECT_TRUE(o == "open A.png" || o == "open B.png" || o == "open C.png") << o.toStdString();
  // Pictures named on the command line follow as pages.
  theToolsApp.m_cmdUI.m_lstFiles.AddTail(TStringW(u"/p/a.jpg"));
  theToolsApp.m_cmdUI.m_lstFiles.AddTail(TStringW(u"/p/b.jpg"));
  page.calls.clear();
  scene->SelectRandomScene();
  // The list of files belongs to the global application object, so it is emptied before later
  // tests can see it.
  theToolsApp.m_cmdUI.m_lstFiles.RemoveAll();
  ASSERT_EQ(page.calls.size(), 6);
  EXPECT_EQ(page.calls.last(), "pictures 2");
  // An "R_" layout first: nothing is chosen.
  WriteLayout(Folder("Free2"), "R_First", 0);
  WriteLayout(Folder("Free2"), "S", 0);
  // With "R_First" at the front there are no layouts before it to draw from, and the call must
  // return without touching the page.
  auto first = Make(CQVSceneListView::SCENE_SCENE, "Free2");
  page.calls.clear();
  first->SelectRandomScene();
  EXPECT_TRUE(page.calls.isEmpty());
}

// The button depends on which tool frames are registered, which is global state. The test
// registers both tools, asks the list to look again and removes them at the end.
TEST_F(SceneList, CustomWaitsForThePageToolAndRunsTheWizard) {
  QDir().mkpath(Folder("Template"));
  auto list = Make(CQVSceneListView::SCENE_TEMPLATE, "Template");
  ASSERT_TRUE(list->HasButton(kSceneButtonCustom));
  // Neither the page tool nor the editor is in this program.
  EXPECT_FALSE(list->IsButtonEnabled(kSceneButtonCustom));
  EXPECT_EQ(list->GetButton(kSceneButtonCustom)->toolTip(), "The page design tool is not installed");
  // The lambda needs the cast so that its return type is the base pointer and not FakePage*.
  RegisterToolFrame(ToolKind::Page, [] { return static_cast<IToolFrame*>(new FakePage); });
  RegisterToolFrame(ToolKind::Editor, [] { return static_cast<IToolFrame*>(new FakePage); });
  list->UpdateCustomButton();
  EXPECT_TRUE(list->IsButtonEnabled(kSceneButtonCustom));
  shelltest::Boxes boxes;
  int answer = QDialog::Rejected;
  // "answer" is captured by reference, so changing it between the clicks first cancels the dialog
  // and then accepts it. Both clicks count as handled, but only the accepted one starts the
  // wizard.
  boxes.other = [&](QDialog*) { return answer; };
  EXPECT_TRUE(list->OnToolBarItemClicked(kSceneButtonCustom));
  answer = QDialog::Accepted;
  EXPECT_TRUE(list->OnToolBarItemClicked(kSceneButtonCustom));
  EXPECT_EQ(page.calls, QStringList({"wizard 2"}));
  // A null factory takes the registration back, so later tests find the program without these
  // tools again.
  RegisterToolFrame(ToolKind::Page, nullptr);
  RegisterToolFrame(ToolKind::Editor, nullptr);
}

// ---------------------------------------------------------------- materials

class Materials : public ::testing::Test {
 protected:
  // Copies the generated materials into a private home first, because tests add and replace files
  // there. The frame is created only after that and then entered as both main window and effect
  // frame.
  void SetUp() override {
    home = shelltest::PrivateHome();
    shelltest::App();
    const QString bin = qEnvironmentVariable("QV_BIN_DIR");
    QDir().mkpath(home + "/data/Quorvane/Data");
    QProcess::execute("cp", {"-r", bin + "/Data/Material", home + "/data/Quorvane/Data/"});
    frame = new CMainFrameEffect;
    ASSERT_TRUE(frame->LoadFrame());
    frame->resize(1000, 700);
    frame->show();
    theToolsApp.m_pMainWnd = frame;
    theToolsApp.m_pEffectFrame = frame;
    bar = frame->findChild<CFrameMethodBar*>();
    ASSERT_NE(bar, nullptr);
    material = static_cast<CMaterialView*>(bar->GetMaterialPage());
    ASSERT_NE(material, nullptr);
  }
  // The frame is not deleted here; DestroyWindow ends its use. The two global pointers are cleared
  // afterwards so that nothing in the next test reaches the old frame.
  void TearDown() override {
    frame->GetView()->GetCanvas().GetHistory().Save();
    frame->DestroyWindow();
    theToolsApp.m_pMainWnd = nullptr;
    theToolsApp.m_pEffectFrame = nullptr;
    shelltest::Pump(20);
  }
  QString home;
  QTemporaryDir dir;
  CMainFrameEffect* frame = nullptr;
  CFrameMethodBar* bar = nullptr;
  CMaterialView* material = nullptr;
};

TEST_F(Materials, TheMethodBarPageListsTheFoldersAndADoubleClickAddsALayer) {
  EXPECT_EQ(bar->TabOfPage(CFrameMethodBar::PAGE_MATERIAL), 4);
  ASSERT_TRUE(bar->ShowPage(CFrameMethodBar::PAGE_MATERIAL));
  QStringList folders;
  for (int i = 0; i < material->GetCombo()->count(); ++i) folders << material->GetCombo()->itemText(i);
  EXPECT_EQ(folders, QStringList({"Stickers", "Bubbles", "Ornaments", "Shapes"}));
  CQVMaterialListView* list = material->GetList();
  EXPECT_TRUE(list->HasButton(kMaterialButtonAdd));
  EXPECT_FALSE(list->HasButton(kResButtonRefresh));
  // The root is matched without regard to case, while a folder below it does not count as the
  // root.
  EXPECT_TRUE(list->IsRoot(u"data/MATERIAL"));
  EXPECT_FALSE(list->IsRoot(u"Data/Material/Stickers"));
  // The argument is the position in the combo box, so 3 is "Shapes" in the order checked above.
  material->OnFolderChanged(3);
  EXPECT_EQ(Q(list->GetResFolder()), "Data/Material/Shapes");
  ASSERT_GE(list->GetFileCount(), 8);
  EXPECT_TRUE(list->GetItemState(0) & QVLS_ADD_BUTTON);

  // No picture yet: handled, nothing added.
  CFrameView* v = frame->GetView();
  EXPECT_TRUE(list->OnItemDBClicked(0));
  EXPECT_EQ(v->GetCanvas().LayerListCount(), 0);
  const QString pic = dir.path() + "/p.png";
  WritePicture(pic, 600, 400);
  ASSERT_TRUE(frame->OpenPictureOrProject(W(pic).c_str()));
  // Picks another tool on purpose, so the check for tool 3 further down shows that adding a
  // material switches tools.
  v->SetTool(7);
  ASSERT_TRUE(list->OnItemDBClicked(0));
  ASSERT_EQ(v->GetCanvas().LayerListCount(), 2);
  CLayerInfo* l = v->GetCanvas().GetCurrentLayer();
  // At most a third of the canvas wide, centred, a picture with its alpha.
  EXPECT_EQ(l->GetWidth(), 200);
  EXPECT_EQ(l->GetHeight(), 200);
  EXPECT_FLOAT_EQ(l->GetReal().x, 200);
  EXPECT_EQ(l->Image().GetBpp(), 32);
  EXPECT_EQ(Q(TStringW(l->Attr().strName.c_str())), "Material");
  EXPECT_EQ(v->m_nToolType, 3);
  // Its add button does the same; a folder item is the base's.
  EXPECT_TRUE(list->ItemAddBTClicked(1));
  EXPECT_EQ(v->GetCanvas().LayerListCount(), 3);
  // Under the page tool the page tool adds it.
  FakePage page;
  // Only the main window changes; the effect frame still has its picture open. The layer count
  // staying at 3 shows that the main window decides who receives the material.
  theToolsApp.m_pMainWnd = &page;
  EXPECT_TRUE(list->OnItemDBClicked(0));
  EXPECT_EQ(page.calls, QStringList({"material " + QFileInfo(Q(list->GetResItemFileName(0))).fileName()}));
  EXPECT_EQ(v->GetCanvas().LayerListCount(), 3);
}

TEST_F(Materials, AddCopiesTheChosenFilesIntoTheFolderShown) {
  CQVMaterialListView* list = material->GetList();
  material->OnFolderChanged(0);
  const QString target = Q(list->GetLocalFolder());
  const int before = list->GetFileCount();
  // The name of a file already in the folder, used for a new 10 x 10 picture. Its size afterwards
  // tells the replaced file from the old one.
  const QString taken = QFileInfo(Q(list->GetResItemFileName(0))).fileName();
  WritePicture(dir.path() + "/" + taken, 10, 10, Qt::blue);
  WritePicture(dir.path() + "/Mine.webp", 12, 12);
  shelltest::Boxes boxes;
  QStringList chosen = {dir.path() + "/" + taken, dir.path() + "/Mine.webp"};
  // Any dialog that is no file dialog is turned down, as is the file dialog once "chosen" is
  // empty. The names are quoted and separated by a space, the form in which the file dialog takes
  // several names at once, and the native dialog is switched off so that Qt's own one gets them.
  boxes.other = [&](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    if (!fd || chosen.isEmpty()) return int(QDialog::Rejected);
    fd->setOption(QFileDialog::DontUseNativeDialog);
    fd->setDirectory(dir.path());
    fd->selectFile("\"" + QFileInfo(chosen[0]).fileName() + "\" \"" + QFileInfo(chosen[1]).fileName() + "\"");
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(list->OnToolBarItemClicked(kMaterialButtonAdd));
  // Two files were chosen, but one took the place of an existing file, so the count grows by one
  // only.
  EXPECT_EQ(list->GetFileCount(), before + 1);
  EXPECT_EQ(QImage(target + "/" + taken).size(), QSize(10, 10));  // replaced
  EXPECT_TRUE(QFile::exists(target + "/Mine.webp"));
  // An empty choice makes the hook cancel the file dialog, and the function then reports false.
  chosen.clear();
  EXPECT_FALSE(list->AddMaterialFiles());
}

TEST_F(Materials, InTheEditorTheActiveDocumentTakesIt) {
  shelltest::Boxes boxes;  // no question stops the closing
  auto* editor = new CMainFrame;
  ASSERT_TRUE(editor->LoadFrame());
  editor->show();
  theToolsApp.m_pMainWnd = editor;
  theToolsApp.m_pEditorFrame = editor;
  CQVMaterialListView* list = editor->GetMaterialBar()->GetView()->GetList();
  // The folders were first read when the editor was built, so after the data folder is changed
  // they have to be loaded again.
  list->m_strDataFolder = W(home + "/data/Quorvane");
  editor->GetMaterialBar()->GetView()->LoadFolders();
  ASSERT_GE(list->GetFileCount(), 8);
  // No document: handled, nothing happens.
  EXPECT_TRUE(list->OnItemDBClicked(0));
  CKXImage pic;
  pic.Create(90, 60, 24);
  ASSERT_TRUE(editor->NewDocumentFromImage(pic));
  CPicEditView* v = GetActiveEditView();
  ASSERT_NE(v, nullptr);
  v->SetTool(15);  // perspective: back to the pointer first
  EXPECT_TRUE(list->OnItemDBClicked(0));
  EXPECT_EQ(v->GetCanvas().LayerListCount(), 2);
  // The same rule as in the effect tool: a third of the 90 pixel wide canvas is 30.
  EXPECT_EQ(v->GetCanvas().GetCurrentLayer()->GetWidth(), 30);
  EXPECT_NE(v->m_nToolType, 15);
  // findChildren returns a finished list, so destroying the windows one by one does not disturb
  // the loop. The documents go before the editor that holds them.
  for (auto* child : editor->findChildren<qv::CMDIChildWnd*>()) {
    if (auto* cv = dynamic_cast<CPicEditView*>(child->GetActiveView())) cv->GetCanvas().GetHistory().Save();
    child->DestroyWindow();
  }
  editor->DestroyWindow();
  // Only the editor pointer is cleared here; TearDown resets the main window.
  theToolsApp.m_pEditorFrame = nullptr;
}

// ---------------------------------------------------------------- folder list refresh

void SetAge(const QString& path, int hours) {
  struct utimbuf t;
  // The extra minute puts the file safely past the full hour, so SetAge(f, 5) makes it 5 hours and
  // 1 minute old.
  t.actime = t.modtime = time(nullptr) - hours * 3600 - 60;
  ASSERT_EQ(utime(path.toLocal8Bit().constData(), &t), 0);
}

// The number is either an age in hours or, with eight digits such as 19990101, a date. Ages
// compare by whole hours: the file of 5 hours and 1 minute is older than 4 but not older than 5. A
// negative age is never exceeded, yet a missing file counts as older even then.
TEST(MaterialFileList, IsFileOlderThanByHoursOrDate) {
  QTemporaryDir dir;
  const QString f = dir.filePath("l.xml");
  QFile x(f);
  ASSERT_TRUE(x.open(QIODevice::WriteOnly));
  x.close();
  SetAge(f, 5);
  // Two days ahead, so the date still lies in the future if midnight passes during the run.
  const int tomorrow = QDate::currentDate().addDays(2).toString("yyyyMMdd").toInt();
  const struct {
    QString path;
    int hours;
    bool older;
  } cases[] = {{dir.filePath("missing"), -5, true}, {f, -1, false}, {f, 0, true},   {f, 4, true},
               {f, 5, false},                       {f, 6, false},  {f, 10000000, false}, {f, 10000001, false},
               {f, tomorrow, true},                  {f, 19990101, false}};
  for (const auto& c : cases) EXPECT_EQ(IsFileOlderThan(W(c.path).c_str(), c.hours), c.older) << c.path.toStdString() << " " << c.hours;
}

TEST(MaterialFileList, RefreshTouchesOnSuccessAndNotFoundOnly) {
  shelltest::PrivateHome();
  shelltest::App();
  int status = 200;
  const std::string body = "<Material><FolderList><Folder Name='New'/></FolderList></Material>";
  // "status" is captured by reference, and each case sets it before its request. The space after
  // the path in the search makes sure that exactly this file is asked for, with nothing appended.
  LoopbackHttpServer server([&](const std::string& request, int fd, int) {
    if (status != 200 || request.find("GET /res/Data/Material/FileList.xml ") == std::string::npos) {
      LoopbackHttpServer::Send(fd, LoopbackHttpServer::Header(status == 200 ? 404 : status, "No", "Content-Length: 0\r\n"));
      return;
    }
    LoopbackHttpServer::Send(fd, LoopbackHttpServer::Header(200, "OK", "Content-Length: " + std::to_string(body.size()) + "\r\n") + body);
  });
  QTemporaryDir dir;
  CDownloadResFileList client;
  client.SetServer(W(QString::fromStdString(server.Url("/res/"))).c_str());
  const QString local = dir.path() + "/Data/Material/FileList.xml";
  auto age = [&] { return QFileInfo(local).lastModified().secsTo(QDateTime::currentDateTime()); };
  // Success returns 0 and a failure returns the HTTP status. A 404 also renews the file's time, so
  // the server is left alone until the 24 hours have passed again; after a 500 the file stays old
  // and the next call asks once more.
  const struct {
    int status;
    int result;
    bool touched;
  } cases[] = {{200, 0, true}, {404, 404, true}, {500, 500, false}};
  for (const auto& c : cases) {
    status = c.status;
    // Each round writes the old content and age anew, because the round before may have replaced
    // or touched the file.
    QDir().mkpath(QFileInfo(local).path());
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<Material/>");
    f.close();
    SetAge(local, 30);
    // Written with the other separator: the path is turned to the system's.
    TStringW path = W(QString(local).replace(dir.path() + "/Data/Material/", dir.path() + "/Data\\Material\\"));
    EXPECT_EQ(RefreshMaterialFileList(client, 24, path), c.result) << c.status;
    // The path is passed by reference and comes back with forward slashes throughout.
    EXPECT_EQ(Q(path), local);
    EXPECT_EQ(age() < 600, c.touched) << c.status << " age " << age();
    QFile r(local);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    // A 404 touches the file but keeps what is in it; only a 200 brings the new list.
    EXPECT_EQ(r.readAll().contains("New"), c.status == 200) << c.status;
  }
  // Fresh enough: nothing asked.
  SetAge(local, 2);
  const size_t asked = server.Requests().size();
  TStringW path = W(local);
  EXPECT_EQ(RefreshMaterialFileList(client, 24, path), 0);
  EXPECT_EQ(server.Requests().size(), asked);
  for (const std::string& r : server.Requests()) EXPECT_NE(r.find("GET /res/Data/Material/FileList.xml "), std::string::npos);
}

// ---------------------------------------------------------------- generated data

QString Identify(const QString& path) {
  // Returns the format, width, height and alpha state as one line, for example "PNG 256 256
  // Blend". If identify cannot run, the text is empty and the comparisons of the callers fail.
  QProcess p;
  p.start("identify", {"-format", "%m %w %h %A", path});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(GeneratedData, LayoutsAndMaterialsAreWholeAndDescribed) {
  shelltest::App();
  const QString bin = qEnvironmentVariable("QV_BIN_DIR");
  const QString page = bin + "/Data/Page";
  // Templates of 1 to 12 slots, two of each count up to 9 (the lists' "n Slot"
  // entries), one of shaped slots; every layout has its description and preview.
  QList<int> counts;
  for (const QString& f : QDir(page + "/Template").entryList({"*.webp"}, QDir::Files, QDir::Name))
    if (!f.startsWith("_Preview_")) counts << GetTemplateSlotCount(W(page + "/Template/" + f).c_str());
  // Sorted by name, the files form a run of 1 to 12, a run of 1 to 9 and the one with shaped
  // slots, which has 3. That makes 12 + 9 + 1 = 22, the number the folder table below expects.
  EXPECT_EQ(counts, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 3}));
  for (int n = 1; n <= 9; ++n) EXPECT_GE(counts.count(n), 2) << n;
  // The slot files are UTF-16, so they are turned into UTF-8 before the text is searched.
  auto slotFile = [&](const QString& name) {
    QProcess conv;
    conv.start("iconv", {"-f", "UTF-16", "-t", "UTF-8", page + "/" + name + ".xml"});
    conv.waitForFinished(20000);
    return QString::fromUtf8(conv.readAllStandardOutput());
  };
  const QString shapes = slotFile("Template/Shapes_03");
  for (const char* kind : {"<ellipse", "<roundedrect", "<path"}) EXPECT_TRUE(shapes.contains(kind)) << kind;
  // A scene with turned slots.
  EXPECT_TRUE(slotFile("Scene/Photo_Table").contains(QRegularExpression("a=\"-?[1-9]")));
  const struct {
    QString sub;
    int layouts;
  } folders[] = {{"Template", 22}, {"Scene", 6}, {"FreeScene", 11}};
  // The collage backgrounds among the free scenes are 16:9 at 3840 x 2160.
  const QStringList wide = {"Bokeh", "Confetti", "Gradient", "Linen", "Paper", "Slate", "Watercolour", "Wood"};
  int rLayouts = 0;
  for (const auto& f : folders) {
    // The negative lookahead drops the previews, which lie in the same folder under the same names
    // with "_Preview_" in front.
    const QStringList layouts = QDir(page + "/" + f.sub).entryList({"*.webp"}, QDir::Files, QDir::Name).filter(QRegularExpression("^(?!_Preview_)"));
    EXPECT_EQ(layouts.size(), f.layouts) << f.sub.toStdString();
    for (const QString& l : layouts) {
      const QString title = QFileInfo(l).completeBaseName(), base = page + "/" + f.sub + "/";
      rLayouts += title.startsWith("R_");
      EXPECT_EQ(QProcess::execute("xmllint", {"--noout", base + title + ".xml"}), 0) << l.toStdString();
      const QString shown = Identify(base + l);
      // Templates and scenes have their slots cut clear; free scenes are opaque.
      const bool isWide = f.sub == "FreeScene" && wide.contains(title);
      EXPECT_TRUE(shown.startsWith(isWide ? "WEBP 3840 2160" : "WEBP 1600 1200")) << shown.toStdString();
      // identify reports an alpha channel in use as "Blend" or as "True", depending on its
      // version, so both are accepted.
      EXPECT_EQ(shown.endsWith("Blend") || shown.endsWith("True"), f.sub != "FreeScene") << l.toStdString() << shown.toStdString();
      // The previews keep the proportions of their layouts: 256 x 144 is 16:9 like 3840 x 2160,
      // and 256 x 192 is 4:3 like 1600 x 1200.
      EXPECT_TRUE(Identify(base + "_Preview_" + l).startsWith(isWide ? "WEBP 256 144" : "WEBP 256 192")) << l.toStdString();
      if (f.sub == "FreeScene") {
        EXPECT_EQ(GetTemplateSlotCount(W(base + l).c_str()), 0);
      }
      if (f.sub == "Scene") {
        EXPECT_GE(GetTemplateSlotCount(W(base + l).c_str()), 1);
      }
    }
  }
  // Counted over all three folders. The prefix matters because the random scene is drawn only from
  // layouts that come before the first such name.
  EXPECT_EQ(rLayouts, 1);
  // Materials: the UTF-16 folder list names four folders of clear-backed PNGs.
  const QString mat = bin + "/Data/Material";
  QFile list(mat + "/FileList.xml");
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  // The two bytes are the mark of little-endian UTF-16. The length is given explicitly so that
  // exactly these two bytes are compared.
  EXPECT_TRUE(list.read(2) == QByteArray("\xFF\xFE", 2));
  EXPECT_EQ(QProcess::execute("xmllint", {"--noout", mat + "/FileList.xml"}), 0);
  const std::vector<TStringW> names = ReadMaterialFolders(W(mat + "/FileList.xml").c_str());
  ASSERT_EQ(names.size(), 4u);
  for (const TStringW& n : names) {
    const QStringList pics = QDir(mat + "/" + Q(n)).entryList({"*.png"}, QDir::Files);
    EXPECT_GE(pics.size(), 8) << Q(n).toStdString();
    for (const QString& p : pics) {
      const QString shown = Identify(mat + "/" + Q(n) + "/" + p);
      EXPECT_TRUE(shown == "PNG 256 256 Blend" || shown == "PNG 256 256 True") << p.toStdString() << shown.toStdString();
      // A corner stays clear: a sticker, not a square picture.
      EXPECT_EQ(qAlpha(QImage(mat + "/" + Q(n) + "/" + p).pixel(1, 1)), 0) << p.toStdString();
    }
  }
}

}  // namespace
