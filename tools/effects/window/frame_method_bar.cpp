/*
 * Builds the effect tool's side bar of six pages, holding method tiles, preset lists, materials
 * and photo frames, and opens the dialog for a clicked tile. OnCreate adds the tabs and records
 * each one's number in m_nTabOfPage, through which the other methods find a page. Cut-out dialogs
 * are modeless and kept one per kind in m_pDialogs; cosmetic dialogs run modally inside an undo
 * step. Both paths ask the frame for a picture first. The destructor stops previews and list
 * threads before the windows go.
 */
#include "tools/effects/window/frame_method_bar.h"

#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "core/qvfolder.h"
#include "kxuilib/model/history_step.h"
#include "kxuilib/model/qvcanvas.h"
#include "platform/ui/skin.h"
#include "tools/editor/editor_text.h"
#include "tools/editor/material_view.h"
#include "tools/effects/dialogs/all_dialogs.h"
#include "tools/effects/lists/effect_listview.h"
#include "tools/effects/lists/frame_listview.h"
#include "tools/effects/view/frame_view.h"
#include "tools/effects/window/effect_ids.h"
#include "tools/effects/window/main_frame_effect.h"

using editor::Tr;

namespace {

struct TileRow {
  UINT picture;
  const char16_t* text;
};
// A row's position becomes its tile number, which OnToolsTile passes on as the cut-out kind, so
// the order must match CUTOUT_KIND.
constexpr TileRow kToolTiles[] = {
    {IDB_TILE_CUTOUT, u"Cutout"}, {IDB_TILE_ERASE, u"Erase"}, {IDB_TILE_MASK_CUTOUT, u"Mask Cutout"}};
// OnCosmetTile picks its dialog by row position, so moving a row here means changing the branches
// there.
constexpr TileRow kCosmetTiles[] = {
    {IDB_TILE_SKIN_SANDING, u"Skin Sanding"}, {IDB_TILE_EYE_ENLARGE, u"Eye Enlarge"},
    {IDB_TILE_FACE_LIFT, u"Face Lift"},       {IDB_TILE_LIP_GLOSS, u"Lip Gloss"},
    {IDB_TILE_BLUSH, u"Blush"},               {IDB_TILE_EYE_BROW, u"Eye Brow"},
    {IDB_TILE_EYE_LASH, u"Eye Lash"},         {IDB_TILE_EYE_SHADOW, u"Eye Shadow"},
};
// TranslateTabs indexes this by page number, so the order must follow the PAGE_ constants, not the
// order in which OnCreate adds tabs.
const char16_t* const kTabTexts[] = {u"Tools", u"Cosmetology", u"Light Shadow", u"Filter", u"Material",
                                     u"Photo frame"};

template <class Page, size_t N>
void FillTiles(Page* page, const TileRow (&rows)[N]) {
  // The side grows with the UI scale: at 1.5 a tile is 210 pixels.
  const int side = int(140 * GetUIScale());
  page->SetHorizontal(false);
  page->SetSquareSize(QSize(side, side));
  const QPalette pal = page->palette();
  for (size_t i = 0; i < N; ++i)
    page->m_tiles.push_back(page->AddTile(Tr(rows[i].text), rows[i].picture, pal.color(QPalette::Highlight),
                                          pal.color(QPalette::HighlightedText), 0, UINT(i)));
  page->ModifyTiles();
  page->ChangeSkin();
}

}  // namespace

CEffectToolsTile::CEffectToolsTile(QWidget* parent) : CQVTileUI(parent) {
  setObjectName(QStringLiteral("CEffectToolsTile"));
  FillTiles(this, kToolTiles);
}

CEffectCosmetTile::CEffectCosmetTile(QWidget* parent) : CQVTileUI(parent) {
  setObjectName(QStringLiteral("CEffectCosmetTile"));
  FillTiles(this, kCosmetTiles);
}

