/*
 * Builds the side pane with its Batch and Folder tabs and slides it out of view. The Folder tab
 * stacks the folder tree, a row of buttons and a detail panel; a selection in the tree decides
 * whether the edit button shows and which folder is opened. Favourites are taken from folders
 * selected in the picture list, or asked for in a dialog. Other code reaches the pane, the folder
 * bar and the tree through global pointers.
 */
#include "browser/pane_view.h"

#include "browser/list/pic_detail_wnd.h"

#include <QGridLayout>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "browser/batch_tiles.h"
#include "browser/folder_tree.h"
#include "browser/main_frame.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "core/nrcore.h"
#include "foundation/pathfunc.h"
#include "kxuilib/controls/buttons.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/ui/toolbar_images.h"

CPaneView* gpPaneView = nullptr;
CBrowserMainBar* gpFolderBar = nullptr;

// Folder bar -------------------------------------------------------------------

CBrowserMainBar::CBrowserMainBar(QWidget* parent) : qv::CDialog(IDD, parent) { gpFolderBar = this; }

CBrowserMainBar::~CBrowserMainBar() {
  // Cleared only if it still points here, so destroying an older bar does not wipe out the pointer
  // to a newer one.
  if (gpFolderBar == this) gpFolderBar = nullptr;
}

void CBrowserMainBar::CreateControls() {
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 0);
  m_pTree = AddControl(IDC_TREE, new CQVShellTree(this));
  // 164 here and 139 for the detail panel are stretch factors. If the button row leaves 606 pixels
  // and no size limits interfere, the tree gets 328 and the panel 278.
  top->addWidget(m_pTree, 164);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(4, 2, 4, 2);
  const struct {
    UINT id;
    UINT bitmap;
  } buttons[] = {{IDC_ADD_FAVORITE, 278}, {IDC_EDIT_FAVORITE, 247}, {IDC_IMPORT, 328}};
  for (const auto& b : buttons) {
    auto* button = AddControl(b.id, new CQVFlatButton(this));
    button->SetFrames(LoadButtonStrip(b.bitmap));
    button->SetFlat(true);
    // Clicking these buttons must not take the keyboard focus from the control that has it.
    button->setFocusPolicy(Qt::NoFocus);
    // Import alone stretches, so it takes the spare width of the row.
    row->addWidget(button, b.id == IDC_IMPORT ? 1 : 0);
  }
  // Stays hidden until OnTreeSelChanged sees a favourite selected.
  GetDlgItem(IDC_EDIT_FAVORITE)->hide();
  top->addLayout(row);
  m_pDetail = AddControl(IDC_DETAIL, new CPicDetailWnd(this));
  top->addWidget(m_pDetail, 139);
  OnCommand(IDC_ADD_FAVORITE, [this] { OnAddFavorite(); });
  OnCommand(IDC_EDIT_FAVORITE, [this] { OnEditFavorite(); });
  OnCommand(IDC_IMPORT, [] {
    if (theShowsApp) theShowsApp->ImportCommand(nullptr);
  });
}

BOOL CBrowserMainBar::OnInitDialog() {
  BOOL r = qv::CDialog::OnInitDialog();
  TranslateUI();
  m_pTree->InitStyle(false);
  // Published after InitStyle, so users of the global find a tree that is already styled.
  gpFolderTree = m_pTree;
  static_cast<CPicDetailWnd*>(m_pDetail)->InitPanel();
  return r;
}

void CBrowserMainBar::TranslateUI() {
  GetDlgItem(IDC_ADD_FAVORITE)->setToolTip(ShowsTr(u"Add Favorite"));
  QWidget* edit = GetDlgItem(IDC_EDIT_FAVORITE);
  QTreeWidgetItem* current = m_pTree ? m_pTree->currentItem() : nullptr;
  // Uses the same wording as OnTreeSelChanged, so a language change keeps the favourite's name in
  // the tool tip. Change both together.
  if (current && m_pTree->IsFavoriteItem(current))
    edit->setToolTip(ShowsTr(u"Edit") + QStringLiteral(" \"") + current->text(0) + QStringLiteral("\""));
  else
    edit->setToolTip(ShowsTr(u"Edit"));
  static_cast<QAbstractButton*>(GetDlgItem(IDC_IMPORT))->setText(ShowsTr(u"Import"));
  if (m_pTree) m_pTree->TranslateUI();
}

void CBrowserMainBar::OnTreeSelChanged(QTreeWidgetItem* item) {
  QWidget* edit = GetDlgItem(IDC_EDIT_FAVORITE);
  // Handled ahead of the m_bReady test, so losing the selection hides the button even before the
  // bar is ready.
  if (!item) {
    edit->hide();
    return;
  }
  // Until the bar is ready, selecting an item opens no folder.
  if (!m_bReady) return;
  if (m_pTree->IsFavoriteItem(item)) {
    edit->setToolTip(ShowsTr(u"Edit") + QStringLiteral(" \"") + item->text(0) + QStringLiteral("\""));
    edit->show();
  } else {
    edit->hide();
  }
  m_pTree->SelectItemFolder(item);
}

