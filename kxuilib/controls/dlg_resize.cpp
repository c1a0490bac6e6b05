/*
 * Runs a modal resize dialog with linked width and height, and a modal histogram dialog with one
 * tab per channel. The resize dialog works on its own spin boxes and writes to the caller's
 * variables only after OK. For the histogram, CalcHistogram fills a table once, and the chart
 * draws the row that the selected tab names.
 */
#include "kxuilib/controls/dlg_resize.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "platform/ui/dialog.h"
#include "platform/ui/ui_text.h"

using qv::UiTr;

namespace {
constexpr int kMaxSide = 30000;
}

int ShowDlgResize(int& width, int& height, int& resolution, int& keepAspect, int flags, QWidget* parent) {
  (void)flags;
  // Keeps zero out of the ratio's division below; the caller gets the same 0 as for Cancel.
  if (width <= 0 || height <= 0) return 0;
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("DlgResize"));
  dlg.setWindowTitle(UiTr(u"Resize"));
  auto* form = new QFormLayout;
  auto* w = new QSpinBox;
  auto* h = new QSpinBox;
  auto* dpi = new QSpinBox;
  w->setObjectName(QStringLiteral("Width"));
  h->setObjectName(QStringLiteral("Height"));
  dpi->setObjectName(QStringLiteral("Resolution"));
  for (QSpinBox* b : {w, h}) b->setRange(1, kMaxSide);
  dpi->setRange(1, 9999);
  w->setValue(width);
  h->setValue(height);
  dpi->setValue(std::max(1, resolution));
  auto* keep = new QCheckBox(UiTr(u"Keep aspect ratio"));
  keep->setObjectName(QStringLiteral("KeepAspect"));
  keep->setChecked(keepAspect != 0);
  form->addRow(UiTr(u"Width:"), w);
  form->addRow(UiTr(u"Height:"), h);
  form->addRow(UiTr(u"Resolution:"), dpi);
  form->addRow(QString(), keep);
  // Taken once from the sizes passed in, so rounding in the boxes does not build up over several
  // edits. Ticking the box later brings this ratio back at the next edit.
  const double ratio = double(height) / width;
  bool syncing = false;
  QObject::connect(w, QOverload<int>::of(&QSpinBox::valueChanged), &dlg, [&](int v) {
    if (syncing || !keep->isChecked()) return;
    // setValue makes the other box signal in turn, and the flag stops that echo. From 1920 × 1080,
    // typing width 1000 gives height 563 (562.5 rounded); without the flag 563 would set the width
    // to 1001.
    syncing = true;
    h->setValue(std::clamp(int(std::lround(v * ratio)), 1, kMaxSide));
    syncing = false;
  });
  QObject::connect(h, QOverload<int>::of(&QSpinBox::valueChanged), &dlg, [&](int v) {
    if (syncing || !keep->isChecked()) return;
    syncing = true;
    w->setValue(std::clamp(int(std::lround(v / ratio)), 1, kMaxSide));
    syncing = false;
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(UiTr(u"OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(UiTr(u"Cancel"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  // The layout gives the parentless widgets above dlg as their parent, so they are deleted with
  // it.
  auto* box = new QVBoxLayout(&dlg);
  box->addLayout(form);
  box->addWidget(buttons);
  if (qv::RunModal(&dlg) != QDialog::Accepted) return 0;
  width = w->value();
  height = h->value();
  resolution = dpi->value();
  keepAspect = keep->isChecked() ? 1 : 0;
  return 1;
}

bool CalcHistogram(const CxImage& pic, long counts[4][256]) {
  // Cleared before the validity test, so a false return leaves zeros and not old counts.
  for (int c = 0; c < 4; ++c) std::fill_n(counts[c], 256, 0L);
  if (!pic.IsValid()) return false;
  for (long y = 0; y < long(pic.GetHeight()); ++y)
    for (long x = 0; x < long(pic.GetWidth()); ++x) {
      RGBQUAD q = pic.GetPixelColor(x, y, false);
      ++counts[1][q.rgbRed];
      ++counts[2][q.rgbGreen];
      ++counts[3][q.rgbBlue];
      // The weights add up to 1000 and the 500 rounds to nearest, so the index stays within 0…255:
      // white gives 255, pure red 76. Each pixel adds one to every row, so all four rows have the
      // same total.
      ++counts[0][(q.rgbRed * 299 + q.rgbGreen * 587 + q.rgbBlue * 114 + 500) / 1000];
    }
  return true;
}

namespace {

// Draws one row of a table it does not own; the table must outlive the widget.
class CHistogramChart : public QWidget {
 public:
  explicit CHistogramChart(const long (*counts)[256]) : counts_(counts) { setMinimumSize(280, 160); }
  void SetChannel(int c) {
    channel_ = c;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const long* c = counts_[channel_];
    // At least 1, so a row of zeros does not divide by zero. Each channel is scaled to its own
    // peak: in a chart 160 high the peak is 158 tall and half the peak 79, so heights cannot be
    // compared across tabs.
    const long top = std::max(1L, *std::max_element(c, c + 256));
    static const QColor ink[] = {QColor(60, 60, 60), QColor(200, 40, 40), QColor(40, 150, 40), QColor(40, 70, 200)};
    p.setPen(ink[channel_]);
    const double bw = width() / 256.0;
    for (int i = 0; i < 256; ++i) {
      const int bar = int(std::lround((height() - 2) * double(c[i]) / top));
      p.drawLine(QPointF(i * bw, height() - 1), QPointF(i * bw, height() - 1 - bar));
    }
  }

 private:
  const long (*counts_)[256];
  int channel_ = 0;
};

}  // namespace

void ShowDlgHistogram(const CxImage* pic, QWidget* parent) {
  if (!pic || !pic->IsValid()) return;
  // Static storage outlives the chart that points to it; each call fills it anew.
  static long counts[4][256];
  CalcHistogram(*pic, counts);
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("DlgHistogram"));
  dlg.setWindowTitle(UiTr(u"Histogram"));
  auto* tabs = new QTabBar;
  // The tab order must match the rows of counts, as the tab index is passed on as the channel.
  for (const char16_t* t : {u"Luminance", u"Red", u"Green", u"Blue"}) tabs->addTab(UiTr(t));
  auto* chart = new CHistogramChart(counts);
  // Connected after the tabs are added, so the first tab's own signal is not heard; the chart
  // already starts at channel 0.
  QObject::connect(tabs, &QTabBar::currentChanged, chart, [chart](int i) { chart->SetChannel(i); });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  auto* box = new QVBoxLayout(&dlg);
  box->addWidget(tabs);
  box->addWidget(chart, 1);
  box->addWidget(buttons);
  qv::RunModal(&dlg);
}