CFrameMethodBar::CFrameMethodBar(CMainFrameEffect* frame) : qv::COutlookBar(frame), m_pFrame(frame) {
  setObjectName(QStringLiteral("CFrameMethodBar"));
  onSlidOut = [this] {
    if (m_pFrame) m_pFrame->ShowControlBar(this, FALSE);
  };
}

CFrameMethodBar::~CFrameMethodBar() {
  // Taken by reference, so the slot itself is cleared. The preview task is stopped before the
  // dialog it belongs to is deleted.
  for (CDlgEditorEffectCutout*& d : m_pDialogs) {
    if (!d) continue;
    d->StopPreviewTask();
    delete d;
    d = nullptr;
  }
  // The lists' threads end before their windows go.
  if (m_pLight) m_pLight->StopAll();
  if (m_pFilter) m_pFilter->StopAll();
  if (m_pFrames) m_pFrames->StopAll();
  if (m_pMaterial) static_cast<CMaterialView*>(m_pMaterial)->GetList()->StopAll();
}

int CFrameMethodBar::OnCreate() {
  m_pTools = new CEffectToolsTile;
  m_pTools->onTileClicked = [this](qv::CTile* t) { OnToolsTile(int(t->m_nNumber)); };
  m_nTabOfPage[PAGE_TOOLS] = AddTab(m_pTools, Tr(kTabTexts[0]));
  m_pCosmet = new CEffectCosmetTile;
  m_pCosmet->onTileClicked = [this](qv::CTile* t) { OnCosmetTile(int(t->m_nNumber)); };
  m_nTabOfPage[PAGE_COSMETOLOGY] = AddTab(m_pCosmet, Tr(kTabTexts[1]));

  const TStringW filters = GetQVDataFolder(u"Data/Editor/Filter");
  m_pLight = new CQVEffectListView;
  m_pLight->setObjectName(QStringLiteral("LightShadowList"));
  if (!m_pLight->Create(nullptr)) return -1;
  m_pLight->LoadEffectPresets((filters + u"/Basic.xml").c_str());
  m_nTabOfPage[PAGE_LIGHT_SHADOW] = AddTab(m_pLight, Tr(kTabTexts[2]));
  m_pFilter = new CQVEffectListView;
  m_pFilter->setObjectName(QStringLiteral("FilterList"));
  if (!m_pFilter->Create(nullptr)) return -1;
  m_pFilter->LoadEffectPresets((filters + u"/Filter.xml").c_str());
  m_nTabOfPage[PAGE_FILTER] = AddTab(m_pFilter, Tr(kTabTexts[3]));

  auto* material = new CMaterialView;
  if (!material->Create()) {
    // No tab holds the view yet, so a failed one has to be deleted here.
    delete material;
    return -1;
  }
  AddMaterialPage(material);

  m_pFrames = new CQVFrameListView;
  if (!m_pFrames->Create(nullptr)) return -1;
  m_pFrames->ShowFrameFolder();
  m_pFrames->onBeforeFrame = [this] {
    // The picture from before the first frame, for Clear frame.
    CFrameView* v = m_pFrame->GetView();
    // Only the first frame stores the picture. Later frames find the flag set and leave it alone,
    // so Clear frame goes back to the picture without any frame rather than to the previous one.
    if (v && !v->m_bHasBeforeFrame)
      if (CLayerInfo* l = v->GetCanvas().GetCanvasLayer()) {
        v->m_imgBeforeFrame = l->Image();
        v->m_bHasBeforeFrame = 1;
      }
    return true;
  };
  m_pFrames->onFrameEnded = [this](bool ok) {
    if (ok) m_pFrame->m_bFrameApplied = 1;
  };
  m_nTabOfPage[PAGE_FRAME] = AddTab(m_pFrames, Tr(kTabTexts[5]));
  return 0;
}

