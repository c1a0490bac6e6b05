/*
 * Builds toolbars from lists of command ids and picture strips and checks buttons, icons, texts,
 * layout and overflow. A frame window supplies the handlers: clicks and menu entries end in its
 * command handlers, which append the id to a shared list, while its update handlers decide which
 * buttons are enabled or checked. The strips are written into a temporary folder before each test,
 * in colours that reveal which picture was drawn. Most state checks need UpdateCmdUI first, and
 * checks of size or visibility need the window shown and the event loop pumped.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/tests/ui_fixtures.h"
#include "platform/ui/tests/ui_test_app.h"
#include "platform/ui/toolbar.h"

namespace {

using qv::CCmdUI;
// Ids in the order they ran; SetUp empties the list, since it outlives the single test.
std::vector<UINT> gRan;

// Takes two ranges of ids and leaves everything else unhandled, so that an id such as 250 can show
// what happens without a handler.
class BarFrame : public qv::CFrameWnd {
 public:
  BarFrame() {
    OnCommandRange(100, 199, [](UINT id) { gRan.push_back(id); });
    OnCommandRange(31000, 33000, [](UINT id) { gRan.push_back(id); });
    OnUpdate(100, [this](CCmdUI* ui) { ui->SetCheck(check100); });
    OnUpdate(101, [this](CCmdUI* ui) { ui->Enable(enable101); });
  }
  BOOL GetToolbarButtonToolTipText(UINT id, QString& text) override {
    // Answers for any id with a predictable text, which also serves as the label of buttons that
    // have no picture.
    text = QString("tip %1").arg(id);
    return TRUE;
  }
  // The two flags start out opposite, so the first update pass has both a button to check and one
  // to disable.
  bool check100 = true;
  bool enable101 = false;
};

class ToolbarTest : public qvtest::AppTest {
 protected:
  void SetUp() override {
    gRan.clear();
    ASSERT_TRUE(dir.isValid());
    // The folder is set before any strip is loaded, since strips are looked up there by number.
    qv::SetImageResourceRoot(dir.path());
    // The cold strip; its middle picture is pure magenta on purpose. The hot strip below has other
    // colours at the same positions.
    ASSERT_TRUE(qvtest::WriteStrip(dir, 442, {Qt::red, QColor(255, 0, 255), Qt::blue}));
    ASSERT_TRUE(qvtest::WriteStrip(dir, 443, {Qt::green, Qt::green, Qt::yellow}));
    ASSERT_TRUE(frame.Create());
  }
  QTemporaryDir dir;
  // Being a member, the frame is constructed before SetUp runs, and it is destroyed before the
  // folder declared above it.
  BarFrame frame;
};

TEST_F(ToolbarTest, BuiltFromIdsWithColdAndHotStrips) {
  auto* bar = new qv::CToolBar(&frame);
  // In the list of ids a 0 stands for a separator; the two numbers after it name the cold and the
  // hot strip.
  ASSERT_TRUE(bar->LoadToolBar(&frame, 59392, {100, 101, 0, 102}, 442, 443));
  frame.addToolBar(bar);
  ASSERT_EQ(bar->GetCount(), 4);
  EXPECT_TRUE(bar->IsSeparator(2));
  EXPECT_EQ(bar->GetItemID(3), 102u);
  // Indices count the separator, so the third command is at 3.
  EXPECT_EQ(bar->CommandToIndex(102), 3);
  EXPECT_EQ(bar->CommandToIndex(555), -1);
  EXPECT_EQ(bar->objectName(), "Bar-59392");

  EXPECT_EQ(qvtest::IconColour(bar->GetButtonIcon(0)), QColor(Qt::red));
  EXPECT_EQ(qvtest::IconColour(bar->GetButtonIcon(3)), QColor(Qt::blue));  // images skip the separator
  // The hot strip supplies the Active mode of the same icon: its third picture is yellow.
  EXPECT_EQ(qvtest::IconColour(bar->GetButtonIcon(3), QIcon::Active), QColor(Qt::yellow));
  // Magenta is transparent: an image of nothing but magenta is no picture.
  EXPECT_TRUE(bar->GetButtonIcon(1).isNull());

  // A second bar with the same id gets its own name; a missing picture
  // leaves buttons without icons.
  auto* other = new qv::CToolBar(&frame);
  ASSERT_TRUE(other->LoadToolBar(&frame, 59392, {103, 104}, 999));
  EXPECT_EQ(other->objectName(), "Bar-59392-1");
  EXPECT_EQ(other->GetCount(), 2);
  EXPECT_TRUE(other->GetButtonIcon(0).isNull());
  QImage whole = qv::LoadIconResource(443).pixmap(QSize(48, 16)).toImage();  // the strip as one picture
  ASSERT_EQ(whole.size(), QSize(48, 16));
  // Three pictures of 16 pixels lie side by side, so column 40 falls into the third.
  EXPECT_EQ(whole.pixelColor(40, 8), QColor(Qt::yellow));
  EXPECT_TRUE(qv::LoadIconResource(999).isNull());
  qv::CToolBarImages none;
  EXPECT_FALSE(none.Load(999));
  EXPECT_EQ(none.GetCount(), 0);
  EXPECT_TRUE(none.GetIcon(0).isNull());
  // Without a frame to take the commands from, loading is refused.
  EXPECT_FALSE(other->LoadToolBar(nullptr, 1, {1}, 442));
}

TEST_F(ToolbarTest, UpdateHandlersDriveButtonsAndTheStyleHook) {
  auto* bar = new qv::CToolBar(&frame);
  bar->LoadToolBar(&frame, 1, {100, 101, 0, 150, 250}, 442);
  frame.addToolBar(bar);
  // Runs the update handlers at once, so the test does not wait for them.
  frame.UpdateCmdUI();
  auto* b100 = qobject_cast<QToolButton*>(bar->GetButtonWidget(0));
  EXPECT_TRUE(b100->isChecked());
  // The style bits and the widget must tell the same story.
  EXPECT_EQ(bar->GetButtonStyle(0) & qv::TBBS_CHECKED, qv::TBBS_CHECKED);
  EXPECT_FALSE(bar->GetButtonWidget(1)->isEnabled());
  // 150 has a command handler but no update handler, and that is enough to enable it.
  EXPECT_TRUE(bar->GetButtonWidget(3)->isEnabled());
  EXPECT_FALSE(bar->GetButtonWidget(4)->isEnabled());  // nobody handles 250

  frame.check100 = false;
  frame.enable101 = true;
  frame.UpdateCmdUI();
  EXPECT_FALSE(b100->isChecked());
  EXPECT_TRUE(bar->GetButtonWidget(1)->isEnabled());

  qobject_cast<QToolButton*>(bar->GetButtonWidget(3))->click();
  EXPECT_EQ(gRan, std::vector<UINT>{150});
  EXPECT_EQ(bar->GetButtonToolTip(3), "tip 150");
}

// Exactly one button pressed, whatever the update handlers say.
class OnePressedBar : public qv::CToolBar {
 public:
  using CToolBar::CToolBar;
  // The bit is changed before the base class sees the style, so a caller's wish to check or
  // uncheck a button has no effect. This works for the update pass because it goes through this
  // virtual method.
  void SetButtonStyle(int index, UINT style) override {
    style = index == pressed ? (style | qv::TBBS_CHECKED) : (style & ~qv::TBBS_CHECKED);
    CToolBar::SetButtonStyle(index, style);
  }
  // An index into the bar, not a command id.
  int pressed = 2;
};

TEST_F(ToolbarTest, StyleHookOverrulesUpdateResults) {
  auto* bar = new OnePressedBar(&frame);
  bar->LoadToolBar(&frame, 2, {100, 150, 151}, 442);
  frame.addToolBar(bar);
  frame.UpdateCmdUI();  // 100 asks to be checked
  EXPECT_FALSE(qobject_cast<QToolButton*>(bar->GetButtonWidget(0))->isChecked());
  EXPECT_TRUE(qobject_cast<QToolButton*>(bar->GetButtonWidget(2))->isChecked());
}

TEST_F(ToolbarTest, AButtonWithoutAPictureShowsItsText) {
  // The button shows only the plain word: the mnemonic marker, the dots and the shortcut after the
  // tab are dropped.
  frame.GetAction(104)->setText("&Print...\tCtrl+P");
  auto* bar = new qv::CToolBar(&frame);
  // 101 is all magenta, 103 and 104 lie past the end of the strip.
  ASSERT_TRUE(bar->LoadToolBar(&frame, 7, {100, 101, 102, 103, 104}, 442));
  frame.addToolBar(bar);
  frame.show();
  qvtest::Pump(10);
  // An empty text means the button has a picture. 104 has an action text and shows that; 101 and
  // 103 have none and fall back to the frame's tool tip.
  struct Case {
    int index;
    QString text;
  } cases[] = {{0, ""}, {1, "tip 101"}, {2, ""}, {3, "tip 103"}, {4, "Print"}};
  for (const Case& c : cases) {
    auto* b = qobject_cast<QToolButton*>(bar->GetButtonWidget(c.index));
    SCOPED_TRACE(c.index);
    EXPECT_EQ(b->text(), c.text);
    EXPECT_EQ(b->toolButtonStyle(), c.text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
    // Never narrower than its picture or its words.
    EXPECT_GE(b->width(), c.text.isEmpty() ? 16 : b->fontMetrics().horizontalAdvance(c.text));
  }
  // A text given later wins over the fallback.
  bar->SetToolBarBtnText(1, "Redo");
  // The update pass must not bring the fallback text back.
  frame.UpdateCmdUI();
  EXPECT_EQ(qobject_cast<QToolButton*>(bar->GetButtonWidget(1))->text(), "Redo");
}

TEST_F(ToolbarTest, LargeStripServesHighDpiAndVerticalBarsCentreTheirButtons) {
  // The large strip holds other colours, so the test sees which one is drawn.
  QImage large(64, 32, QImage::Format_ARGB32);
  large.fill(Qt::darkBlue);
  ASSERT_TRUE(large.save(dir.filePath("442@2x.png")));
  qv::CToolBarImages strip;
  ASSERT_TRUE(strip.Load(442));
  EXPECT_TRUE(strip.GetImage2x(0).isNull());  // 64 x 32 does not match 48 x 16
  // Twice 48 x 16 in both directions, so this file is accepted where the first was not.
  large = QImage(96, 32, QImage::Format_ARGB32);
  large.fill(Qt::darkBlue);
  ASSERT_TRUE(large.save(dir.filePath("442@2x.png")));
  // Loading again reads the files anew and replaces what the strip held.
  ASSERT_TRUE(strip.Load(442));
  EXPECT_EQ(strip.GetImage2x(2).size(), QSize(32, 32));
  EXPECT_EQ(qvtest::IconColour(strip.GetIcon(0), QIcon::Normal, 16), QColor(Qt::red));
  // The request at 32 pixels is served from the large strip, while 16 above still gets the small
  // one.
  EXPECT_EQ(qvtest::IconColour(strip.GetIcon(0), QIcon::Normal, 32), QColor(Qt::darkBlue));

  auto* bar = new qv::CToolBar(&frame);
  bar->LoadToolBar(&frame, 120, {100, 102}, 442);
  // The box makes the vertical bar wider than a button needs, so a button that is off centre would
  // be noticed.
  bar->addWidget(new QLineEdit("a wide box in the bar"));
  frame.addToolBar(Qt::LeftToolBarArea, bar);
  frame.show();
  qvtest::Pump(20);
  ASSERT_EQ(bar->orientation(), Qt::Vertical);
  for (int i : {0, 1}) {
    QWidget* b = bar->GetButtonWidget(i);
    // The button spans the bar, so its picture stands in the bar's middle.
    EXPECT_NEAR(b->geometry().center().x(), bar->contentsRect().center().x(), 3) << i;
  }
}

class LabelTemplate : public qv::CToolbarButtonTemplate {
 public:
  // The bar calls this to get the widget that stands in for a button.
  QWidget* CreateWidget(qv::CToolBar*) const override { return new QLineEdit(text); }
  QString text = "50";
};

TEST_F(ToolbarTest, ReplaceTextAndShowHideRanges) {
  auto* bar = new qv::CToolBar(&frame);
  bar->LoadToolBar(&frame, 3, {100, 101, 0, 102, 103}, 442);
  frame.addToolBar(bar);
  frame.show();

  auto* edit = new QLineEdit;
  ASSERT_TRUE(bar->ReplaceButton(101, edit));
  EXPECT_EQ(bar->GetButtonWidget(1), edit);
  // The replaced position keeps its command id, so lookups by id still find it.
  EXPECT_EQ(bar->CommandToIndex(101), 1);
  EXPECT_EQ(bar->widgetForAction(bar->actions()[1]), edit);  // in place
  // Still five entries: the widget took the old place and was not appended.
  EXPECT_EQ(bar->actions().size(), 5);
  EXPECT_FALSE(bar->ReplaceButton(999, new QLineEdit));

  LabelTemplate templ;
  ASSERT_TRUE(bar->ReplaceButton(103, templ));
  templ.text = "changed";  // the toolbar keeps its own copy
  EXPECT_EQ(qobject_cast<QLineEdit*>(bar->GetButtonWidget(4))->text(), "50");

  bar->SetToolBarBtnText(0, "File");
  EXPECT_EQ(bar->GetButtonText(0), "File");
  auto* b0 = qobject_cast<QToolButton*>(bar->GetButtonWidget(0));
  EXPECT_EQ(b0->text(), "File");
  // This button has a picture, so a text set by hand appears beside it.
  EXPECT_EQ(b0->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

  // The range is given in ids and includes both ends: it covers indices 0, 1 and 3, and leaves 103
  // at index 4.
  bar->HideButtons(100, 102);
  qvtest::Pump(10);
  EXPECT_FALSE(bar->IsButtonVisible(0));
  EXPECT_FALSE(bar->IsButtonVisible(3));
  EXPECT_TRUE(bar->IsButtonVisible(4));
  EXPECT_FALSE(b0->isVisible());
  EXPECT_TRUE(bar->GetButtonWidget(4)->isVisible());
  // Only 100 comes back; 102 stays hidden.
  bar->ShowButtons(100, 100, true);
  qvtest::Pump(10);
  EXPECT_TRUE(b0->isVisible());
  EXPECT_FALSE(bar->GetButtonWidget(3)->isVisible());
}

TEST_F(ToolbarTest, DropDownShowsTheLastToolChosen) {
  ASSERT_TRUE(qvtest::WriteStrip(dir, 287, {Qt::cyan, Qt::magenta, Qt::darkGreen}));
  // This bar is never added to the frame. It only supplies the commands and pictures for the
  // drop-down.
  qv::CToolBar group(&frame);
  group.LoadToolBar(&frame, 285, {31002, 32854, 32858}, 287);
  auto* tools = new qv::CToolBar(&frame);
  tools->LoadToolBar(&frame, 120, {31001, 31002, 32833}, 442);
  frame.addToolBar(tools);
  ASSERT_TRUE(tools->ReplaceWithDropDown(31002, &group, "Select Tool"));
  auto* button = qobject_cast<QToolButton*>(tools->GetButtonWidget(1));
  ASSERT_NE(button, nullptr);
  ASSERT_NE(button->menu(), nullptr);
  // The picture comes from the group's strip, where 31002 is first, and not from the strip of the
  // bar that shows it.
  EXPECT_EQ(qvtest::IconColour(button->icon()), QColor(Qt::cyan));
  ASSERT_EQ(button->menu()->actions().size(), 3);

  button->menu()->actions()[2]->trigger();
  EXPECT_EQ(gRan, std::vector<UINT>{32858});
  // The position takes over the id that was chosen, so the former id can no longer be found in the
  // bar.
  EXPECT_EQ(tools->GetItemID(1), 32858u);
  EXPECT_EQ(tools->CommandToIndex(32858), 1);
  EXPECT_EQ(tools->CommandToIndex(31002), -1);
  EXPECT_EQ(qvtest::IconColour(button->icon()), QColor(Qt::darkGreen));
  // A plain click repeats the last tool chosen from the menu.
  button->click();
  EXPECT_EQ(gRan, (std::vector<UINT>{32858, 32858}));
  EXPECT_EQ(tools->GetButtonToolTip(1), "tip 32858");
}

// Two columns, rows of equal height, hidden buttons take no room.
class GridBar : public qv::CToolBar {
 public:
  using CToolBar::CToolBar;
  QSize CalcSize(bool) override {
    int n = 0;
    for (int i = 0; i < GetCount(); ++i) n += IsButtonVisible(i) ? 1 : 0;
    // The division rounds up, so an odd last button gets a row: five visible buttons need three.
    return QSize(2 * GetColumnWidth(), (n + 1) / 2 * GetRowHeight());
  }
  void AdjustLocations() override {
    // Counts visible buttons only, so the ones after a hidden button move up. The fourth visible
    // one has k = 3 and lands in column 1, row 1.
    int k = 0;
    for (int i = 0; i < GetCount(); ++i) {
      if (!IsButtonVisible(i)) continue;
      SetButtonRect(i, QRect((k % 2) * GetColumnWidth(), (k / 2) * GetRowHeight(), GetColumnWidth(), GetRowHeight()));
      ++k;
    }
  }
};

TEST_F(ToolbarTest, CustomLayoutPlacesButtonsItself) {
  auto* bar = new GridBar(&frame);
  // Switched on before the buttons are loaded, so the bar is laid out by the overrides from the
  // start.
  bar->EnableCustomLayout(true);
  bar->setOrientation(Qt::Vertical);
  bar->LoadToolBar(&frame, 120, {100, 101, 102, 103, 104}, 442);
  frame.addToolBar(Qt::LeftToolBarArea, bar);
  frame.show();
  qvtest::Pump(10);
  const int c = bar->GetColumnWidth(), r = bar->GetRowHeight();
  ASSERT_GT(c, 0);
  EXPECT_EQ(bar->GetButtonRect(3), QRect(c, r, c, r));
  EXPECT_EQ(bar->CalcSize(true), QSize(2 * c, 3 * r));

  bar->HideButtons(101, 101);
  // With 101 hidden, 102 is the second visible button and moves from the second row to the right
  // of the first.
  EXPECT_EQ(bar->GetButtonRect(2), QRect(c, 0, c, r));
  // Four buttons are left, which fill two rows.
  EXPECT_EQ(bar->CalcSize(true), QSize(2 * c, 2 * r));
  EXPECT_FALSE(bar->GetButtonWidget(1)->isVisible());

  // Its buttons still run and update as any other.
  frame.UpdateCmdUI();
  EXPECT_TRUE(qobject_cast<QToolButton*>(bar->GetButtonWidget(0))->isChecked());
  qobject_cast<QToolButton*>(bar->GetButtonWidget(4))->click();
  EXPECT_EQ(gRan, std::vector<UINT>{104});
}

}  // namespace

namespace {

// The buttons of a toolbar that are shown in the bar or offered by its overflow menu.
std::vector<UINT> Reachable(qv::CToolBar* bar, QMenu* menu) {
  std::vector<UINT> ids;
  for (int i = 0; i < bar->GetCount(); ++i)
    if (!bar->IsSeparator(i) && !bar->IsButtonLeftOut(i) && bar->GetButtonWidget(i)->isVisible())
      ids.push_back(bar->GetItemID(i));
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) ids.push_back(a->data().toUInt());
  // Sorting makes the result independent of where a command was found. An id present both in the
  // bar and in the menu would appear twice, so equality with the full list means exactly once.
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST_F(ToolbarTest, ButtonsWithoutRoomAreReachedThroughTheOverflowMenu) {
  auto* bar = new qv::CToolBar(&frame);
  // The checked (100) and disabled (101) buttons last, where room runs out first.
  ASSERT_TRUE(bar->LoadToolBar(&frame, 59392, {102, 103, 0, 104, 105, 106, 100, 101}, 442));
  frame.addToolBar(bar);
  frame.resize(900, 300);
  frame.show();
  qvtest::Pump(10);
  // The states must be set before the menu is compared with the buttons.
  frame.UpdateCmdUI();
  const std::vector<UINT> all{100, 101, 102, 103, 104, 105, 106};
  ASSERT_NE(bar->GetOverflowButton(), nullptr);
  EXPECT_FALSE(bar->GetOverflowButton()->isVisible());
  EXPECT_TRUE(bar->GetOverflowMenu()->isEmpty());
  EXPECT_EQ(Reachable(bar, bar->GetOverflowMenu()), all);

  frame.resize(150, 300);  // room for about four of the seven
  ASSERT_TRUE(qvtest::WaitUntil([&] { return bar->GetOverflowButton()->isVisible(); }));
  EXPECT_EQ(bar->GetOverflowButton()->text(), QStringLiteral("\u00BB"));
  EXPECT_LE(bar->GetOverflowButton()->geometry().right(), bar->width());
  // Both special buttons must have been left out, or the checks of their menu entries below would
  // prove nothing.
  ASSERT_TRUE(bar->IsButtonLeftOut(bar->CommandToIndex(100)));
  ASSERT_TRUE(bar->IsButtonLeftOut(bar->CommandToIndex(101)));

  // A press on the button opens the menu; every command is still reachable
  // with the state its button shows.
  QTest::mouseClick(bar->GetOverflowButton(), Qt::LeftButton);
  // Asking Qt for the active popup proves that the press really opened a menu.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Reachable(bar, menu), all);
  std::map<UINT, QAction*> items;
  // Keyed by command id; an action without data would be filed under 0, which is not looked up.
  for (QAction* a : menu->actions()) items[a->data().toUInt()] = a;
  EXPECT_TRUE(items[100]->isCheckable() && items[100]->isChecked());
  EXPECT_TRUE(items[100]->isEnabled());
  EXPECT_FALSE(items[101]->isEnabled());
  EXPECT_EQ(items[101]->text(), "tip 101");  // no picture: the command's text

  items[100]->trigger();
  menu->close();
  EXPECT_EQ(gRan, std::vector<UINT>{100});
  // The update pass keeps what the button shows: still checked.
  frame.UpdateCmdUI();
  EXPECT_TRUE(qobject_cast<QToolButton*>(bar->GetButtonWidget(bar->CommandToIndex(100)))->isChecked());
  frame.check100 = false;
  frame.enable101 = true;
  frame.UpdateCmdUI();
  items.clear();
  // The entries are collected again, so the test does not depend on the old actions surviving the
  // update pass.
  for (QAction* a : bar->GetOverflowMenu()->actions()) items[a->data().toUInt()] = a;
  EXPECT_FALSE(items[100]->isChecked());
  ASSERT_TRUE(items[101]->isEnabled());
  items[101]->trigger();
  EXPECT_EQ(gRan, (std::vector<UINT>{100, 101}));

  // Wide again: every button in the bar, no overflow.
  frame.resize(900, 300);
  // The layout follows the new size through the event loop, so the test waits for the result.
  ASSERT_TRUE(qvtest::WaitUntil([&] { return !bar->GetOverflowButton()->isVisible(); }));
  EXPECT_FALSE(bar->IsButtonLeftOut(bar->CommandToIndex(101)));
  EXPECT_TRUE(bar->GetOverflowMenu()->isEmpty());
}

// Outside a main window Qt would open a popup of its own, without the
// buttons (they are widgets): the bar's menu opens there too.
TEST_F(ToolbarTest, ABarOutsideAMainWindowOpensTheSameMenu) {
  QWidget host;
  // The parent is a plain widget, yet the commands still belong to the frame passed to
  // LoadToolBar.
  auto* bar = new qv::CToolBar(&host);
  ASSERT_TRUE(bar->LoadToolBar(&frame, 59393, {102, 103, 104, 105, 106}, 442));
  // Too narrow for five buttons, so the overflow button has to appear.
  bar->setGeometry(0, 0, 70, 30);
  host.resize(70, 30);
  host.show();
  ASSERT_TRUE(qvtest::WaitUntil([&] { return bar->GetOverflowButton()->isVisible(); }));
  QTest::mouseClick(bar->GetOverflowButton(), Qt::LeftButton);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_EQ(menu, bar->GetOverflowMenu());
  EXPECT_EQ(Reachable(bar, menu), (std::vector<UINT>{102, 103, 104, 105, 106}));
  menu->actions().last()->trigger();
  menu->close();
  // The command reached the frame even though the bar is not inside it.
  EXPECT_EQ(gRan, std::vector<UINT>{106});
}

}  // namespace
