#include "platform/ui/msg_box.h"
#include "platform/ui/msg_box_caption.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/kit_style.h"
#include "platform/ui/skin_icons.h"
#include "platform/ui/ui_text.h"

namespace qv {

namespace {

// The title bar's own icon, its three buttons and the gaps between them.
constexpr int kCaptionChrome = 110;

struct ButtonDef {
  int id;
  LPCWSTR key;
};

std::vector<ButtonDef> ButtonsOf(UINT type) {
  switch (type & 0xF) {
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, u"Abort"}, {IDRETRY, u"Retry"}, {IDIGNORE, u"Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO: return {{IDYES, u"Yes"}, {IDNO, u"No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"Retry"}, {IDCANCEL, u"Cancel"}};
    default: return {{IDOK, u"OK"}};
  }
}

QMessageBox::Icon IconOf(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

QStyle::StandardPixmap IconPixmapOf(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONERROR: return QStyle::SP_MessageBoxCritical;
    case MB_ICONQUESTION: return QStyle::SP_MessageBoxQuestion;
    case MB_ICONWARNING: return QStyle::SP_MessageBoxWarning;
    case MB_ICONINFORMATION: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_CustomBase;
  }
}

QString& CaptionKey() {
  static QString key;
  return key;
}

}  // namespace

void SetMessageBoxCaption(const QString& key) { CaptionKey() = key; }

int UiMessageBox(QWidget* parent, const QString& text, const QString& caption, UINT type) {
  QMessageBox box(parent);
  box.setIcon(IconOf(type));
  // The suite's own icon, also for a box shown before the first skin is applied.
  const QString iconName = KitStandardIconName(IconPixmapOf(type));
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"))) {
    if (!iconName.isEmpty()) label->setPixmap(LineIcon(iconName).pixmap(40, 40));
  }
  QString title = caption;
  if (title.isEmpty()) title = CaptionKey().isEmpty() ? QApplication::applicationName() : UiTr(CaptionKey());
  box.setWindowTitle(title);
  box.setText(text);
  // A short text made the box too narrow for its own caption, which the window
  // manager then cut ("Quo... X64"): the box is at least as wide as the
  // caption in a bold title font, with room for the title's icon and buttons.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    QFont title = box.font();
    title.setBold(true);
    const int want = std::min(QFontMetrics(title).horizontalAdvance(box.windowTitle()) + kCaptionChrome, 480);
    grid->addItem(new QSpacerItem(want, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  if (type & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  const std::vector<ButtonDef> defs = ButtonsOf(type);
  std::vector<QPushButton*> buttons;
  for (const ButtonDef& d : defs) {
    QPushButton* b = box.addButton(UiTr(d.key), QMessageBox::ActionRole);
    b->setObjectName(QString::number(d.id));
    buttons.push_back(b);
  }
  size_t def = (type & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
  box.setDefaultButton(buttons[def]);
  // Closing the box is its Cancel, or its only button.
  int escapeId = defs.size() == 1 ? defs[0].id : IDCANCEL;
  for (size_t i = 0; i < defs.size(); ++i)
    if (defs[i].id == escapeId) box.setEscapeButton(buttons[i]);
  const bool hasCancel = defs.size() == 1 || escapeId == IDCANCEL;
  int hooked = RunModal(&box);
  if (HasDialogHook()) {
    // The hook either clicked a button or answered with an id.
    if (box.clickedButton()) return box.clickedButton()->objectName().toInt();
    return hooked;
  }
  if (box.clickedButton()) return box.clickedButton()->objectName().toInt();
  return hasCancel ? escapeId : defs.back().id;
}

}  // namespace qv