void CFrameMethodBar::AddMaterialPage(QWidget* page) {
  // The first page wins; a second is ignored and stays with its caller. The page must be a
  // CMaterialView, because the destructor and ChangeSkin cast it without a check.
  if (!page || m_pMaterial) return;
  m_pMaterial = page;
  m_nTabOfPage[PAGE_MATERIAL] = AddTab(page, Tr(kTabTexts[4]));
}

int CFrameMethodBar::TabOfPage(int page) const { return page >= 0 && page < 6 ? m_nTabOfPage[page] : -1; }

bool CFrameMethodBar::ShowPage(int page) {
  const int tab = TabOfPage(page);
  return tab >= 0 && SetActiveTab(tab);
}

int CFrameMethodBar::GetActivePage() const {
  const int tab = GetActiveTab();
  // A page without a tab has a negative number, so without the tab >= 0 test a bar with no active
  // tab could report such a page.
  for (int p = 0; p < 6; ++p)
    if (m_nTabOfPage[p] == tab && tab >= 0) return p;
  return -1;
}

bool CFrameMethodBar::OnBeforeTabActivate(int index) {
  m_nAnimationPage = index;
  return true;
}

void CFrameMethodBar::TranslateTabs() {
  for (int p = 0; p < 6; ++p)
    if (m_nTabOfPage[p] >= 0) SetTabText(m_nTabOfPage[p], Tr(kTabTexts[p]));
  update();
}

void CFrameMethodBar::ChangeSkin() {
  const QColor g = palette().color(QPalette::Window);
  // Averaging with 128 pulls the lists' background towards mid-grey in light and dark skins alike:
  // 240 becomes 184 and 40 becomes 84.
  const QColor back((g.red() + 128) / 2, (g.green() + 128) / 2, (g.blue() + 128) / 2);
  QWidget* material = m_pMaterial ? static_cast<CMaterialView*>(m_pMaterial)->GetList() : nullptr;
  for (QWidget* list : std::initializer_list<QWidget*>{m_pLight, m_pFilter, material, m_pFrames}) {
    if (!list) continue;
    QPalette p = list->palette();
    p.setColor(QPalette::Base, back);
    p.setColor(QPalette::Window, back);
    list->setPalette(p);
    list->update();
  }
  if (m_pTools) m_pTools->ChangeSkin();
  if (m_pCosmet) m_pCosmet->ChangeSkin();
}

void CFrameMethodBar::UpdateLists() {
  if (m_pLight) m_pLight->UpdateSampleImage();
  if (m_pFilter) m_pFilter->UpdateSampleImage();
  if (m_pFrames) m_pFrames->ReloadAllListItemImage();
}

// ---------------------------------------------------------------- method dialogs

void CFrameMethodBar::OnToolsTile(int index) {
  // ShowMethodDialog uses the number as an index into m_pDialogs without checking it, so the range
  // is tested here.
  if (index >= 0 && index < 3) ShowMethodDialog(index);
}

void CFrameMethodBar::ShowMethodDialog(int kind) {
  // A true result means there is no picture to work on, so nothing below may run; the view and
  // canvas are used without further tests.
  if (m_pFrame->RequirePicture()) return;
  CFrameView* v = m_pFrame->GetView();
  v->m_bOverlay = 1;
  v->m_bCutoutMode = true;
  // A cut-out leaves transparent parts: Save then proposes PNG.
  if (kind != CUTOUT_ERASE) v->m_bHasTransparency = 1;
  if (kind == CUTOUT_MASK) {
    // The mask starts as an inverted grey copy of the whole canvas: a grey of 200 becomes 55, so
    // bright areas turn dark.
    v->m_imgOverlay = v->GetCanvas().GetImageCanvas();
    v->m_imgOverlay.EffectGrayScale();
    v->m_imgOverlay.EffectInvert();
  }
  // The earlier dialog of this kind goes first, its preview stopped, so two dialogs of one kind
  // never exist together.
  if (CDlgEditorEffectCutout*& old = m_pDialogs[kind]) {
    old->StopPreviewTask();
    delete old;
    old = nullptr;
  }
  auto* d = new CDlgEditorEffectCutout(CUTOUT_KIND(kind));
  d->m_bHistoryStep = 1;
  d->m_bRunPending = 0;
  d->m_bAutoExpand = 0;
  // Stored before Create, so a dialog that fails to open still has an owner and is deleted by the
  // next call or the destructor.
  m_pDialogs[kind] = d;
  CQVCanvas& c = v->GetCanvas();
  c.AddChangeLayerData(c.GetCanvasLayer(), 3);
  if (!d->Create(m_pFrame)) return;
  // The bar's own top-left corner on the screen, so the dialog opens over the tiles.
  d->move(mapToGlobal(QPoint(0, 0)));
  d->show();
}

