/*
 * Shows a layout tool's source pictures as thumbnails and turns clicks, swaps and toolbar commands
 * into calls on that tool. Every entry point asks Tool() again and does nothing useful without
 * one, so no picture or index is stored here. Many tool calls act on the current source rather
 * than on an index, so the handlers make the item current first. What happens then depends on the
 * tool's kind: page, combine or animation.
 */
#include "tools/effects/lists/src_listview.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>

#include "core/dialog_util.h"
#include "kxuilib/lists/qvimagefile.h"
#include "platform/ui/dialog.h"
#include "platform/ui/msg_box.h"
#include "platform/ui/skin.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/source_pages.h"

using coreui::Tr;

namespace {
constexpr DWORD kStateItem = 0x20000;
constexpr DWORD kStateCurrent = 0x1;
constexpr UINT kUpdateView = 0xC00;

// One row per toolbar button. OnCreate builds the buttons from the table in this order, and
// TranslateToolbar finds them again by id.
struct ButtonRow {
  UINT id;
  const char16_t* text;
  const char16_t* libIcon;  // the interface library's, else the program's iconId
  UINT iconId;
};
constexpr ButtonRow kButtons[] = {
    {ID_SRC_ADD_PICTURE, u"Add Picture", u"Add", 0}, {ID_SRC_CLEAR_ALL, u"Clear all", u"Clear", 0},
    {ID_SRC_RANDOM, u"Random permutation", nullptr, 614}, {ID_SRC_ADD_SHADOW, u"Add shadow", nullptr, 570},
    {ID_SRC_ADD_OUTLINE, u"Add outline", nullptr, 569},   {ID_SRC_CLEAR_FRAME, u"Clear frame", nullptr, 598},
};

// The pointer belongs to the string passed in, so it may be used only while that string lives:
// within the same statement for a temporary.
LPCWSTR W(const QString& s) { return reinterpret_cast<LPCWSTR>(s.utf16()); }
}  // namespace

CQVSrcListView::CQVSrcListView(QWidget* parent) : CQVPicListView(parent) {
  setObjectName(QStringLiteral("CQVSrcListView"));
  SetFaceColor(GetPaneListFaceColor());
  m_bShowText = true;
  EnableExchange(true);
}

int CQVSrcListView::OnCreate() {
  if (CQVPicListView::OnCreate() == -1) return -1;
  ChangeIconSize(1, false);
  // The toolbar's height follows the application font: a font 18 pixels high gives 18 * 5 / 3 =
  // 30. It is set up before the buttons are added.
  EnableToolBar(1, QFontMetrics(QApplication::font()).height() * 5 / 3, 1, true);
  for (const ButtonRow& b : kButtons) {
    const QString text = Tr(b.text);
    if (b.libIcon)
      AddButton(W(text), b.id, GetKXUILibRes(reinterpret_cast<LPCWSTR>(b.libIcon)), GetKXUILibModule(), -1);
    else
      AddButton(W(text), b.id, b.iconId, nullptr, -1);
  }
  // These four start disabled; adding pictures and the random layout can be chosen from the start.
  for (UINT id : {ID_SRC_CLEAR_ALL, ID_SRC_ADD_SHADOW, ID_SRC_ADD_OUTLINE, ID_SRC_CLEAR_FRAME}) EnableButton(id, false);
  return 0;
}

void CQVSrcListView::TranslateToolbar() {
  for (const ButtonRow& b : kButtons) ChangeButtonText(b.id, W(Tr(b.text)));
}

ISourcePagesTool* CQVSrcListView::Tool() const {
  // A tool set by a test wins over the main window. The result is looked up for each call, so a
  // change of main tool takes effect at once.
  if (m_pTestTool) return m_pTestTool;
  return theToolsApp.MainToolAs<ISourcePagesTool>();
}

// The update is posted, not run inside the handler that asks for it.
void CQVSrcListView::PostUpdate() { PostMessage(kUpdateView, 0, 0); }

int CQVSrcListView::GetItemCount() {
  ISourcePagesTool* t = Tool();
  return t ? std::max(0, t->GetSourceCount()) : 0;
}

DWORD CQVSrcListView::GetItemState(int index) {
  ISourcePagesTool* t = Tool();
  if (!t || index < 0 || index >= t->GetSourceCount()) return 0;
  // An existing item gives 0x20000 and the current one 0x20001; 0 means there is no such item.
  return kStateItem | (index == t->GetCurrentSourceIndex() ? kStateCurrent : 0);
}

