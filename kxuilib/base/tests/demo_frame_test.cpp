// A demo frame built the way the suite's windows are: menus, toolbars, tabbed
// panes, a status bar with the zoom slider, the caption bar and documents.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTest>

#include <memory>
#include <vector>

#include "kxuilib/base/tests/demo_windows.h"
#include "platform/ui/menu.h"
#include "platform/ui/skin.h"
#include "platform/ui/skin_icons.h"
#include "platform/ui/tests/ui_fixtures.h"
#include "platform/ui/tests/ui_test_app.h"
#include "platform/ui/win_app.h"

namespace {

using qvtest::DemoFrame;

// Each test gets its own shown frame, with pictures read from a temporary folder that lives as
// long as the fixture.
class DemoFrameTest : public qvtest::AppTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    qv::SetImageResourceRoot(dir.path());
    // The strip has to be on disk before the frame is created and loads its pictures. Its colours
    // differ so that a test can tell which image a button took.
    ASSERT_TRUE(qvtest::WriteStrip(dir, 442, {Qt::red, Qt::green, Qt::blue, Qt::gray, Qt::cyan}));
    frame = std::make_unique<DemoFrame>();
    // The unique_ptr owns the frame, so the frame must not delete itself as well.
    frame->m_bAutoDelete = FALSE;
    frame->resize(1000, 700);
    ASSERT_TRUE(frame->Create("Editor"));
    frame->show();
    qvtest::Pump(10);
  }
  // Takes the menu by its place in the menu bar, without a range check: 0 and 1 are the valid
  // places here.
  QMenu* Menu(int i) { return frame->menuBar()->actions()[i]->menu(); }

  // Members are destroyed in reverse order, so the frame goes before the application object and
  // the folder.
  QTemporaryDir dir;
  qv::CWinApp app;
  std::unique_ptr<DemoFrame> frame;
};

// Checks the frame as it was built, then that the menu and the toolbar both reach the command for
// a new document.
TEST_F(DemoFrameTest, BuildsMenusBarsPanesStatusAndDocuments) {
  EXPECT_EQ(frame->menuBar()->actions().size(), 2);
  EXPECT_EQ(frame->caption->GetCaptionButtonCount(), 3);
  EXPECT_EQ(frame->caption->GetCaptionText(), "Editor");
  EXPECT_EQ(frame->toolBarArea(frame->caption), Qt::TopToolBarArea);
  EXPECT_EQ(frame->toolBarArea(frame->tools), Qt::LeftToolBarArea);
  EXPECT_TRUE(frame->standard->IsLocked());
  EXPECT_TRUE(frame->tabifiedDockWidgets(frame->main).contains(frame->filter));
  EXPECT_EQ(frame->status->FindPane(32958), frame->zoomPane);
  EXPECT_EQ(frame->status->FindElement(32959), frame->slider);
  EXPECT_EQ(frame->zoomPane->GetText(), "100%");

  Menu(0)->actions()[0]->trigger();  // File > New
  qobject_cast<QToolButton*>(frame->standard->GetButtonWidget(0))->click();  // New on the toolbar
  // One document came from the menu and one from the toolbar, so a dead route would leave only
  // one.
  ASSERT_EQ(frame->GetMDIChildren().size(), 2u);
  EXPECT_EQ(frame->GetMDIClient()->viewMode(), QMdiArea::TabbedView);
}

TEST_F(DemoFrameTest, UpdateHandlersDriveMenuToolbarStatusAndCaptionItems) {
  // The update pass is run by hand, so the states below do not depend on when the event loop would
  // get to it.
  frame->UpdateCmdUI();
  // One id in the menu, on the toolbar and in the status bar: no document, no print.
  QAction* print = qv::FindMenuItem(Menu(0), 32965);
  EXPECT_FALSE(print->isEnabled());
  EXPECT_FALSE(frame->standard->GetButtonWidget(1)->isEnabled());
  EXPECT_FALSE(frame->status->FindPane(32965)->isEnabled());
  EXPECT_TRUE(frame->status->FindPane(32961)->isEnabled());  // a static pane nobody handles
  EXPECT_FALSE(frame->status->FindPane(32958)->isEnabled());  // a clickable one nobody handles
  EXPECT_TRUE(qobject_cast<QCheckBox*>(frame->status->FindElement(124))->isChecked());
  EXPECT_TRUE(frame->caption->FindCaptionButton(334)->isEnabled());
  // The caption bar disables a button whose id no handler answers, as well as one whose handler
  // says disabled.
  EXPECT_FALSE(frame->caption->FindCaptionButton(33200)->isEnabled());

  // With a document open the print handler allows the command, and the same three places have to
  // follow.
  frame->NewDocument();
  frame->UpdateCmdUI();
  EXPECT_TRUE(print->isEnabled());
  EXPECT_TRUE(frame->standard->GetButtonWidget(1)->isEnabled());
  frame->status->FindPane(32965)->click();
  EXPECT_EQ(frame->printed, 1);

  // Check marks follow the handlers wherever the id shows.
  frame->status->FindPane(32960)->click();
  EXPECT_TRUE(frame->grid);
  // No UpdateCmdUI call stands between the click and these checks, so running a command has to
  // bring the states up to date by itself.
  EXPECT_TRUE(frame->status->FindPane(32960)->isChecked());
  EXPECT_TRUE(qv::FindMenuItem(Menu(1), 33105)->isChecked());
  // The box starts out checked; the click runs its command, which clears the flag, and the box
  // then shows the cleared flag.
  qobject_cast<QCheckBox*>(frame->status->FindElement(124))->click();
  EXPECT_FALSE(frame->smallFilter);
  EXPECT_FALSE(qobject_cast<QCheckBox*>(frame->status->FindElement(124))->isChecked());

  frame->caption->FindCaptionButton(334)->click();
  EXPECT_EQ(frame->skinMenus, 1);
  QRect r = frame->caption->FindCaptionButton(334)->GetScreenRect();
  // The button's own size must survive the mapping to screen coordinates; the position depends on
  // the desktop and is not checked.
  EXPECT_EQ(r.size(), frame->caption->FindCaptionButton(334)->size());
}

