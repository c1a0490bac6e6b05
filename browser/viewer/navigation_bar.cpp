/*
 * Builds the viewer's button row from one table, places each button by hand around the bar's
 * centre, and paints the plate and the separator marks behind them. A click runs the button's
 * command on the frame; the two zoom buttons also drive a frame timer while they are held. Looks
 * and visibility are read from the frame and the settings, so UpdateLooks has to be called after
 * either changes, and it ends in a new layout. Layout and painting work out the same distances
 * separately from one scale, so a change to one needs the same change in the other.
 */
#include "browser/viewer/navigation_bar.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "browser/quorvane_shows_app.h"
#include "browser/viewer/pic_full_frame.h"
#include "browser/viewer/pic_full_wnd.h"
#include "platform/ui/skin.h"
#include "platform/ui/skin_icons.h"

namespace {

constexpr QSize kSmall(40, 40);
constexpr QSize kLarge(54, 55);
constexpr int kPlate = 170;  // the centre plate's width before scaling
constexpr int kSeparator = 8;

struct ButtonRow {
  UINT id;
  const WCHAR* tip;
  const char* keys;  // the keys named after the tip
  UINT image;
  bool large;
  UINT timer;
};

// The order here is only the order of loading; AdjustLocations decides by id where a button
// stands. A nonzero last field makes a repeating button on that frame timer.
const ButtonRow kRows[] = {
    {ID_VIEW_PREV, u"Previous", " ( Left , Up)", 275, false, 0},
    {34014, u"Edit", nullptr, 249, false, 0},
    {ID_VIEW_NEXT, u"Next", " ( Right, Down)", 189, false, 0},
    {34005, u"Music", nullptr, 276, false, 0},
    {34004, u"Play", " ( Space )", 274, true, 0},
    {34007, u"Display Option", nullptr, 254, false, 0},
    {34008, u"Zoom Out", " ( \"-\" , Ctrl+Down )", 354, false, 2},
    {34006, u"Zoom In", " ( \"+\" , Ctrl + Up )", 356, false, 1},
    {ID_VIEW_ROTATE_LEFT, u"Rotate left", " ( Ctrl + Left )", 190, false, 0},
    {ID_VIEW_ROTATE_RIGHT, u"Rotate Right", " ( Ctrl + Right )", 191, false, 0},
    {ID_VIEW_FULL_SCREEN_BUTTON, u"Full Screen", " ( Enter , ESC )", 188, false, 0},
    {ID_VIEW_SAVE_ROTATION, u"Save", " ( Ctrl + S )", 192, false, 0},
    {ID_VIEW_DELETE, u"Delete", nullptr, 193, false, 0},
    {34011, u"Option", nullptr, 196, false, 0},
    {34017, u"Export", nullptr, 277, false, 0},
    {ID_VIEW_FOLDER, u"Folder", nullptr, 261, false, 0},
    {ID_VIEW_CLOSE, u"Close", nullptr, 197, false, 0},
};

// Gives null when the bar has no frame yet or sits in a frame of another class, so callers test
// the result.
CPicFullScreenFrame* FrameOf(CNavigationBar* bar) { return dynamic_cast<CPicFullScreenFrame*>(bar->GetFrame()); }

}  // namespace

// ---- buttons

CNavigationToolbarButton::CNavigationToolbarButton(UINT id, UINT image, const QSize& size, float scale,
                                                   CNavigationBar* bar)
    : QAbstractButton(bar), m_bar(bar), m_id(id), m_size(static_cast<int>(size.width() * scale),
                                                       static_cast<int>(size.height() * scale)) {
  // The strips are cut at the unscaled cell size, and only m_size, the area drawn to, carries the
  // scale: at scale 1.5 a 40 by 40 cell is drawn 60 by 60.
  m_images.SetImageSize(size);
  m_images.Load(image);
  m_altImages.SetImageSize(size);
  setObjectName(QStringLiteral("nav%1").arg(id));
  // A click leaves the keyboard focus where it was, so the picture window goes on receiving the
  // keys.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  QObject::connect(this, &QAbstractButton::clicked, this, [this] {
    if (m_bar->GetFrame()) m_bar->GetFrame()->RunCommand(m_id);
  });
}

