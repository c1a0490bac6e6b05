/*
 * Wraps a list widget with a caption and a row of tool buttons that delete or move the current
 * item. The buttons share one handler, OnClickButton, which tells them apart by number. Adding,
 * clearing, deleting and moving emit changed, while selecting an item from code does not.
 */
#include "kxuilib/controls/edit_list_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/ui/ui_text.h"

CCustomEditListBox::CCustomEditListBox(QWidget* parent) : QWidget(parent), list_(new QListWidget(this)) {
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  caption_ = new QLabel(this);
  row->addWidget(caption_, 1);
  const char* names[4] = {"New", "Delete", "Up", "Down"};
  const char* glyphs[4] = {"+", "\u2212", "\u25B2", "\u25BC"};
  // The loop index becomes the number OnClickButton receives, so the order of names and glyphs
  // must match the constants it switches on.
  for (int i = 0; i < 4; ++i) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(names[i]));
    b->setText(QString::fromUtf8(glyphs[i]));
    b->setToolTip(qv::UiTr(QString::fromLatin1(names[i])));
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, [this, i] { OnClickButton(i); });
    buttons_[i] = b;
    row->addWidget(b);
  }
  top->addLayout(row);
  top->addWidget(list_, 1);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
}

void CCustomEditListBox::SetCaption(const QString& text) { caption_->setText(text); }
int CCustomEditListBox::GetCount() const { return list_->count(); }
QString CCustomEditListBox::GetItemText(int index) const {
  // QListWidget returns null for an index outside the list, which becomes an empty string here.
  QListWidgetItem* it = list_->item(index);
  return it ? it->text() : QString();
}
QStringList CCustomEditListBox::GetItems() const {
  QStringList out;
  for (int i = 0; i < list_->count(); ++i) out << list_->item(i)->text();
  return out;
}
void CCustomEditListBox::AddItem(const QString& text) {
  list_->addItem(text);
  emit changed();
}
void CCustomEditListBox::RemoveAll() {
  list_->clear();
  emit changed();
}
int CCustomEditListBox::GetSelItem() const { return list_->currentRow(); }
void CCustomEditListBox::SelectItem(int index) { list_->setCurrentRow(index); }

void CCustomEditListBox::OnClickButton(int index) {
  const int row = list_->currentRow();
  if (row < 0 || row >= list_->count()) return;
  switch (index) {
    case kDelete:
      // takeItem hands the item over to the caller, so it has to be deleted here.
      delete list_->takeItem(row);
      break;
    case kUp:
      // Already at the top: returning skips the signal, as nothing moved.
      if (row == 0) return;
      list_->insertItem(row - 1, list_->takeItem(row));
      list_->setCurrentRow(row - 1);
      break;
    case kDown:
      if (row + 1 >= list_->count()) return;
      // The item is taken out before it is inserted, so the target counts in the shortened list:
      // from A B C with row 0, B C is left and A goes in at 1, giving B A C.
      list_->insertItem(row + 1, list_->takeItem(row));
      // The selection follows the item, so repeated clicks keep moving the same one.
      list_->setCurrentRow(row + 1);
      break;
    default:
      return;
  }
  emit changed();
}