TEST_F(DemoFrameTest, ZoomSliderRoutesItsIdAndSteps) {
  // Setting the inner slider counts as a user's move and runs the id, unlike SetPos below.
  frame->slider->GetSlider()->setValue(750);
  frame->slider->StepUp();
  qobject_cast<QToolButton*>(frame->slider->GetStepButton(false))->click();
  frame->slider->SetPos(1500);  // from code: no command
  frame->slider->SetPos(3000);
  frame->slider->StepUp();      // at the end: nothing moves, nothing runs
  // The trace is 750 from the slider, 900 after a step of 150 up, and 750 after the button steps
  // down. The moves to 1500 and 3000 and the step at the end add no entry.
  EXPECT_EQ(frame->sliderSeen, (std::vector<int>{750, 900, 750}));
  EXPECT_TRUE(frame->slider->GetStepButton(true)->isVisibleTo(frame.get()));
  EXPECT_EQ(frame->slider->GetRangeMax(), 3000);
}

TEST_F(DemoFrameTest, TimerButtonRepeatsWhileHeldAndSpinBoxRoutes) {
  auto* zoom = qobject_cast<QToolButton*>(frame->standard->GetButtonWidget(frame->standard->CommandToIndex(31011)));
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(qvtest::IconColour(zoom->icon()), QColor(Qt::blue));  // image 2 of the strip
  QTest::mousePress(zoom, Qt::LeftButton);
  // The button stays pressed while events are processed, until three ticks show that it repeats
  // and did not fire just once.
  ASSERT_TRUE(qvtest::WaitUntil([&] { return frame->timerIds.size() >= 3; }));
  QTest::mouseRelease(zoom, Qt::LeftButton);
  for (WPARAM id : frame->timerIds) EXPECT_EQ(id, 31011u);
  // The count is taken after the release; more events are then processed to show that the
  // repeating has stopped.
  size_t at = frame->timerIds.size();
  qvtest::Pump(120);
  EXPECT_EQ(frame->timerIds.size(), at);
  EXPECT_EQ(frame->zoomIns, 1);  // the press and release were one click

  QSpinBox* box = CQVToolbarSpinEditBoxButton::FindSpinBox(frame->tools, 33328);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->value(), 50);
  EXPECT_EQ(box->maximum(), 1000);
  // A change from code also emits valueChanged, so it runs the id just as typing or the arrows
  // would.
  box->setValue(120);
  EXPECT_EQ(frame->brushSize, 120);
  // An id with no spin box behind it gives null, which callers have to check.
  EXPECT_EQ(CQVToolbarSpinEditBoxButton::FindSpinBox(frame->tools, 31001), nullptr);
}

TEST_F(DemoFrameTest, FloatCenterPlacesAFloatedPane) {
  // Floating the pane emits topLevelChanged, whose handler places it; the events are processed
  // before the geometry is read.
  frame->main->setFloating(true);
  qvtest::Pump(10);
  QRect outer = frame->geometry();
  // For a frame 1000 wide this expects 600. The tolerance of 2 takes up the cut fractions and the
  // rounding of the centre.
  EXPECT_NEAR(frame->main->width(), outer.width() * 0.6, 2);
  EXPECT_NEAR(frame->main->height(), outer.height() * 0.6, 2);
  EXPECT_NEAR(frame->main->geometry().center().x(), outer.center().x(), 2);
  EXPECT_NEAR(frame->main->geometry().center().y(), outer.center().y(), 2);
}

