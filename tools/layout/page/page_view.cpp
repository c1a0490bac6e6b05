/*
 * Turns mouse, menu and dropped-file input on the page canvas into changes of layers and pages.
 * Layers live in m_canvas and are changed mostly under CQVCanvasLock, followed by
 * RequestRecompose; pages belong to m_pPages, and m_pHost is told to refresh its lists. A page and
 * its layer are tied by the layer id, a slot item and its layer by the index in the stack, so
 * moves in the stack must update both sides. Finished renders are collected by
 * ProcessRenderResults, on a timer or on a posted message.
 */
#include "tools/layout/page/page_view.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QUrl>

#include <algorithm>

#include "core/dialog_util.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "tools/editor/dialogs/layer_dialogs.h"
#include "tools/editor/dialogs/text_sheet.h"
#include "tools/editor/outline_dialog.h"
#include "tools/layout/common/layout_window_kit.h"
#include "tools/layout/dialogs/page_settings.h"
#include "tools/layout/page/page_composition.h"
#include "tools/shell/quorvane_tools_app.h"

using coreui::Tr;

namespace {

bool AskYesNo(QWidget* parent, const WCHAR* text) { return MyMessageBox(Tr(text), parent, QVMB_YESNO) == qv::IDYES; }

// Accepts null, so callers can pass the result of a search unchecked.
bool IsKind(const CLayerInfo* l, int kind) { return l && l->GetType() == kind; }

}  // namespace

CPageView::CPageView(QWidget* parent) : CLayeredViewWnd(parent), m_loading(this) {
  // With history off, DeleteFreeLayer records nothing before it removes a layer.
  SetHistoryOn(false);
  const ST_PageRandomSettings s = LoadPageRandomSettings();
  m_nRandomSizeMin = s.nSizeMin;
  m_nRandomSizeMax = s.nSizeMax;
  m_nRandomAngleMin = s.nAngleMin;
  m_nRandomAngleMax = s.nAngleMax;
  m_nColumns = s.nColumns;
  m_nRows = s.nRows;
  RegisterCommands();
  setMouseTracking(true);
  DragAcceptFiles(true);
  // The timer polls for finished renders; WM_PAGE_RESULTS_READY leads to the same
  // ProcessRenderResults without waiting for the next tick.
  SetTimer(kPageViewResultTimer, kPageViewResultPeriodMs);
}

CPageView::~CPageView() {
  KillTimer(kPageViewResultTimer);
  // Sizes, angles, columns and rows are what the constructor loads and what goes back here; the
  // pixel, unordered and outline switches are not copied into the saved settings.
  ST_PageRandomSettings s;
  s.nSizeMin = m_nRandomSizeMin;
  s.nSizeMax = m_nRandomSizeMax;
  s.nAngleMin = m_nRandomAngleMin;
  s.nAngleMax = m_nRandomAngleMax;
  s.nColumns = m_nColumns;
  s.nRows = m_nRows;
  SavePageRandomSettings(s);
}

// Once this is true, both m_pHost and m_pPages are set, which is why callers use them afterwards
// without a check.
bool CPageView::InPageTool() const { return m_pHost && m_pPages && m_pHost->IsPageToolMain(); }

// 0 also comes back without pages; the code below treats 0 as the free scene and other values as
// layouts with slots.
int CPageView::GetPageMode() const { return m_pPages ? m_pPages->m_nSCT : 0; }

// The positions in nValues are a contract with SetRandomLayout: 0 pixels, 1 columns, 2 rows, 3
// unordered, 4 outline. The second range carries the angles. Change both methods together.
ST_RandomLayout CPageView::GetRandomLayout() const {
  ST_RandomLayout r;
  r.nSizeMin = m_nRandomSizeMin;
  r.nSizeMax = m_nRandomSizeMax;
  r.nSecondMin = m_nRandomAngleMin;
  r.nSecondMax = m_nRandomAngleMax;
  r.nValues[0] = m_bSizeInPixels;
  r.nValues[1] = m_nColumns;
  r.nValues[2] = m_nRows;
  r.nValues[3] = m_bUnordered;
  r.nValues[4] = m_bRandomOutline;
  return r;
}

void CPageView::SetRandomLayout(const ST_RandomLayout& r) {
  m_nRandomSizeMin = r.nSizeMin;
  m_nRandomSizeMax = r.nSizeMax;
  m_nRandomAngleMin = r.nSecondMin;
  m_nRandomAngleMax = r.nSecondMax;
  m_bSizeInPixels = r.nValues[0];
  m_nColumns = r.nValues[1];
  m_nRows = r.nValues[2];
  m_bUnordered = r.nValues[3];
  m_bRandomOutline = r.nValues[4];
}

// ---------------------------------------------------------------- messages

LRESULT CPageView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Both timers handled here return at once, so the base class does not see them; other timers
  // fall through to it.
  if (msg == WM_TIMER && wParam == kPageViewResultTimer) {
    ProcessRenderResults();
    return 0;
  }
  if (msg == WM_TIMER && wParam == kAnimateTimerId) {
    if (m_loading.OnTimer()) update();
    return 0;
  }
  if (msg == WM_PAGE_RESULTS_READY) {
    ProcessRenderResults();
    return 0;
  }
  return CLayeredViewWnd::WindowProc(msg, wParam, lParam);
}

