/*
 * Supplies the parts that layout windows have in common: status bar elements, toolbar tips, menus,
 * the merged copy to the clipboard and the message about unread pictures. Menu and tip texts sit
 * in tables as translation keys and go through Tr when they are used, so a menu is built from its
 * table first and translated afterwards. PopupLayoutMenu joins those two steps, and
 * ShowCaptionButtonMenu picks which menu opens and where. The functions keep no state of their own
 * between calls.
 */
#include "tools/layout/common/layout_window_kit.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>

#include "core/dialog_util.h"
#include "kxuilib/base/ribbon_bar.h"
#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "kxuilib/view/canvas_clipboard.h"

using coreui::Tr;

namespace {

struct TipRow {
  UINT id;
  const char16_t* text;
  // The dots are added after translation, so the key stays the plain word: 33219 gives the
  // translated "Print" followed by "...".
  bool dots;
};
constexpr TipRow kTips[] = {
    {31006, u"Redo", false},          {31007, u"Undo", false},
    {31008, u"Cut", false},           {31009, u"Copy", false},
    {31010, u"Paste", false},         {31011, u"Zoom in", false},
    {31012, u"Zoom out", false},      {31013, u"Flip vertical", false},
    {31014, u"Flip horizontal", false}, {31015, u"Rotate", false},
    {32857, u"Delete", false},        {32901, u"Save", false},
    {32923, u"Save the active image with a new name", false},
    {32980, u"Add text", false},      {33003, u"Modify picture", false},
    {33104, u"Add picture", false},   {33138, u"Background", false},
    {33218, u"Email", true},          {33219, u"Print", true},
};

// Menu items whose translated text gets "...": they open a dialog.
bool OpensDialog(UINT id) {
  switch (id) {
    case 33137: case 33391: case 33045: case 33271: case 33219:
      return true;
    default:
      return false;
  }
}

// 2 pixels below a rectangle's bottom edge (the first row under it), at its left.
QPoint BelowCorner(const QRect& r) { return QPoint(r.left(), r.top() + r.height() + 2); }

}  // namespace

// Qt keeps override cursors on a stack, so nested objects of this class undo one level each.
LayoutWaitCursor::LayoutWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
LayoutWaitCursor::~LayoutWaitCursor() { QApplication::restoreOverrideCursor(); }

std::vector<ST_StatusIconPane> LayoutStatusIcons() {
  return {{ID_LAYOUT_STATUS_COPY, u"Copy to clipboard", IDB_LAYOUT_COPY},
          {ID_LAYOUT_STATUS_EMAIL, u"Email", IDB_LAYOUT_EMAIL},
          {ID_LAYOUT_STATUS_PRINT, u"Print", IDB_LAYOUT_PRINT}};
}

bool CreateLayoutStatusBar(qv::CFrameWnd* frame, ST_ToolStatusBar* out) {
  return CreateToolStatusBar(frame, LayoutStatusIcons(), IDB_LAYOUT_ZOOM, out);
}

BOOL GetLayoutToolTipText(UINT id, QString& text) {
  for (const TipRow& t : kTips)
    if (t.id == id) {
      text = Tr(t.text);
      if (t.dots) text += QStringLiteral("...");
    }
  return TRUE;
}

qv::MenuTable LayoutPopupMenu() {
  return {{33003, u"Editor"},
          {0},
          {0, u"Window", {{33134, u"Image List View"}, {33135, u"Image Bar"}}},
          {33219, u"Print"},
          {0},
          {57665, u"Exit"}};
}

qv::MenuTable LayoutBackgroundMenu() {
  return {{33137, u"Replace background"}, {33391, u"Replace background (Inside)"},
          {33045, u"Color"},              {33046, u"Automatic transparency"},
          {33272, u"Rotate 90°"},         {33271, u"Custom canvas size"}};
}

void TranslateLayoutMenu(QMenu* menu, const qv::MenuTable& items) {
  if (!menu) return;
  const QList<QAction*> actions = menu->actions();
  // Rows and actions are paired by index, so the menu must have been built from this same table in
  // the same order. A row without text still takes up an index and is skipped below; the shorter
  // of menu and table ends the walk.
  for (int i = 0; i < int(items.size()) && i < actions.size(); ++i) {
    const qv::MenuItem& item = items[size_t(i)];
    if (!item.text) continue;
    QString text = Tr(item.text);
    if (OpensDialog(item.id)) text += QStringLiteral("...");
    actions[i]->setText(text);
    if (QMenu* sub = actions[i]->menu()) {
      sub->setTitle(text);
      TranslateLayoutMenu(sub, item.sub);
    }
  }
}

qv::CQVMenu* PopupLayoutMenu(qv::CFrameWnd* frame, const qv::MenuTable& items, const QRect& below) {
  if (!frame) return nullptr;
  qv::CQVMenu* menu = qv::BuildMenu(frame, items);
  TranslateLayoutMenu(menu, items);
  // The menu frees itself when it closes, and popup returns at once, so the returned pointer is
  // good only while the menu is open.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(BelowCorner(below));
  return menu;
}

bool ShowCaptionButtonMenu(qv::CFrameWnd* frame, CQVRibbonBar* caption, UINT buttonId) {
  if (buttonId != ID_LAYOUT_MENU_BUTTON && buttonId != ID_LAYOUT_SKIN_BUTTON) return false;
  CQVCaptionButton* b = caption ? caption->FindCaptionButton(buttonId) : nullptr;
  // Without a button the pointer stands in for it: a pointer at y = 100 gives a one-pixel
  // rectangle, and the menu opens at y = 100 + 1 + 2 = 103.
  const QRect at = b ? b->GetScreenRect() : QRect(QCursor::pos(), QSize(1, 1));
  if (buttonId == ID_LAYOUT_SKIN_BUTTON)
    qv::GetContextMenuManager()->ShowPopupMenu(IDM_LAYOUT_SKIN_MENU, BelowCorner(at), frame);
  else
    PopupLayoutMenu(frame, LayoutPopupMenu(), at);
  if (caption) caption->update();
  return true;
}

bool CopyMergedCanvasToClipboard(CQVCanvas& canvas, QWidget* parent) {
  if (canvas.LayerListCount() == 0) return false;
  CKXImage merged;
  // A failed merge skips the clipboard and ends in the same message as a refused copy; the empty
  // canvas above returns without one.
  if (canvas.MergeAllLayerToImage(merged) && CopyPictureToClipboard(merged)) return true;
  MyMessageBox(Tr(u"Unable to set clipboard data"), parent, QVMB_ERROR);
  return false;
}

void ApplyPaneListBackground(CQVPicListView* list) {
  if (!list) return;
  list->SetFaceColor(GetPaneListFaceColor());
  list->viewport()->update();
}

void ReportUnreadPictures(int count, const TStringW& first, QWidget* parent) {
  if (count <= 0) return;
  const QString name = QString::fromUtf16(first.c_str());
  QString text = Tr(u"The picture could not be opened:") + QStringLiteral("\n") + name;
  // The last two values go in through one arg call, so a file name that itself holds "%1" is not
  // taken for a placeholder.
  if (count > 1) text = QStringLiteral("%1 %2\n%3").arg(count).arg(Tr(u"pictures could not be opened, the first:"), name);
  MyMessageBox(text, parent, QVMB_ERROR);
}