// Only loads the strip; UseAlternate(true) brings it up, and paintEvent stays with the normal
// strip while this one is not valid.
void CNavigationToolbarButton::SetAlternate(UINT image) { m_altImages.Load(image); }

void CNavigationToolbarButton::UseAlternate(bool on) {
  if (on == m_alt) return;
  m_alt = on;
  update();
}

int CNavigationToolbarButton::GetLook() const {
  // The first match wins: a disabled button shows 0 even under the mouse, and a pressed one shows
  // 3 although it is hot as well.
  if (!isEnabled()) return 0;
  if (isDown()) return 3;
  if (m_hot) return 2;
  return 1;
}

void CNavigationToolbarButton::enterEvent(QEvent*) {
  m_hot = true;
  update();
}

void CNavigationToolbarButton::leaveEvent(QEvent*) {
  m_hot = false;
  update();
}

void CNavigationToolbarButton::paintEvent(QPaintEvent*) {
  const qv::CToolBarImages& strip = m_alt && m_altImages.IsValid() ? m_altImages : m_images;
  const int look = GetLook();
  QImage img = strip.GetImage2x(look);
  // The double-size image is preferred because the target is often larger than the cell; the plain
  // one stands in when there is none.
  if (img.isNull()) img = strip.GetImage(look);
  if (img.isNull()) return;
  // Dark skins get the light-ink form of the line icons.
  img = qv::PictureForSkin(img);
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QRect target(QPoint(), m_size);
  p.drawImage(target, img);
}

void CNavigationToolbarTimerButton::mousePressEvent(QMouseEvent* e) {
  CNavigationToolbarButton::mousePressEvent(e);
  if (e->button() != Qt::LeftButton || !m_bar->GetFrame()) return;
  // Raised before the first step, so IsZoomHeld already answers true while that step runs.
  m_bar->SetZoomHeld(true);
  // The first step at once, then one every 80 ms while held.
  m_bar->GetFrame()->SendMessage(WM_TIMER, m_timer, 0);
  m_bar->GetFrame()->SetTimer(m_timer, kRepeatMs);
}

void CNavigationToolbarTimerButton::mouseReleaseEvent(QMouseEvent* e) {
  CNavigationToolbarButton::mouseReleaseEvent(e);
  if (!m_bar->GetFrame()) return;
  m_bar->GetFrame()->KillTimer(m_timer);
  m_bar->SetZoomHeld(false);
  // The flag is lowered before this last layout and render, so both run with the button no longer
  // counted as held.
  if (gpPicFullWnd) {
    gpPicFullWnd->LayoutPicture();
    gpPicFullWnd->RenderPicture(false);
    gpPicFullWnd->Redraw();
  }
}

// ---- bar

CNavigationBar::CNavigationBar(QWidget* parent) : qv::CToolBar(parent) {
  setObjectName(QStringLiteral("NavigationBar"));
  // The scale grows with the work area but never falls below 1: a width of 3840 gives 2.0, and a
  // width of 1366 still gives 1.0.
  if (const QScreen* s = QGuiApplication::primaryScreen())
    m_scale = std::max(1.0f, static_cast<float>(s->availableGeometry().width() / 1920.0));
  EnableCustomLayout(true);
  setMovable(false);
  setFloatable(false);
  setAttribute(Qt::WA_AcceptTouchEvents);
}

