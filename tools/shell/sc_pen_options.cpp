/*
 * Shows one slider in a frameless popup and passes its position to the onReleased callback. Popup
 * sets range and value first, then sizes, places and shows the strip; those calls report nothing.
 */
#include "tools/shell/sc_pen_options.h"

#include <QHBoxLayout>
#include <QSlider>

CDlgSCPenOptions::CDlgSCPenOptions(QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("634"));
  setFrameShape(QFrame::StyledPanel);
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(6, 4, 6, 4);
  m_slider = new QSlider(Qt::Horizontal, this);
  m_slider->setObjectName(QString::number(IDC_SLIDER));
  m_slider->setRange(1, 50);
  // 106 × 16 dialog units at the usual font.
  m_slider->setMinimumWidth(160);
  lay->addWidget(m_slider);
  connect(m_slider, &QSlider::sliderReleased, this, [this] {
    if (onReleased) onReleased(m_slider->value());
  });
  // Keys and clicks on the track end where the slider stops as well.
  connect(m_slider, &QSlider::actionTriggered, this, [this](int action) {
    // Drag steps are skipped because sliderReleased reports the end of a drag. Qt emits this
    // signal before value() is updated, so sliderPosition() holds the new place.
    if (action != QAbstractSlider::SliderMove && !m_slider->isSliderDown() && onReleased)
      onReleased(m_slider->sliderPosition());
  });
}

void CDlgSCPenOptions::Popup(QWidget* anchor, int position) {
  m_slider->setRange(1, 50);
  m_slider->setValue(position);
  adjustSize();
  if (anchor) move(anchor->mapToGlobal(QPoint(0, anchor->height())));
  show();
  raise();
}
