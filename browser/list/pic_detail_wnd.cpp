/*
 * Turns a picture's record into name and value pairs and paints them, or a centred placeholder,
 * into a memory canvas. ShowItemInfo rebuilds the pairs and the tip text, then RedrawPanel draws
 * the canvas and asks for a repaint; paintEvent merely copies the canvas to the screen. A change
 * of colours or size therefore has to go through RedrawPanel to become visible. InitPanel supplies
 * the font and the placeholder.
 */
#include "browser/list/pic_detail_wnd.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "browser/main_frame.h"
#include "browser/quorvane_shows_app.h"
#include "foundation/convert.h"
#include "kxuilib/lists/list_items.h"
#include "kxuilib/lists/time_text.h"

CPicDetailWnd* gpDetailWnd = nullptr;

CPicDetailWnd::CPicDetailWnd(QWidget* parent) : QWidget(parent) {
  gpDetailWnd = this;
  // Qt no longer clears the background first, so paintEvent has to cover the panel itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumHeight(60);
}

CPicDetailWnd::~CPicDetailWnd() {
  // A panel made later may have taken over the global pointer, which must then stay as it is.
  if (gpDetailWnd == this) gpDetailWnd = nullptr;
}

// The fractions are cut off, not rounded: 256 on a work area 1280 wide is 170.67 and gives 170.
QSize CPicDetailWnd::PlaceholderSizeFor(const QSize& picture, int workWidth) {
  const double f = workWidth / 1920.0;
  if (f == 1.0) return picture;
  return QSize(static_cast<int>(picture.width() * f), static_cast<int>(picture.height() * f));
}

void CPicDetailWnd::InitPanel() {
  m_font = QApplication::font();
  QImage picture(QStringLiteral(":/bitmap/265.png"));
  if (picture.isNull()) {
    m_szPlaceholder = QSize(0, 0);
  } else {
    QScreen* screen = QGuiApplication::primaryScreen();
    const int work = screen ? screen->availableGeometry().width() : 1920;
    const QSize size = PlaceholderSizeFor(picture.size(), work);
    m_placeholder = size == picture.size() || size.isEmpty()
                        ? picture
                        : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A size of 0 x 0 keeps RedrawPanel from drawing the placeholder, even where m_placeholder
    // holds the unscaled picture.
    m_szPlaceholder = size.isEmpty() ? QSize(0, 0) : m_placeholder.size();
  }
  ShowItemInfo(nullptr);
}

void CPicDetailWnd::ShowItemInfo(const CQVListFile* record) {
  m_pairs.clear();
  m_strItem.clear();
  m_strTip.clear();
  if (record) {
    m_strItem = QString::fromUtf16(record->m_strName.c_str());
    if (!record->m_lstDetail.IsEmpty()) {
      // The record's own lines: name and value, one after the other.
      for (TListIter it = record->m_lstDetail.GetFirst(); it != record->m_lstDetail.End(); it = it->pNext) {
        QString name = QString::fromUtf16(TStringList::GetAt(it).c_str());
        // The iterator moves twice a pass, here and in the loop head. Lines a, b, c give (a, b)
        // and (c, empty); the break below then keeps the loop head from stepping past the end.
        it = it->pNext;
        QString value = it != record->m_lstDetail.End() ? QString::fromUtf16(TStringList::GetAt(it).c_str()) : QString();
        m_pairs.emplace_back(name, value);
        if (it == record->m_lstDetail.End()) break;
      }
    } else {
      WCHAR size[64] = {0};
      FormatByteSize(record->m_nSize, size, 64, true);
      m_pairs.emplace_back(ShowsTr(u"File Name"), m_strItem);
      m_pairs.emplace_back(ShowsTr(u"File Size"), QString::fromUtf16(size));
      m_pairs.emplace_back(QStringLiteral("%1 x %2").arg(ShowsTr(u"Width"), ShowsTr(u"Height")),
                           QStringLiteral("%1 x %2").arg(record->m_info.nWidth).arg(record->m_info.nHeight));
      // An unknown depth is left out rather than shown as 0.
      if (record->m_info.nBpp > 0) m_pairs.emplace_back(ShowsTr(u"Bits Per Pixel"), QString::number(record->m_info.nBpp));
      // The record's own create and modify times go before those in m_info, which fill in for a
      // zero. A time that is still zero gets no line.
      const struct {
        const WCHAR* key;
        int64_t time;
      } times[] = {{u"Photo Time", record->m_info.nPhotoTime},
                   {u"Create Time", record->m_nCreateTime ? record->m_nCreateTime : record->m_info.nCreateTime},
                   {u"Last Modified Time", record->m_nModifyTime ? record->m_nModifyTime : record->m_info.nModifyTime}};
      for (const auto& t : times)
        if (t.time != 0) m_pairs.emplace_back(ShowsTr(t.key), QString::fromUtf16(TimeToStr(t.time).c_str()));
    }
    for (const auto& p : m_pairs) m_strTip += p.first + QStringLiteral(" : ") + p.second + QStringLiteral("\r\n");
  }
  RedrawPanel();
}

