/*
 * Gives settings pages their load and save cycle, puts a form of buttons into a docking pane, and
 * fits controls to their texts. A page loads its members when it is built and saves them on apply.
 * The pane's buttons send their ids to the frame, and the frame's update pass sets the states of
 * the same buttons.
 */
#include "kxuilib/base/qv_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "platform/ui/dialog_bar.h"
#include "platform/ui/msg_box.h"
#include "platform/ui/skin.h"
#include "platform/ui/ui_text.h"

CQVDialog::CQVDialog(UINT idd, QWidget* parent) : qv::CDialog(idd, parent) {
  qv::ApplySkinStyleSheet(this);
}

bool CQVPropertyPage::QueryDefault() {
  return qv::UiMessageBox(this, qv::UiTr(QStringLiteral("Are you sure to restore default settings?")),
                          QString(), qv::MB_YESNO | qv::MB_ICONQUESTION) == qv::IDYES;
}

void CQVPropertyPage::OnPageBuilt() {
  LoadSetting(false);
  UpdateData(FALSE);
}

BOOL CQVPropertyPage::OnApply() {
  // The base runs first and can refuse; nothing is saved then and the page reports failure.
  if (!qv::CPropertyPage::OnApply()) return FALSE;
  SaveSetting();
  return TRUE;
}

CQVDialogBar::CQVDialogBar(QWidget* parent) : qv::CDockablePane(parent) {}

bool CQVDialogBar::Create(const QString& caption, qv::CFrameWnd* frame, qv::CDialog* form, UINT id,
                          Qt::DockWidgetArea area) {
  if (!frame || !form) return false;
  form_ = form;
  if (!qv::CDockablePane::Create(caption, frame, form->sizeHint(), id, area, qv::PANE_STYLE_FLOAT, true))
    return false;
  if (!form->Create(this, true)) return false;
  setWidget(form);
  // Ids the form does not handle itself run through the frame and show its states.
  for (QAbstractButton* b : form->findChildren<QAbstractButton*>()) {
    bool ok = false;
    UINT bid = b->objectName().toUInt(&ok);
    // Buttons whose object name is no number have no command id, and OK and Cancel are left out,
    // so the frame's update pass does not touch them.
    if (!ok || bid == static_cast<UINT>(qv::IDOK) || bid == static_cast<UINT>(qv::IDCANCEL)) continue;
    routed_.push_back(bid);
  }
  form->onUnhandledCommand = [this](UINT bid) {
    // The frame is looked up at each click; without one the command is dropped.
    if (qv::CFrameWnd* f = GetFrame()) f->RunCommand(bid);
  };
  return true;
}

void CQVDialogBar::OnUpdateCmdUI(qv::CCmdUpdater& updater) {
  for (UINT id : routed_) {
    bool handled = false;
    const qv::CCmdUI& state = updater.Query(id, &handled);
    // An id that no handler answers keeps the state it has; it is not disabled.
    if (QWidget* control = GetDlgItem(id); control && handled) qv::ApplyCmdStateToControl(control, state);
  }
}

QWidget* CQVDialogBar::GetDlgItem(UINT id) const { return form_ ? form_->GetDlgItem(id) : nullptr; }

namespace {

bool TextIsEmpty(CDataExchange* pDX, UINT id) {
  // True only while saving, before a failure and with a dialog at hand. Blanks alone count as
  // empty.
  if (!pDX->m_bSaveAndValidate || pDX->IsFailed() || !pDX->m_pDlgWnd) return false;
  return qv::ControlText(pDX->m_pDlgWnd->GetDlgItem(id)).trimmed().isEmpty();
}

}  // namespace

void QV_DDX_Text(CDataExchange* pDX, UINT id, int& value) {
  // The conversion is skipped for an empty box, so value keeps what it held.
  if (TextIsEmpty(pDX, id)) return (void)pDX->PrepareCtrl(id);
  qv::DDX_Text(pDX, id, value);
}

void QV_DDX_Text(CDataExchange* pDX, UINT id, double& value) {
  if (TextIsEmpty(pDX, id)) return (void)pDX->PrepareCtrl(id);
  qv::DDX_Text(pDX, id, value);
}

void QV_DDX_Text(CDataExchange* pDX, UINT id, QString& value) { qv::DDX_Text(pDX, id, value); }

namespace {

// The width the text needs in the widget's current font; 0 means the widget is to be left as it
// is.
int NeededWidth(QWidget* w) {
  const QFontMetrics fm = w->fontMetrics();
  if (auto* l = qobject_cast<QLabel*>(w)) {
    // A wrapping label can grow in height, so its full text length sets no width.
    if (l->wordWrap() || l->text().isEmpty()) return 0;
    return fm.horizontalAdvance(l->text()) + 2 * l->margin() + 2 * l->frameWidth() + 2;
  }
  if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
    QStyle* s = w->style();
    // Both kinds are a mark, a gap and a text, but the style keeps separate measures for each.
    const bool check = qobject_cast<QCheckBox*>(w) != nullptr;
    int indicator = s->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, w);
    int spacing = s->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
    return indicator + spacing + fm.horizontalAdvance(static_cast<QAbstractButton*>(w)->text()) + 4;
  }
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    if (b->text().isEmpty()) return 0;
    return b->sizeHint().width();
  }
  return 0;
}

}  // namespace

void QVSetCtrlWidth(QWidget* parent) {
  if (!parent) return;
  for (QWidget* w : parent->findChildren<QWidget*>()) {
    int need = NeededWidth(w);
    if (need <= 0) continue;
    // Raising the minimum keeps a layout from squeezing the control again; the resize serves
    // controls that no layout manages.
    if (w->minimumWidth() < need) w->setMinimumWidth(need);
    if (w->width() < need) w->resize(need, w->height());
  }
  if (parent->layout()) parent->layout()->activate();
}

void QVMoveWindows(QWidget* parent, std::initializer_list<UINT> ids, int gap) {
  if (!parent) return;
  int x = -1;
  int centre = 0;
  for (UINT id : ids) {
    QWidget* w = parent->findChild<QWidget*>(QString::number(id));
    if (!w) continue;
    // A control below its minimum counts at the minimum, as setGeometry would enlarge it and the
    // next one would overlap.
    QSize size = w->size().expandedTo(w->minimumSize());
    // The first control found fixes the left edge and the centre line. At x 10, y 20 and 50 by 24
    // the centre is 32; with gap 6 the next starts at x 66, and if it is 20 high, at y 22.
    if (x < 0) {
      x = w->x();
      centre = w->y() + size.height() / 2;
    }
    w->setGeometry(x, centre - size.height() / 2, size.width(), size.height());
    x += size.width() + gap;
  }
}
