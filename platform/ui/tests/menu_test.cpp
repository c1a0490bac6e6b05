/*
 * Builds a menu bar from a static table over the actions of a frame window and checks what those
 * menus do: running commands, being relabelled, refreshing their state before they show, and
 * routing popup commands through an owner view and then its frame. Handlers append to one shared
 * log that is emptied before each test, so the entries show who answered and in what order. The
 * last test writes a recent file list, reads it back and lets it rewrite a stretch of the File
 * menu. A frame is created before a menu bar is loaded over it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenuBar>
#include <QPainter>

#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/recent_file_list.h"
#include "platform/ui/tests/ui_test_app.h"
#include "platform/ui/win_app.h"

namespace {

using qv::CCmdUI;
using qv::MenuTable;

// Id 0 with a null text is a separator, id 0 with a text and children is a sub-menu, and a
// non-zero id is a command. The tests address entries by position: File has seven, with Export at
// 3 and the recent file entry at 4, so an inserted entry shifts the indices they expect.
const MenuTable kMainMenu = {
    {0, u"&File", {{100, u"&New"}, {101, u"&Open..."}, {0, nullptr}, {0, u"Export", {{110, u"Shape to Page"}}},
                   {57616, u"Recent File"}, {0, nullptr}, {102, u"E&xit"}}},
    {0, u"&View", {{200, u"Show grid"}, {0, u"Window", {{201, u"Layer"}, {202, u"Main"}}}}},
};

std::vector<std::string> gLog;

// Tests change the public fields and then rerun the update pass, whose handlers read them at that
// moment. Ids 102 and 110 have no handler here.
class MenuFrame : public qv::CFrameWnd {
 public:
  MenuFrame() {
    OnCommand(100, [] { gLog.push_back("frame100"); });
    OnCommand(300, [] { gLog.push_back("frame300"); });
    OnUpdate(101, [this](CCmdUI* ui) { ui->Enable(canOpen); });
    OnUpdate(200, [this](CCmdUI* ui) { ui->SetCheck(grid); });
  }
  BOOL OnShowPopupMenu(qv::CQVMenu* menu) override {
    ++popups;
    // The width comes from the field on every call, so a test chooses the strip by setting it
    // before the menu is about to show.
    menu->EnableMenuLogo(logo);
    return TRUE;
  }
  void OnDrawMenuLogo(QPainter* p, qv::CQVMenu*, const QRect& rect) override {
    // The rectangle is kept for the geometry check, and the flat colour is one the test can
    // recognise in a grabbed pixel.
    logoRect = rect;
    p->fillRect(rect, QColor(10, 200, 30));
  }
  bool canOpen = true;
  bool grid = false;
  int logo = 0;
  int popups = 0;
  QRect logoRect;
};

// Shares 300 with the frame, has 301 to itself and leaves 100 to the frame, so the log tells the
// possible routes apart.
class OwnerView : public qv::CView {
 public:
  explicit OwnerView(QWidget* parent) : CView(parent) {
    OnCommand(300, [] { gLog.push_back("view300"); });
    OnCommand(301, [] { gLog.push_back("view301"); });
  }
};

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs an application object before the first widget is constructed.
    qvtest::App();
    gLog.clear();
  }
};

TEST_F(MenuTest, TableBuildsTheTreeOverTheFramesActions) {
  MenuFrame frame;
  ASSERT_TRUE(frame.Create());
  QMenuBar* bar = qv::LoadMenuBar(&frame, kMainMenu);
  ASSERT_EQ(bar->actions().size(), 2);
  QMenu* file = bar->actions()[0]->menu();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(bar->actions()[0]->text(), "&File");

  const QList<QAction*> items = file->actions();
  ASSERT_EQ(items.size(), 7);
  EXPECT_EQ(items[0], frame.GetAction(100));  // the one action of the id
  EXPECT_EQ(items[0]->text(), "&New");
  EXPECT_TRUE(items[2]->isSeparator());
  ASSERT_NE(items[3]->menu(), nullptr);
  EXPECT_EQ(items[3]->text(), "Export");
  EXPECT_EQ(items[3]->menu()->actions()[0], frame.GetAction(110));
  EXPECT_TRUE(items[5]->isSeparator());
  // The command id of an item can be read back from the data of its action.
  EXPECT_EQ(items[6]->data().toUInt(), 102u);

  QMenu* window = qv::GetSubMenu(bar->actions()[1]->menu(), 1);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->actions().size(), 2);

  // Choosing an item runs its command.
  items[0]->trigger();
  EXPECT_EQ(gLog, std::vector<std::string>{"frame100"});
}

TEST_F(MenuTest, RelabellingKeepsSubMenus) {
  MenuFrame frame;
  ASSERT_TRUE(frame.Create());
  QMenuBar* bar = qv::LoadMenuBar(&frame, kMainMenu);
  QMenu* file = bar->actions()[0]->menu();
  QMenu* exportMenu = qv::GetSubMenu(file, 3);

  // The search by id goes down into sub-menus: 110 is found from File although it sits in Export.
  EXPECT_TRUE(qv::SetMenuItemText(file, 110, "Forme vers page"));  // inside a sub-menu
  // A sub-menu entry has id 0 in the table, so it is renamed by position.
  EXPECT_TRUE(qv::SetMenuItemTextByPos(file, 3, "Exporter"));
  EXPECT_TRUE(qv::SetMenuItemText(file, 101, "Ouvrir"));
  EXPECT_FALSE(qv::SetMenuItemText(file, 999, "x"));
  EXPECT_FALSE(qv::SetMenuItemTextByPos(file, 2, "x"));  // a separator
  // Seven entries, so 6 is the last valid position.
  EXPECT_FALSE(qv::SetMenuItemTextByPos(file, 7, "x"));

  EXPECT_EQ(file->actions()[3]->text(), "Exporter");
  // The same pointer as before the renaming: the sub-menu was kept, not rebuilt.
  EXPECT_EQ(qv::GetSubMenu(file, 3), exportMenu);
  ASSERT_EQ(exportMenu->actions().size(), 1);
  EXPECT_EQ(exportMenu->actions()[0]->text(), "Forme vers page");
  EXPECT_EQ(file->actions()[1]->text(), "Ouvrir");
  EXPECT_EQ(file->actions().size(), 7);
}

TEST_F(MenuTest, UpdatePassBeforeShowAndMenuLogo) {
  MenuFrame frame;
  ASSERT_TRUE(frame.Create());
  QMenuBar* bar = qv::LoadMenuBar(&frame, kMainMenu);
  auto* file = static_cast<qv::CQVMenu*>(bar->actions()[0]->menu());
  auto* view = static_cast<qv::CQVMenu*>(bar->actions()[1]->menu());

  frame.canOpen = false;
  frame.grid = true;
  frame.logo = 24;
  // Emitting the signal by hand runs the update pass without opening a popup on the screen.
  emit file->aboutToShow();
  emit view->aboutToShow();
  EXPECT_FALSE(frame.GetAction(101)->isEnabled());
  EXPECT_TRUE(frame.GetAction(200)->isChecked());
  EXPECT_FALSE(frame.GetAction(102)->isEnabled());  // nobody handles Exit
  // One call for each of the two menus that announced themselves.
  EXPECT_EQ(frame.popups, 2);

  frame.canOpen = true;
  emit file->aboutToShow();
  EXPECT_TRUE(frame.GetAction(101)->isEnabled());

  // The strip is painted by the frame, left of every item.
  EXPECT_EQ(file->GetMenuLogoWidth(), 24);
  // The menu was never popped up, so it gets its size here before it is drawn into an image.
  file->resize(file->sizeHint());
  QImage shot = file->grab().toImage();
  EXPECT_EQ(frame.logoRect, QRect(0, 0, 24, file->height()));
  // Column 5 lies inside the 24 pixel strip.
  EXPECT_EQ(QColor(shot.pixel(5, shot.height() / 2)), QColor(10, 200, 30));
  EXPECT_GE(file->actionGeometry(file->actions()[0]).left(), 24);
}

TEST_F(MenuTest, ContextMenuRoutesThroughOwnerThenFrame) {
  qv::CContextMenuManager manager;
  ASSERT_TRUE(manager.AddMenu("Picture List View", 422, {{300, u"Copy"}, {301, u"Cut"}, {0, nullptr}, {0, u"Process", {{100, u"Edit"}, {302, u"Crop"}}}}));
  // The id is already taken, so the second menu is refused.
  EXPECT_FALSE(manager.AddMenu("again", 422, {}));
  QMenu* menu = manager.GetMenuById(422);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(manager.GetMenuByName("Picture List View"), menu);

  MenuFrame frame;
  auto* owner = new OwnerView(&frame);
  // The view sits inside the frame, which makes the frame the next stop when the view has no
  // handler.
  frame.setCentralWidget(owner);
  ASSERT_TRUE(frame.Create());
  // The popup stays open after the call returns, so the test can trigger items and hides the menu
  // itself.
  ASSERT_TRUE(manager.ShowPopupMenu(422, QPoint(10, 10), owner));
  QMenu* process = qv::GetSubMenu(menu, 3);
  QAction* crop = qv::FindMenuItem(menu, 302);
  ASSERT_NE(crop, nullptr);
  EXPECT_FALSE(crop->isEnabled());  // nobody on the route handles it
  EXPECT_TRUE(qv::FindMenuItem(menu, 100)->isEnabled());

  qv::FindMenuItem(menu, 300)->trigger();          // owner first
  process->actions()[0]->trigger();                 // the frame when the owner declines
  EXPECT_EQ(gLog, (std::vector<std::string>{"view300", "frame100"}));

  // Own messages: only the owner is asked.
  gLog.clear();
  menu->hide();
  // With the last argument true the route ends at the owner, so 100 is now disabled although the
  // frame handles it.
  ASSERT_TRUE(manager.ShowPopupMenu(menu, QPoint(10, 10), owner, true));
  EXPECT_FALSE(qv::FindMenuItem(menu, 100)->isEnabled());
  EXPECT_FALSE(manager.RouteCommand(100, owner, true));
  EXPECT_TRUE(manager.RouteCommand(301, owner, true));
  EXPECT_EQ(gLog, std::vector<std::string>{"view301"});
  EXPECT_FALSE(manager.ShowPopupMenu(999, QPoint(), owner));
  menu->hide();
}

TEST_F(MenuTest, RecentFilesInTheRegistryAndTheMenu) {
  qv::CWinApp app;
  app.SetProfileName(u"MenuTest");
  qv::CRecentFileList list(57616, "Recent File List", "File%1", 4);
  // With room for four, the fifth path pushes out a.png, and adding b.png again moves it to the
  // front instead of storing it twice: b, f, e, c&d.
  for (const char* p : {"/p/a.png", "/p/b.png", "/p/c&d.png", "/p/e.png", "/p/f.png", "/p/b.png"}) list.Add(p);
  ASSERT_EQ(list.GetSize(), 4);
  EXPECT_EQ(list[0], "/p/b.png");
  EXPECT_EQ(list[1], "/p/f.png");
  EXPECT_EQ(list[3], "/p/c&d.png");
  // Reading past the end yields an empty string.
  EXPECT_EQ(list[4], QString());
  // Takes out f.png, which leaves b, e and c&d to be written.
  list.Remove(1);
  ASSERT_TRUE(list.WriteList());

  // The same section and entry pattern as the first list, so this one reads back what that one
  // wrote.
  qv::CRecentFileList again(57616, "Recent File List", "File%1", 4);
  ASSERT_TRUE(again.ReadList());
  ASSERT_EQ(again.GetSize(), 3);
  EXPECT_EQ(again[0], "/p/b.png");
  EXPECT_EQ(again[1], "/p/e.png");
  EXPECT_EQ(again[2], "/p/c&d.png");

  MenuFrame frame;
  ASSERT_TRUE(frame.Create());
  QMenu* file = qv::LoadMenuBar(&frame, kMainMenu)->actions()[0]->menu();
  ASSERT_TRUE(again.UpdateMenu(&frame, file, "Recent File"));
  // Three files take the place of the single placeholder: 7 - 1 + 3 = 9, at positions 4 to 6.
  ASSERT_EQ(file->actions().size(), 9);
  EXPECT_EQ(file->actions()[4]->data().toUInt(), 57616u);
  // Qt reads a single ampersand as a mnemonic marker, so the one in the file name is doubled while
  // the one before the number stays single.
  EXPECT_EQ(file->actions()[6]->text(), "&3 /p/c&&d.png");
  EXPECT_TRUE(file->actions()[7]->isSeparator());

  qv::CRecentFileList empty(57616, "Nothing Here", "File%1", 4);
  ASSERT_TRUE(empty.ReadList());
  ASSERT_TRUE(empty.UpdateMenu(&frame, file, "Recent File"));
  // An empty list folds the three entries back into the placeholder: 9 - 3 + 1 = 7.
  ASSERT_EQ(file->actions().size(), 7);
  EXPECT_EQ(file->actions()[4]->text(), "Recent File");
}

}  // namespace
