/*
 * Builds frames with toolbars and dock panes, rearranges them, and checks what is saved on
 * destruction and restored in the next frame. A layout is filed in the registry under the frame's
 * workspace base, and an empty base stores nothing. MakeFrame creates, shows and pumps a frame,
 * and a stored layout has taken effect by the time it returns. The fixture's application names the
 * profile, so it has to be set up before a frame is made. The last test covers the tabbed outlook
 * bar and its right to refuse a tab.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include <memory>

#include "platform/ui/dock_pane.h"
#include "platform/ui/outlook_bar.h"
#include "platform/ui/reg_store.h"
#include "platform/ui/tests/ui_test_app.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/win_app.h"

namespace {

// A frame laid out as its OnCreate builds it: a toolbar, a "Main" pane with
// "Filter" as its tab on the right, a layer pane at the bottom and a pane
// that is never saved.
class PaneFrame : public qv::CFrameWnd {
 public:
  // The base must be known before Create, which comes later in MakeFrame, because it decides which
  // stored layout is looked up.
  explicit PaneFrame(LPCWSTR base) { SetWorkspaceBase(base); }
  int OnCreate() override {
    setCentralWidget(new QLabel("canvas"));
    toolbar = new qv::CToolBar(this);
    toolbar->LoadToolBar(this, 59392, {100, 101}, 1);
    addToolBar(toolbar);
    caption = new QToolBar(this);
    caption->setObjectName("caption");
    // Marks this bar alone, so that a layout saved with both bars hidden brings back the caption
    // but not the toolbar.
    KeepShownOnLoad(caption);
    addToolBar(caption);
    for (auto* p : {&main, &filter, &layer, &info}) *p = new qv::CDockablePane;
    if (!main->Create("Main", this, QSize(140, 140), 32784)) return -1;
    if (!filter->Create("Filter", this, QSize(140, 140), 32773)) return -1;
    if (!layer->Create("Layer", this, QSize(150, 170), 32772, Qt::BottomDockWidgetArea)) return -1;
    // The closing false keeps this pane out of the saved layout.
    if (!info->Create("File Information", this, QSize(400, 600), 59901, Qt::RightDockWidgetArea,
                      qv::PANE_STYLE_ALL, false))
      return -1;
    // Both panes have to be docked before one can be tabbed onto the other. The false leaves
    // "Main" as the front tab.
    filter->AttachToTabWnd(main, false);
    return 0;
  }
  qv::CToolBar* toolbar = nullptr;
  QToolBar* caption = nullptr;  // shown again on every start
  qv::CDockablePane *main = nullptr, *filter = nullptr, *layer = nullptr, *info = nullptr;
};

std::unique_ptr<PaneFrame> MakeFrame(LPCWSTR base) {
  auto frame = std::make_unique<PaneFrame>(base);
  // The unique_ptr owns the frame, so DestroyWindow must not delete it as well.
  frame->m_bAutoDelete = FALSE;
  frame->resize(900, 700);
  EXPECT_TRUE(frame->Create());
  frame->show();
  // Docks get their final geometry from the event loop, so sizes read before this could be stale.
  qvtest::Pump(10);
  return frame;
}

class DockLayoutTest : public qvtest::AppTest {
 protected:
  DockLayoutTest() {
    // A profile of its own, so no earlier run's layouts are found.
    QString profile = QString("LayoutTest%1").arg(QCoreApplication::applicationPid());
    // The process id makes the name differ between runs, for example "LayoutTest4242" for process
    // 4242.
    app.SetProfileName(reinterpret_cast<LPCWSTR>(profile.utf16()));
  }
  qv::CWinApp app;
};

TEST_F(DockLayoutTest, PanesDockTabAndResize) {
  auto frame = MakeFrame(u"");
  // Qt finds a dock in a saved state by its object name, so the id doubles as a name that is the
  // same in the next frame.
  EXPECT_EQ(frame->main->objectName(), "32784");
  EXPECT_EQ(frame->main->GetID(), 32784u);
  EXPECT_EQ(frame->dockWidgetArea(frame->main), Qt::RightDockWidgetArea);
  EXPECT_EQ(frame->dockWidgetArea(frame->layer), Qt::BottomDockWidgetArea);
  EXPECT_TRUE(frame->tabifiedDockWidgets(frame->main).contains(frame->filter));
  EXPECT_TRUE(frame->main->features() & QDockWidget::DockWidgetClosable);

  // Attached without activation: "Main" stays in front.
  QTabBar* tabs = nullptr;
  // QMainWindow makes this tab bar itself and offers no getter for it, so it is recognised by its
  // two tabs, "Main" and "Filter".
  for (QTabBar* t : frame->findChildren<QTabBar*>())
    if (t->count() == 2) tabs = t;
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Main");

  // Beside the layer pane, and a width that a slide-out steps.
  auto* extra = new qv::CDockablePane;
  ASSERT_TRUE(extra->Create("Extra", frame.get(), QSize(100, 100), 5, Qt::BottomDockWidgetArea, 0));
  ASSERT_TRUE(extra->DockPaneBeside(frame->layer));
  qvtest::Pump(10);
  EXPECT_EQ(frame->dockWidgetArea(extra), Qt::BottomDockWidgetArea);
  // Starting past the right edge of the layer pane proves that the two stand side by side and are
  // not tabbed together.
  EXPECT_GE(extra->geometry().left(), frame->layer->geometry().right());
  EXPECT_FALSE(extra->features() & QDockWidget::DockWidgetFloatable);
  EXPECT_FALSE(extra->AttachToTabWnd(extra));

  auto* slide = new qv::CDockablePane;
  ASSERT_TRUE(slide->Create("", frame.get(), QSize(200, 500), 1, Qt::LeftDockWidgetArea, 4));
  qvtest::Pump(10);
  EXPECT_NEAR(slide->GetPaneWidth(), 200, 2);
  // Shrinks to 8 pixels and then jumps back to 240, to show that a narrow step leaves no limit
  // behind. Each width needs a layout pass before it can be read, and 2 pixels of tolerance are
  // allowed.
  for (int w : {180, 60, 20, 8, 240}) {
    slide->SetPaneWidth(w);
    qvtest::Pump(10);
    EXPECT_NEAR(slide->GetPaneWidth(), w, 2);
  }
  // In Qt a null title bar widget means that the default caption is drawn.
  EXPECT_EQ(slide->titleBarWidget(), nullptr);  // wide again: its caption is back

  // Without the resize style the docked width stays what the code sets.
  auto* fixed = new qv::CDockablePane;
  ASSERT_TRUE(fixed->Create("", frame.get(), QSize(150, 300), 2, Qt::LeftDockWidgetArea, qv::PANE_STYLE_CLOSE));
  qvtest::Pump(10);
  EXPECT_EQ(fixed->width(), 150);
  // Equal limits pin the width against dragging, so SetPaneWidth has to move both of them to get
  // from 150 to 40.
  EXPECT_EQ(fixed->minimumWidth(), fixed->maximumWidth());
  fixed->SetPaneWidth(40);
  qvtest::Pump(10);
  EXPECT_EQ(fixed->width(), 40);
}

TEST_F(DockLayoutTest, SavedLayoutComesBackInANewFrameAndBasesStayApart) {
  {
    auto editor = MakeFrame(u"Editor Settings");
    // This and the next changes all differ from what OnCreate builds, so finding them in the next
    // frame can only come from the store.
    editor->filter->DockToFrameWindow(Qt::LeftDockWidgetArea);
    editor->layer->hide();
    editor->info->hide();
    // removeToolBar also hides the bar. Without the show() below, the layout would record it as
    // hidden.
    editor->removeToolBar(editor->toolbar);
    editor->addToolBar(Qt::BottomToolBarArea, editor->toolbar);
    editor->toolbar->show();
    qvtest::Pump(10);
    editor->DestroyWindow();  // saves under its base
  }
  QByteArray stored;
  ASSERT_TRUE(qv::RegReadBinary(qv::AppRegistryPath() + "\\Editor Settings\\Workspace", "Layout", stored));

  auto again = MakeFrame(u"Editor Settings");
  EXPECT_EQ(again->dockWidgetArea(again->filter), Qt::LeftDockWidgetArea);
  EXPECT_FALSE(again->tabifiedDockWidgets(again->main).contains(again->filter));
  EXPECT_TRUE(again->layer->isHidden());
  EXPECT_EQ(again->toolBarArea(again->toolbar), Qt::BottomToolBarArea);
  EXPECT_FALSE(again->info->isHidden());  // never saved: as built

  // Another base has its own layout: the built one.
  auto page = MakeFrame(u"Page Settings");
  EXPECT_EQ(page->dockWidgetArea(page->filter), Qt::RightDockWidgetArea);
  EXPECT_FALSE(page->layer->isHidden());
  // The hidden pane goes into the Page layout only. The third frame, under the Editor base, must
  // still show it.
  page->main->hide();
  page->DestroyWindow();
  again->DestroyWindow();
  auto third = MakeFrame(u"Editor Settings");
  EXPECT_FALSE(third->main->isHidden());
  EXPECT_EQ(third->dockWidgetArea(third->filter), Qt::LeftDockWidgetArea);
}

// A caption bar hidden while the frame served another window is back on the
// next start; a toolbar the user hid stays hidden.
TEST_F(DockLayoutTest, BarKeptShownOnLoadComesBackAfterBeingHidden) {
  {
    auto frame = MakeFrame(u"Crop Settings");
    // Both bars are hidden in the same way, so a difference after the restart comes from
    // KeepShownOnLoad alone.
    frame->caption->hide();
    frame->toolbar->hide();
    frame->DestroyWindow();
  }
  auto again = MakeFrame(u"Crop Settings");
  EXPECT_FALSE(again->caption->isHidden());
  EXPECT_TRUE(again->toolbar->isHidden());
}

TEST_F(DockLayoutTest, DamagedLayoutFallsBackToTheBuiltOne) {
  QString key = qv::AppRegistryPath() + "\\Broken Settings\\Workspace";
  // Three kinds of damage: readable text, a value of no length, and bytes too few to hold a
  // layout.
  for (QByteArray junk : {QByteArray("not a layout at all"), QByteArray(), QByteArray(3, '\xff')}) {
    // Written before the frame is made, so that the frame meets the damaged value during its own
    // start.
    ASSERT_TRUE(qv::RegWriteBinary(key, "Layout", junk));
    auto frame = MakeFrame(u"Broken Settings");
    // A failed load must report FALSE and also leave the docks as they were, which the next lines
    // check.
    EXPECT_FALSE(frame->LoadLayout());
    EXPECT_EQ(frame->dockWidgetArea(frame->filter), Qt::RightDockWidgetArea);
    EXPECT_TRUE(frame->tabifiedDockWidgets(frame->main).contains(frame->filter));
    EXPECT_FALSE(frame->layer->isHidden());
  }
  // A frame without a base stores nothing.
  auto loose = MakeFrame(u"");
  EXPECT_FALSE(loose->SaveLayout());
  EXPECT_FALSE(loose->LoadLayout());
}

class RefusingBar : public qv::COutlookBar {
 public:
  // The index is noted before the answer is given, so refused tabs show up in the list too.
  bool OnBeforeTabActivate(int index) override {
    asked.push_back(index);
    return index != 2;
  }
  std::vector<int> asked;
};

TEST_F(DockLayoutTest, OutlookBarTabsAndTheHookBeforeActivation) {
  auto frame = MakeFrame(u"");
  auto* bar = new RefusingBar;
  ASSERT_TRUE(bar->Create("", frame.get(), QSize(320, 500), 1, Qt::LeftDockWidgetArea, 4));
  // The first tab added becomes the active one without the hook being asked, which is why the list
  // checked below starts with 1.
  for (const char* name : {"Template", "Scene", "Free"}) bar->AddTab(new QLabel(name), name);
  EXPECT_EQ(bar->GetTabCount(), 3);
  EXPECT_EQ(bar->GetActiveTab(), 0);
  EXPECT_EQ(bar->AddTab(nullptr, "none"), -1);

  bar->GetTabButton(1)->click();
  EXPECT_EQ(bar->GetActiveTab(), 1);
  // A click would normally check the button, so a refusal also has to put the check mark back on
  // the active tab.
  bar->GetTabButton(2)->click();  // refused
  EXPECT_EQ(bar->GetActiveTab(), 1);
  EXPECT_TRUE(bar->GetTabButton(1)->isChecked());
  EXPECT_FALSE(bar->GetTabButton(2)->isChecked());
  EXPECT_TRUE(bar->SetActiveTab(0));
  // An index out of range is turned down before the hook is asked, so 5 is missing from the list
  // below.
  EXPECT_FALSE(bar->SetActiveTab(5));
  EXPECT_EQ(bar->asked, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(static_cast<QLabel*>(bar->GetTab(bar->GetActiveTab()))->text(), "Template");

  bar->SetTabText(1, "Scène");
  EXPECT_EQ(bar->GetTabText(1), "Scène");
}

}  // namespace
