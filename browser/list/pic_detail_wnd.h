// CPicDetailWnd: the picture detail panel under the folder tree. It lists
// the hovered picture's name, size, dimensions, depth and times, one
// "name : value" line each, painted into a memory canvas; with no picture it
// shows its placeholder. The same lines joined are the list's tool tip.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

#include "kxuilib/controls/rect_tracker.h"

class CQVListFile;

class CPicDetailWnd : public QWidget {
 public:
  explicit CPicDetailWnd(QWidget* parent = nullptr);
  ~CPicDetailWnd() override;

  // Font, colours and the placeholder scaled to the primary screen's work area.
  void InitPanel();
  // The details of record (copied), or the placeholder for null.
  void ShowItemInfo(const CQVListFile* record);
  void RedrawPanel();
  // The skin's face and text colours, and the colour of the names; repaints.
  void SetColours(const QColor& back, const QColor& value, const QColor& name);
  QColor GetBackColour() const { return m_crBack; }

  const QString& GetTipText() const { return m_strTip; }
  const QString& GetItemName() const { return m_strItem; }
  const std::vector<std::pair<QString, QString>>& GetPairs() const { return m_pairs; }
  QSize GetPlaceholderSize() const { return m_szPlaceholder; }
  const QImage& GetCanvas() const { return m_dc.GetImage(); }
  // The placeholder's size on a work area this wide (256 × 256 on 1920 pixels).
  static QSize PlaceholderSizeFor(const QSize& picture, int workWidth);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  CQVMemDC m_dc;
  QFont m_font;
  QColor m_crBack{255, 255, 255};
  QColor m_crName{72, 72, 72};
  QColor m_crValue{0, 0, 0};
  int m_nLineHeight = 12;
  int m_nMargin = 10;
  QImage m_placeholder;
  QSize m_szPlaceholder{0, 0};
  std::vector<std::pair<QString, QString>> m_pairs;
  QString m_strItem;
  QString m_strTip;
};

extern CPicDetailWnd* gpDetailWnd;
