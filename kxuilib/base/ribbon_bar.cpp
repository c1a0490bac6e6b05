#include "kxuilib/base/ribbon_bar.h"

#include <QLabel>
#include <QSizePolicy>

#include "platform/ui/skin.h"

QRect CQVCaptionButton::GetScreenRect() const { return QRect(mapToGlobal(QPoint(0, 0)), size()); }

CQVRibbonBar::CQVRibbonBar(QWidget* parent) : QToolBar(parent), title_(new QLabel) {
  setMovable(false);
  setFloatable(false);
  title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The title sits inset from the window's edge, as a caption does.
  title_->setContentsMargins(10, 4, 10, 4);
  title_->setObjectName(QStringLiteral("CaptionTitle"));
  QFont f = title_->font();
  f.setPointSizeF(f.pointSizeF() * 1.1);
  title_->setFont(f);
  addWidget(title_);
  QObject::connect(qv::GetSkinNotifier(), &qv::SkinNotifier::skinChanged, this, [this] { update(); });
}

bool CQVRibbonBar::Create(qv::CFrameWnd* frame, UINT id) {
  if (!frame || frame_) return false;
  frame_ = frame;
  setParent(frame);
  setObjectName(frame->LayoutNameForBar(id));
  // A hand-over hides it in the window it opens; the next start has it again.
  qv::CFrameWnd::KeepShownOnLoad(this);
  // First in the top area, on a row of its own.
  QList<QToolBar*> top;
  for (QToolBar* t : frame->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
    if (t != this && frame->toolBarArea(t) == Qt::TopToolBarArea) top << t;
  // A row of its own across the window, so the title has its room and the
  // buttons stand at the right; bars added later go below it.
  if (top.isEmpty()) {
    frame->addToolBar(Qt::TopToolBarArea, this);
    frame->addToolBarBreak(Qt::TopToolBarArea);
  } else {
    frame->insertToolBar(top.first(), this);
    frame->insertToolBarBreak(top.first());
  }
  title_->setText(frame->windowTitle());
  QObject::connect(frame, &QWidget::windowTitleChanged, title_, &QLabel::setText);
  return true;
}

CQVCaptionButton* CQVRibbonBar::AddCaptionButton(const QString& text, const QString& toolTip, UINT id,
                                                 const QIcon& icon) {
  if (!id) return nullptr;
  auto* button = new CQVCaptionButton(id);
  button->setAutoRaise(true);
  button->setIcon(icon);
  button->setText(text);
  button->setToolTip(toolTip);
  button->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
  button->setObjectName(QString::number(id));
  // A caption button without a picture shows its hint, never an empty square.
  if (icon.isNull() && text.isEmpty()) {
    button->setText(toolTip.section(QLatin1String(" ("), 0, 0));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setProperty("qvHintText", true);
  }
  QObject::connect(button, &QToolButton::clicked, this, [this, id] {
    if (frame_) frame_->RunCommand(id);
  });
  addWidget(button);
  buttons_.push_back(button);
  return button;
}

CQVCaptionButton* CQVRibbonBar::FindCaptionButton(UINT id) const {
  for (CQVCaptionButton* b : buttons_)
    if (b->GetID() == id) return b;
  return nullptr;
}

QString CQVRibbonBar::GetCaptionText() const { return title_->text(); }

void CQVRibbonBar::OnUpdateCmdUI(qv::CCmdUpdater& updater) {
  for (CQVCaptionButton* b : buttons_) {
    // A picture given later replaces the hint shown in its place.
    if (!b->icon().isNull() && b->property("qvHintText").toBool()) {
      b->setProperty("qvHintText", false);
      b->setText(QString());
      b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    bool handled = false;
    const qv::CCmdUI& state = updater.Query(b->GetID(), &handled);
    b->setEnabled(handled && state.IsEnabled());
    if (handled && state.IsCheckSet()) {
      b->setCheckable(true);
      b->setChecked(state.GetCheck() != 0);
    }
  }
}
