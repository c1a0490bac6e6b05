/*
 * Runs command ids, update passes, accelerators, posted messages, closing, file drops, tooltips
 * and translated texts through small frames, views and MDI children. Handlers append a short tag
 * to the shared log, so a test sees both who took a command and in what order. The route under
 * test goes from the active view to its frame (with MDI, the active child first) and ends at the
 * application object held by the fixture. Frames must be created before commands are run, and the
 * log is cleared between steps so that an expected list covers one step alone.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <string>
#include <vector>

#include "platform/ui/dialog_bar.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/mdi.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/tests/ui_test_app.h"
#include "platform/ui/win_app.h"

namespace {

using qv::CCmdUI;
// Global because handlers of unrelated objects write to it. It outlives a test, so the fixture
// empties it before the next one.
std::vector<std::string> gLog;

// Its 100 and 101 overlap with handlers nearer the start of the route, so an "app100" entry would
// mean that an earlier handler was passed over. Only 102 is meant to get this far.
class TestApp : public qv::CWinApp {
 public:
  TestApp() {
    for (UINT id : {100u, 101u, 102u}) OnCommand(id, [id] { gLog.push_back("app" + std::to_string(id)); });
  }
};

class TestView : public qv::CView {
 public:
  explicit TestView(const std::string& name) : name_(name) {
    OnCommand(100, [this] { gLog.push_back(name_ + "100"); });
    // The counter shows which view an update pass reached, which the check mark alone could not
    // tell when two views share the rule.
    OnUpdate(500, [this](CCmdUI* ui) {
      ++updates;
      ui->SetCheck(1);
    });
  }
  int updates = 0;

 private:
  std::string name_;
};

class TestFrame : public qv::CFrameWnd {
 public:
  TestFrame() {
    OnCommand(100, [] { gLog.push_back("frame100"); });
    OnCommand(101, [] { gLog.push_back("frame101"); });
    // 205 falls inside this range and also has a handler of its own, registered later. The exact
    // one is expected to win, so 205 logs "exact205" and not "range205".
    OnCommandRange(200, 210, [](UINT id) { gLog.push_back("range" + std::to_string(id)); });
    OnCommand(205, [] { gLog.push_back("exact205"); });
    // Does nothing and logs nothing. It exists so that 300 has a handler but no update rule, while
    // 301 below has a rule but no handler.
    OnCommand(300, [] {});
    OnUpdate(301, [](CCmdUI* ui) { ui->Enable(FALSE); });
    // One rule serves three ids and tells them apart by m_nID. With checked at 311, item 310 gets
    // 0 and item 311 gets 1.
    OnUpdateRange(310, 312, [this](CCmdUI* ui) {
      ui->SetCheck(ui->m_nID == checked);
      ui->SetText(QString("Item %1").arg(ui->m_nID));
    });
  }
  int OnCreate() override { return failCreate ? -1 : 0; }
  // Leaving out the base call is what refuses the close, since the base does the destroying.
  void OnClose() override {
    if (!refuseClose) CFrameWnd::OnClose();
  }
  // Counted and not just flagged, so that a second destruction would show up as 2.
  void OnDestroy() override { ++destroyed; }
  void OnDropFiles(const QStringList& paths) override { dropped = paths; }
  // The text comes in already filled with the action's tooltip, so appending extends it and
  // leaving it alone keeps it.
  BOOL GetToolbarButtonToolTipText(UINT id, QString& text) override {
    if (id == 300) text += "\nmore";
    return TRUE;
  }
  UINT checked = 311;
  bool failCreate = false;
  bool refuseClose = false;
  int destroyed = 0;
  QStringList dropped;
};

class CmdRoutingTest : public ::testing::Test {
 protected:
  // The Qt application has to exist before the test body builds its first widget.
  void SetUp() override {
    qvtest::App();
    gLog.clear();
  }
  TestApp app;
};

// 100 is handled at all three stops, 101 by the frame and the application, 102 by the application
// alone. One log entry for each shows that the first handler ends the route. 103 has no handler,
// so RunCommand reports FALSE.
TEST_F(CmdRoutingTest, ViewFrameApplicationAndFirstHandlerWins) {
  TestFrame frame;
  TestView view("view");
  frame.setCentralWidget(&view);
  frame.SetActiveView(&view);
  ASSERT_TRUE(frame.Create());
  EXPECT_TRUE(frame.RunCommand(100));
  EXPECT_TRUE(frame.RunCommand(101));
  EXPECT_TRUE(frame.RunCommand(102));
  EXPECT_FALSE(frame.RunCommand(103));
  EXPECT_EQ(gLog, (std::vector<std::string>{"view100", "frame101", "app102"}));

  // Without an active view the frame takes it.
  gLog.clear();
  frame.SetActiveView(nullptr);
  frame.RunCommand(100);
  EXPECT_EQ(gLog, std::vector<std::string>{"frame100"});
  frame.setCentralWidget(nullptr);
  view.setParent(nullptr);
}

TEST_F(CmdRoutingTest, RangesAndExactIds) {
  TestFrame frame;
  ASSERT_TRUE(frame.Create());
  // 199 and 211 lie just outside the range and leave no entry, while 200 and 210 show that both
  // ends belong to it.
  for (UINT id : {199u, 200u, 205u, 210u, 211u}) frame.RunCommand(id);
  EXPECT_EQ(gLog, (std::vector<std::string>{"range200", "exact205", "range210"}));

  // An update range: every id in it gets its own state.
  for (UINT id : {310u, 311u, 312u}) frame.GetAction(id);
  frame.UpdateCmdUI();
  EXPECT_FALSE(frame.GetAction(310)->isChecked());
  EXPECT_TRUE(frame.GetAction(311)->isChecked());
  EXPECT_EQ(frame.GetAction(312)->text(), "Item 312");
  // A changed condition is not seen until the next pass, which must also clear the old mark on 311
  // and not only set the new one on 312.
  frame.checked = 312;
  frame.UpdateCmdUI();
  EXPECT_FALSE(frame.GetAction(311)->isChecked());
  EXPECT_TRUE(frame.GetAction(312)->isChecked());
}

// Both kinds of item share the ids 301 and 302. A rule disables the action and the dialog-bar
// control alike, but a missing handler disables only the action.
TEST_F(CmdRoutingTest, UnhandledItemsDisabledDialogBarControlsNever) {
  TestFrame frame;
  auto* bar = new qv::CDialogBar(&frame);
  auto* free = new QPushButton("free", bar);
  auto* ruled = new QPushButton("ruled", bar);
  bar->AddControl(302, free);
  bar->AddControl(301, ruled);
  ASSERT_TRUE(frame.Create());
  for (UINT id : {300u, 301u, 302u}) frame.GetAction(id);
  frame.UpdateCmdUI();
  EXPECT_TRUE(frame.GetAction(300)->isEnabled());   // a handler, no rule
  EXPECT_FALSE(frame.GetAction(301)->isEnabled());  // its rule says no
  EXPECT_FALSE(frame.GetAction(302)->isEnabled());  // nobody handles it
  EXPECT_TRUE(free->isEnabled());
  EXPECT_FALSE(ruled->isEnabled());
  EXPECT_EQ(bar->GetDlgItem(302), free);
  EXPECT_EQ(free->objectName(), "302");

  // A dialog-bar button runs its id through the frame's route.
  ruled->setEnabled(true);
  // The pass above disabled this button through the rule of 301, and a disabled button ignores
  // click(), so it had to be enabled first. Adding it again gives it the id 205.
  bar->AddControl(205, ruled);
  ruled->click();
  EXPECT_EQ(gLog, std::vector<std::string>{"exact205"});
}

TEST_F(CmdRoutingTest, AcceleratorsAndPostedCommandsRoute) {
  TestFrame frame;
  ASSERT_TRUE(frame.Create());
  // Two keys may share one id. F8 is pressed and not F7, to show that the later entry for 207
  // works beside the earlier one.
  frame.SetAccelerators({{QKeySequence("Ctrl+K"), 101}, {QKeySequence("F7"), 207}, {QKeySequence("F8"), 207}});
  frame.show();
  frame.activateWindow();
  QApplication::setActiveWindow(&frame);
  // Activation can arrive late from the window system, so the keys are held back until the frame
  // has it.
  ASSERT_TRUE(qvtest::WaitUntil([&] { return frame.isActiveWindow(); }));
  QTest::keyClick(&frame, Qt::Key_K, Qt::ControlModifier);
  QTest::keyClick(&frame, Qt::Key_F8);
  EXPECT_EQ(gLog, (std::vector<std::string>{"frame101", "range207"}));

  gLog.clear();
  EXPECT_TRUE(frame.PostMessage(WM_COMMAND, 102));
  // MAKELONG(101, 1) is 0x10065. Only the low word, 0x65 or 101, is the command id.
  EXPECT_TRUE(frame.PostMessage(WM_COMMAND, MAKELONG(101, 1)));  // code in the high word
  // Posted commands run from the event loop, so the log fills only while this wait is pumping. The
  // order of posting is kept.
  ASSERT_TRUE(qvtest::WaitUntil([] { return gLog.size() == 2; }));
  EXPECT_EQ(gLog, (std::vector<std::string>{"app102", "frame101"}));
}

TEST_F(CmdRoutingTest, CreateCloseDestroyAndMainWindow) {
  {
    TestFrame failing;
    failing.failCreate = true;
    EXPECT_FALSE(failing.Create());
    EXPECT_FALSE(failing.IsCreated());
  }
  // Allocated on the heap because a closed frame deletes itself. The QPointer turns null at that
  // moment, so the end of the test can watch for the deletion without touching the freed object.
  auto* frame = new TestFrame;
  QPointer<QWidget> alive(frame);
  ASSERT_TRUE(frame->Create("Editor"));
  frame->show();
  QApplication::setActiveWindow(frame);
  ASSERT_TRUE(qvtest::WaitUntil([&] { return app.m_pMainWnd == frame; }));

  frame->refuseClose = true;
  frame->close();
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->destroyed, 0);

  frame->refuseClose = false;
  frame->close();
  EXPECT_EQ(frame->destroyed, 1);
  EXPECT_FALSE(frame->isVisible());
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  // No events have been pumped since close(), so the deferred deletion has not run and the object
  // can still be called here.
  EXPECT_FALSE(frame->DestroyWindow());  // only once
  ASSERT_TRUE(qvtest::WaitUntil([&] { return alive.isNull(); }));  // deleted later
}

TEST_F(CmdRoutingTest, DroppedFilesAndToolTipsAskTheFrame) {
  TestFrame frame;
  ASSERT_TRUE(frame.Create());
  frame.DragAcceptFiles();
  EXPECT_TRUE(frame.acceptDrops());
  QMimeData mime;
  // The middle entry is not a local file and must be left out. The space in the first checks that
  // paths arrive decoded, and the order of the rest is kept.
  mime.setUrls({QUrl::fromLocalFile("/tmp/a b.png"), QUrl("http://example.invalid/x"), QUrl::fromLocalFile("/tmp/c.qvd")});
  frame.show();
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&frame, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&frame, &drop);
  EXPECT_EQ(frame.dropped, (QStringList{"/tmp/a b.png", "/tmp/c.qvd"}));

  frame.GetAction(300)->setToolTip("Open");
  frame.GetAction(301)->setToolTip("Save");
  EXPECT_EQ(frame.GetCommandToolTip(300), "Open\nmore");
  EXPECT_EQ(frame.GetCommandToolTip(301), "Save");
}

// Takes 100 through its view and 101 itself, and logs each activation call as its name, a sign and
// then activated/deactivated.
class TestChild : public qv::CMDIChildWnd {
 public:
  // The parameter hides the member of the same name, so the handler has to say this->name to read
  // the copy that lives as long as the child.
  TestChild(const std::string& name) : name(name), view(new TestView(name)) {
    OnCommand(101, [this] { gLog.push_back(this->name + "101"); });
  }
  int OnCreate() override {
    SetView(view);
    return 0;
  }
  void OnMDIActivate(BOOL on, CWnd* activated, CWnd* deactivated) override {
    // The cast holds because the MDI children in these tests are all of this type. A null window
    // is printed as "-".
    auto nameOf = [](CWnd* w) { return w ? static_cast<TestChild*>(w)->name : std::string("-"); };
    gLog.push_back(name + (on ? "+" : "-") + " " + nameOf(activated) + "/" + nameOf(deactivated));
  }
  std::string name;
  TestView* view;
};

class TestMdiFrame : public qv::CMDIFrameWnd {
 public:
  TestMdiFrame() {
    OnCommand(101, [] { gLog.push_back("mdi101"); });
  }
};

TEST_F(CmdRoutingTest, MdiActiveChildFirstAndActivationReachesBoth) {
  TestMdiFrame frame;
  ASSERT_TRUE(frame.Create());
  EXPECT_EQ(frame.MDIGetActive(), nullptr);
  EXPECT_EQ(frame.GetActiveFrame(), &frame);
  frame.RunCommand(101);
  EXPECT_EQ(gLog, std::vector<std::string>{"mdi101"});

  auto* a = new TestChild("a");
  auto* b = new TestChild("b");
  ASSERT_TRUE(a->Create(&frame, "A"));
  ASSERT_TRUE(b->Create(&frame, "B"));
  frame.show();
  // Creating and showing the children may activate them too. Starting from b and clearing the log
  // afterwards makes the next entries predictable.
  frame.MDIActivate(b);
  gLog.clear();
  frame.MDIActivate(a);
  frame.MDIActivate(b);
  // The child losing activation is told before the one gaining it, and both get the same pair. "b-
  // a/b" reads: b is told off, a comes in, b goes out.
  EXPECT_EQ(gLog, (std::vector<std::string>{"b- a/b", "a+ a/b", "a- b/a", "b+ b/a"}));
  EXPECT_EQ(frame.MDIGetActive(), b);
  EXPECT_EQ(frame.GetActiveFrame(), b);
  EXPECT_EQ(b->view->GetParentFrame(), b);
  EXPECT_EQ(b->view->GetTopLevelFrame(), &frame);

  // The active child's view, then the child, before the frame.
  gLog.clear();
  frame.RunCommand(100);
  frame.RunCommand(101);
  frame.RunCommand(102);
  EXPECT_EQ(gLog, (std::vector<std::string>{"b100", "b101", "app102"}));

  frame.MDINext();
  EXPECT_EQ(frame.MDIGetActive(), a);
  ASSERT_EQ(frame.GetMDIChildren().size(), 2u);
  EXPECT_EQ(frame.GetMDIChildren()[0], a);

  // Closing the active child hands activation to the other without a call
  // on the closed one.
  gLog.clear();
  a->close();
  EXPECT_EQ(frame.MDIGetActive(), b);
  // The closed child is no longer reported as the deactivated one, hence the "-" in second place.
  EXPECT_EQ(gLog, std::vector<std::string>{"b+ b/-"});
  EXPECT_EQ(frame.GetMDIChildren().size(), 1u);
}

TEST_F(CmdRoutingTest, IdlePassReachesTheActiveMdiChild) {
  TestMdiFrame frame;
  ASSERT_TRUE(frame.Create());
  frame.SetIdleUpdateInterval(10);
  auto* a = new TestChild("a");
  auto* b = new TestChild("b");
  ASSERT_TRUE(a->Create(&frame));
  ASSERT_TRUE(b->Create(&frame));
  // The action belongs to the main frame, but the rule for 500 sits in the views. It can become
  // enabled and checked only if the pass goes through the active child.
  QAction* item = frame.GetAction(500);
  frame.show();
  QApplication::setActiveWindow(&frame);
  frame.MDIActivate(b);
  ASSERT_TRUE(qvtest::WaitUntil([&] { return frame.isActiveWindow(); }));
  // Reset after b is active, because earlier passes may have reached a while it was in front.
  a->view->updates = b->view->updates = 0;
  ASSERT_TRUE(qvtest::WaitUntil([&] { return b->view->updates >= 3; }));
  EXPECT_EQ(a->view->updates, 0);
  EXPECT_TRUE(item->isEnabled());
  EXPECT_TRUE(item->isChecked());

  // An inactive frame has no idle pass.
  QApplication::setActiveWindow(nullptr);
  ASSERT_TRUE(qvtest::WaitUntil([&] { return !frame.isActiveWindow(); }));
  // Lets a pass that was already due run out before the count is taken. The 80 ms that follow
  // would hold about eight passes at the 10 ms interval.
  qvtest::Pump(30);
  int at = b->view->updates;
  qvtest::Pump(80);
  EXPECT_EQ(b->view->updates, at);
}

// A plain function, so that its address can be compared with the hook SetUiTranslator hands back.
QString French(const QString& key) { return "fr:" + key; }

TEST_F(CmdRoutingTest, KitTextsGoThroughTheTranslationHook) {
  EXPECT_EQ(qv::UiTr(u"Exit"), "Exit");  // no hook: the key itself
  EXPECT_EQ(qv::SetUiTranslator(French), nullptr);
  EXPECT_EQ(qv::UiTr(u"Exit"), "fr:Exit");
  // Built after the hook is set, so that the texts of the full-screen bar are made through it.
  TestFrame frame;
  ASSERT_TRUE(frame.Create());
  frame.show();
  frame.ShowFullScreen();
  ASSERT_NE(frame.GetFullScreenBar(), nullptr);
  EXPECT_EQ(frame.GetFullScreenBar()->windowTitle(), "fr:Full Screen");
  EXPECT_EQ(frame.GetFullScreenButton()->text(), "fr:Close Full Screen");
  // Without a handler for a full-screen id, its button still leaves.
  frame.GetFullScreenButton()->click();
  EXPECT_FALSE(frame.IsFullScreen());
  // Setting a hook returns the one before it. The hook is shared by the whole process, so it is
  // removed here for the tests that follow.
  EXPECT_EQ(qv::SetUiTranslator(nullptr), &French);
  EXPECT_EQ(qv::UiTr(QString("Exit")), "Exit");
}

}  // namespace
