/*
 * Builds a toolbar from a list of command ids and keeps its buttons in step with the frame's
 * commands. A click goes through RunButton to the frame, and OnUpdateCmdUI brings enabled and
 * checked states back. Buttons are placed in one of two ways: by Qt's toolbar layout through an
 * action per button (slot), or on a single surface widget whose layout the bar computes itself;
 * that choice has to be made before buttons are loaded. An index into buttons_ identifies a button
 * throughout, and click handlers capture it, so entries may be replaced in place but not
 * reordered.
 */
#include "platform/ui/toolbar.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHelpEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QToolButton>
#include <QRegularExpression>
#include <QToolTip>

#include "platform/ui/skin_icons.h"

namespace qv {

// The surface of a custom-layout toolbar: its size and placement are the toolbar's.
class CToolBar::Surface : public QWidget {
 public:
  explicit Surface(CToolBar* bar) : QWidget(bar), bar_(bar) {}
  QSize sizeHint() const override { return bar_->CalcSize(bar_->orientation() == Qt::Vertical); }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  // Placement follows the surface's size, so a resize by Qt's layout also puts the buttons back in
  // place.
  void resizeEvent(QResizeEvent*) override { bar_->AdjustLocations(); }

 private:
  CToolBar* bar_;
};

CToolBar::CToolBar(QWidget* parent) : QToolBar(parent) {
  QObject::connect(this, &QToolBar::orientationChanged, this, [this] { OnOrientation(); });
  MakeOverflowButton();
}

void CToolBar::MakeOverflowButton() {
  // Qt's own extension button: its layout shows it when buttons do not fit
  // and hides the ones left out. Clicked, it would unfold the bar over its
  // neighbours, and in a popup it lists no button that is a widget (ours all
  // are); so its presses open the menu of the buttons left out instead.
  overflow_ = findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
  // Without Qt's button there is nothing to filter, and ShowOverflowMenu does nothing.
  if (!overflow_) return;
  overflow_->setText(QStringLiteral("\u00BB"));
  overflow_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  QFont f = overflow_->font();
  f.setPointSizeF(f.pointSizeF() * 1.4);
  overflow_->setFont(f);
  overflow_->installEventFilter(this);
  overflowMenu_ = new QMenu(this);
}

void CToolBar::ShowOverflowMenu() {
  // GetOverflowMenu refills the menu on each call, so it has to run before the test for emptiness.
  if (!overflow_ || !GetOverflowMenu() || overflowMenu_->isEmpty()) return;
  const bool vertical = orientation() == Qt::Vertical;
  overflowMenu_->popup(overflow_->mapToGlobal(vertical ? overflow_->rect().topRight() : overflow_->rect().bottomLeft()));
}

// A button hidden by ShowButtons does not count as left out. On a custom surface the answer is the
// same for every visible button, since the surface is shown or hidden as a whole.
bool CToolBar::IsButtonLeftOut(int index) const {
  if (index < 0 || index >= GetCount() || !buttons_[index].visible) return false;
  const Button& b = buttons_[index];
  // The layout hides what has no room: the button itself, or in a custom
  // layout the whole surface.
  QWidget* placed = custom_ ? static_cast<QWidget*>(surface_) : b.widget ? b.widget : widgetForAction(b.slot);
  // Asks whether the widget would show if the bar did, so a hidden bar does not make every button
  // count as left out.
  return placed && !placed->isVisibleTo(this);
}

QMenu* CToolBar::GetOverflowMenu() {
  if (!overflowMenu_) return nullptr;
  overflowMenu_->clear();
  bool line = false;
  for (int i = 0; i < GetCount(); ++i) {
    if (!IsButtonLeftOut(i)) continue;
    if (buttons_[i].separator) {
      // A line is only remembered here and added when a button follows, so none stands first, last
      // or doubled. Separator, Cut, separator, separator, Paste becomes Cut, line, Paste.
      line = !overflowMenu_->isEmpty();
      continue;
    }
    // A control of its own (a spin box) has no place in a menu.
    auto* button = qobject_cast<QAbstractButton*>(buttons_[i].widget);
    if (!button) continue;
    if (line) overflowMenu_->addSeparator();
    line = false;
    QString text = GetButtonText(i);
    if (text.isEmpty()) text = CommandLabel(GetItemID(i));
    if (text.isEmpty()) text = button->text();
    QAction* a = overflowMenu_->addAction(button->icon(), text);
    a->setCheckable(button->isCheckable());
    a->setChecked(button->isChecked());
    a->setEnabled(button->isEnabled());
    a->setData(GetItemID(i));
    // The button's own click: its command goes the way the button sends it.
    QPointer<QAbstractButton> target(button);
    QObject::connect(a, &QAction::triggered, this, [target] {
      if (target) target->click();
    });
  }
  return overflowMenu_;
}

CToolBar::~CToolBar() = default;

// Failure to load a strip does not change the result: buttons left without a picture show their
// command's text instead.
bool CToolBar::LoadToolBar(CFrameWnd* frame, UINT barId, const std::vector<UINT>& ids, UINT coldBitmap,
                           UINT hotBitmap, const QSize& imageSize) {
  CToolBarImages cold, hot;
  for (CToolBarImages* strip : {&cold, &hot}) {
    strip->SetImageSize(imageSize);
    strip->SetTransparentColor(QColor(255, 0, 255));
  }
  cold.Load(coldBitmap);
  if (hotBitmap) hot.Load(hotBitmap);
  return LoadButtons(frame, barId, ids, cold, hotBitmap ? &hot : nullptr);
}

// Replaces the bar's whole content. A null frame is refused before anything is touched; without
// hot pictures the old hot strip is emptied too.
bool CToolBar::LoadButtons(CFrameWnd* frame, UINT barId, const std::vector<UINT>& ids, const CToolBarImages& cold,
                           const CToolBarImages* hot) {
  if (!frame) return false;
  frame_ = frame;
  barId_ = barId;
  if (objectName().isEmpty()) setObjectName(frame->LayoutNameForBar(barId));
  cold_ = cold;
  hot_ = hot ? *hot : CToolBarImages();
  setIconSize(cold_.GetImageSize());
  for (Button& b : buttons_) {
    // A slot's action owns the widget placed through it, so deleting the action is enough. On a
    // custom surface there is no slot and the widget is deleted directly.
    if (b.slot) {
      removeAction(b.slot);
      delete b.slot;
    } else {
      delete b.widget;
    }
  }
  buttons_.clear();
  int image = 0;
  for (UINT id : ids) {
    Button b;
    b.id = id;
    b.separator = id == 0;
    b.style = b.separator ? TBBS_SEPARATOR : TBBS_BUTTON;
    // Separators take no picture from the strip: ids 5, 0, 6 get pictures 0, none and 1.
    if (!b.separator) b.image = image++;
    // Stored before the widget is made, because MakeButton and PlaceWidget look the entry up by
    // index.
    buttons_.push_back(b);
    int index = GetCount() - 1;
    if (b.separator) {
      if (custom_) {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setFixedHeight(8);
        PlaceWidget(index, line);
      } else {
        buttons_.back().slot = addSeparator();
      }
    } else {
      PlaceWidget(index, MakeButton(index));
      ShowTextWithoutPicture(index);
    }
  }
  RecalcCustomLayout();
  return true;
}

// Takes the pictures from the given bar, so a drop-down can show those of its group. The null icon
// for a missing picture is what callers test before falling back to text.
QIcon CToolBar::IconFor(const CToolBar* bar, int image) const {
  if (bar->cold_.GetIcon(image).isNull()) return QIcon();
  return SkinPictureIcon(bar->cold_.GetImage(image), bar->cold_.GetImage2x(image), bar->hot_.GetImage(image),
                         bar->hot_.GetImage2x(image));
}

QString CToolBar::CommandLabel(UINT id) const {
  if (!frame_) return QString();
  // The menu's text of the command, else the first line of its tool tip.
  QString text;
  if (QAction* a = frame_->FindAction(id)) text = a->text();
  if (text.isEmpty()) text = frame_->GetCommandToolTip(id).section(QLatin1Char('\n'), 0, 0);
  // Drops each ampersand not followed by another, so a doubled one leaves a single one.
  // "&Open...\tCtrl+O" becomes "Open": first the mark goes, then the shortcut after the tab, then
  // the dots.
  text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  text = text.section(QLatin1Char('\t'), 0, 0).trimmed();
  if (text.endsWith(QLatin1String("..."))) text.chop(3);
  return text;
}

// Runs at loading and again at every command update, because the label can become known or change
// later. Text set with SetToolBarBtnText takes precedence.
void CToolBar::ShowTextWithoutPicture(int index) {
  auto* tb = qobject_cast<QToolButton*>(GetButtonWidget(index));
  if (!tb || !tb->icon().isNull() || !GetButtonText(index).isEmpty()) return;
  // A button without a picture shows what it does.
  const QString label = CommandLabel(GetItemID(index));
  // Spares a new layout at each update when nothing has changed.
  if (label == tb->text()) return;
  tb->setText(label);
  tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
  RecalcCustomLayout();
}

QToolButton* CToolBar::MakeButton(int index) {
  auto* tb = new QToolButton;
  tb->setAutoRaise(true);
  tb->setIcon(IconFor(this, buttons_[index].image));
  tb->setIconSize(cold_.GetImageSize());
  // Never smaller than a picture would make it, even with nothing to show.
  tb->setMinimumSize(cold_.GetImageSize() + QSize(6, 6));
  tb->setSizePolicy(ButtonPolicy(), QSizePolicy::Fixed);
  QObject::connect(tb, &QToolButton::clicked, this, [this, index] { RunButton(index); });
  return tb;
}

QSizePolicy::Policy CToolBar::ButtonPolicy() const {
  // In a vertical bar the buttons take the bar's width, so their pictures
  // stand in one centred column whatever else the bar holds.
  return orientation() == Qt::Vertical && !custom_ ? QSizePolicy::Expanding : QSizePolicy::Fixed;
}

// The size policy depends on the orientation, so tool buttons already placed need it set again.
void CToolBar::OnOrientation() {
  for (const Button& b : buttons_) {
    if (auto* tb = qobject_cast<QToolButton*>(b.widget)) tb->setSizePolicy(ButtonPolicy(), QSizePolicy::Fixed);
  }
}

// Takes over the widget and puts it at the entry's place, removing what stood there. The entry's
// visibility carries over to the new widget.
void CToolBar::PlaceWidget(int index, QWidget* widget) {
  Button& b = buttons_[index];
  // Lets eventFilter answer tool tip requests for the widget.
  widget->installEventFilter(this);
  if (custom_) {
    if (b.widget) b.widget->deleteLater();
    widget->setParent(surface_);
    // Needed after setParent, which hides the widget.
    widget->setVisible(b.visible);
  } else if (b.slot) {
    // The old place takes its widget with it.
    QAction* old = b.slot;
    // Inserted before the old action while that is still in the bar; once it is removed the
    // position would be lost.
    b.slot = insertWidget(old, widget);
    removeAction(old);
    delete old;
    b.slot->setVisible(b.visible);
  } else {
    b.slot = addWidget(widget);
    b.slot->setVisible(b.visible);
  }
  b.widget = widget;
}

void CToolBar::RunButton(int index) {
  // The command is looked up at click time, so a drop-down runs the tool chosen last.
  if (frame_ && index >= 0 && index < GetCount()) frame_->RunCommand(GetItemID(index));
}

UINT CToolBar::GetItemID(int index) const {
  if (index < 0 || index >= GetCount()) return 0;
  const Button& b = buttons_[index];
  // A drop-down reports its current tool, not the id it was loaded with. If 5 opens a group and
  // tool 7 is chosen, CommandToIndex finds it under 7 and no longer under 5.
  return b.group ? b.current : b.id;
}

int CToolBar::CommandToIndex(UINT id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (!buttons_[i].separator && GetItemID(i) == id) return i;
  return -1;
}

bool CToolBar::IsSeparator(int index) const { return index >= 0 && index < GetCount() && buttons_[index].separator; }

QWidget* CToolBar::GetButtonWidget(int index) const {
  return index >= 0 && index < GetCount() ? buttons_[index].widget : nullptr;
}

QIcon CToolBar::GetButtonIcon(int index) const {
  auto* tb = qobject_cast<QToolButton*>(GetButtonWidget(index));
  return tb ? tb->icon() : QIcon();
}

// On false the widget stays with the caller. The new widget is not connected to RunButton here, so
// its own signals must do its work.
bool CToolBar::ReplaceButton(UINT id, QWidget* widget) {
  int index = CommandToIndex(id);
  if (index < 0 || !widget) return false;
  buttons_[index].group = nullptr;
  // Leaves the widget out of the column width and row height, so a wide control does not stretch
  // the measure for plain buttons.
  buttons_[index].replaced = true;
  PlaceWidget(index, widget);
  RecalcCustomLayout();
  return true;
}

bool CToolBar::ReplaceButton(UINT id, const CToolbarButtonTemplate& button) {
  // Checked first, so no widget is created that would have no place.
  if (CommandToIndex(id) < 0) return false;
  return ReplaceButton(id, button.CreateWidget(this));
}

// Turns a button into one with a menu of the group's tools. Choosing a tool makes it the button's
// command, shows its picture and runs it at once; a plain click repeats it.
bool CToolBar::ReplaceWithDropDown(UINT id, CToolBar* group, const QString& text) {
  int index = CommandToIndex(id);
  if (index < 0 || !group) return false;
  auto* tb = new QToolButton;
  tb->setAutoRaise(true);
  tb->setIconSize(cold_.GetImageSize());
  tb->setPopupMode(QToolButton::DelayedPopup);  // a long press offers the group
  auto* menu = new QMenu(tb);
  for (int g = 0; g < group->GetCount(); ++g) {
    if (group->IsSeparator(g)) continue;
    UINT tool = group->GetItemID(g);
    QIcon icon = IconFor(group, group->buttons_[g].image);
    QString label = frame_ ? frame_->GetCommandToolTip(tool) : QString();
    QAction* a = menu->addAction(icon, label.section(QLatin1Char('\n'), 0, 0));
    a->setData(tool);
    // The menu belongs to tb and its actions to the menu, so the captured tb outlives the
    // connection. Tool and icon are copied, so a later choice does not consult the group bar.
    QObject::connect(a, &QAction::triggered, this, [this, index, tool, icon, tb] {
      buttons_[index].current = tool;
      tb->setIcon(icon);
      RunButton(index);
    });
    if (tool == id) tb->setIcon(icon);
  }
  tb->setMenu(menu);
  tb->setSizePolicy(ButtonPolicy(), QSizePolicy::Fixed);
  // The picture comes from the group's entry for id, else from this bar's own strip; failing both,
  // the text is shown.
  if (tb->icon().isNull()) tb->setIcon(IconFor(this, buttons_[index].image));
  if (tb->icon().isNull()) {
    tb->setText(text);
    tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  QObject::connect(tb, &QToolButton::clicked, this, [this, index] { RunButton(index); });
  PlaceWidget(index, tb);
  Button& b = buttons_[index];
  b.group = group;
  b.current = id;
  tb->setProperty("qvButtonText", text);
  RecalcCustomLayout();
  return true;
}

void CToolBar::SetToolBarBtnText(int index, const QString& text, bool showImage, bool showText) {
  auto* tb = qobject_cast<QToolButton*>(GetButtonWidget(index));
  if (!tb) return;
  tb->setText(text);
  // Kept apart from the visible text, so GetButtonText can tell text set on purpose from a label
  // filled in by ShowTextWithoutPicture.
  tb->setProperty("qvButtonText", text);
  tb->setToolButtonStyle(showText ? (showImage ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly)
                                  : Qt::ToolButtonIconOnly);
  RecalcCustomLayout();
}

QString CToolBar::GetButtonText(int index) const {
  QWidget* w = GetButtonWidget(index);
  return w ? w->property("qvButtonText").toString() : QString();
}

void CToolBar::ShowButtons(UINT firstId, UINT lastId, bool show) {
  for (Button& b : buttons_) {
    // The range includes both ends and is compared with the loaded id, so a drop-down keeps its
    // place in it whatever tool is current. Separators stay as they are.
    if (b.separator || b.id < firstId || b.id > lastId) continue;
    b.visible = show;
    // In Qt's layout the action has to be hidden, since the toolbar shows and hides widgets by
    // their actions.
    if (custom_)
      b.widget->setVisible(show);
    else if (b.slot)
      b.slot->setVisible(show);
  }
  RecalcCustomLayout();
}

bool CToolBar::IsButtonVisible(int index) const { return index >= 0 && index < GetCount() && buttons_[index].visible; }

void CToolBar::SetButtonStyle(int index, UINT style) {
  if (index < 0 || index >= GetCount()) return;
  Button& b = buttons_[index];
  b.style = style;
  if (b.separator || !b.widget) return;
  b.widget->setEnabled(!(style & TBBS_DISABLED));
  if (auto* tb = qobject_cast<QToolButton*>(b.widget)) {
    bool checked = (style & TBBS_CHECKED) != 0;
    // A button becomes checkable on demand and stays so; without the checked bit it is then simply
    // unchecked. setChecked does not emit clicked, so no command runs.
    if (checked || (style & TBBS_CHECKBOX)) tb->setCheckable(true);
    if (tb->isCheckable()) tb->setChecked(checked);
  }
}

UINT CToolBar::GetButtonStyle(int index) const {
  return index >= 0 && index < GetCount() ? buttons_[index].style : 0;
}

void CToolBar::OnUpdateCmdUI(CCmdUpdater& updater) {
  for (int i = 0; i < GetCount(); ++i) {
    if (buttons_[i].separator) continue;
    ShowTextWithoutPicture(i);
    bool handled = false;
    const CCmdUI& state = updater.Query(GetItemID(i), &handled);
    UINT style = buttons_[i].style & ~TBBS_DISABLED;
    // A command nobody handles is disabled. The check bit changes only if the handler set one, and
    // then any non-zero check counts as checked.
    if (!handled || !state.IsEnabled()) style |= TBBS_DISABLED;
    if (state.IsCheckSet()) style = state.GetCheck() ? (style | TBBS_CHECKED) : (style & ~TBBS_CHECKED);
    SetButtonStyle(i, style);
  }
}

QString CToolBar::GetButtonToolTip(int index) const {
  return frame_ ? frame_->GetCommandToolTip(GetItemID(index)) : QString();
}

bool CToolBar::eventFilter(QObject* watched, QEvent* e) {
  if (watched == overflow_) {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) ShowOverflowMenu();
        // Swallowed for every mouse button, as are release and double click, so that Qt's
        // extension button never unfolds the bar.
        return true;
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        return true;
      default:
        return QToolBar::eventFilter(watched, e);
    }
  }
  if (e->type() == QEvent::ToolTip) {
    for (int i = 0; i < GetCount(); ++i) {
      if (buttons_[i].widget != watched || buttons_[i].separator) continue;
      QString text = GetButtonToolTip(i);
      if (text.isEmpty())
        QToolTip::hideText();
      else
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), text, buttons_[i].widget);
      // Stops the widget from showing a tool tip of its own as well.
      return true;
    }
  }
  return QToolBar::eventFilter(watched, e);
}

