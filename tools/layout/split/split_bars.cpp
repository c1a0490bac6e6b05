/*
 * Builds the file list pane and the preview pane. The tree widget is the only store of the list:
 * column 1 holds the path that GetPath and GetPaths read back, column 0 a running number that
 * Renumber restores after a deletion. A click on a row goes through OnItemClick to the frame,
 * which opens the picture. Child widgets exist only after OnCreate, so the list's methods check
 * for null.
 */
#include "tools/layout/split/split_bars.h"

#include <QApplication>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "kxuilib/controls/picture_ctrls.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/ui/toolbar.h"
#include "tools/editor/editor_text.h"
#include "tools/layout/split/main_frame_split.h"
#include "tools/layout/split/split_ids.h"
#include "tools/shell/file_filters.h"
#include "tools/shell/quorvane_tools_app.h"

using editor::Q;
using editor::Tr;
using editor::W;

CSplitListBar::CSplitListBar(CMainFrameSplit* frame) : CQVDockingControlBar(frame), m_pFrame(frame) {
  setObjectName(QStringLiteral("CSplitListBar"));
}

int CSplitListBar::OnCreate() {
  auto* body = new QWidget(this);
  auto* box = new QVBoxLayout(body);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  m_pToolBar = new qv::CToolBar(body);
  m_pToolBar->setObjectName(QStringLiteral("622"));
  // A toolbar that does not load ends creation before the list is made; m_pList stays null and
  // GetCount answers 0.
  if (!m_pToolBar->LoadToolBar(m_pFrame, IDR_SPLIT_LIST_TOOLBAR, {ID_SPLIT_LIST_ADD, ID_SPLIT_LIST_DELETE},
                               IDB_SPLIT_LIST_TOOLBAR, IDB_SPLIT_LIST_TOOLBAR, QSize(24, 24)))
    return -1;
  m_pToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  m_pToolBar->setMovable(false);
  box->addWidget(m_pToolBar);
  m_pList = new QTreeWidget(body);
  m_pList->setObjectName(QStringLiteral("1"));
  m_pList->setRootIsDecorated(false);
  m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_pList->setColumnCount(2);
  m_pList->header()->setStretchLastSection(true);
  m_pList->setColumnWidth(0, 30);
  m_pList->setFont(QApplication::font());
  // The list is also the context object of the connection, so the lambda cannot run once the list
  // is destroyed.
  QObject::connect(m_pList, &QTreeWidget::itemClicked, m_pList,
                   [this](QTreeWidgetItem* item) { OnItemClick(m_pList->indexOfTopLevelItem(item)); });
  box->addWidget(m_pList);
  setWidget(body);
  // Headings and button texts are set only here, so it has to follow the creation of both widgets.
  TranslateTexts();
  return 0;
}

void CSplitListBar::TranslateTexts() {
  if (m_pList) {
    m_pList->setHeaderLabels({Tr(u"ID"), Tr(u"File Name")});
    // 30 pixels, or the translated heading when it is wider.
    const int heading = m_pList->header()->fontMetrics().horizontalAdvance(Tr(u"ID")) + 16;
    m_pList->setColumnWidth(0, std::max(30, heading));
  }
  if (m_pToolBar) {
    m_pToolBar->SetToolBarBtnText(m_pToolBar->CommandToIndex(ID_SPLIT_LIST_ADD), Tr(u"Add"));
    m_pToolBar->SetToolBarBtnText(m_pToolBar->CommandToIndex(ID_SPLIT_LIST_DELETE), Tr(u"Delete"));
  }
}

int CSplitListBar::GetCount() const { return m_pList ? m_pList->topLevelItemCount() : 0; }

QString CSplitListBar::GetPath(int row) const {
  // Negative rows are caught here and rows past the end by topLevelItem, which returns null; both
  // give an empty path.
  QTreeWidgetItem* it = m_pList && row >= 0 ? m_pList->topLevelItem(row) : nullptr;
  return it ? it->text(1) : QString();
}

QStringList CSplitListBar::GetPaths() const {
  QStringList out;
  for (int i = 0; i < GetCount(); ++i) out << GetPath(i);
  return out;
}

void CSplitListBar::AddFile(const QString& path) {
  if (!m_pList) return;
  // The number is taken before the row is inserted: with 3 rows present the new one reads 4.
  auto* it = new QTreeWidgetItem({QString::number(GetCount() + 1), path});
  it->setToolTip(1, path);
  m_pList->addTopLevelItem(it);
}

void CSplitListBar::OnAdd() {
  TStringW filter = GetOpenPictureFilter();
  QStringList paths;
  // Cancelling the dialog leaves the list as it was.
  if (!ShowOpenFileDialog(m_pFrame, Tr(u"Add Picture"), filter.c_str(), Q(theToolsApp.m_strOpenDir.c_str()), true,
                          &paths))
    return;
  for (const QString& p : paths) AddFile(p);
}

// No selection is required, because OnDelete then falls back to the last row.
bool CSplitListBar::CanDelete() const { return GetCount() > 0; }

void CSplitListBar::OnDelete() {
  if (!m_pList || GetCount() == 0) return;
  std::vector<int> rows;
  for (QTreeWidgetItem* it : m_pList->selectedItems()) rows.push_back(m_pList->indexOfTopLevelItem(it));
  if (rows.empty()) rows.push_back(GetCount() - 1);
  // Highest row first, since each removal shifts the rows below it up. For rows 1 and 3, taking 1
  // first would move the other to 2, and index 3 would hit the wrong row.
  std::sort(rows.rbegin(), rows.rend());
  // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
  for (int r : rows) delete m_pList->takeTopLevelItem(r);
  Renumber();
}

void CSplitListBar::Renumber() {
  for (int i = 0; i < GetCount(); ++i) m_pList->topLevelItem(i)->setText(0, QString::number(i + 1));
}

void CSplitListBar::OnItemClick(int row) {
  const QString path = GetPath(row);
  if (row < 0 || !m_pFrame) return;
  bool ok;
  {
    // The wait cursor covers only the loading and is restored before the failure message, which
    // waits for the user.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ok = m_pFrame->OpenPicture(W(path), false);
    QApplication::restoreOverrideCursor();
  }
  // The picture shown stays; the user learns why the row did not open.
  if (!ok) ShowFailToLoad(W(path), m_pFrame);
  // Focus returns to the list whether or not the picture opened, so the arrow keys keep working on
  // its rows.
  m_pList->setFocus();
}

CSplitPreviewBar::CSplitPreviewBar(QWidget* parent) : CQVDockingControlBar(parent) {
  setObjectName(QStringLiteral("CSplitPreviewBar"));
}

// GetPreview returns null until this has run, and CSplitView::SetPreview uses that pointer without
// checking it, so the pane must be created before a preview is shown.
int CSplitPreviewBar::OnCreate() {
  m_pPreview = new CKXPreviewWnd(this);
  m_pPreview->setObjectName(QStringLiteral("CKXPreviewWnd"));
  m_pPreview->setMinimumSize(80, 60);
  setWidget(m_pPreview);
  return 0;
}
