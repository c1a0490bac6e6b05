// The demo windows of the kit's tests: a frame built the way the suite's
// windows are (menus, caption bar, toolbars, tabbed panes, a status bar with
// the zoom slider, documents).
#pragma once

#include <QSpinBox>
#include <QString>

#include <memory>
#include <vector>

#include "kxuilib/base/docking_control_bar.h"
#include "kxuilib/base/qv_toolbar.h"
#include "kxuilib/base/ribbon_bar.h"
#include "kxuilib/base/ribbon_slider.h"
#include "kxuilib/base/spin_edit_toolbar_button.h"
#include "kxuilib/base/timer_toolbar_button.h"
#include "platform/ui/mdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/status_bar.h"

namespace qvtest {

using qv::CCmdUI;

// Commands reach DemoFrame's handlers by id, so an id changed here must change there too; 57665 is
// the one id that DemoFrame registers nothing for.
inline const qv::MenuTable kDemoMenu = {
    {0, u"File", {{32926, u"New"}, {32965, u"Print"}, {0}, {57665, u"Exit"}}},
    {0, u"View", {{33105, u"Show grid"}, {0, u"Window", {{33125, u"Layer"}}}}},
};

class DemoDoc : public qv::CMDIChildWnd {
 public:
  // The view exists from construction on, so a test can reach it before the window is created;
  // OnCreate hands it to the child window.
  DemoDoc() : view(new qv::CView) {}
  int OnCreate() override {
    SetView(view);
    return 0;
  }
  qv::CView* view;
};

class DemoFrame : public qv::CMDIFrameWnd {
 public:
  // Handlers are registered before any bar exists. The lambdas that use slider, tools and layer
  // read those members when they run, so their commands must not be sent until OnCreate has set
  // them.
  DemoFrame() {
    OnCommand(32926, [this] { NewDocument(); });
    OnCommand(32965, [this] { ++printed; });
    OnUpdate(32965, [this](CCmdUI* ui) { ui->Enable(MDIGetActive() != nullptr); });
    // The status bar pane (32960) and the menu entry (33105) share one flag, so a toggle through
    // either shows in both check marks.
    for (UINT id : {32960u, 33105u}) {
      OnCommand(id, [this] { grid = !grid; });
      OnUpdate(id, [this](CCmdUI* ui) { ui->SetCheck(grid); });
    }
    OnCommand(124, [this] { smallFilter = !smallFilter; });
    OnUpdate(124, [this](CCmdUI* ui) { ui->SetCheck(smallFilter); });
    // Appends the position at each command, so a test can check how many commands came and the
    // order of the values.
    OnCommand(32959, [this] { sliderSeen.push_back(slider->GetPos()); });
    OnCommand(334, [this] { ++skinMenus; });
    OnCommand(31011, [this] { ++zoomIns; });
    OnCommand(33328, [this] { brushSize = CQVToolbarSpinEditBoxButton::FindSpinBox(tools, 33328)->value(); });
    OnCommand(34000, [this] { ShowFullScreen(); });
    // Uses isHidden instead of isVisible because Qt reports a widget as not visible while its
    // parent is not shown, which would make the toggle and the check mark depend on the frame.
    OnCommand(33125, [this] { layer->setVisible(layer->isHidden()); });
    OnUpdate(33125, [this](CCmdUI* ui) { ui->SetCheck(!layer->isHidden()); });
  }