// Custom layout -------------------------------------------------------------

void CToolBar::EnableCustomLayout(bool on) {
  // Ignored once buttons exist, because their widgets are already placed in the other way.
  if (on == custom_ || !buttons_.empty()) return;
  custom_ = on;
  if (on && !surface_) {
    surface_ = new Surface(this);
    addWidget(surface_);
  }
}

QSize CToolBar::GetButtonSize(int index) const {
  QWidget* w = GetButtonWidget(index);
  return w ? w->sizeHint() : QSize();
}

int CToolBar::GetColumnWidth() const {
  int w = 0;
  for (int i = 0; i < GetCount(); ++i)
    if (!buttons_[i].separator && !buttons_[i].replaced) w = qMax(w, GetButtonSize(i).width());
  // With no plain button to measure, the icon width plus 8 stands in: 24 for icons of 16.
  return w ? w : iconSize().width() + 8;
}

int CToolBar::GetRowHeight() const {
  int h = 0;
  for (int i = 0; i < GetCount(); ++i)
    if (!buttons_[i].separator && !buttons_[i].replaced) h = qMax(h, GetButtonSize(i).height());
  return h ? h : iconSize().height() + 8;
}

// AdjustLocations walks the same visible buttons with the same sizes, and the two must agree.
// Three buttons of 24 by 22 give 24 by 66, with tops at 0, 22 and 44.
QSize CToolBar::CalcSize(bool) {
  // Without a layout of its own: one column of the visible buttons.
  int w = 0, h = 0;
  for (int i = 0; i < GetCount(); ++i) {
    if (!buttons_[i].visible) continue;
    QSize s = GetButtonSize(i);
    w = qMax(w, s.width());
    h += s.height();
  }
  return QSize(w, h);
}

void CToolBar::AdjustLocations() {
  int y = 0;
  for (int i = 0; i < GetCount(); ++i) {
    if (!buttons_[i].visible) continue;
    QSize s = GetButtonSize(i);
    SetButtonRect(i, QRect(QPoint(0, y), s));
    y += s.height();
  }
}

void CToolBar::SetButtonRect(int index, const QRect& rect) {
  if (QWidget* w = GetButtonWidget(index)) w->setGeometry(rect);
}

QRect CToolBar::GetButtonRect(int index) const {
  QWidget* w = GetButtonWidget(index);
  return w ? w->geometry() : QRect();
}

void CToolBar::RecalcCustomLayout() {
  if (!custom_ || !surface_) return;
  surface_->updateGeometry();
  surface_->resize(surface_->sizeHint());
  // Called directly as well, because resizing to an unchanged size sends no resize event, although
  // the buttons may have changed.
  AdjustLocations();
  if (layout()) layout()->invalidate();
}

}  // namespace qv
