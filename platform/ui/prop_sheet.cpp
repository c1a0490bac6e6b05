/*
 * Runs a set of pages in one dialog, either as a sheet with a free page list and Apply or as a
 * wizard with Back, Next and Finish. CreateControls makes an empty holder for each page added so
 * far, and SetActivePage builds a page into its holder when it is first shown. The list, the
 * wizard buttons and a refused apply all change pages through SetActivePage. Sheet and pages point
 * at each other, and the sheet's destructor cuts that link.
 */
#include "platform/ui/prop_sheet.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>

#include "platform/ui/ui_text.h"

namespace qv {

namespace {

// The page header: the sheet may paint it, else the page's name.
class CPageHeader : public QLabel {
 public:
  explicit CPageHeader(CPropertySheet* sheet) : QLabel(sheet), sheet_(sheet) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    if (sheet_->OnDrawPageHeader(&p, sheet_->GetActiveIndex(), rect())) return;
    // Only one painter may be active on a widget, so this one ends before QLabel opens its own.
    p.end();
    QLabel::paintEvent(e);
  }

 private:
  CPropertySheet* sheet_;
};

}  // namespace

void CPropertyPage::SetModified(bool changed) {
  // sheet_ is null until AddPage and again after the sheet is destroyed; the call then does
  // nothing.
  if (sheet_) sheet_->EnableApply(changed);
}

bool CPropertyPage::Build(QWidget* host) {
  if (built_) return true;
  built_ = true;
  if (!Create(host, true)) return false;
  OnPageBuilt();
  return true;
}

CPropertySheet::CPropertySheet(const QString& captionKey, QWidget* parent) : CDialog(0, parent) {
  SetCaptionKey(captionKey);
}

CPropertySheet::~CPropertySheet() {
  // The pages belong to whoever added them, not to the sheet's widgets.
  for (const PageEntry& e : pages_) {
    // A built page is a child of its holder and would be deleted with it, so it is detached before
    // the base destructor deletes the children. The loop uses each page, so the pages must still
    // exist when the sheet is destroyed.
    if (e.page->IsBuilt()) e.page->setParent(nullptr);
    e.page->sheet_ = nullptr;
  }
}

void CPropertySheet::AddPage(CPropertyPage* page, const QString& textKey, const QIcon& icon) {
  if (!page) return;
  page->sheet_ = this;
  pages_.push_back({page, textKey, icon});
  if (nav_) nav_->addItem(new QListWidgetItem(icon, UiTr(textKey)));
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[index].page : nullptr;
}

void CPropertySheet::CreateControls() {
  auto* top = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  nav_ = new QListWidget(this);
  nav_->setFixedWidth(navWidth_);
  nav_->setIconSize(QSize(navIcon_, navIcon_));
  nav_->setVisible(pages_.size() > 1);
  for (const PageEntry& e : pages_) nav_->addItem(new QListWidgetItem(e.icon, UiTr(e.textKey)));
  body->addWidget(nav_);
  auto* right = new QVBoxLayout;
  header_ = new CPageHeader(this);
  header_->setVisible(headerHeight_ > 0);
  if (headerHeight_ > 0) header_->setFixedHeight(headerHeight_);
  QFont bold = header_->font();
  bold.setBold(true);
  header_->setFont(bold);
  right->addWidget(header_);
  stack_ = new QStackedWidget(this);
  right->addWidget(stack_, 1);
  body->addLayout(right, 1);
  top->addLayout(body, 1);
  if (wizard_) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    back_ = AddControl(ID_WIZBACK, new QPushButton(this));
    SetCtrlTextKey(back_, QStringLiteral("< Back"));
    next_ = AddControl(ID_WIZNEXT, new QPushButton(this));
    SetCtrlTextKey(next_, QStringLiteral("Next >"));
    finish_ = AddControl(ID_WIZFINISH, new QPushButton(this));
    SetCtrlTextKey(finish_, QStringLiteral("Finish"));
    auto* cancel = AddControl(IDCANCEL, new QPushButton(this));
    SetCtrlTextKey(cancel, QStringLiteral("Cancel"));
    for (QPushButton* b : {back_, next_, finish_, cancel}) buttons->addWidget(b);
    top->addLayout(buttons);
    // Pages change only through Back and Next.
    nav_->setSelectionMode(QAbstractItemView::NoSelection);
    nav_->setWordWrap(true);
    nav_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    nav_->setFocusPolicy(Qt::NoFocus);
    OnCommand(ID_WIZBACK, [this] { PressBack(); });
    OnCommand(ID_WIZNEXT, [this] { PressNext(); });
    OnCommand(ID_WIZFINISH, [this] { PressFinish(); });
    // Applies flags that were set before the buttons existed. active_ is still -1 here, so Back
    // stays off until SetActivePage sets the buttons again.
    SetWizardButtons(wizButtons_);
  } else {
    QBoxLayout* buttons = MakeOkCancelRow();
    apply_ = AddControl(ID_APPLY_NOW, new QPushButton(this));
    SetCtrlTextKey(apply_, QStringLiteral("Apply"));
    apply_->setEnabled(false);
    buttons->addWidget(apply_);
    top->addLayout(buttons);
  }
  // The holder at stack index i belongs to pages_[i]; SetActivePage relies on the two orders
  // matching.
  for (int i = 0; i < GetPageCount(); ++i) {
    auto* holder = new QWidget(stack_);
    (new QVBoxLayout(holder))->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(holder);
  }
  QObject::connect(nav_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!wizard_) SetActivePage(row);
  });
  OnCommand(ID_APPLY_NOW, [this] {
    // A refusal leaves the button enabled, so the user can correct the page and apply again.
    if (ApplyBuiltPages()) EnableApply(false);
  });
}