void CBrowserMainBar::OnAddFavorite() {
  CPictureListView* list = gpPictureList;
  if (!list || !m_pTree) return;
  if (!list->m_bOnlineMode) {
    // Taken first: adding must not change what is selected while walking it.
    std::vector<std::pair<TStringW, TStringW>> folders;
    // Folders come before files in the list, so the walk ends at the first selected index that is
    // not a folder. With three folders and items 1, 2 and 5 selected, it takes 1 and 2.
    for (int i = list->GetNextSelectItem(-1); i >= 0 && i < list->GetFolderCount(); i = list->GetNextSelectItem(i)) {
      TStringW path = list->GetItemFullFileName(i);
      QV_PIC_LIST_ITEM item;
      TStringW name;
      if (list->GetItem(i, &item) && !item.strText.IsEmpty()) name = item.strText;
      // An item without text is named after the last part of its path.
      if (name.IsEmpty()) name = GetFileNamePtr(path.c_str());
      folders.emplace_back(path, name);
      list->SetItemState(i, 0, 1);
    }
    // A favourite for which Add returns null gets no tree item. With no folders collected, control
    // falls through to the dialog.
    if (!folders.empty()) {
      // Shown in the tree without selecting them: the list stays where it is.
      for (const auto& f : folders)
        if (ST_FavFolder* rec = m_pTree->GetFavorites().Add(f.first.c_str(), f.second.c_str(), nullptr, 0, 0))
          m_pTree->AddFavoriteItemToTree(rec, false);
      list->ResetSelectedCount();
      // 0x0C00 is WM_QV_REFRESH. Posting it lets this handler finish before the list redraws.
      list->PostMessage(0x0C00, 0, 0);
      return;
    }
  }
  // Without selected folders the favourite dialog asks; it comes with the batch side.
  if (theShowsApp) theShowsApp->ShowAddFavoriteDialog(TStringW(list->GetCurrentFolder()).c_str());
}

void CBrowserMainBar::OnEditFavorite() {
  QTreeWidgetItem* item = m_pTree ? m_pTree->currentItem() : nullptr;
  // Checked again here, because the command itself does not prove that a favourite is selected.
  if (!item || !m_pTree->IsFavoriteItem(item)) return;
  if (theShowsApp) theShowsApp->ShowEditFavoriteDialog(item);
}

// Pane ---------------------------------------------------------------------------

CPaneView::CPaneView(QWidget* parent) : qv::COutlookBar(parent) { gpPaneView = this; }

CPaneView::~CPaneView() {
  if (gpPaneView == this) gpPaneView = nullptr;
}

// Returns false if the icons cannot be loaded or the folder bar cannot be created; no tab has been
// added by then.
bool CPaneView::CreatePages(bool batchFirst) {
  const bool high = CNRCore::IsHighDPI();
  qv::CToolBarImages icons;
  icons.SetImageSize(high ? QSize(64, 64) : QSize(32, 32));
  if (!icons.Load(high ? 397 : 333)) return false;
  m_pFolderBar = new CBrowserMainBar;
  if (!m_pFolderBar->Create(this, true)) return false;
  m_pBatchPage = new CDockBarBatch;
  // Batch must stay tab 0 and Folder tab 1: IsFolderPageVisible and TranslateUI use these numbers.
  AddTab(m_pBatchPage, ShowsTr(u"Batch"), icons.GetIcon(0));
  AddTab(m_pFolderBar, ShowsTr(u"Folder"), icons.GetIcon(1));
  SetActiveTab(batchFirst ? 0 : 1);
  return true;
}

bool CPaneView::IsFolderPageVisible() const { return isVisible() && GetActiveTab() == 1; }

void CPaneView::TranslateUI() {
  SetTabText(0, ShowsTr(u"Batch"));
  SetTabText(1, ShowsTr(u"Folder"));
  if (m_pBatchPage) m_pBatchPage->TranslateUI();
  if (m_pFolderBar) m_pFolderBar->TranslateUI();
}

void CPaneView::ShowPaneAnimated(bool show) {
  if (show) {
    // Stops a slide still in progress; otherwise its timer would go on narrowing the pane and
    // finally hide it.
    if (m_nTimer) {
      killTimer(m_nTimer);
      m_nTimer = 0;
      m_nStepsLeft = 0;
    }
    if (GetFrame()) GetFrame()->ShowControlBar(this, TRUE, FALSE, TRUE);
    // Zero means that no slide has saved a width yet, so the current one is kept.
    if (m_nSavedWidth > 0) SetPaneWidth(m_nSavedWidth);
    return;
  }
  // A second request during a slide is ignored, or the half-narrowed width would be saved as the
  // one to restore.
  if (m_nTimer) return;
  m_nSavedWidth = width();
  m_nStepsLeft = 8;
  // Integer division: a width of 250 gives steps of 31, and eight ticks of 25 ms leave 2 pixels
  // after about 200 ms.
  m_nSlideStep = m_nSavedWidth / 8;
  m_nTimer = startTimer(25);
}

void CPaneView::timerEvent(QTimerEvent* e) {
  if (e->timerId() != m_nTimer) return qv::COutlookBar::timerEvent(e);
  SetPaneWidth(std::max(0, width() - m_nSlideStep));
  --m_nStepsLeft;
  // The step count ends the slide even if the width does not shrink as asked, or if the step is 0
  // because the pane was narrower than 8 pixels.
  if (m_nStepsLeft <= 0 || width() < m_nSlideStep) {
    killTimer(m_nTimer);
    m_nTimer = 0;
    m_nStepsLeft = 0;
    // The pane is hidden at the end, once it has narrowed. ShowPaneAnimated restores the saved
    // width at the next show.
    if (GetFrame()) GetFrame()->ShowControlBar(this, FALSE, FALSE, FALSE);
  }
}
