/*
 * Builds the caption and status bars of the tool windows and carries the zoom between view, slider
 * and percentage text. The slider runs along two straight lines that meet at 1500 (100 %): 15
 * positions per percent below, one per percent above. Updating goes from the view to the slider,
 * applying from the slider or a menu command to the view; the text is then read from the view. One
 * preset table feeds the menu, its commands and their check marks.
 */
#include "tools/shell/tool_status_bar.h"

#include <QString>

#include "core/dialog_util.h"
#include "kxuilib/base/ribbon_bar.h"
#include "kxuilib/base/ribbon_slider.h"
#include "kxuilib/view/layered_view_wnd.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/toolbar_images.h"
#include "tools/shell/quorvane_tools_app.h"

bool CreateToolStatusBar(qv::CFrameWnd* frame, const std::vector<ST_StatusIconPane>& icons, UINT zoomIcon,
                         ST_ToolStatusBar* out) {
  using coreui::Tr;
  auto* bar = new qv::CStatusBar(frame);
  bar->setObjectName(QStringLiteral("StatusBar"));
  frame->setStatusBar(bar);
  bar->AddPane(ID_TOOL_STATUS_READY, Tr(u"Ready"), true, QIcon(), Tr(u"Select Tool: Round Rect"));
  bar->AddSeparator();
  bar->AddPane(ID_TOOL_STATUS_INFO, QString(), true);
  bar->AddSeparator();
  bar->AddPane(ID_TOOL_STATUS_XY, QString(), true, QIcon(), QStringLiteral("X:Y=0000:0000"));
  bar->AddSeparator();
  bar->AddPane(ID_TOOL_STATUS_OTHER, QString(), true, QIcon(),
               QStringLiteral("0000:0000===>0000:0000(W=0000,H=0000,W/H=0.000)"));
  bar->AddSeparator();
  // The text panes give way on a narrow screen, so the zoom controls stay in view.
  for (UINT id : {ID_TOOL_STATUS_READY, ID_TOOL_STATUS_INFO, ID_TOOL_STATUS_XY, ID_TOOL_STATUS_OTHER})
    if (qv::CStatusBarPane* p = bar->FindPane(id)) {
      p->setMinimumWidth(24);
      p->setSizePolicy(QSizePolicy::Preferred, p->sizePolicy().verticalPolicy());
    }
  for (const ST_StatusIconPane& p : icons)
    bar->AddPane(p.id, Tr(p.text), false, qv::LoadIconResource(p.icon), Tr(p.text), true);
  qv::CStatusBarPane* zoomPane = bar->AddPane(ID_TOOL_STATUS_ZOOM_PANE, QStringLiteral("100%"), false,
                                               qv::LoadIconResource(zoomIcon), QStringLiteral("1000%"), true);
  auto* slider = new CQVRibbonSlider(ID_TOOL_STATUS_ZOOM_SLIDER, 100, 0);
  slider->SetZoomButtons(true);
  slider->SetPageSize(ToolZoomPageSize(0));
  // The upper end is 1600 %, as 3000 - 1400. The range comes before the position so that 1500 lies
  // inside it.
  slider->SetRange(0, 3000);
  slider->SetPos(1500, false);
  bar->AddElement(ID_TOOL_STATUS_ZOOM_SLIDER, slider, true);
  out->bar = bar;
  out->slider = slider;
  out->zoomPane = zoomPane;
  return zoomPane != nullptr;
}

int ToolZoomToSliderPos(float zoom) {
  // 0.5 gives 50 * 15 = 750 and 4.0 gives 400 + 1400 = 1800. Both branches would give 1500 at 100
  // %, so there is no jump.
  const int z = int(zoom * 100);
  return z <= 100 ? z * 15 : z + 1400;
}

float ToolSliderPosToZoom(int pos) {
  // Position 1800 gives 400 %. Below 1500 the division drops the rest, so 750 to 764 all give 50
  // %.
  int z = pos > 1500 ? pos - 1400 : pos / 15;
  // Below one percent the integer division would give 0: 5 % is the least.
  if (z < 5) z = 5;
  // In double, then stored: z * 0.01f would make 10 % 0.099999994, which no
  // "10%" check mark and no slider position 150 would match again.
  return float(z * 0.01);
}

void ShowZoomPercent(qv::CStatusBarPane* pane, float zoom) {
  if (!pane) return;
  // This rounds while the slider truncates: a zoom of 0.666 reads 67% but puts the slider at 66 *
  // 15 = 990.
  pane->SetText(QString::asprintf(" %0.0f%%", double(zoom) * 100));
  pane->Redraw();
}

// The position sets the zoom and the percentage only the check mark, so the two must agree through
// ToolSliderPosToZoom: 2600 - 1400 = 1200. A row where they differ would never show its mark.
const ST_ToolZoomPreset kToolZoomPresets[kToolZoomPresetCount] = {
    {33193, 150, 10, u"10%"},     {33194, 375, 25, u"25%"},     {33191, 750, 50, u"50%"},
    {33195, 1500, 100, u"100%"},  {33196, 1550, 150, u"150%"},  {33197, 1600, 200, u"200%"},
    {33198, 1700, 300, u"300%"},  {33199, 1800, 400, u"400%"},  {33210, 2000, 600, u"600%"},
    {33211, 2200, 800, u"800%"},  {33212, 2600, 1200, u"1200%"}, {33213, 3000, 1600, u"1600%"},
};