void CPageView::OnUpdateZoomUI() {
  if (m_pHost) m_pHost->UpdateZoomSlider();
}

// ---------------------------------------------------------------- commands

void CPageView::RegisterCommands() {
  // These two helpers are local, so the handlers below capture them by copy with [=]; a capture by
  // reference would dangle once RegisterCommands returns.
  auto notCanvas = [this] { return m_canvas.GetCurrentLayer() && !m_canvas.IsCanvasLayer(); };
  auto locked = [this] {
    CLayerInfo* l = m_canvas.GetCurrentLayer();
    return l && l->GetLocked();
  };
  OnCommand(ID_PAGEVIEW_VISIBLE, [] {});
  OnCommand(ID_PAGEVIEW_DUPLICATE, [this] { DuplicateLayer(); });
  OnUpdate(ID_PAGEVIEW_DUPLICATE, [=](qv::CCmdUI* ui) { ui->Enable(notCanvas() && m_nCurrentKind != LAYER_SLOT); });
  OnCommand(ID_PAGEVIEW_DELETE, [this] { OnDeleteCommand(); });
  OnUpdate(ID_PAGEVIEW_DELETE, [=](qv::CCmdUI* ui) { ui->Enable(notCanvas()); });
  OnCommand(ID_PAGEVIEW_FRONT, [=] {
    if (!locked()) BringLayerForward();
  });
  OnUpdate(ID_PAGEVIEW_FRONT,
           [=](qv::CCmdUI* ui) { ui->Enable(notCanvas() && !m_canvas.GetLayeredManage().IsLast()); });
  OnCommand(ID_PAGEVIEW_BACK, [=] {
    if (!locked()) SendLayerBackward();
  });
  // Unlike its neighbours this test does not ask notCanvas; the two position checks of the layer
  // stack decide alone.
  OnUpdate(ID_PAGEVIEW_BACK, [this](qv::CCmdUI* ui) {
    const CLayeredManage& m = m_canvas.GetLayeredManage();
    ui->Enable(!m.IsBegin() && !m.IsBeginAfter());
  });
  OnCommand(ID_PAGEVIEW_LOCKED, [this] { ToggleLock(); });
  OnUpdate(ID_PAGEVIEW_LOCKED, [=](qv::CCmdUI* ui) {
    ui->Enable(notCanvas());
    ui->SetCheck(locked() ? 1 : 0);
  });
  OnCommand(ID_PAGEVIEW_OPTIONS, [this] { OnLayerOptions(); });
  OnUpdate(ID_PAGEVIEW_OPTIONS, [=](qv::CCmdUI* ui) { ui->Enable(notCanvas() && m_nCurrentKind != LAYER_SLOT); });
  OnCommand(ID_PAGEVIEW_SHADOW, [this] { OnAddShadow(); });
  OnUpdate(ID_PAGEVIEW_SHADOW, [=](qv::CCmdUI* ui) { ui->Enable(notCanvas() && !locked()); });
  OnCommand(ID_PAGEVIEW_OUTLINE, [this] { OnAddOutline(); });
  OnUpdate(ID_PAGEVIEW_OUTLINE, [=](qv::CCmdUI* ui) {
    ui->Enable(notCanvas() && m_nCurrentKind != LAYER_SLOT && m_nCurrentKind != LAYER_MATERIAL);
  });
  OnCommand(ID_PAGEVIEW_EDIT_TEXT, [this] { OnEditText(); });
  OnUpdate(ID_PAGEVIEW_EDIT_TEXT, [this](qv::CCmdUI* ui) { ui->Enable(m_nCurrentKind == LAYER_TEXT); });
}

// Builds the menu from a table and takes the state of an entry from the update handler of its
// command, so enabling rules stay in RegisterCommands. Slot layers get no menu.
void CPageView::OnLayerContextMenu(QPoint screen) {
  if (!InPageTool() || m_nCurrentKind == LAYER_SLOT) return;
  struct Item {
    UINT id;
    const WCHAR* key;
    bool dots;
    bool separatorAfter;
  };
  static const Item kItems[] = {
      {ID_PAGEVIEW_LOCKED, u"Locked", false, true},    {ID_PAGEVIEW_DUPLICATE, u"Duplicate", false, false},
      {ID_PAGEVIEW_DELETE, u"Delete", false, true},    {ID_PAGEVIEW_FRONT, u"Front", false, false},
      {ID_PAGEVIEW_BACK, u"Back", false, true},        {ID_PAGEVIEW_EDIT_TEXT, u"Text", true, true},
      {ID_PAGEVIEW_SHADOW, u"Add shadow", true, false}, {ID_PAGEVIEW_OUTLINE, u"Add outline", true, false},
      {ID_PAGEVIEW_OPTIONS, u"Options", true, false},
  };
  // The menu's states come from the update handlers above; its commands run
  // on this view whatever the frame's route.
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("Layer List View"));
  // popup returns while the menu is still open, so the menu lives on the heap and deletes itself
  // when closed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const Item& it : kItems) {
    QAction* a = menu->addAction(Tr(it.key) + (it.dots ? QStringLiteral("...") : QString()));
    a->setData(it.id);
    qv::CCmdUI ui(it.id);
    // With a CCmdUI, OnCmdMsg asks for the state of the command; with null, as in the triggered
    // handler below, it runs it.
    OnCmdMsg(it.id, &ui);
    if (ui.IsEnableSet()) a->setEnabled(ui.IsEnabled());
    if (ui.IsCheckSet()) {
      a->setCheckable(true);
      a->setChecked(ui.GetCheck() != 0);
    }
    const UINT id = it.id;
    connect(a, &QAction::triggered, this, [this, id] { OnCmdMsg(id, nullptr); });
    if (it.separatorAfter) menu->addSeparator();
  }
  menu->popup(screen);
}

