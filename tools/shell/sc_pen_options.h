// CDlgSCPenOptions: the pen-size strip that drops down under a pen-size box
// (the capture's, and the effect tool's brush size): one slider, 1 to 50,
// that reports its position when released. Keeps itself on top when shown.
#pragma once

#include <QFrame>

#include <functional>

class QSlider;

class CDlgSCPenOptions : public QFrame {
 public:
  enum { IDD = 634, IDC_SLIDER = 1603 };
  explicit CDlgSCPenOptions(QWidget* parent = nullptr);
  // Shows the strip under anchor with the slider at position.
  void Popup(QWidget* anchor, int position);
  QSlider* GetSlider() const { return m_slider; }
  // The slider was released at this position.
  std::function<void(int position)> onReleased;

 private:
  QSlider* m_slider;
};
