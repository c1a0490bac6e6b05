/*
 * Lists a frame's child windows and activates one or closes several. Refill builds the list and
 * windows_ together, so a row number in one is the index in the other, and both actions depend on
 * this. Selection changes run UpdateButtons, which allows activating for exactly one row and
 * closing for one or more. The window pointers are guarded, since a window can go away while the
 * dialog is open.
 */
#include "platform/ui/windows_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/mdi.h"
#include "platform/ui/ui_text.h"

namespace qv {

CWindowsDialog::CWindowsDialog(CMDIFrameWnd* frame)
    : QDialog(frame), frame_(frame), list_(new QListWidget(this)) {
  setObjectName(QStringLiteral("WindowsDialog"));
  setWindowTitle(UiTr(QStringLiteral("Windows")));
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setMinimumSize(320, 200);
  activate_ = new QPushButton(UiTr(QStringLiteral("Activate")), this);
  closeWindows_ = new QPushButton(UiTr(QStringLiteral("Close Window(s)")), this);
  auto* done = new QPushButton(UiTr(QStringLiteral("OK")), this);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(activate_);
  buttons->addWidget(closeWindows_);
  buttons->addStretch(1);
  buttons->addWidget(done);
  auto* row = new QHBoxLayout(this);
  row->addWidget(list_, 1);
  row->addLayout(buttons);
  connect(activate_, &QPushButton::clicked, this, [this] { ActivateSelected(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { ActivateSelected(); });
  connect(closeWindows_, &QPushButton::clicked, this, [this] { CloseSelected(); });
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  Refill();
}

void CWindowsDialog::Refill() {
  list_->clear();
  windows_.clear();
  if (!frame_) return;
  CMDIChildWnd* active = frame_->MDIGetActive();
  for (CMDIChildWnd* c : frame_->GetMDIChildren()) {
    // A destroyed child can still exist until it is deleted; skipping it before both additions
    // keeps rows and indexes equal.
    if (c->IsDestroyed()) continue;
    windows_.emplace_back(c);
    auto* item = new QListWidgetItem(c->windowTitle(), list_);
    if (c == active) {
      item->setSelected(true);
      list_->setCurrentItem(item);
    }
  }
  // An empty list may bring no selection signal, so the buttons are set here as well.
  UpdateButtons();
}

void CWindowsDialog::UpdateButtons() {
  const int n = list_->selectedItems().size();
  activate_->setEnabled(n == 1);
  closeWindows_->setEnabled(n > 0);
}

void CWindowsDialog::ActivateSelected() {
  const QList<QListWidgetItem*> sel = list_->selectedItems();
  // A double click gets here whatever the button's enabled state, so the count is checked again.
  if (sel.size() != 1 || !frame_) return;
  CMDIChildWnd* c = windows_[size_t(list_->row(sel.front()))];
  if (!c || c->IsDestroyed()) return;
  frame_->MDIActivate(c);
  accept();
}

void CWindowsDialog::CloseSelected() {
  // Collected before the first close, as closing can delete windows; a pointer to a deleted one
  // reads as null below.
  std::vector<QPointer<CMDIChildWnd>> chosen;
  for (QListWidgetItem* item : list_->selectedItems()) chosen.push_back(windows_[size_t(list_->row(item))]);
  // Each document asks its own questions; one that declines stays open.
  for (const QPointer<CMDIChildWnd>& c : chosen)
    if (c && !c->IsDestroyed()) c->close();
  Refill();
}

}  // namespace qv
