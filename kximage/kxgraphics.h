// Vector drawing on a picture: colours, pens, matrices, paths (with SVG path
// data) and the drawing surface, on QPainter over the picture's own pixels.
//
// CKXGraphics draws in the picture's memory row order: y is the row index,
// which is the row counted from the bottom. Callers that think top-down flip
// the picture before and after drawing.
#pragma once

#include <memory>
#include <vector>

#include "kximage/ximage.h"

class QPainterPath;

struct KXPointF {
  float X = 0, Y = 0;
};
struct KXRectF {
  float X = 0, Y = 0, Width = 0, Height = 0;
};

struct CKXGraphicsColor {
  // COLORREF (0x00BBGGRR) to blue, green, red and a zero reserved byte.
  static RGBQUAD RGBtoRGBQUAD(COLORREF cr) { return RGBQUAD{GetBValue(cr), GetGValue(cr), GetRValue(cr), 0}; }
  static COLORREF RGBQUADtoRGB(RGBQUAD c) { return RGB(c.rgbRed, c.rgbGreen, c.rgbBlue); }
};

class CKXPen {
 public:
  enum { StyleCenter = 0, StyleDash = 1, StyleInset = 2 };
  CKXPen(RGBQUAD color = RGBQUAD{0, 0, 0, 255}, float width = 1.0f) : m_color(color), m_fWidth(width) {}
  RGBQUAD m_color;  // rgbReserved is the opacity
  float m_fWidth;
  // 0 centred on the path, 1 dashed, 2 inside the path (a border that stays
  // within a shape filling the picture).
  int m_nStyle = StyleCenter;
  bool m_bRoundJoin = true;
};

class CKXMatrix {
 public:
  enum MatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };
  CKXMatrix() = default;
  CKXMatrix(float m11, float m12, float m21, float m22, float dx, float dy) : m{m11, m12, m21, m22, dx, dy} {}
  void Reset() { *this = CKXMatrix(); }
  void Multiply(const CKXMatrix& other, int order = MatrixOrderPrepend);
  void Translate(float dx, float dy, int order = MatrixOrderPrepend);
  void Scale(float sx, float sy, int order = MatrixOrderPrepend);
  // Degrees, as a clockwise turn on a top-down surface.
  void Rotate(float angle, int order = MatrixOrderPrepend);
  void RotateAt(float angle, KXPointF center, int order = MatrixOrderPrepend);
  bool Invert();
  bool IsIdentity() const;
  void TransformPoints(KXPointF* pts, int count) const;
  // m11, m12, m21, m22, dx, dy: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
  const float* GetElements() const { return m; }

 private:
  float m[6] = {1, 0, 0, 1, 0, 0};
};

// SVG path data split into commands and numbers.
class CKXSvgPathTokenizer {
 public:
  explicit CKXSvgPathTokenizer(const WCHAR* text);
  bool AtEnd();
  // The next command letter (M, l, C, z …), or false when a number comes next.
  bool NextCommand(WCHAR& cmd);
  bool NextNumber(float& value);
  // An arc flag: a single 0 or 1.
  bool NextFlag(bool& value);

 private:
  void SkipSeparators();
  std::u16string m_text;
  size_t m_pos = 0;
};

class CKXGraphicsPath {
 public:
  CKXGraphicsPath();
  CKXGraphicsPath(const CKXGraphicsPath& o);
  CKXGraphicsPath& operator=(const CKXGraphicsPath& o);
  ~CKXGraphicsPath();

  void Reset();
  void StartFigure();
  void CloseFigure();
  void MoveTo(float x, float y);
  void LineTo(float x, float y);
  void BezierTo(float x1, float y1, float x2, float y2, float x3, float y3);
  void AddLine(float x1, float y1, float x2, float y2);
  void AddLines(const KXPointF* pts, int count);
  void AddPolygon(const KXPointF* pts, int count);
  void AddRectangle(const KXRectF& r);
  void AddEllipse(float x, float y, float w, float h);
  void AddRoundedRect(float x, float y, float w, float h, float radius);
  // "x1,y1 x2,y2 …" as a closed polygon (SVG points attribute).
  bool AddSvgPoints(const WCHAR* points);
  // SVG path data (M, L, H, V, C, S, Q, T, A, Z; relative forms too).
  bool AddSvgPath(const WCHAR* data);
  void AddPath(const CKXGraphicsPath& other);
  bool GetBounds(KXRectF& bounds) const;
  void Transform(const CKXMatrix* matrix);
  int GetPointCount() const;
  // Every point of the path (curve control points included), in order.
  std::vector<KXPointF> GetPathPoints() const;
  // Moves the points in place; count must equal GetPointCount().
  bool SetPathPoints(const KXPointF* pts, int count);
  bool IsEmpty() const;
  const QPainterPath& GetQPath() const { return *m_path; }

 private:
  std::unique_ptr<QPainterPath> m_path;
};

class CKXGraphics {
 public:
  // Pictures below 24 bits are raised to 24 bits.
  explicit CKXGraphics(CxImage* img);
  ~CKXGraphics();
  CKXGraphics(const CKXGraphics&) = delete;
  CKXGraphics& operator=(const CKXGraphics&) = delete;
  bool IsValid() const { return m_img && m_img->IsValid(); }

  void SetTransform(const CKXMatrix& m) { m_matrix = m; }
  void SetAntiAlias(bool on) { m_antialias = on; }
  bool DrawPath(const CKXPen* pen, const CKXGraphicsPath* path);
  bool FillPath(RGBQUAD color, const CKXGraphicsPath* path);
  bool DrawLine(const CKXPen* pen, float x1, float y1, float x2, float y2);
  bool DrawRectangle(const CKXPen* pen, const KXRectF& r);
  bool FillRectangle(RGBQUAD color, const KXRectF& r);
  bool DrawEllipse(const CKXPen* pen, const KXRectF& r);
  // SVG path data scaled (proportions kept, centred) into the box; fill is optional.
  bool DrawPathString(const WCHAR* pathText, float x, float y, float w, float h, const CKXPen* pen,
                      const RGBQUAD* fill = nullptr);

  // The mask is the picture's alpha (the plane below 32 bits).
  bool ClearMask();                                    // drops a plane; clears 32-bit alpha to 0
  bool CreateMask();                                   // a mask of 0 everywhere
  bool FillPathMask(const CKXGraphicsPath* path, BYTE value = 255);

 private:
  CxImage* m_img;
  CKXMatrix m_matrix;
  bool m_antialias = true;
};

class CKXGraphicsPainter {
 public:
  // Gradient from start to end (rows from the bottom), inside the selection
  // when there is one. mode 0 replaces the pixels, 1 lays the colours over
  // them by their alpha.
  static bool LinearGradient(CxImage* img, POINT start, POINT end, RGBQUAD c1, RGBQUAD c2, int mode = 0);
};