void CPicDetailWnd::SetColours(const QColor& back, const QColor& value, const QColor& name) {
  m_crBack = back;
  m_crValue = value;
  m_crName = name;
  RedrawPanel();
}

void CPicDetailWnd::RedrawPanel() {
  // The canvas is made anew only when the size differs. With an empty panel or a failed allocation
  // the method returns and the last drawing stays.
  if (m_dc.GetWidth() != width() || m_dc.GetHeight() != height()) {
    if (width() < 1 || height() < 1 || !m_dc.AdjustGDIBitmap(width(), height(), 32)) return;
  }
  QImage& canvas = m_dc.GetImage();
  QPainter p(&canvas);
  p.fillRect(canvas.rect(), m_crBack);
  // An item's text is drawn only once the frame is created; before that the panel shows just its
  // background colour.
  if (!m_strItem.isEmpty() || m_szPlaceholder.width() < 1 || m_szPlaceholder.height() < 1) {
    if (gpMainFrame && gpMainFrame->IsFrameCreated()) {
      p.setFont(m_font);
      const QFontMetrics fm(m_font);
      m_nLineHeight = fm.boundingRect(QLatin1Char('O')).height();
      m_nLineHeight = std::max(m_nLineHeight, fm.height());
      for (size_t i = 0; i < m_pairs.size(); ++i) {
        // With a margin of 10 and a line height of 16 the lines start at 10, 36 and 62.
        const int top = m_nMargin + static_cast<int>(i) * (m_nMargin + m_nLineHeight);
        QRect r(m_nMargin, top, width() - 2 * m_nMargin, m_nLineHeight);
        const QString name = m_pairs[i].first + QStringLiteral(" : ");
        p.setPen(m_crName);
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop, name);
        // The value starts where the name ends, and its width for shortening is what remains of
        // the line.
        r.setLeft(r.left() + fm.horizontalAdvance(name));
        p.setPen(m_crValue);
        // A value too long for the panel ends in "…" instead of being cut
        // mid-letter; the tooltip holds it whole.
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop, fm.elidedText(m_pairs[i].second, Qt::ElideRight, r.width()));
      }
    }
  } else {
    p.drawImage(QPoint((width() - m_placeholder.width()) / 2, (height() - m_placeholder.height()) / 2), m_placeholder);
  }
  p.end();
  update();
}

void CPicDetailWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!m_dc.GetImage().isNull()) p.drawImage(QPoint(0, 0), m_dc.GetImage());
  else p.fillRect(rect(), m_crBack);
}

void CPicDetailWnd::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (width() > 0 && height() > 0) m_dc.AdjustGDIBitmap(width(), height(), 32);
  RedrawPanel();
}