int CPageView::IsCurrentLayerPage() {
  if (!InPageTool()) return 0;
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  return l && m_pPages->FindPageByLayer(l->GetId()) != -1 ? 1 : 0;
}

bool CPageView::DeleteFreeLayer() {
  bool removed = false;
  {
    // The inner block ends the lock before the recompose request. Canvas, locked, slot and frame
    // overlay layers are refused, and then nothing is marked as changed.
    CQVCanvasLock lock(m_canvas);
    CLayerInfo* l = m_canvas.GetCurrentLayer();
    if (l && !m_canvas.IsCanvasLayer() && !l->GetLocked() && l->GetType() != LAYER_SLOT &&
        l->GetType() != LAYER_FRAME_OVERLAY) {
      // The history entry needs the layer's data, so it is made before RemoveLayer takes the layer
      // away.
      if (IsHistoryOn()) m_canvas.AddLayerInfoData(l, 2);
      removed = m_canvas.GetLayeredManage().RemoveLayer(l);
    }
  }
  if (removed) {
    m_bLayersChanged = 1;
    // Another layer may be current now; the command states read this cached kind, so it has to be
    // renewed.
    m_nCurrentKind = m_canvas.GetCurrentLayerKind();
    RequestRecompose();
  }
  return removed;
}

void CPageView::SetLayerOption(int alpha, int w, int h) {
  {
    CQVCanvasLock lock(m_canvas);
    CLayerInfo* l = m_canvas.GetCurrentLayer();
    if (!l || l->GetLocked()) return;
    // alpha is in the layer's own 0..255 scale, not the percentage that OnLayerOptions hands to
    // its dialog.
    l->LayerOption(alpha, w, h, 0);
    m_canvas.UpdateRealToLocation(l);
  }
  RequestRecompose();
}

void CPageView::RotateCurrentLayer(int degrees) {
  {
    CQVCanvasLock lock(m_canvas);
    CLayerInfo* l = m_canvas.GetCurrentLayer();
    if (!l || l->GetLocked()) return;
    // The angle is absolute, not a step added to the present one: OnLayerOptions restores an old
    // angle through the same call.
    l->Rotate(DegreesToRadians(degrees));
    m_canvas.UpdateRealToLocation(l);
  }
  RequestRecompose();
}

void CPageView::OnAddShadow() {
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (!l || l->GetLocked()) return;
  // The dialog gets this view and can change the layer while it is open, so the old shadow is
  // copied first and put back when the user cancels.
  const CLayerShadow before = l->Shadow();
  CDlgShadowOption dlg;
  dlg.m_pView = this;
  dlg.m_nAngle = m_canvas.GetShadowAngle();
  dlg.m_nShadowX = m_canvas.GetShadowX();
  dlg.m_nShadowY = m_canvas.GetShadowY();
  dlg.m_rgbColor = m_canvas.GetShadowColor();
  dlg.m_nDistance = m_canvas.GetShadowDistance();
  dlg.m_bShadow = 1;
  const bool ok = dlg.DoModal() == qv::IDOK;
  CLayerShadow chosen;
  chosen.bOn = dlg.m_bShadow;
  chosen.nAngle = dlg.m_nAngle;
  chosen.nX = dlg.m_nShadowX;
  chosen.nY = dlg.m_nShadowY;
  chosen.color = dlg.m_rgbColor;
  chosen.nDistance = dlg.m_nDistance;
  // More than two layers means the canvas layer and at least two others. The question is asked
  // before the lock is taken, so the canvas is not held while the box waits.
  const bool all = ok && m_canvas.LayerListCount() > 2 && AskYesNo(this, u"Apply shadow to all layers ?");
  {
    CQVCanvasLock lock(m_canvas);
    CLayeredManage& m = m_canvas.GetLayeredManage();
    // The current layer is read again after the dialogs, and l is used only if it is still that
    // layer; otherwise the single-layer change is dropped.
    CLayerInfo* cur = m.GetCurrentLayer();
    if (!ok) {
      if (cur == l && !l->GetLocked()) l->Shadow() = before;
    } else if (all) {
      for (int i = 0; i < m.GetCount(); ++i) {
        CLayerInfo* x = m.GetLayer(i);
        if (x && !x->GetLocked() && (x->GetType() == LAYER_IMAGE || x->GetType() == LAYER_MATERIAL)) {
          x->Shadow() = chosen;
          // Shadow and image caches were drawn with the old values, so both are discarded to be
          // made anew.
          x->DestoryImageShadow();
          x->DestoryImageCache();
        }
      }
      m_bShadow = chosen.bOn;
      m_shadowColor = chosen.color;
      m_nShadowX = chosen.nX;
      m_nShadowY = chosen.nY;
      m_nShadowDistance = chosen.nDistance;
    } else if (cur == l && !l->GetLocked()) {
      l->Shadow() = chosen;
    }
    // This runs after a cancel too, because the caches may hold what was drawn while the dialog
    // was open.
    if (cur == l) {
      l->DestoryImageShadow();
      l->DestoryImageCache();
    }
  }
  RequestRecompose();
}