bool CQVSrcListView::GetItem(int index, QV_PIC_LIST_ITEM* item) {
  ISourcePagesTool* t = Tool();
  if (!item || !t || index < 0 || index >= t->GetSourceCount()) return false;
  // The picture is the tool's own object, handed on by pointer.
  item->pImage = t->GetSourcePicture(index);
  item->pShown = nullptr;
  item->strText = t->GetSourceFileName(index);
  // A source without a file name is numbered from 1, so index 2 reads "Image 3". The number
  // replaces the "%d" wherever the translated text has it.
  if (item->strText.IsEmpty()) item->strText = W(Tr(u"Image %d").replace(QLatin1String("%d"), QString::number(index + 1)));
  item->nState = GetItemState(index);
  return true;
}

bool CQVSrcListView::OnItemClicked(int index, UINT) {
  ISourcePagesTool* t = Tool();
  // A click beside the items has nothing to select but still counts as handled.
  if (!t || index < 0) return true;
  switch (t->GetSourceToolKind()) {
    case ISourcePagesTool::SOURCE_PAGE_TOOL:
    case ISourcePagesTool::SOURCE_COMBINE_TOOL: {
      const bool page = t->GetSourceToolKind() == ISourcePagesTool::SOURCE_PAGE_TOOL;
      // The combine tool always goes by the template's slots.
      if (!page || t->IsFreeLayout()) {
        // With 3 slots, items 0 to 2 select their slot's layer, while item 3 has no slot and
        // selects the canvas layer instead.
        if (index < t->GetTemplateSlotCount())
          t->SetPageLayerCurrent(index, 4);
        else
          t->SetCanvasLayerCurrent();
      } else {
        t->SetPageLayerCurrent(index, 1);
      }
      t->RequestCanvasRedraw();
      t->ExchangeCurrentSourceIndex(index);
      t->RefreshShotsCtrl();
      PostUpdate();
      if (page) t->UpdateSourceListButtons();
      break;
    }
    case ISourcePagesTool::SOURCE_ANIMATION_TOOL:
      // ShowCurrentFrame takes no index, so the clicked frame has to become the current one first.
      t->ExchangeCurrentSourceIndex(index);
      t->ShowCurrentFrame();
      break;
  }
  return true;
}

bool CQVSrcListView::OnItemDBClicked(int index) {
  ISourcePagesTool* t = Tool();
  if (!t || t->GetSourceToolKind() == ISourcePagesTool::SOURCE_ANIMATION_TOOL) return true;
  t->SetSourceModified(1);
  const int slotCount = t->GetTemplateSlotCount();
  const bool bySlots = t->GetSourceToolKind() == ISourcePagesTool::SOURCE_COMBINE_TOOL || t->IsFreeLayout();
  // A page beyond the last slot has no place in the layout that a new picture could fill.
  if (bySlots && index >= slotCount) return true;
  // This call takes no index: it works on the tool's current slot, which a click on the item sets
  // in OnItemClicked.
  t->OpenPictureForCurrentSlot();
  t->ShowBoxPicturePane();
  // The thumbnail is made again from the new picture.
  if (CQVImageFile* pic = t->GetSourcePicture(index)) pic->ClearSmallImage();
  return true;
}

bool CQVSrcListView::ItemCloseBTClicked(int index) {
  ISourcePagesTool* t = Tool();
  if (!t) return false;
  if (qv::UiMessageBox(this, Tr(u"Are you sure to delete the layer ?"), QString(), qv::MB_YESNO) != qv::IDYES)
    return false;
  // DeleteCurrentSource takes no index either, so the item is made current before it. Frames of
  // the animation tool have no page layer to select.
  if (t->GetSourceToolKind() != ISourcePagesTool::SOURCE_ANIMATION_TOOL) t->SetPageLayerCurrent(index, -1);
  t->ExchangeCurrentSourceIndex(index);
  t->DeleteCurrentSource();
  // The item count has changed, so the positions are worked out again before drawing.
  Recalclayout();
  DrawListView();
  return true;
}