BOOL CPropertySheet::OnInitDialog() {
  CDialog::OnInitDialog();
  // An index out of range opens the first page: with three pages, a start of 3 becomes 0.
  SetActivePage(start_ >= 0 && start_ < GetPageCount() ? start_ : 0);
  return TRUE;
}

// Fails for a bad index, before CreateControls has made the stack, or when the page cannot be
// built; active_ is unchanged in each case.
bool CPropertySheet::SetActivePage(int index) {
  CPropertyPage* page = GetPage(index);
  if (!page || !stack_) return false;
  QWidget* holder = stack_->widget(index);
  if (!page->IsBuilt()) {
    if (!page->Build(holder)) return false;
    holder->layout()->addWidget(page);
  }
  active_ = index;
  stack_->setCurrentIndex(index);
  if (wizard_) {
    // The current step in bold, the others plain.
    for (int i = 0; i < nav_->count(); ++i) {
      QFont f = nav_->font();
      f.setBold(i == index);
      nav_->item(i)->setFont(f);
    }
  } else if (nav_->currentRow() != index) {
    // Without the blocker, currentRowChanged would enter SetActivePage again and OnSetActive would
    // run twice.
    QSignalBlocker block(nav_);
    nav_->setCurrentRow(index);
  }
  header_->setText(UiTr(pages_[index].textKey));
  // Back and Next depend on active_, so the kept flags are applied again for the new page. This
  // comes before OnSetActive, so that a page can set its own buttons there.
  if (wizard_) SetWizardButtons(wizButtons_);
  page->OnSetActive();
  return true;
}

// Asks the built pages in order and stops at the first refusal, showing that page. If the second
// of three refuses, the first has already been applied and the third is not asked.
bool CPropertySheet::ApplyBuiltPages() {
  for (int i = 0; i < GetPageCount(); ++i) {
    CPropertyPage* page = pages_[i].page;
    if (!page->IsBuilt()) continue;
    if (!page->OnApply()) {
      SetActivePage(i);
      return false;
    }
  }
  return true;
}

void CPropertySheet::OnOK() {
  if (wizard_) {
    // Enter presses the button offered.
    if (finish_ && finish_->isVisible() && finish_->isEnabled()) PressFinish();
    else if (next_ && next_->isVisible() && next_->isEnabled()) PressNext();
    return;
  }
  if (ApplyBuiltPages()) EndDialog(IDOK);
}

// The flags are kept even before the buttons exist. With Back and Next set on the first of three
// pages, Back is still off because active_ is 0; on the last page Next is off. Finish is not
// offered by position: it takes Next's place only when one of its two flags is set.
void CPropertySheet::SetWizardButtons(DWORD flags) {
  wizButtons_ = flags;
  if (!next_) return;
  const bool last = active_ == GetPageCount() - 1;
  const bool finish = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
  back_->setEnabled((flags & PSWIZB_BACK) && active_ > 0);
  next_->setVisible(!finish);
  next_->setEnabled((flags & PSWIZB_NEXT) && !last);
  finish_->setVisible(finish);
  finish_->setEnabled((flags & PSWIZB_FINISH) != 0);
  (finish ? finish_ : next_)->setDefault(true);
}

// The tests repeat the button's state because code can call this directly. Of the hook's results
// only -1 matters; other values move to the neighbouring page.
void CPropertySheet::PressBack() {
  CPropertyPage* page = GetPage(active_);
  if (!page || active_ == 0 || (back_ && !back_->isEnabled())) return;
  if (page->OnWizardBack() == -1) return;
  SetActivePage(active_ - 1);
}

void CPropertySheet::PressNext() {
  CPropertyPage* page = GetPage(active_);
  if (!page || active_ >= GetPageCount() - 1 || (next_ && !next_->isEnabled())) return;
  if (page->OnWizardNext() == -1) return;
  SetActivePage(active_ + 1);
}

// Asks only the active page. ApplyBuiltPages does not run here, so values that a wizard needs have
// to be taken in the pages' own wizard hooks.
void CPropertySheet::PressFinish() {
  CPropertyPage* page = GetPage(active_);
  if (!page || (finish_ && !finish_->isEnabled())) return;
  if (page->OnWizardFinish()) EndDialog(static_cast<int>(ID_WIZFINISH));
}

void CPropertySheet::EnableApply(bool on) {
  // A wizard has no Apply button, so a page's SetModified has no effect there.
  if (apply_) apply_->setEnabled(on);
}

bool CPropertySheet::IsApplyEnabled() const { return apply_ && apply_->isEnabled(); }

}  // namespace qv