void CPageView::OnAddOutline() {
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (!l || l->GetLocked()) return;
  const CLayerOutline before = l->Outline();
  CDlgOutline dlg;
  dlg.m_pView = this;
  dlg.m_nLayerWidth = l->GetWidth();
  dlg.m_nLayerHeight = l->GetHeight();
  dlg.m_nThickness = before.nThick;
  dlg.m_rgbColor = before.color;
  dlg.m_nRound = before.nRound;
  dlg.m_nShape = before.nIndex;
  dlg.m_nLineStyle = before.nStyle;
  dlg.m_bEnable = before.bOn;
  const bool ok = dlg.DoModal() == qv::IDOK;
  // Cancel writes the saved outline back, provided the layer is still current, and then runs
  // Process so the picture matches it again.
  if (!ok) {
    CQVCanvasLock lock(m_canvas);
    if (m_canvas.GetCurrentLayer() == l) {
      CLayerOutline& o = l->Outline();
      o.nThick = before.nThick;
      o.color = before.color;
      o.nRound = before.nRound;
      o.nIndex = before.nIndex;
      o.bOn = before.bOn;
      // A line style goes with a thickness: with thickness 0 the style is stored as 0, here and in
      // give below.
      o.nStyle = before.nThick != 0 ? before.nStyle : 0;
      l->Process();
      l->DestoryImageShadow();
    }
    RequestRecompose();
    return;
  }
  // The view keeps the confirmed values even when the next test returns before a layer is touched.
  m_nOutlineThickness = dlg.m_nThickness;
  m_outlineColor = dlg.m_rgbColor;
  m_nOutlineRound = dlg.m_nRound;
  m_nOutlineShape = dlg.m_nShape;
  m_nOutlineLine = dlg.m_nLineStyle;
  if (dlg.m_nThickness == 0 && dlg.m_nRound == 0) return;
  const bool all = m_canvas.LayerListCount() >= 3 && AskYesNo(this, u"Apply outline to all layers ?");
  // Writes the chosen outline into one layer and rebuilds it. Thickness 0 with rounding 8, for
  // instance, stores style 0 and keeps the 8. Callers hold the canvas lock.
  auto give = [&](CLayerInfo* x) {
    CLayerOutline& o = x->Outline();
    o.nThick = dlg.m_nThickness;
    o.color = dlg.m_rgbColor;
    o.nRound = dlg.m_nRound;
    o.nIndex = dlg.m_nShape;
    o.nStyle = dlg.m_nThickness == 0 ? 0 : dlg.m_nLineStyle;
    o.bOn = dlg.m_bEnable;
    x->Process();
    x->DestoryImageShadow();
  };
  {
    CQVCanvasLock lock(m_canvas);
    CLayeredManage& m = m_canvas.GetLayeredManage();
    // For all layers, unlocked image layers alone are changed; otherwise the layer is changed only
    // if it is still the current one.
    if (all) {
      for (int i = 0; i < m.GetCount(); ++i)
        if (CLayerInfo* x = m.GetLayer(i); x && !x->GetLocked() && x->GetType() == LAYER_IMAGE) give(x);
    } else if (m.GetCurrentLayer() == l) {
      give(l);
    }
  }
  RequestRecompose();
}

