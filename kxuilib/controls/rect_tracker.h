// A selection rectangle with eight handles that the user moves and sizes,
// and a memory picture with the 24- or 32-bit layout of a device bitmap.
#pragma once

#include <QImage>
#include <QRect>

#include "platform/win/wintypes.h"

class QPainter;

class CQVRectTracker {
 public:
  enum Hit {
    hitNothing = -1,
    hitTopLeft = 0,
    hitTopRight = 1,
    hitBottomRight = 2,
    hitBottomLeft = 3,
    hitTop = 4,
    hitRight = 5,
    hitBottom = 6,
    hitLeft = 7,
    hitMiddle = 8
  };

  // handleSize: the side of a handle's hit square; minSize: the smallest side
  // a sized rectangle keeps.
  void Reset(int handleSize, int minSize);
  // Moves and sizes stay inside bounds when it is not empty.
  void SetBounds(const QRect& bounds) { bounds_ = bounds; }
  void SetRect(const RECT& r) { m_rect = r; }
  bool HasSelection() const { return m_rect.right - m_rect.left >= 1 && m_rect.bottom - m_rect.top >= 1; }
  void Clear() { m_rect = RECT{0, 0, 0, 0}; }

  int HitTest(const POINT& pt) const;
  // A drag from pt on the part hit; Track moves it to pt; End finishes.
  bool BeginTrack(int hit, const POINT& pt);
  void Track(const POINT& pt);
  void EndTrack() { hit_ = hitNothing; }
  bool IsTracking() const { return hit_ != hitNothing; }
  // The cursor a part shows.
  static Qt::CursorShape CursorOf(int hit);
  void Draw(QPainter* painter) const;

  RECT m_rect{0, 0, 0, 0};

 private:
  QRect HandleRect(int hit) const;
  int handle_ = 8;
  int minSize_ = 1;
  QRect bounds_;
  int hit_ = hitNothing;
  POINT start_{0, 0};
  RECT startRect_{0, 0, 0, 0};
};

class CQVMemDC {
 public:
  // A picture of width × height with 24 or 32 bits; false for other sizes.
  bool AdjustGDIBitmap(int width, int height, int bits);
  // Takes picture as it stands (32-bit RGB/ARGB or 24-bit RGB), sharing its
  // pixels until either side is written; false for other formats.
  bool SetImage(const QImage& picture);
  int GetWidth() const { return image_.width(); }
  int GetHeight() const { return image_.height(); }
  int GetBitCount() const { return bits_; }
  // Bytes of the pixel data in the device-bitmap layout (rows 4-byte aligned).
  size_t GetByteSize() const;
  // Copies pixel data in the device-bitmap layout (BGR or BGRA, rows 4-byte
  // aligned); bottomUp: the data's first row is the picture's bottom row.
  bool CopyData(const BYTE* data, size_t size, bool bottomUp);
  QImage& GetImage() { return image_; }
  const QImage& GetImage() const { return image_; }
  // BMP (or the type of the extension), through a temporary file.
  bool SaveToFile(const QString& path) const;

 private:
  QImage image_;
  int bits_ = 0;
};
