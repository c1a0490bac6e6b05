/*
 * Lays out, paints and animates a page of clickable tiles under an optional caption with buttons.
 * Tiles are added first and then placed by RecalcLayout, which writes each rectangle into the tile
 * itself; painting and mouse handling read those rectangles, so a tile that has not been laid out
 * is neither seen nor hit. The mouse handlers keep raw pointers to the hovered and the pressed
 * tile, which have to be dropped before tiles are destroyed. A timer moves one clock shared by the
 * whole page, so animated tiles fade together.
 */
#include "platform/ui/tile_page.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <map>

#include "platform/ui/skin.h"
#include "platform/ui/skin_icons.h"

namespace qv {

namespace {
constexpr int kAnimTickMs = 40;
constexpr int kButtonGap = 4;
}

CTilePage::CTilePage(QWidget* parent) : QWidget(parent) {
  // Without tracking, moves arrive only while a button is held, and hovering would not highlight a
  // tile.
  setMouseTracking(true);
  back_ = GetGlobalColors().clrBtnFace;
  QObject::connect(&animTimer_, &QTimer::timeout, this, [this] { AdvanceAnimation(kAnimTickMs); });
}

CTilePage::~CTilePage() = default;

CTile* CTilePage::AddTile(std::unique_ptr<CTile> tile) {
  if (!tile) return nullptr;
  // DrawTile reads m_frames alone, so a lone picture becomes a single frame, which is drawn but
  // never fades. The returned pointer holds until RemoveAllTiles even when the vector grows,
  // because the tiles are allocated separately.
  if (tile->m_frames.empty() && !tile->m_picture.isNull()) tile->m_frames.push_back(tile->m_picture);
  tiles_.push_back(std::move(tile));
  return tiles_.back().get();
}

CTile* CTilePage::GetTile(int index) const {
  return index >= 0 && index < GetTileCount() ? tiles_[index].get() : nullptr;
}

// With duplicate numbers the tile added first wins.
CTile* CTilePage::FindTile(UINT number) const {
  for (auto& t : tiles_)
    if (t->m_nNumber == number) return t.get();
  return nullptr;
}

void CTilePage::RemoveAllTiles() {
  // Cleared first, as both point at tiles about to be destroyed.
  hot_ = pressed_ = nullptr;
  tiles_.clear();
  update();
}

// On a page without buttons the first text raises the caption height from 0 to 56; tiles keep
// their places until the next RecalcLayout.
void CTilePage::SetCaption(const QString& text, const QColor& color) {
  caption_ = text;
  captionColor_ = color;
  update();
}

QToolButton* CTilePage::AddCaptionButton(UINT id, const QString& text, const QPixmap& picture) {
  auto* b = new QToolButton(this);
  b->setObjectName(QString::number(id));
  b->setToolTip(text);
  b->setAutoRaise(true);
  if (!picture.isNull()) {
    b->setIcon(SkinPictureIcon(picture.toImage()));  // the suite's own pictures follow the skin
    b->setIconSize(picture.size());
  } else {
    b->setText(text);
  }
  QObject::connect(b, &QToolButton::clicked, this, [this, id] {
    if (onCaptionButton) onCaptionButton(id);
  });
  buttons_.push_back(b);
  PlaceButtons();
  // A child added to a page already on screen stays hidden until it is shown itself.
  b->show();
  return b;
}

void CTilePage::PlaceButtons() {
  // A row at the caption's right, read left to right in the order added.
  int total = 0;
  for (QToolButton* b : buttons_) total += b->sizeHint().width() + kButtonGap;
  // The last button has no gap after it. Two buttons 32 wide on a page 800 wide with margin 20:
  // total is 72, x starts at 800 - 20 - 68 = 712, and the second ends at 780, the margin.
  int x = width() - margin_ - (total > 0 ? total - kButtonGap : 0);
  for (QToolButton* b : buttons_) {
    QSize s = b->sizeHint();
    b->setGeometry(x, (GetCaptionHeight() - s.height()) / 2, s.width(), s.height());
    x += s.width() + kButtonGap;
  }
}

void CTilePage::SetBackgroundPicture(const QPixmap& picture) {
  background_ = picture;
  update();
}

void CTilePage::SetColors(const QColor& back, const QColor& caption) {
  back_ = back;
  captionColor_ = caption;
  update();
}

void CTilePage::RecalcLayout() {
  const int sw = square_.width(), sh = square_.height();
  const int top = margin_ + GetCaptionHeight();
  // Groups in the order of their first tile's group number.
  std::map<int, std::vector<CTile*>> groups;
  for (auto& t : tiles_) groups[t->m_nGroup].push_back(t.get());
  // n squares need only n - 1 gaps, hence the extra gap_ in the dividend. With width 800, margin
  // 20, gap 8 and squares of 140: 768 / 148 gives 5 columns. A page too narrow for one square
  // still gets one.
  const int fixedCols = !horizontal_ ? std::max(1, (width() - 2 * margin_ + gap_) / (sw + gap_)) : groupColumns_;
  const int fitRows = std::max(1, (height() - top - margin_ + gap_) / (sh + gap_));
  // Places a group's tiles row by row in cols columns; the rows it took.
  auto place = [&](const std::vector<CTile*>& list, int cols, int blockX, int blockY) {
    std::vector<std::vector<bool>> used;
    int rows = 0;
    for (CTile* t : list) {
      const int w = t->m_bWide && cols >= 2 ? 2 : 1;
      // The search starts at row 0 for every tile, so a later narrow tile fills a hole left by a
      // wide one. In two columns, narrow, wide, narrow land at row 0 column 0, row 1, and row 0
      // column 1. With one column a wide tile shrinks to one square, otherwise it would never find
      // a place.
      for (int r = 0;; ++r) {
        if (r >= static_cast<int>(used.size())) used.emplace_back(cols, false);
        int c = 0;
        for (; c + w <= cols; ++c)
          if (!used[r][c] && (w == 1 || !used[r][c + 1])) break;
        if (c + w > cols) continue;
        for (int k = 0; k < w; ++k) used[r][c + k] = true;
        // A wide tile also covers the gap between its two squares: 2 * 140 + 8 = 288.
        t->m_rect = QRect(blockX + c * (sw + gap_), blockY + r * (sh + gap_), w * sw + (w - 1) * gap_, sh);
        rows = std::max(rows, r + 1);
        break;
      }
    }
    return rows;
  };
  int blockX = margin_, blockY = top;
  for (auto& [group, list] : groups) {
    (void)group;
    int cols = fixedCols;
    if (horizontal_ && fitRows_) {
      // The narrowest block whose rows fit the page (one tile a row at worst).
      cols = 1;
      while (cols < static_cast<int>(list.size()) * 2 && place(list, cols, blockX, blockY) > fitRows) ++cols;
    }
    int rows = place(list, cols, blockX, blockY);
    // The block already ends with one gap, so groups stand four gaps apart: with gap 8, 32 pixels.
    if (horizontal_) blockX += cols * (sw + gap_) + 3 * gap_;
    else blockY += rows * (sh + gap_) + 3 * gap_;
  }
  // The tiles stand in the middle of the page below the caption, not in its corner.
  QRect used;
  for (auto& t : tiles_) used |= t->m_rect;
  if (!used.isEmpty()) {
    // Clamped at 0, so an arrangement larger than the page keeps its margin and runs off the right
    // or bottom instead of moving out at the left or into the caption.
    const int dx = std::max(0, (width() - used.width()) / 2 - used.left());
    const int room = height() - top - margin_;
    const int dy = std::max(0, (room - used.height()) / 2);
    for (auto& t : tiles_) t->m_rect.translate(dx, dy);
  }
  update();
}

CTile* CTilePage::HitTest(const QPoint& pt) const {
  for (auto& t : tiles_)
    if (t->m_rect.contains(pt)) return t.get();
  return nullptr;
}

void CTilePage::StartAnimation(int periodMs, int fadeMs) {
  // At least 1 each, since the fade length is a divisor in AdvanceAnimation.
  periodMs_ = std::max(periodMs, 1);
  fadeMs_ = std::max(fadeMs, 1);
  sinceFade_ = 0;
  animTimer_.start(kAnimTickMs);
}

void CTilePage::StopAnimation() { animTimer_.stop(); }

void CTilePage::AdvanceAnimation(int ms) {
  sinceFade_ += ms;
  bool changed = false;
  for (auto& t : tiles_) {
    if (t->m_frames.size() < 2) continue;
    // With period 3000 and fade 600, the clock at 3240 gives a fade of 0.4; at 3600 the fade is
    // complete, the next frame becomes the current one and the fade returns to 0.
    if (sinceFade_ >= periodMs_) {
      // Fading towards the next frame.
      t->m_dFade = std::min(1.0, static_cast<double>(sinceFade_ - periodMs_) / fadeMs_);
      if (t->m_dFade >= 1.0) {
        t->m_nFrame = (t->m_nFrame + 1) % static_cast<int>(t->m_frames.size());
        t->m_dFade = 0;
      }
      changed = true;
    }
  }
  // Reset after the loop, so that every tile sees the same clock value. This is the same moment at
  // which the fades complete; any time beyond it is dropped.
  if (sinceFade_ >= periodMs_ + fadeMs_) sinceFade_ = 0;
  if (changed) update();
}

void CTilePage::DrawTile(QPainter& p, const CTile& t, bool hot) {
  QColor back = t.m_clrBack.isValid() ? t.m_clrBack : GetGlobalColors().clrTileBk;
  p.fillRect(t.m_rect, hot ? back.lighter(115) : back);
  QRect text = t.m_rect.adjusted(8, 8, -8, -8);
  QFont nameFont = font();
  nameFont.setPointSizeF(nameFont.pointSizeF() * 1.2);
  // A word wider than the tile (a long compound of some languages) takes a
  // smaller font instead of being cut at the tile's edge.
  for (const QString& word : t.m_strName.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    while (nameFont.pointSizeF() > 7 && QFontMetrics(nameFont).horizontalAdvance(word) > text.width())
      nameFont.setPointSizeF(nameFont.pointSizeF() - 0.5);
  // Where the name's lines begin: a picture that would reach into them is
  // fitted into the room above (a long name takes two lines).
  const int nameTop = t.m_strName.isEmpty()
                          ? t.m_rect.bottom()
                          : text.bottom() - QFontMetrics(nameFont).boundingRect(text, Qt::AlignLeft | Qt::AlignBottom |
                                                                                          Qt::TextWordWrap,
                                                                                t.m_strName).height();
  if (!t.m_frames.empty()) {
    // The modulo keeps the index valid if m_frames was shortened after the animation had moved on.
    const QPixmap& cur = t.m_frames[t.m_nFrame % t.m_frames.size()];
    const QPixmap& next = t.m_frames[(t.m_nFrame + 1) % t.m_frames.size()];
    auto draw = [&](const QPixmap& pic, double opacity) {
      QPixmap scaled = pic.size().width() > t.m_rect.width() || pic.height() > t.m_rect.height()
                           ? pic.scaled(t.m_rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                           : pic;
      QPoint at = t.m_rect.center() - QPoint(scaled.width() / 2, scaled.height() / 2);
      // A picture as high as the tile stays behind the text. A lower one moves up when it would
      // come within 2 pixels of the name: in a tile at y 0, 140 high, with nameTop 111, a picture
      // 100 high would end at 119, so it is centred in the room from 4 to 109 and ends at 106.
      if (at.y() + scaled.height() > nameTop - 2 && scaled.height() < t.m_rect.height()) {
        const QRect room(t.m_rect.left(), t.m_rect.top() + 4, t.m_rect.width(), std::max(8, nameTop - 6 - t.m_rect.top()));
        if (scaled.height() > room.height() || scaled.width() > room.width())
          scaled = scaled.scaled(room.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        at = room.center() - QPoint(scaled.width() / 2, scaled.height() / 2);
      }
      p.setOpacity(opacity);
      p.drawPixmap(at, scaled);
    };
    // The next picture is laid over the current one with growing opacity.
    draw(cur, 1.0);
    if (t.m_dFade > 0) draw(next, t.m_dFade);
    // The text and the badge must not inherit the opacity of the fade.
    p.setOpacity(1.0);
  }
  p.setPen(t.m_clrText.isValid() ? t.m_clrText : GetGlobalColors().clrTileText);
  if (!t.m_strName.isEmpty()) {
    p.setFont(nameFont);
    p.drawText(text, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, t.m_strName);
    p.setFont(font());
  }
  if (!t.m_strText.isEmpty()) p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, t.m_strText);
  if (t.m_nBadge > 0) {
    QRect badge(t.m_rect.right() - 26, t.m_rect.top() + 6, 20, 20);
    p.setBrush(GetGlobalColors().clrAccent);
    p.drawEllipse(badge);
    p.drawText(badge, Qt::AlignCenter, QString::number(t.m_nBadge));
  }
}

void CTilePage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), back_);
  // Stretched to the page, whatever the picture's proportions.
  if (!background_.isNull()) p.drawPixmap(rect(), background_);
  if (!caption_.isEmpty()) {
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 1.8);
    p.setFont(f);
    p.setPen(captionColor_);
    p.drawText(QRect(margin_, 0, width() - 2 * margin_, GetCaptionHeight()), Qt::AlignVCenter | Qt::AlignLeft,
               caption_);
    p.setFont(font());
  }
  for (auto& t : tiles_) DrawTile(p, *t, t.get() == hot_);
}

void CTilePage::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) pressed_ = HitTest(e->pos());
}

void CTilePage::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  CTile* t = HitTest(e->pos());
  CTile* pressed = pressed_;
  pressed_ = nullptr;
  if (!t || t != pressed) return;
  // Read before the callback, which may remove the tiles and so destroy t.
  const UINT number = t->m_nNumber;
  if (onTileClicked) onTileClicked(t);
  emit tileClicked(number);
}

void CTilePage::mouseMoveEvent(QMouseEvent* e) {
  CTile* t = HitTest(e->pos());
  // Repaints only when the pointer enters another tile or a gap, not at every move.
  if (t == hot_) return;
  hot_ = t;
  setCursor(t ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void CTilePage::leaveEvent(QEvent*) {
  hot_ = nullptr;
  update();
}

void CTilePage::resizeEvent(QResizeEvent*) {
  PlaceButtons();
  RecalcLayout();
}

}  // namespace qv