void CPageView::OnLayerOptions() {
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (!l || l->GetLocked()) return;
  const CLayerAttributes before = l->Attr();
  const bool keep = m_canvas.GetKeep();
  CDlgEditorLayerOptions dlg;
  dlg.m_pView = this;
  dlg.m_nWidth = dlg.m_nBaseWidth = l->GetWidth();
  dlg.m_nHeight = dlg.m_nBaseHeight = l->GetHeight();
  // Alpha 0..255 becomes a rounded percentage: 128 gives (12800 + 127) / 255 = 50, and 255 gives
  // 100.
  dlg.m_nOpacity = (l->GetAlpha() * 100 + 127) / 255;
  // Adding 0.5 before the cut rounds a positive angle to the nearest degree, so 29.6 becomes 30.
  dlg.m_nAngle = int(CQVCanvas::RadianToAngle(l->GetAngle()) + 0.5);
  dlg.m_nX = int(l->GetReal().x);
  dlg.m_nY = int(l->GetReal().y);
  dlg.m_bKeepRatio = keep;
  // After OK the layer stays as it is when the dialog closes. Any other exit restores the saved
  // attributes and the keep-ratio switch.
  if (dlg.DoModal() == qv::IDOK) return;
  {
    CQVCanvasLock lock(m_canvas);
    if (m_canvas.GetCurrentLayer() == l) {
      l->LayerOption(before.nAlpha, before.nWidth, before.nHeight, 0);
      l->Rotate(before.fAngle);
      // The position is written after size and angle, and UpdateRealToLocation comes last so that
      // it works from the restored values.
      l->SetReal(before.ptReal);
      m_canvas.UpdateRealToLocation(l);
      m_canvas.SetKeep(keep);
    }
  }
  RequestRecompose();
}

void CPageView::OnEditText() {
  if (!InPageTool()) return;
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  const CWordArtInfo* rec = GetLayerWordArt(l);
  if (!l || l->GetType() != LAYER_TEXT || m_canvas.IsCanvasLayer() || l->GetLocked() || !rec) return;
  // The record is copied into the application's shared word art before the sheet is built, so the
  // edit starts from this layer's text and not from the last one used.
  theToolsApp.m_wordArt = *rec;
  CTextPropSheet sheet;
  sheet.m_bNewLayer = 0;
  sheet.m_pageMain.m_bNewText = 0;
  // The layer is tested again when the text is applied, since the current layer need not be a text
  // layer by then. The callbacks hold this view and live as long as the modal sheet.
  sheet.m_fnApplyText = [this](const CWordArtInfo& art) {
    return m_canvas.IsTextLayer() && ApplyWordArt(art);
  };
  sheet.m_fnAddText = [this](const CWordArtInfo& art) { return AddTextLayer(art); };
  sheet.DoModal();
}

void CPageView::DuplicateLayer() {
  if (!InPageTool()) return;
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (!l) return;
  // A picture is duplicated as a new page, so that it gets a page entry and can be matched to a
  // slot; other kinds are copied directly in the layer stack.
  if (l->GetType() == LAYER_IMAGE) {
    CKXImage pic;
    {
      // The lock covers just the copy of the pixels; the page is then built from pic without
      // holding the canvas.
      CQVCanvasLock lock(m_canvas);
      pic.Copy(l->Image());
    }
    if (m_pPages->AddImagePage(pic, true, 0, u"")) {
      m_pPages->MatchPagesToSlots();
      // The new page is the last one. Rendering starts there, so earlier pages are not drawn
      // again.
      const int last = m_pPages->GetPageCount() - 1;
      if (GetPageMode() != 0)
        m_pPages->RenderPagesFrom(last);
      else
        m_pPages->RenderFreePagesFrom(last);
    }
  } else {
    m_canvas.CopyCurrentLayer();
    m_bLayersChanged = 1;
    RequestRecompose();
  }
  m_pHost->UpdateSourceListButtons();
}

// Slot items name their layers by index: a move in the stack takes the
// item's index along, so each page keeps showing in its own slot.
static void SwapSlotLayerIndexes(CPagesManage* pages, int a, int b) {
  if (!pages) return;
  CPageParser& p = pages->GetParser();
  p.Lock();
  // The else keeps an item from being changed twice: for a = 2 and b = 3, an item on 2 goes to 3
  // and stays there, while the one on 3 goes to 2.
  for (ST_PageSlot& s : p.m_arrItem) {
    if (s.layer == a)
      s.layer = b;
    else if (s.layer == b)
      s.layer = a;
  }
  p.UnLock();
}

bool CPageView::BringLayerForward() {
  if (!InPageTool()) return false;
  // The index is read before the move, because the layer then sits one place higher: from 2 it
  // goes to 3, and slot items on 2 and 3 trade their numbers.
  const int i = m_canvas.GetLayeredManage().GetCurrentIndex();
  if (!m_canvas.FrontCurrentLayer()) return false;
  SwapSlotLayerIndexes(m_pPages, i, i + 1);
  m_pHost->RefreshPageList();
  RequestRecompose();
  return true;
}

bool CPageView::SendLayerBackward() {
  if (!InPageTool()) return false;
  // Same order as in BringLayerForward, downwards: a layer at 3 goes to 2, so the index must be
  // taken before the move.
  const int i = m_canvas.GetLayeredManage().GetCurrentIndex();
  if (!m_canvas.BackCurrentLayer()) return false;
  SwapSlotLayerIndexes(m_pPages, i, i - 1);
  m_pHost->RefreshPageList();
  RequestRecompose();
  return true;
}

void CPageView::ToggleLock() {
  // The canvas layer cannot be locked from here, nor is there anything to toggle without a current
  // layer.
  if (m_canvas.IsCanvasLayer() || !m_canvas.GetCurrentLayer()) return;
  m_canvas.SetLocked(!m_canvas.GetLocked());
  RequestRecompose();
}