bool CNavigationBar::CreateBar(qv::CFrameWnd* frame) {
  std::vector<UINT> ids;
  for (const ButtonRow& r : kRows) ids.push_back(r.id);
  qv::CToolBarImages none;
  // The toolbar first gets entries for the ids with an empty image set; each is then replaced
  // below by a button that draws itself, so commands and indexes still go through the toolbar.
  if (!LoadButtons(frame, 59397, ids, none)) return false;
  for (const ButtonRow& r : kRows) {
    CNavigationToolbarButton* b =
        r.timer ? new CNavigationToolbarTimerButton(r.id, r.image, r.large ? kLarge : kSmall, m_scale, this, r.timer)
                : new CNavigationToolbarButton(r.id, r.image, r.large ? kLarge : kSmall, m_scale, this);
    QString tip = ShowsTr(r.tip);
    if (r.keys) tip += QString::fromLatin1(r.keys);
    m_tips[r.id] = tip;
    b->setToolTip(tip);
    ReplaceButton(r.id, b);
    m_buttons[r.id] = b;
  }
  // The surface the buttons sit on fills the bar whatever the frame's width
  // was when it was made; its own width is only the least the groups need.
  if (QWidget* surface = m_buttons[ID_VIEW_PREV]->parentWidget()) {
    surface->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    RecalcCustomLayout();
  }
  // The buttons have to be in m_buttons by now: operator[] would add a null entry for a missing
  // id, and the call would go through it.
  m_buttons[ID_VIEW_FULL_SCREEN_BUTTON]->SetAlternate(185);
  m_buttons[34004]->SetAlternate(186);
  m_buttons[34005]->SetAlternate(187);
  UpdateLooks();
  return true;
}

CNavigationToolbarButton* CNavigationBar::GetNavButton(UINT id) const {
  auto it = m_buttons.find(id);
  return it == m_buttons.end() ? nullptr : it->second;
}

QString CNavigationBar::GetTip(UINT id) const {
  auto it = m_tips.find(id);
  return it == m_tips.end() ? QString() : it->second;
}

void CNavigationBar::UpdateLooks() {
  CPicFullScreenFrame* f = FrameOf(this);
  const bool fullScreen = f && f->IsViewerFullScreen();
  const bool viewerOnly = theShowsApp && theShowsApp->m_bViewerOnly;
  if (auto* b = GetNavButton(ID_VIEW_FULL_SCREEN_BUTTON)) b->UseAlternate(fullScreen);
  if (auto* b = GetNavButton(34004)) b->UseAlternate(f && f->IsSlideshowRunning());
  // Music works the other way round from the two above: its second strip shows while the setting
  // is off.
  if (auto* b = GetNavButton(34005)) b->UseAlternate(theShowsApp && !theShowsApp->m_setting.browse.bPlayMusic);
  if (auto* b = GetNavButton(ID_VIEW_FOLDER)) b->setVisible(viewerOnly);
  if (auto* b = GetNavButton(ID_VIEW_CLOSE)) b->setVisible(fullScreen);
  // Needed after the visibility changes, because Folder's place depends on whether Close stands to
  // its right.
  AdjustLocations();
}

void CNavigationBar::SetButtonStyle(int index, UINT style) {
  qv::CToolBar::SetButtonStyle(index, style);
  // The toolbar's disabled style is carried over to the replaced widget, because GetLook and the
  // click both go by isEnabled.
  if (QWidget* w = GetButtonWidget(index)) w->setEnabled(!(style & qv::TBBS_DISABLED));
}

QSize CNavigationBar::CalcSize(bool) {
  const float s = m_scale;
  const int step = static_cast<int>(39 * s), gap = static_cast<int>((kSeparator + 20) * s);
  // Room for the plate, two groups of three and a gap on each side, and two more buttons. At scale
  // 1 that is 170 + 2 * (6 * 39 + 28) + 80 = 774.
  return QSize(static_cast<int>(kPlate * s) + 2 * (6 * step + gap) + static_cast<int>(2 * 40 * s), GetRowHeight());
}

void CNavigationBar::resizeEvent(QResizeEvent* e) {
  qv::CToolBar::resizeEvent(e);
  AdjustLocations();
}

