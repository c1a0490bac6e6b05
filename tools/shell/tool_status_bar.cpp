#include "tools/shell/tool_status_bar.h"

#include <QString>

#include "core/dialog_util.h"
#include "kxuilib/base/ribbon_slider.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/toolbar_images.h"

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
  slider->SetPageSize(150);
  slider->SetRange(0, 3000);
  slider->SetPos(1500, false);
  bar->AddElement(ID_TOOL_STATUS_ZOOM_SLIDER, slider, true);
  out->bar = bar;
  out->slider = slider;
  out->zoomPane = zoomPane;
  return zoomPane != nullptr;
}

int ToolZoomToSliderPos(float zoom) {
  const int z = int(zoom * 100);
  return z <= 100 ? z * 15 : z + 1400;
}

float ToolSliderPosToZoom(int pos) {
  int z = pos > 1500 ? pos - 1400 : pos / 15;
  // Below one percent the integer division would give 0: 5 % is the least.
  if (z < 5) z = 5;
  return z * 0.01f;
}

void ShowZoomPercent(qv::CStatusBarPane* pane, float zoom) {
  if (!pane) return;
  pane->SetText(QString::asprintf(" %0.0f%%", double(zoom) * 100));
  pane->Redraw();
}