void CPageView::OnDeleteCommand() {
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (l && l->GetLocked()) return;
  if (!AskYesNo(this, u"Are you sure to delete the layer ?")) return;
  if (InPageTool()) m_pHost->DeleteCurrentPage();
}

// Returns 1 once the user has agreed, and 0 without a current layer or after a refusal.
int CPageView::OnDeleteLayer() {
  CLayerInfo* l = m_canvas.GetCurrentLayer();
  if (!l) return 0;
  // Asked to go: later templates get no watermark, whatever the answer.
  if (l->GetType() == LAYER_WATERMARK) theToolsApp.m_bAddWatermark = 0;
  if (!AskYesNo(this, u"Are you sure to delete the layer ?")) return 0;
  if (InPageTool()) m_pHost->DeleteCurrentPage();
  return 1;
}

// ---------------------------------------------------------------- pointer

CLayerInfo* CPageView::SelectLayerAt(QPoint client) {
  // Takes no lock itself; mousePressEvent holds the canvas lock around the call and around its use
  // of the selection.
  CLayeredManage& m = m_canvas.GetLayeredManage();
  const POINT pt{client.x(), client.y()};
  // Higher indexes lie in front, so the search runs downwards and the first hit is the topmost.
  // Locked, hidden or unselectable layers are skipped, and the press reaches what lies beneath
  // them.
  for (int i = m.GetCount() - 1; i >= 0; --i) {
    CLayerInfo* l = m.GetLayer(i);
    if (!l || l->GetType() == LAYER_FRAME_OVERLAY || !l->GetVisible() || l->GetLocked() || !l->Attr().bSelectable)
      continue;
    if (l->GetHit().PtInPolygon(pt)) return l;
  }
  return nullptr;
}

CLayerInfo* CPageView::FindSlotLayerAt(QPoint client) {
  CQVCanvasLock lock(m_canvas);
  CLayeredManage& m = m_canvas.GetLayeredManage();
  const POINT pt{client.x(), client.y()};
  // Stops at 1 because index 0 is the canvas layer. Hidden and locked slots count as hits here,
  // unlike in SelectLayerAt.
  for (int i = m.GetCount() - 1; i >= 1; --i) {
    CLayerInfo* l = m.GetLayer(i);
    if (IsKind(l, LAYER_SLOT) && l->GetHit().PtInPolygon(pt)) return l;
  }
  return nullptr;
}

void CPageView::BeginSlotDrag(QPoint client) {
  CQVCanvasLock lock(m_canvas);
  CLayeredManage& m = m_canvas.GetLayeredManage();
  m_pDragSource = m.GetCurrentLayer();
  if (!IsKind(m_pDragSource, LAYER_SLOT)) return;
  // The id outlives a move of the layer list, the pointer does not; it is noted before AddLayer is
  // called.
  const uint64_t sourceId = m_pDragSource->GetId();
  CLayerInfo* ghost = m.AddLayer();
  if (!ghost) return;
  // AddLayer moved the list: find the source again by its id.
  m_pDragSource = m.FindById(sourceId);
  *ghost = *m_pDragSource;
  // The copy also took over the slot type. The ghost gets its own type so FindSlotLayerAt passes
  // over it, about half opacity, and no selection by mouse.
  ghost->SetType(LAYER_SWAP_GHOST);
  ghost->SetAlpha(125);
  ghost->Attr().bSelectable = 0;
  m_pGhostLayer = ghost;
  m_ghostStart = ghost->GetReal();
  m_dragPoint = client;
  m_canvas.UpdateRealToLocation(ghost);
  // The slot has to remain the current layer during the drag, not the ghost.
  m.SetCurrentLayer(m_pDragSource);
  RequestRecompose();
}

void CPageView::mousePressEvent(QMouseEvent* e) {
  if (!hasFocus()) setFocus();
  m_pressPoint = e->pos();
  m_bOwnPress = false;
  if (e->button() == Qt::LeftButton) {
    CLayerInfo* hit = nullptr;
    {
      CQVCanvasLock lock(m_canvas);
      hit = SelectLayerAt(e->pos());
      // The selection is settled before the base class handles the press, so the base works on the
      // layer under the pointer. A press on empty ground leaves the current layer and its kind as
      // they were.
      if (hit && hit != m_canvas.GetCurrentLayer()) {
        m_canvas.GetLayeredManage().SetCurrentLayer(hit);
        OnLayerChange();
      }
      if (hit) m_nCurrentKind = hit->GetType();
    }
    // A slot swaps by drag and never moves: the base leaves such presses alone.
    m_bOwnPress = IsKind(hit, LAYER_SLOT);
  }
  // m_bOwnPress must already be set at this point, as the base reads it to decide about moving the
  // layer.
  CLayeredViewWnd::mousePressEvent(e);
  if (e->button() != Qt::LeftButton || !InPageTool()) return;
  m_pHost->SetDocumentChanged();
  m_pHost->UpdateSourceListButtons();
  CLayerInfo* cur = m_canvas.GetCurrentLayer();
  if (!cur || m_canvas.IsCanvasLayer()) return;
  const int page = m_pPages->FindPageByLayer(cur->GetId());
  // Layers without a page, such as text, end here; the current page stays as it was.
  if (page < 0) {
    m_pHost->RefreshPageList();
    return;
  }
  m_pPages->m_nCurPage.exchange(page);
  m_pHost->RefreshShotsCtrl();
  // A swap drag needs a layout with slots, a template that allows swapping, and a slot under the
  // pointer.
  if (GetPageMode() != 0 && m_pPages->GetParser().m_bSwap && m_nCurrentKind == LAYER_SLOT &&
      FindSlotLayerAt(e->pos())) {
    m_bSwapDrag = 1;
    m_bGhostMoving = 0;
    BeginSlotDrag(e->pos());
  }
}