void CNavigationBar::AdjustLocations() {
  const float s = m_scale;
  // Placed on the surface, centred on the bar (where its plate is painted).
  const QWidget* surface = m_buttons.empty() ? nullptr : m_buttons.begin()->second->parentWidget();
  const int shift = surface && surface != this ? surface->x() : 0;
  const int W = surface && surface != this ? surface->width() : width(), H = GetRowHeight();
  // The bar's centre in the surface's own coordinates: with a bar 1920 wide and the surface
  // starting at x 10, d is 960 - 10 = 950.
  const int d = width() / 2 - shift;
  // The step is one unit less than the button, so neighbours in a group overlap by a pixel at
  // scale 1.
  const int small = static_cast<int>(40 * s), step = static_cast<int>((40 - 1) * s);
  const int top = static_cast<int>((H - 40 * s) / 2 + 2 * s);
  auto place = [&](UINT id, int left, int y, int size) {
    const int index = CommandToIndex(id);
    // Play alone is not square: it is 54 wide and 55 high before scaling. An id the toolbar does
    // not know is passed over.
    if (index >= 0) SetButtonRect(index, QRect(left, y, size, id == 34004 ? static_cast<int>(55 * s) : size));
  };
  const int large = static_cast<int>(54 * s);
  // At scale 1 with d at 960, Play starts at x 933, Previous at 890 and Next at 989.
  place(34004, d - large / 2, static_cast<int>((H - 55 * s) / 2 + 3 * s), large);
  place(ID_VIEW_PREV, d - large / 2 - static_cast<int>(43 * s), top, small);
  place(ID_VIEW_NEXT, d + large / 2 + static_cast<int>(2 * s), top, small);
  auto group = [&](std::initializer_list<UINT> ids, int left) {
    for (UINT id : ids) {
      place(id, left, top, small);
      left += step;
    }
  };
  // Previous, Play and Next sit on the centre plate; a group of three on each
  // side of it, and a further group beyond a separator gap.
  const int P = static_cast<int>(kPlate * s), gap = static_cast<int>((kSeparator + 20) * s);
  // With the same numbers the left groups start at 960 - 85 - 117 = 758 and 758 - 28 - 117 = 613,
  // and the right ones at 1045 and 1190.
  const int leftInner = d - P / 2 - 3 * step;
  group({ID_VIEW_SAVE_ROTATION, ID_VIEW_ROTATE_LEFT, ID_VIEW_ROTATE_RIGHT}, leftInner);
  group({34014, 34017, ID_VIEW_DELETE}, leftInner - gap - 3 * step);
  const int rightInner = d + P / 2;
  group({34008, 34006, 34007}, rightInner);
  group({34005, 34011, ID_VIEW_FULL_SCREEN_BUTTON}, rightInner + 3 * step + gap);
  const int margin = static_cast<int>((H - 40 * s) / 2);
  int right = W - margin;
  CPicFullScreenFrame* f = FrameOf(this);
  // Close takes the right corner only in full screen, and Folder moves left to make room. On a
  // surface 1920 wide at scale 1, Folder starts at 1860 in a window; in full screen Close has that
  // place and Folder starts at 1810.
  if (f && f->IsViewerFullScreen()) {
    place(ID_VIEW_CLOSE, right - small, top, small);
    right -= small + static_cast<int>(10 * s);
  }
  place(ID_VIEW_FOLDER, right - small, top, small);
}

void CNavigationBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  p.fillRect(rect(), pal.color(QPalette::Window));
  // The centre plate under Previous, Play and Next, and a mark in each gap between groups.
  const float s = m_scale;
  // Taken without the shift used in AdjustLocations, because painting is in the bar's coordinates
  // and not the surface's.
  const int d = width() / 2, H = GetRowHeight();
  const int P = static_cast<int>(kPlate * s), step = static_cast<int>(39 * s);
  const int plateH = static_cast<int>(62 * s);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // In a dark skin the plate stays dark, under the light-ink icons.
  p.setBrush(qv::IsDarkSkin() ? pal.color(QPalette::Window).lighter(160) : pal.color(QPalette::Midlight));
  p.drawRoundedRect(QRectF(d - P / 2.0, (H - plateH) / 2.0, P, plateH), plateH / 2.0, plateH / 2.0);
  p.setPen(QPen(pal.color(QPalette::Mid), 1));
  const int gap = static_cast<int>((kSeparator + 20) * s);
  const int y0 = static_cast<int>(H / 2 - 12 * s), y1 = static_cast<int>(H / 2 + 12 * s);
  // Each mark stands in the middle of its gap. At scale 1 with d at 960 the outer left group ends
  // at 730 and the inner one starts at 758, so the line is at 744; its mirror is at 1176.
  for (int x : {d - P / 2 - 3 * step - gap / 2, d + P / 2 + 3 * step + gap / 2}) p.drawLine(x, y0, x, y1);
}
