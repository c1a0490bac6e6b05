// CKXDockToolbar: the editor's tools toolbar. Its buttons always form a
// vertical block of 2 to 5 columns in rows ("stripes"), under a bold title
// band; exactly one button, the current tool, shows pressed.
#pragma once

#include <QFont>
#include <QPointer>

#include <vector>

#include "kxuilib/base/qv_toolbar.h"
#include "tools/shell/palette_frame.h"

class QLabel;

class CKXDockToolbar : public CQVToolbar, public IPaletteBar {
 public:
  struct Item {
    bool separator = false;
    bool visible = true;
    QSize size;
  };
  struct Stripe {
    int count = 0;
    int height = 0;
    int width = 0;
    bool operator==(const Stripe& o) const { return count == o.count && height == o.height && width == o.width; }
  };
  static constexpr int kTitleHeight = 23;

  explicit CKXDockToolbar(QWidget* parent = nullptr);

  int GetColumnCount() const override { return m_nColumns; }
  void SetColumnCount(int columns) override;
  // The button of id shows pressed; (UINT)-1 none; an id not here changes nothing.
  void CheckCommand(UINT id);
  int GetCheckedIndex() const { return m_nCheckedIndex; }
  bool GetWidthToggle() const { return m_bWidthToggle; }
  // Bit 0: a title band is drawn (the window text is not empty); bit 1: docked.
  int GetTitleFlags() const;

  void SetButtonStyle(int index, UINT style) override;
  QSize CalcSize(bool vertical) override;
  void AdjustLocations() override;

  // The layout of items in columns within client: the size it needs, and,
  // when rects is given, each item's place (an empty rectangle for the
  // skipped ones). stripes, when given, receives the rows.
  static QSize CalcStripeLayout(const std::vector<Item>& items, int columns, int columnWidth, int rowHeight,
                                int titleFlags, bool widthToggle, const QRect& client, std::vector<QRect>* rects,
                                std::vector<Stripe>* stripes = nullptr);

 private:
  std::vector<Item> Items() const;
  int m_nColumns = 2;
  int m_nCheckedIndex = -1;
  bool m_bWidthToggle = false;
  QFont m_font;
  QPointer<QLabel> m_title;
};
