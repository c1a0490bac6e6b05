// The layout windows' shared pieces: zoom presets and their check marks, the
// slider's page size, the auto-repeat timers, the status bar, tips and menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "kxuilib/base/ribbon_bar.h"
#include "kxuilib/view/layered_view_wnd.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/status_bar.h"
#include "tools/layout/common/layout_window_kit.h"
#include "tools/layout/common/tests/layout_test_env.h"

namespace {

// The private home and the application come first, since the tests create real windows.
class WindowKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::PrivateHome();
    shelltest::App();
  }
};

TEST_F(WindowKitTest, EachPresetChecksOnlyAtItsOwnZoom) {
  // Both arrays run parallel to the preset table and repeat its values by hand. A preset added,
  // removed or moved there needs the same change here, as the loop takes its count from the table.
  const int percents[] = {10, 25, 50, 100, 150, 200, 300, 400, 600, 800, 1200, 1600};
  const UINT ids[] = {33193, 33194, 33191, 33195, 33196, 33197, 33198, 33199, 33210, 33211, 33212, 33213};
  for (int i = 0; i < kToolZoomPresetCount; ++i) {
    const ST_ToolZoomPreset& z = kToolZoomPresets[i];
    EXPECT_EQ(z.id, ids[i]);
    EXPECT_EQ(z.percent, percents[i]);
    // Compares addresses: the lookup hands out the table's own entry, not a copy.
    EXPECT_EQ(FindToolZoomPreset(z.id), &z);
    // The zoom the preset's slider position gives checks that preset alone.
    const float zoom = ToolSliderPosToZoom(z.pos);
    // Position to zoom and back must return the same position, or choosing a preset would leave
    // the slider beside its mark.
    EXPECT_EQ(ToolZoomToSliderPos(zoom), z.pos) << z.percent;
    // Each preset's zoom is held against all presets, so exactly one match is allowed and
    // neighbours such as 10 and 25 percent cannot both be checked.
    for (const ST_ToolZoomPreset& other : kToolZoomPresets)
      EXPECT_EQ(ToolZoomPresetChecked(zoom, other.percent), &other == &z) << z.percent << " " << other.percent;
  }
  // Automatic has no fixed percentage and so no entry in the table.
  EXPECT_EQ(FindToolZoomPreset(ID_TOOL_ZOOM_AUTO), nullptr);
  // Exact: 100.5 % is no preset.
  EXPECT_FALSE(ToolZoomPresetChecked(1.005f, 100));
  EXPECT_TRUE(ToolAutoZoomChecked(0.37f, 0.37f));
  EXPECT_FALSE(ToolAutoZoomChecked(0.37f, 0.38f));
}

TEST_F(WindowKitTest, PageSizeRuleAndZoomMenu) {
  EXPECT_EQ(ToolZoomPageSize(0), 150);
  // The step lies exactly at 1500: 1499 still gives 150, 1500 already gives 10.
  EXPECT_EQ(ToolZoomPageSize(1499), 150);
  EXPECT_EQ(ToolZoomPageSize(1500), 10);
  EXPECT_EQ(ToolZoomPageSize(3000), 10);
  const qv::MenuTable menu = ToolZoomMenu();
  // Automatic and the twelve presets.
  ASSERT_EQ(menu.size(), 13u);
  EXPECT_EQ(menu[0].id, 33189u);
  EXPECT_EQ(QString::fromUtf16(menu[0].text), "Automatic");
  EXPECT_EQ(menu[12].id, 33213u);
  const qv::MenuTable spaced = ToolZoomMenu(true);
  ASSERT_EQ(spaced.size(), 14u);
  // The extra entry is a separator, id 0, directly after Automatic.
  EXPECT_EQ(spaced[1].id, 0u);
}

TEST_F(WindowKitTest, PresetsSliderAndTimersMoveTheView) {
  qv::CFrameWnd frame;
  ST_ToolStatusBar bar;
  ASSERT_TRUE(CreateLayoutStatusBar(&frame, &bar));
  // The three picture elements before the zoom pane.
  for (UINT id : {32966u, 32969u, 32965u}) EXPECT_NE(bar.bar->FindPane(id), nullptr) << id;
  auto* view = new CLayeredViewWnd(&frame);
  frame.setCentralWidget(view);
  frame.resize(800, 600);
  frame.show();
  ASSERT_TRUE(view->GetCanvas().CreateCanvas(RGBQUAD{255, 255, 255, 255}, 400, 300));
  EXPECT_TRUE(ApplyToolZoomPreset(33197, view, bar.slider, bar.zoomPane));
  EXPECT_FLOAT_EQ(view->GetZoom(), 2.f);
  // 200 percent lies at slider position 1600. One preset call has to move the view, the slider and
  // the pane's text together.
  EXPECT_EQ(bar.slider->GetPos(), 1600);
  EXPECT_EQ(bar.zoomPane->GetText(), " 200%");
  // An id that is no preset is refused, so a caller can pass commands through and go on when the
  // answer is false.
  EXPECT_FALSE(ApplyToolZoomPreset(31011, view, bar.slider, bar.zoomPane));
  // The auto-repeat buttons' timers step the view; other timers are not theirs.
  EXPECT_TRUE(HandleToolZoomTimer(ID_TOOL_ZOOM_IN, view));
  EXPECT_GT(view->GetZoom(), 2.f);
  const float in = view->GetZoom();
  EXPECT_TRUE(HandleToolZoomTimer(ID_TOOL_ZOOM_OUT, view));
  EXPECT_LT(view->GetZoom(), in);
  EXPECT_FALSE(HandleToolZoomTimer(2, view));
  // Check marks through the frame's commands.
  AddToolZoomPresetCommands(
      &frame, [view]() -> CLayeredViewWnd* { return view; },
      [&](UINT id) { ApplyToolZoomPreset(id, view, bar.slider, bar.zoomPane); },
      [](CLayeredViewWnd* v) {
        // The automatic zoom depends on the view's present size, so it is computed anew at each
        // check instead of being remembered.
        return ToolAutoZoomChecked(v->GetZoom(), v->GetCanvas().GetAutoZoom(v->width(), v->height()));
      });
  QAction* quarter = frame.GetAction(33194);
  QAction* full = frame.GetAction(33195);
  // Goes through the callback registered above, so the slider must follow as well: 25 percent is
  // position 375.
  frame.RunCommand(33194);
  EXPECT_FLOAT_EQ(view->GetZoom(), 0.25f);
  EXPECT_EQ(bar.slider->GetPos(), 375);
  EXPECT_TRUE(quarter->isChecked());
  EXPECT_FALSE(full->isChecked());
  ApplyToolZoomSlider(view, bar.slider, bar.zoomPane);
  bar.slider->SetPos(1700, true);
  ApplyToolZoomSlider(view, bar.slider, bar.zoomPane);
  // 100 positions beyond 1600 add another 100 percent here, so 1700 gives a zoom of 3.
  EXPECT_FLOAT_EQ(view->GetZoom(), 3.f);
  frame.close();
}