void CFrameMethodBar::HideMethodDialogs() {
  for (CDlgEditorEffectCutout* d : m_pDialogs)
    if (d && d->isVisible()) d->hide();
}

void CFrameMethodBar::CloseMethodDialogs() {
  // Hidden or ended dialogs are passed over. The cancelled ones stay in their slots and are
  // deleted later, by ShowMethodDialog or the destructor. Stopping the preview first keeps it from
  // running on while the cancel is handled.
  for (CDlgEditorEffectCutout* d : m_pDialogs)
    if (d && d->isVisible() && !d->IsEnded()) {
      d->StopPreviewTask();
      d->OnCancel();
    }
}

void CFrameMethodBar::OnCosmetTile(int index) {
  if (m_pFrame->RequirePicture()) return;
  CFrameView* v = m_pFrame->GetView();
  CQVCanvas& c = v->GetCanvas();
  const bool history = v->IsHistoryOn();
  // Opened before the dialog, which may change the layer while it is up. End is called for OK and
  // Cancel alike, and the layer's backup is renewed only when it returns true.
  CHistoryStep step(c, c.GetCurrentLayer(), history);
  INT_PTR result = qv::IDCANCEL;
  if (index <= 2) {
    CDlgEditorEffectProcessing d;
    // Tiles 0 to 2 share one dialog class and differ by this index; only tile 0 also sets its two
    // parameters.
    d.m_nIndex = index == 0 ? 15 : index == 1 ? 20 : 21;
    d.m_bAutoClose = 1;
    if (index == 0) {
      d.m_dParam1 = 4.0;
      d.m_dParam2 = 8.0;
    }
    result = d.DoModal();
  } else if (index == 3) {
    CDlgEditorEffectLipGloss d;
    // RGBQUAD lists blue, green, red and then the reserved byte, so this is magenta. 76 is 30
    // percent of 255 rounded down, in step with the opacity below; change the two together.
    d.m_colColor = RGBQUAD{255, 0, 255, 76};
    d.m_nOpacity = 30;
    result = d.DoModal();
  } else {
    CDlgEditorEffectCosmetColor d;
    // Tile numbers and kinds don't run in parallel: 4, 5, 6 and 7 map to 3, 0, 1 and 2. Tiles 5
    // and 6 keep the dialog's own colour, and tile 6 its opacity too.
    switch (index) {
      case 4: d.m_nKind = 3; d.m_colColor = RGBQUAD{0, 0, 255, 76}; d.m_nOpacity = 30; break;
      case 5: d.m_nKind = 0; d.m_nOpacity = 80; break;
      case 6: d.m_nKind = 1; break;
      default: d.m_nKind = 2; d.m_colColor = RGBQUAD{128, 0, 68, 204}; d.m_nOpacity = 80; break;
    }
    result = d.DoModal();
  }
  // Cancel: the dialog put the layer back.
  if (step.End(result == qv::IDOK)) c.BackupImage(c.GetCurrentLayer());
  // Needed after Cancel as well, since the view may still show the dialog's preview.
  v->RequestRecompose();
}
