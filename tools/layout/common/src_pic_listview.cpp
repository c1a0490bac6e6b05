/*
 * Fills a tool with pictures picked from a thumbnail list, by toolbar, by an item's own button or
 * by drag. For the first two the list passes file paths to its target, which marks the change,
 * asks for a size and takes the pictures. Files that fail to load do not stop an add; they are
 * counted and reported once at the end. Toolbar ids and texts come from one table, so creating and
 * retranslating the buttons stay in step.
 */
#include "tools/layout/common/src_pic_listview.h"
#include "tools/layout/common/layout_window_kit.h"

#include <QApplication>
#include <QCursor>

#include <vector>

#include "core/dialog_util.h"
#include "kxuilib/lists/clipboard_files.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "tools/shell/source_pages.h"

using coreui::Tr;

namespace {

struct ButtonRow {
  UINT id;
  const char16_t* text;
  const char16_t* icon;  // the interface library's
};
constexpr ButtonRow kButtons[] = {
    {ID_SRCPIC_SELECT_ALL, u"Select All", u"Select"},
    {ID_SRCPIC_DESELECT, u"Deselect", u"Deselect"},
    {ID_SRCPIC_ADD, u"Add", u"Add"},
};

// The result points into s and is good only while that string lives; a temporary from Tr lasts to
// the end of the full call it is passed to.
LPCWSTR W(const QString& s) { return reinterpret_cast<LPCWSTR>(s.utf16()); }

}  // namespace

CSrcPicListView::CSrcPicListView(ISourcePictureTarget* target, QWidget* parent)
    : CQVPicListView(parent), m_pTarget(target) {
  setObjectName(QStringLiteral("CSrcPicListView"));
  m_bShowFileName = true;
  m_bShowText = true;
  m_bMultiSelect = true;
  m_bShowHoverFrame = true;
  SetFaceColor(GetPaneListFaceColor());
}

// The threads stop here and not in the base destructor, since by then calls to OnFileSearched
// would no longer reach this class.
CSrcPicListView::~CSrcPicListView() {
  // The folder search calls OnFileSearched of this class.
  StopThreads();
  m_setDrag.RemoveAll();
}

int CSrcPicListView::OnCreate() {
  if (CQVPicListView::OnCreate() == -1) return -1;
  EnableToolBar(2, 24, 0, true);
  for (const ButtonRow& b : kButtons)
    AddButton(W(Tr(b.text)), b.id, GetKXUILibRes(reinterpret_cast<LPCWSTR>(b.icon)), GetKXUILibModule(), -1);
  return 0;
}

void CSrcPicListView::TranslateToolbar() {
  for (const ButtonRow& b : kButtons) ChangeButtonText(b.id, W(Tr(b.text)));
}

bool CSrcPicListView::OnFileSearched(const WCHAR*, DWORD& flags) {
  flags |= QVLS_ADD_BUTTON;
  return true;
}

bool CSrcPicListView::AddItemFile(int item) {
  const TStringW path = GetItemFullFileName(item);
  return m_pTarget && !path.IsEmpty() && m_pTarget->AddSourceFile(path);
}

bool CSrcPicListView::OnToolBarItemClicked(UINT id) {
  switch (id) {
    case ID_SRCPIC_SELECT_ALL:
      SelectAll();
      break;
    case ID_SRCPIC_DESELECT:
      Deselect();
      break;
    case ID_SRCPIC_ADD:
      AddSelected();
      break;
    default:
      return false;
  }
  return true;
}

void CSrcPicListView::AddSelected() {
  // Without a selection the target is left untouched: no change mark and no size question.
  if (!m_pTarget || GetNextSelectItem(-1) < 0) return;
  m_pTarget->MarkSourceModified();
  m_pTarget->PrepareAddFiles();
  m_pTarget->AskPictureSize();
  int added = 0, unread = 0;
  TStringW first;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (int i = GetNextSelectItem(-1); i >= 0; i = GetNextSelectItem(i)) {
    if (AddItemFile(i)) {
      ++added;
    } else if (unread++ == 0) {
      first = GetItemFullFileName(i);
    }
  }
  QApplication::restoreOverrideCursor();
  m_pTarget->FinishAddFiles(added);
  // The selection may be cleared only now, because the loop above walks it.
  Deselect();
  if (unread) ReportUnread(unread, first);
}

bool CSrcPicListView::ItemAddBTClicked(int item) {
  if (!m_pTarget) return true;
  const TStringW path = GetItemFullFileName(item);
  if (path.IsEmpty()) return true;
  m_pTarget->AskPictureSize();
  m_pTarget->MarkSourceModified();
  // The current cell when it is empty, else the first empty one, else a new page.
  int cell = m_pTarget->GetCurrentCell();
  // With the current cell 2 filled and cell 4 the first empty one, the file goes to 4. A negative
  // cell, from either call, leads to the append below.
  if (cell >= 0 && m_pTarget->CellHasPicture(cell)) cell = m_pTarget->FirstEmptyCell();
  bool loaded;
  if (cell >= 0) {
    loaded = m_pTarget->FillCell(cell, path);
  } else {
    loaded = m_pTarget->AddSourceFile(path);
    if (loaded) m_pTarget->FinishItemAppend();
  }
  if (!loaded) ReportUnread(1, path);
  return true;
}

bool CSrcPicListView::CollectDragSet() {
  m_setDrag.RemoveAll();
  return GetDragFiles(GetPressedItem(), m_setDrag);
}

bool CSrcPicListView::BeginDrag() {
  if (CollectDragSet()) DragDropFileList(m_setDrag, false, this);
  return false;
}

void CSrcPicListView::ReportUnread(int count, const TStringW& first) { ReportUnreadPictures(count, first, this); }