void CPageView::mouseMoveEvent(QMouseEvent* e) {
  if (m_bSwapDrag && m_pGhostLayer) {
    m_bGhostMoving = 1;
    CQVCanvasLock lock(m_canvas);
    const float z = GetZoom();
    // The offset is measured from the press point, not from the last move, so rounding does not
    // add up. Dividing by the zoom turns client pixels into canvas units: 30 pixels at zoom 0.5
    // move the ghost by 60.
    const QPoint d = e->pos() - m_dragPoint;
    m_pGhostLayer->SetReal(CKXPointF(m_ghostStart.x + d.x() / z, m_ghostStart.y + d.y() / z));
    m_canvas.UpdateRealToLocation(m_pGhostLayer);
    RequestRecompose();
  }
  if (!m_bTrackingLeave) m_bTrackingLeave = 1;
  CLayeredViewWnd::mouseMoveEvent(e);
}

// Finishes a swap drag: the ghost goes, then the slot under the pointer is looked up and the pages
// of the two slots change places. A point outside the slots, such as (-1, -1), ends the drag
// without a swap.
void CPageView::EndSwapDrag(QPoint client) {
  m_bSwapDrag = 0;
  m_bGhostMoving = 0;
  {
    CQVCanvasLock lock(m_canvas);
    if (m_pGhostLayer) m_canvas.GetLayeredManage().RemoveLayer(m_pGhostLayer);
    m_pGhostLayer = nullptr;
  }
  m_nCurrentKind = LAYER_SLOT;
  CLayerInfo* target = FindSlotLayerAt(client);
  CLayerInfo* source = m_pDragSource;
  m_pDragSource = nullptr;
  // Dropping on the starting slot counts as no swap; the code after this block just makes a slot
  // current again.
  if (target && source && target != source) {
    m_canvas.GetLayeredManage().SetCurrentLayer(target);
    const int e = m_pPages->FindPageByLayer(target->GetId());
    const int f = m_pPages->FindPageByLayer(source->GetId());
    // Both slots need a page for the exchange. With one missing, the target still becomes the
    // current layer.
    if (e >= 0 && f >= 0) {
      m_pPages->m_nCurPage.exchange(e);
      m_pPages->ExchangePages(e, f);
      m_pHost->RefreshShotsCtrl();
      m_pHost->RefreshPageList();
    }
    RequestRecompose();
    return;
  }
  m_canvas.GetLayeredManage().SetCurrentLayer(target ? target : source);
  RequestRecompose();
}

void CPageView::mouseReleaseEvent(QMouseEvent* e) {
  // If the conditions for a swap no longer hold, the second branch still clears the ghost, so no
  // drag state is left behind.
  if (e->button() == Qt::LeftButton && InPageTool() && m_bSwapDrag && GetPageMode() != 0 &&
      m_pPages->GetParser().m_bSwap)
    EndSwapDrag(e->pos());
  else if (m_bSwapDrag && m_pGhostLayer)
    EndSwapDrag(QPoint(-1, -1));
  m_bOwnPress = false;
  CLayeredViewWnd::mouseReleaseEvent(e);
}

void CPageView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (InPageTool()) {
    CLayerInfo* l = m_canvas.GetCurrentLayer();
    // The base selection may be a layer away from the pointer, so the point is tested against the
    // current layer's outline before something is opened.
    if (l && !m_canvas.IsCanvasLayer() && l->GetHit().PtInPolygon(POINT{e->pos().x(), e->pos().y()})) {
      if (l->GetType() == LAYER_SLOT)
        m_pHost->OpenPictureForCurrentSlot();
      else if (l->GetType() == LAYER_TEXT)
        OnEditText();
      else if (l->GetType() == LAYER_IMAGE && m_pPages->FindPageByLayer(l->GetId()) >= 0)
        m_pHost->OpenPictureForCurrentSlot();
    }
  }
  CLayeredViewWnd::mouseDoubleClickEvent(e);
}

void CPageView::enterEvent(QEvent* e) {
  m_bTrackingLeave = 1;
  CLayeredViewWnd::enterEvent(e);
}