bool CQVSrcListView::ItemExchange(int a, int b) {
  ISourcePagesTool* t = Tool();
  if (!t) return true;
  t->SetSourceModified(1);
  t->ExchangeSources(a, b);
  // The swap may have put another picture in the current position.
  if (t->GetSourceToolKind() == ISourcePagesTool::SOURCE_ANIMATION_TOOL) t->ShowCurrentFrame();
  return true;
}

void CQVSrcListView::ClearAllPages(ISourcePagesTool* t) {
  t->SetSourceModified(1);
  // The workers are stopped before the pages they may be working on are removed.
  t->StopPageWorkers();
  if (t->IsFreeLayout()) {
    // A free layout is emptied and then matched to its slots and rendered anew; any other layout
    // loses its slot layers and pages.
    t->ClearRenderCache();
    t->EmptyPageList();
    t->MatchPagesToSlots();
    t->RenderAllPages();
  } else {
    t->RemoveSlotLayers();
    t->ClearPages();
  }
  t->UpdateSourceListButtons();
}

void CQVSrcListView::RandomPermutation(ISourcePagesTool* t) {
  if (t->GetCanvasLayerCount() < 1) return;
  ST_RandomLayout& s = t->RandomLayout();
  // s refers to the tool's own settings, which the dialog is given to work on; this copy brings
  // them back when it is cancelled.
  const ST_RandomLayout before = s;
  const int base = std::max(t->GetCanvasWidth(), t->GetCanvasHeight());
  ST_PositionResult r;
  if (!t->RunPositionDialog(base, s, r)) {
    t->RequestCanvasRedraw();
    s = before;
    return;
  }
  // The factors are parts of the canvas's longer side. On a 1200 by 800 canvas, 0.5 and 0.25 give
  // 600 and 300, stored as maximum 600 and minimum 300, so the user may enter the two ends in
  // either order.
  const int a = static_cast<int>(base * r.fSizeFactor1), b = static_cast<int>(base * r.fSizeFactor2);
  s.nSizeMin = std::min(a, b);
  s.nSizeMax = std::max(a, b);
  s.nSecondMin = std::min(r.nSecondA, r.nSecondB);
  s.nSecondMax = std::max(r.nSecondA, r.nSecondB);
  std::copy(std::begin(r.nValues), std::end(r.nValues), std::begin(s.nValues));
  if (!r.bKeepLayout) t->ReloadTemplate();
}

bool CQVSrcListView::OnToolBarItemClicked(UINT id) {
  ISourcePagesTool* t = Tool();
  if (!t) return true;
  const int kind = t->GetSourceToolKind();
  const bool page = kind == ISourcePagesTool::SOURCE_PAGE_TOOL;
  switch (id) {
    case ID_SRC_ADD_PICTURE:
      t->OnAddPicture();
      if (kind == ISourcePagesTool::SOURCE_ANIMATION_TOOL) PostUpdate();
      break;
    case ID_SRC_CLEAR_ALL:
      RemoveAllItem();
      // ClearAllPages marks the page tool's work as modified itself; the other tools need it done
      // here.
      if (page) {
        ClearAllPages(t);
      } else {
        t->SetSourceModified(1);
        t->ClearAllSources();
      }
      PostUpdate();
      break;
    case ID_SRC_ADD_SHADOW:
      // Shadow, outline, clear frame and random layout exist for the page tool only; for the other
      // kinds the click is ignored.
      if (page) {
        t->SetSourceModified(1);
        t->OnAddShadow();
      }
      break;
    case ID_SRC_ADD_OUTLINE:
      if (page) {
        t->SetSourceModified(1);
        t->OnAddOutline();
      }
      break;
    case ID_SRC_CLEAR_FRAME:
      if (page) t->ApplyShotsOutline();
      break;
    case ID_SRC_RANDOM:
      if (page) RandomPermutation(t);
      break;
    default:
      break;
  }
  return true;
}

CSrcImageListBar::CSrcImageListBar(QWidget* parent) : CQVDockingControlBar(parent) {
  setObjectName(QStringLiteral("CSrcImageListBar"));
}

int CSrcImageListBar::OnCreate() {
  if (CQVDockingControlBar::OnCreate() == -1) return -1;
  // A list that cannot be created makes the whole pane fail. The list is a member, so it is
  // destroyed before the base class's destructor deals with child widgets and is not deleted
  // twice.
  if (!m_list.Create(this, 1)) return -1;
  setWidget(&m_list);  // the pane keeps it at its client size
  return 0;
}
