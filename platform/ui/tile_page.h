// A page of tiles: square tiles (wide ones take two squares) in groups, a
// caption with buttons, an optional background picture, and a cross-fade
// between the pictures of an animated tile.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "platform/win/wintypes.h"

class QToolButton;

namespace qv {

class CTile {
 public:
  virtual ~CTile() = default;

  QString m_strName;    // the header drawn on the tile
  QString m_strText;    // a second line below it
  QPixmap m_picture;
  QColor m_clrBack;
  QColor m_clrText;
  int m_nGroup = 0;
  UINT m_nNumber = 0;   // what a click reports
  bool m_bWide = false;
  int m_nBadge = 0;     // 0 none
  // Pictures the tile fades through, the first one being m_picture.
  std::vector<QPixmap> m_frames;
  QRect m_rect;         // placed by the page's layout

  // Animation state: the frame shown and how far the fade to the next is (0…1).
  int m_nFrame = 0;
  double m_dFade = 0;
};

class CTilePage : public QWidget {
  Q_OBJECT
 public:
  explicit CTilePage(QWidget* parent = nullptr);
  ~CTilePage() override;

  // The page owns its tiles.
  CTile* AddTile(std::unique_ptr<CTile> tile);
  int GetTileCount() const { return static_cast<int>(tiles_.size()); }
  CTile* GetTile(int index) const;
  CTile* FindTile(UINT number) const;
  void RemoveAllTiles();

  void SetSquareSize(const QSize& size) { square_ = size; }
  QSize GetSquareSize() const { return square_; }
  void SetGap(int gap) { gap_ = gap; }
  // Horizontal: each group is a block of groupColumns squares, blocks side by
  // side. Vertical: groups one under another, as many squares a row as fit.
  void SetHorizontal(bool horizontal) { horizontal_ = horizontal; }
  void SetGroupColumns(int columns) { groupColumns_ = columns < 1 ? 1 : columns; }
  // Horizontal: as many rows as the page's height holds, each group as
  // narrow as its tiles allow in them (the group columns are then ignored).
  void SetFitRowsToHeight(bool fit) { fitRows_ = fit; }
  void SetMargin(int margin) { margin_ = margin < 0 ? 0 : margin; }
  int GetMargin() const { return margin_; }
  void SetCaption(const QString& text, const QColor& color);
  QString GetCaption() const { return caption_; }
  int GetCaptionHeight() const { return caption_.isEmpty() && buttons_.empty() ? 0 : 56; }
  // Caption buttons run onClick; they sit at the caption's right, left to
  // right in the order added.
  QToolButton* AddCaptionButton(UINT id, const QString& text, const QPixmap& picture);
  void SetBackgroundPicture(const QPixmap& picture);
  void SetColors(const QColor& back, const QColor& caption);
  QColor GetCaptionColor() const { return captionColor_; }
  QColor GetBackColor() const { return back_; }

  // Places every tile, the whole arrangement centred on the page below the
  // caption; called after tiles are added or the size changes.
  void RecalcLayout();
  CTile* HitTest(const QPoint& pt) const;

  // Starts the timer that fades animated tiles (period between fades, fade length).
  void StartAnimation(int periodMs = 3000, int fadeMs = 600);
  void StopAnimation();
  // Moves the animation on by ms (the timer calls it; tests may too).
  void AdvanceAnimation(int ms);

  std::function<void(CTile*)> onTileClicked;
  std::function<void(UINT id)> onCaptionButton;

 signals:
  void tileClicked(unsigned int number);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  virtual void DrawTile(QPainter& p, const CTile& tile, bool hot);

 private:
  void PlaceButtons();
  std::vector<std::unique_ptr<CTile>> tiles_;
  std::vector<QToolButton*> buttons_;
  QSize square_{140, 140};
  int gap_ = 8;
  int margin_ = 20;
  bool horizontal_ = true;
  int groupColumns_ = 2;
  bool fitRows_ = false;
  QString caption_;
  QColor captionColor_{Qt::black};
  QColor back_;
  QPixmap background_;
  CTile* hot_ = nullptr;
  CTile* pressed_ = nullptr;
  QTimer animTimer_;
  int periodMs_ = 3000;
  int fadeMs_ = 600;
  int sinceFade_ = 0;
};

}  // namespace qv