const ST_ToolZoomPreset* FindToolZoomPreset(UINT id) {
  for (const ST_ToolZoomPreset& z : kToolZoomPresets)
    if (z.id == id) return &z;
  return nullptr;
}

// Exact on purpose of the mark: a fitted zoom of 0.503 must not tick 50%. The casts drop any extra
// precision of the intermediate result, so two plain floats are compared.
bool ToolZoomPresetChecked(float zoom, int percent) { return float(zoom * 100.f) == float(percent); }

bool ToolAutoZoomChecked(float zoom, float autoZoom) { return float(zoom * 100.f) == float(autoZoom * 100.f); }

// Either size moves the zoom by ten percentage points: 150 / 15 below 100 %, 10 / 1 from there up.
int ToolZoomPageSize(int sliderPos) { return sliderPos >= 1500 ? 10 : 150; }

void UpdateToolZoomSlider(CLayeredViewWnd* view, qv::CZoomSlider* slider, qv::CStatusBarPane* pane) {
  if (!view || !slider) return;
  slider->SetPageSize(ToolZoomPageSize(slider->GetPos()));
  slider->SetPos(ToolZoomToSliderPos(view->GetZoom()), true);
  ShowZoomPercent(pane, view->GetZoom());
}

void ApplyToolZoomSlider(CLayeredViewWnd* view, qv::CZoomSlider* slider, qv::CStatusBarPane* pane) {
  const int pos = slider ? slider->GetPos() : 0;
  // A missing slider also reads as 0, so this one test guards the slider calls below.
  if (pos == 0 || !view) return;
  slider->SetPageSize(ToolZoomPageSize(pos));
  view->SetZoom(ToolSliderPosToZoom(pos));
  view->ZoomView();
  ShowZoomPercent(pane, view->GetZoom());
}

bool ApplyToolZoomPreset(UINT id, CLayeredViewWnd* view, qv::CZoomSlider* slider, qv::CStatusBarPane* pane) {
  if (!view) return false;
  if (id == ID_TOOL_ZOOM_AUTO) {
    view->ZoomFit();
    ShowZoomPercent(pane, view->GetZoom());
    return true;
  }
  const ST_ToolZoomPreset* z = FindToolZoomPreset(id);
  if (!z || !slider) return false;
  // The slider must move first, because the next call reads the zoom back from it: 300% sets 1700,
  // and 1700 - 1400 gives 3.0.
  slider->SetPos(z->pos, true);
  ApplyToolZoomSlider(view, slider, pane);
  return true;
}

qv::MenuTable ToolZoomMenu(bool separatorAfterAuto) {
  qv::MenuTable items = {{ID_TOOL_ZOOM_AUTO, u"Automatic"}};
  if (separatorAfterAuto) items.emplace_back(0);
  for (const ST_ToolZoomPreset& z : kToolZoomPresets) items.emplace_back(z.id, z.text);
  return items;
}

void PopupToolZoomMenu(qv::CFrameWnd* frame, QWidget* pane, bool separatorAfterAuto) {
  if (!frame || !pane) return;
  qv::CQVMenu* menu = qv::BuildMenu(frame, ToolZoomMenu(separatorAfterAuto));
  // popup() returns at once, so the menu has to outlive this function and delete itself when
  // closed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(pane->mapToGlobal(QPoint(0, 0)));
}

void AddToolZoomPresetCommands(qv::CCmdTarget* target, const std::function<CLayeredViewWnd*()>& view,
                               const std::function<void(UINT id)>& apply,
                               const std::function<bool(CLayeredViewWnd*)>& autoChecked) {
  // The handlers outlive this call and therefore hold copies of the functions. view() is asked
  // again at each update, so a changed view is followed and a null one leaves the item unchecked.
  target->OnCommand(ID_TOOL_ZOOM_AUTO, [apply] { apply(ID_TOOL_ZOOM_AUTO); });
  target->OnUpdate(ID_TOOL_ZOOM_AUTO, [view, autoChecked](qv::CCmdUI* ui) {
    CLayeredViewWnd* v = view();
    ui->SetCheck(v && autoChecked(v));
  });
  for (const ST_ToolZoomPreset& z : kToolZoomPresets) {
    const UINT id = z.id;
    const int percent = z.percent;
    target->OnCommand(id, [apply, id] { apply(id); });
    target->OnUpdate(id, [view, percent](qv::CCmdUI* ui) {
      CLayeredViewWnd* v = view();
      ui->SetCheck(v && ToolZoomPresetChecked(v->GetZoom(), percent));
    });
  }
}

bool HandleToolZoomTimer(UINT_PTR id, CLayeredViewWnd* view) {
  if (id != ID_TOOL_ZOOM_IN && id != ID_TOOL_ZOOM_OUT) return false;
  // Without a view the step is skipped, but the id still counts as handled.
  if (view) view->ZoomStep(id == ID_TOOL_ZOOM_IN ? 1 : -1);
  return true;
}

CQVRibbonBar* CreateToolCaptionBar(qv::CFrameWnd* frame, UINT barId, std::initializer_list<ST_CaptionButton> buttons) {
  auto* bar = new CQVRibbonBar(frame);
  if (!bar->Create(frame, barId)) {
    delete bar;
    return nullptr;
  }
  const auto& images = theToolsApp.m_toolbarImages;
  for (const ST_CaptionButton& b : buttons) {
    const QString text = coreui::Tr(b.text);
    // An unlabelled button gets an empty caption and keeps its text as the hint.
    bar->AddCaptionButton(b.labelled ? text : QString(), text, b.id, images.GetIcon(b.icon));
  }
  return bar;
}