void CPageView::leaveEvent(QEvent* e) {
  m_bTrackingLeave = 0;
  // Any drag ends as a release outside every layer.
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(-1, -1), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  // Calling the handler directly ends a swap drag at once and also gives the base class its
  // release.
  mouseReleaseEvent(&up);
  CLayeredViewWnd::leaveEvent(e);
}

// ---------------------------------------------------------------- files

void CPageView::DragAcceptFiles(bool accept) { setAcceptDrops(accept); }

void CPageView::dragEnterEvent(QDragEnterEvent* e) {
  // Only the presence of URLs is checked here; dropEvent sorts out the local files and ignores a
  // drop without one.
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CPageView::dropEvent(QDropEvent* e) {
  QStringList paths;
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  if (paths.isEmpty()) return;
  e->acceptProposedAction();
  OnDropFiles(paths);
}

void CPageView::OnDropFiles(const QStringList& paths) {
  if (!m_pHost || !m_pPages || paths.isEmpty()) return;
  // A single file goes through OnOpenFile and can fill the current or an empty page; several files
  // are loaded into pages together.
  if (paths.size() == 1) {
    const std::u16string p = paths.front().toStdU16String();
    if (!OnOpenFile(p.c_str())) ReportUnreadPictures(1, TStringW(p.c_str()), this);
    return;
  }
  std::vector<std::u16string> files, failed;
  for (const QString& p : paths) files.push_back(p.toStdU16String());
  // The old count is the index of the first new page: with 4 pages before, new ones start at 4.
  const int before = m_pPages->GetPageCount();
  if (m_pPages->LoadPicturesIntoPages(files, &failed) > 0) {
    // The new pictures take the empty slots first.
    m_pPages->MatchPagesToSlots();
    // In a free scene the older pages are left alone. With slots, matching may have changed which
    // page goes where, so all are rendered.
    if (GetPageMode() == 0)
      m_pPages->RenderPagesFrom(before);
    else
      m_pPages->RenderAllPages();
    m_pHost->SetDocumentChanged();
    m_pHost->UpdateSourceListButtons();
    m_pHost->RefreshPageList();
  }
  // The message carries the number of failures and the name of the first one.
  if (!failed.empty()) ReportUnreadPictures(int(failed.size()), TStringW(failed.front().c_str()), this);
}

// Puts one picture into the current page if that is empty, else into the first empty page, else
// into a new page. Returns 1 on success and 0 when the file cannot be loaded or host, pages or
// path are null.
int CPageView::OnOpenFile(const WCHAR* path) {
  if (!m_pHost || !m_pPages || !path) return 0;
  CPagesManage& pages = *m_pPages;
  auto addPage = [&] {
    const int before = pages.GetPageCount();
    if (!pages.LoadPictureIntoPage(path)) return 0;
    // A free scene shows a new page as a free picture at once.
    if (GetPageMode() == 0) pages.RenderPagesFrom(before);
    m_pHost->RefreshPageList();
    return 1;
  };
  const int cur = pages.m_nCurPage.load();
  if (cur < 0 || cur >= pages.GetPageCount()) return addPage();
  if (pages.CurrentPageHasPicture()) {
    int empty = -1;
    {
      std::lock_guard<std::mutex> g(pages.m_PageMutex);
      // PageAt ends the loop by returning null past the last page; nUpdate 0 marks a page without
      // a picture.
      for (int i = 0; ST_PageInfo* p = pages.PageAt(i); ++i)
        if (p->nUpdate == 0) {
          empty = i;
          break;
        }
    }
    if (empty < 0) return addPage();
    // SetCurrentPageFile works on the current page, so the empty one is made current first. It
    // stays current even if the file then fails to load.
    pages.m_nCurPage.exchange(empty);
  }
  if (!pages.SetCurrentPageFile(path)) return 0;
  const int now = pages.m_nCurPage.load();
  {
    // FitPictureToSlot is called with the page mutex held; the block releases it before RenderPage
    // starts.
    std::lock_guard<std::mutex> g(pages.m_PageMutex);
    pages.FitPictureToSlot(now, true);
  }
  pages.RenderPage(now);
  m_pHost->ShowPageInMainBar(now);
  // The list's cached image of this page shows the former content and has to go.
  m_pHost->ClearPageListCache(now);
  return 1;
}

// ---------------------------------------------------------------- loading display

void CPageView::ShowSceneLoading(int percent) {
  m_loading.SetProgress(percent);
  m_loading.Show(true);
  update();
}

void CPageView::SetSceneLoadingProgress(const WCHAR* text, int percent) {
  // Null keeps the text shown so far and changes the percentage alone.
  if (text) m_loading.SetLoadingText(text);
  m_loading.SetProgress(percent);
  update();
}

void CPageView::HideSceneLoading() {
  m_loading.Show(false);
  update();
}

void CPageView::paintEvent(QPaintEvent* e) {
  // The canvas is painted first so the loading display lies on top. The painter below is opened
  // afterwards, since Qt allows one active painter on a widget at a time.
  CLayeredViewWnd::paintEvent(e);
  if (!m_loading.IsVisible()) return;
  QPainter p(this);
  m_loading.Draw(p, rect(), palette().color(QPalette::WindowText));
}
