// Level widgets over levels 0..255 inset by a margin: CRZHistogramWnd shows
// a picture's histograms with black, white and midtone sliders;
// CRZGrayLevelWnd a gradient with a low and a high slider.
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>

class CxImage;

class CRZHistogramWnd : public QWidget {
  Q_OBJECT
 public:
  explicit CRZHistogramWnd(QWidget* parent = nullptr);

  // Flags and colours for the channel; other channels change nothing.
  void Init();
  // The midtone value of the current position: about 9.988 at 0, 1 at 494, 0.1 at 989.
  float GetMidtones() const;
  static float MidtonesAt(int position);
  int GetPos() const { return m_nMidPos; }
  int GetRangeMin() const { return m_nRangeMin; }
  int GetRangeMax() const { return m_nRangeMax; }
  int GetRangeSize() const { return m_nRangeMax - m_nRangeMin; }
  // Taken only inside the range.
  void SetPos(int pos);
  void SetRange(int a, int b);
  float GetScaleHistogramWidth() const;
  float GetScaleMidtonesWidth() const;

  CxImage* m_pImage = nullptr;  // not owned
  int32_t m_nRed[256] = {};
  int32_t m_nGreen[256] = {};
  int32_t m_nBlue[256] = {};
  int32_t m_nGray[256] = {};
  int32_t m_nHistogramMax = 0;
  int32_t m_nChannel = 0;
  QColor m_clrRed{0, 0, 0};
  QColor m_clrGreen{0, 0, 0};
  QColor m_clrBlue{0, 0, 0};
  QColor m_clrGray{128, 128, 128};
  bool m_bShowRed = true;
  bool m_bShowGreen = true;
  bool m_bShowBlue = true;
  int32_t m_nShowGray = 0;
  bool m_bInteractive = false;
  int32_t m_nMargin = 14;
  int32_t m_nRangeMin = 0;
  int32_t m_nRangeMax = 0;
  int32_t m_nMidPos = 0;  // 0..989
  float m_fMidtones = 1.0f;
  int32_t m_nBlack = 0;
  int32_t m_nWhite = 255;

 signals:
  void mouseMoveLine();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void MoveSlider(int mouseX);
};

class CRZGrayLevelWnd : public QWidget {
  Q_OBJECT
 public:
  explicit CRZGrayLevelWnd(QWidget* parent = nullptr);

  float GetScaleHistogramWidth() const;

  uint32_t m_clrStart = 0x000000;  // red in the lowest byte
  uint32_t m_clrEnd = 0xFFFFFF;
  int32_t m_nMargin = 14;
  int32_t m_nLow = 0;
  int32_t m_nHigh = 255;

 signals:
  void mouseMoveLine();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void MoveSlider(int mouseX);
};