  // Builds the bars from top to bottom. A bar that cannot be created ends the build with -1, and
  // the members set further down then stay null.
  int OnCreate() override {
    qv::LoadMenuBar(this, kDemoMenu);
    caption = new CQVRibbonBar;
    if (!caption->Create(this)) return -1;
    caption->AddCaptionButton("", "Crop", 33200, QIcon());
    caption->AddCaptionButton("", "Skin", 334, QIcon());
    caption->AddCaptionButton("", "Full Screen ( ESC )", 34000, QIcon());

    standard = new CQVToolbar;
    if (!standard->CreateEx(this, 59392)) return -1;
    standard->LoadToolBar({32926, 32965, 0, 31011, 31012}, standardBitmap, standardBitmap, true);
    // The button's command and its timer share the id 31011, so holding it for 30 ms periods adds
    // 31011 to timerIds, while a click counts in zoomIns.
    zoomIn = std::make_unique<CQVTimerToolbarButton>(31011, 2, this, 31011, 30);
    standard->ReplaceButton(31011, *zoomIn);

    tools = new CQVToolbar;
    if (!tools->CreateEx(this, 120, Qt::LeftToolBarArea)) return -1;
    tools->LoadToolBar({31001, 33327, 33328}, toolsBitmap, 0, true);
    CQVToolbarSpinEditBoxButton size(33328, 0, 128, 60);
    size.SetRange(1, 1000);
    size.SetPos(50);
    tools->ReplaceButton(33328, size);

    main = new CQVDockingControlBar;
    filter = new CQVDockingControlBar;
    layer = new CQVDockingControlBar;
    if (!main->Create("Light Shadow", this, QSize(140, 140), 32784)) return -1;
    if (!filter->Create("Filter", this, QSize(140, 140), 32773)) return -1;
    if (!layer->Create("Layer List View", this, QSize(150, 170), 32772, Qt::BottomDockWidgetArea)) return -1;
    // main gets its floating place first; filter is then attached to main, so main must already be
    // created.
    main->FloatCenter(0.6);
    filter->AttachToTabWnd(main, false);

    status = new qv::CStatusBar;
    setStatusBar(status);
    status->AddPane(32961, "Ready", true, QIcon(), "Select Tool: Round Rect");
    status->AddSeparator();
    // The ids 124, 32960, 32965 and 32959 in this bar are the ones the constructor has handlers
    // for.
    status->AddCheckBox(124, "Small File Filter");
    status->AddPane(32960, "Grid", false, QIcon(), "Grid", true);
    status->AddPane(32965, "Print", false, QIcon(), "Print", true);
    zoomPane = status->AddPane(32958, "100%", false, QIcon(), "1000%", true);
    slider = new CQVRibbonSlider(32959, 100, 0);
    slider->SetZoomButtons();
    slider->SetPageSize(150);
    // The range comes before the position, as 1500 is the middle of 0 to 3000.
    slider->SetRange(0, 3000);
    slider->SetPos(1500);
    status->AddElement(32959, slider, true);
    EnableFullScreenMode(34000);
    return 0;
  }

  void NewDocument() {
    // The number is taken before the new window is created, so with no document open the first
    // title is "Untitled 1".
    auto* doc = new DemoDoc;
    if (doc->Create(this, QString("Untitled %1").arg(GetMDIChildren().size() + 1))) doc->show();
  }

  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    // Notes the timer id and still passes the message on, so the base class handles timers as
    // usual.
    if (msg == WM_TIMER) timerIds.push_back(w);
    return CMDIFrameWnd::WindowProc(msg, w, l);
  }

  // OnCreate reads both bitmap ids, so a test that wants other pictures has to set them before it
  // creates the frame.
  UINT standardBitmap = 442;  // the strips the two toolbars take their pictures from
  UINT toolsBitmap = 442;
  CQVRibbonBar* caption = nullptr;
  CQVToolbar* standard = nullptr;
  CQVToolbar* tools = nullptr;
  CQVDockingControlBar *main = nullptr, *filter = nullptr, *layer = nullptr;
  qv::CStatusBar* status = nullptr;
  qv::CStatusBarPane* zoomPane = nullptr;
  CQVRibbonSlider* slider = nullptr;
  std::unique_ptr<CQVTimerToolbarButton> zoomIn;
  bool grid = false;
  // Starts true, so the first update of 124 sets its check mark, unlike grid.
  bool smallFilter = true;
  int printed = 0;
  int skinMenus = 0;
  int zoomIns = 0;
  int brushSize = 0;
  std::vector<int> sliderSeen;
  std::vector<WPARAM> timerIds;
};

}  // namespace qvtest