TEST_F(WindowKitTest, TipsAndMenuTexts) {
  struct Tip {
    UINT id;
    const char* text;
  };
  const Tip tips[] = {{31011, "Zoom in"}, {33003, "Modify picture"}, {33218, "Email..."}, {33219, "Print..."},
                      {32980, "Add text"}, {33104, "Add picture"}};
  for (const Tip& t : tips) {
    // The starting text shows that the call replaces what it finds and does not merely return
    // true.
    QString text = "old";
    EXPECT_TRUE(GetLayoutToolTipText(t.id, text));
    EXPECT_EQ(text, t.text);
  }
  QString kept = "kept";
  // This id also answers true but leaves the text alone, so the return value does not tell whether
  // a text was set.
  EXPECT_TRUE(GetLayoutToolTipText(33392, kept));
  EXPECT_EQ(kept, "kept");

  qv::CFrameWnd frame;
  const qv::MenuTable background = LayoutBackgroundMenu();
  qv::CQVMenu* menu = qv::BuildMenu(&frame, background);
  // The menu is translated with the same table it was built from; the two calls belong together.
  TranslateLayoutMenu(menu, background);
  QStringList texts;
  for (QAction* a : menu->actions()) texts << a->text();
  EXPECT_EQ(texts, (QStringList{"Replace background...", "Replace background (Inside)...", "Color...",
                                "Automatic transparency", QString::fromUtf8("Rotate 90°"), "Custom canvas size..."}));
  const qv::MenuTable popup = LayoutPopupMenu();
  qv::CQVMenu* p = qv::BuildMenu(&frame, popup);
  TranslateLayoutMenu(p, popup);
  ASSERT_GE(p->actions().size(), 3);
  EXPECT_EQ(p->actions()[2]->text(), "Window");
  ASSERT_NE(p->actions()[2]->menu(), nullptr);
  EXPECT_EQ(p->actions()[2]->menu()->actions().size(), 2);
  EXPECT_EQ(qv::FindMenuItem(p, 33219)->text(), "Print...");
  // The menus are deleted while the frame they were built for still exists.
  delete menu;
  delete p;
}

TEST_F(WindowKitTest, MenuCaptionButtonPopsTheTranslatedPopupBelowIt) {
  qv::CFrameWnd frame;
  auto* caption = new CQVRibbonBar(&frame);
  ASSERT_TRUE(caption->Create(&frame));
  CQVCaptionButton* button = caption->AddCaptionButton("Menu", "Menu", ID_LAYOUT_MENU_BUTTON, QIcon());
  frame.resize(600, 400);
  frame.show();
  // The menu is placed by the button's rectangle on screen, which is meaningful only once the
  // button is laid out and visible.
  ASSERT_TRUE(shelltest::WaitUntil([button] { return button->isVisible(); }));
  EXPECT_FALSE(ShowCaptionButtonMenu(&frame, caption, 33003));
  ASSERT_TRUE(ShowCaptionButtonMenu(&frame, caption, ID_LAYOUT_MENU_BUTTON));
  qv::CQVMenu* shown = nullptr;
  ASSERT_TRUE(shelltest::WaitUntil([&] {
    // The popup may be a child of the frame or a window of its own, so both places are searched.
    for (qv::CQVMenu* m : frame.findChildren<qv::CQVMenu*>())
      if (m->isVisible()) shown = m;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = dynamic_cast<qv::CQVMenu*>(w); m && m->isVisible()) shown = m;
    return shown != nullptr;
  }));
  EXPECT_EQ(shown->actions().value(0)->text(), "Editor");
  // A QRect's bottom is its last row inside, so + 1 is the first row below the button and + 2 the
  // gap. A button whose last row is 29 puts the menu at 32.
  EXPECT_EQ(shown->pos().y(), button->GetScreenRect().bottom() + 1 + 2);
  shown->close();
  frame.close();
}

}  // namespace