TEST_F(DemoFrameTest, FullScreenRestoresExactlyTheVisibleBars) {
  // Two bars are hidden beforehand, so a restore that simply showed everything would fail.
  frame->layer->hide();
  frame->tools->hide();
  qvtest::Pump(10);
  std::vector<QWidget*> bars = {frame->menuBar(), frame->caption, frame->standard, frame->tools,
                                frame->main, frame->filter, frame->layer, frame->status};
  std::vector<bool> before;
  // isHidden tells whether the widget itself was hidden, whereas isVisible would also depend on
  // its parents.
  for (QWidget* b : bars) before.push_back(b->isHidden());

  frame->caption->FindCaptionButton(34000)->click();
  qvtest::Pump(10);
  ASSERT_TRUE(frame->IsFullScreen());
  EXPECT_TRUE(frame->isFullScreen());
  for (QWidget* b : bars) EXPECT_TRUE(b->isHidden());
  ASSERT_NE(frame->GetFullScreenBar(), nullptr);
  EXPECT_TRUE(frame->GetFullScreenBar()->isVisible());

  frame->GetFullScreenButton()->click();  // its first button leaves
  qvtest::Pump(10);
  EXPECT_FALSE(frame->IsFullScreen());
  EXPECT_FALSE(frame->isFullScreen());
  EXPECT_FALSE(frame->GetFullScreenBar()->isVisible());
  // The index is printed on failure and names the bar by its place in the list above.
  for (size_t i = 0; i < bars.size(); ++i) EXPECT_EQ(bars[i]->isHidden(), before[i]) << i;

  // A maximised frame comes back maximised.
  frame->showMaximized();
  qvtest::Pump(10);
  frame->ShowFullScreen();
  // The second call leaves the full screen that the first one entered.
  frame->ShowFullScreen();
  qvtest::Pump(10);
  EXPECT_TRUE(frame->isMaximized());
}

// A skin as the core applies it: a new base style, the palette, then the kit.
void ApplySkin(int skin, bool dark, QColor face = QColor(240, 240, 240)) {
  QPalette p;
  // When dark is set, face is ignored and fixed greys are used; face tints the window and the
  // buttons of a light skin only.
  p.setColor(QPalette::Window, dark ? QColor(53, 53, 53) : face);
  p.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
  p.setColor(QPalette::Base, dark ? QColor(58, 58, 58) : Qt::white);
  p.setColor(QPalette::Text, dark ? Qt::white : Qt::black);
  p.setColor(QPalette::Button, dark ? QColor(53, 53, 53) : face.lighter(104));
  p.setColor(QPalette::ButtonText, dark ? Qt::white : Qt::black);
  p.setColor(QPalette::Mid, Qt::gray);
  // The application takes ownership of the new style and deletes the one it had.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(p);
  qv::SetUiSkin(skin, p);
}

// The caption bar with a picture of the line-icon set, a checked and a
// disabled toolbar button: what a skin changes in the bars.
void Dress(DemoFrame* f) {
  // An empty text with a picture makes an icon-only button, so the grabbed image depends on how
  // the icon is coloured.
  f->caption->AddCaptionButton("", "Menu", 33222, qv::LineIcon(QStringLiteral("chevron-down")));
  f->standard->SetButtonStyle(0, qv::TBBS_CHECKED);
  f->standard->SetButtonStyle(1, qv::TBBS_DISABLED);
}

// Compares a window that lived through a skin change with one built under the new skin; a colour
// or icon kept from the old skin shows as a differing pixel.
TEST_F(DemoFrameTest, ALiveSkinChangeRecoloursTheCaptionBarAndToolbarsAsAFreshWindow) {
  ApplySkin(0, false);
  Dress(frame.get());
  qvtest::Pump(20);
  // Kept from the light skin for the last check, which needs a picture from before any change.
  const QImage lightCaption = frame->caption->grab().toImage();
  for (int skin : {1, 2}) {
    SCOPED_TRACE(skin);
    // Skin 1 is dark and so ignores the pink face; skin 2 is light and uses it. Both the fixed
    // greys and a tinted face are covered this way.
    ApplySkin(skin, skin == 1, QColor(255, 200, 230));
    frame->UpdateCmdUI();
    qvtest::Pump(20);
    // Created after ApplySkin, so it has never seen the earlier skin. It lives on the stack and
    // therefore must not delete itself.
    DemoFrame fresh;
    fresh.m_bAutoDelete = FALSE;
    fresh.resize(frame->size());
    ASSERT_TRUE(fresh.Create("Editor"));
    Dress(&fresh);
    fresh.show();
    fresh.UpdateCmdUI();
    qvtest::Pump(20);
    // Images of different sizes are never equal, so a layout difference stops the test here and is
    // not mistaken for a wrong colour.
    ASSERT_EQ(fresh.caption->size(), frame->caption->size());
    ASSERT_EQ(fresh.standard->size(), frame->standard->size());
    EXPECT_EQ(frame->caption->grab().toImage(), fresh.caption->grab().toImage());
    EXPECT_EQ(frame->standard->grab().toImage(), fresh.standard->grab().toImage());
    EXPECT_EQ(frame->tools->grab().toImage(), fresh.tools->grab().toImage());
    fresh.DestroyWindow();
  }
  // Without this, the comparisons above would also pass if the skins changed nothing at all.
  EXPECT_NE(frame->caption->grab().toImage(), lightCaption);
  // Style and palette belong to the whole application, so the light skin is put back for the tests
  // that follow.
  ApplySkin(0, false);
}

}  // namespace
