// CKXHitTest: a layer's hit polygon in client pixels, with its corner handles.
#pragma once

#include <vector>

#include "kxuilib/model/kxgeom.h"

class CKXHitTest {
 public:
  // The polygon as given (usually the four corners, optionally a fifth point
  // that rotates with them); Rotate works from these points.
  bool CreateHitPoints(const CKXPointF* points, int n);
  bool CreateHitPoints(const POINT* points, int n);
  // Turns the created points by angle (radians, counter-clockwise on screen,
  // as layer angles count) about the centre of their bounds.
  void Rotate(float angle);
  // Square handles (side nHandle) centred on each polygon point.
  void InitHitRect(int nHandle = 8);
  // Even-odd test against the turned polygon.
  bool PtInPolygon(CKXPointF pt) const;
  bool PtInPolygon(POINT pt) const { return PtInPolygon(CKXPointF(float(pt.x), float(pt.y))); }
  // True when pt lies within tolerance of an edge of the polygon.
  bool PtInLine(CKXPointF pt, float tolerance = 3.f) const;
  // Length of the edge from point i to point i + 1 (wrapping); -1 for a bad index.
  float GetLineLength(int i) const;
  // Index of the handle square holding pt, -1 when none.
  int HitHandle(POINT pt) const;
  void OffsetRgn(float dx, float dy);
  void Empty();
  bool IsEmpty() const { return m_points.empty(); }
  // Turned points and their bounds.
  const std::vector<CKXPointF>& GetPoints() const { return m_points; }
  CKXRectF GetBounds() const;
  const std::vector<RECT>& GetHandles() const { return m_handles; }

 private:
  std::vector<CKXPointF> m_base;    // as created
  std::vector<CKXPointF> m_points;  // after Rotate
  std::vector<RECT> m_handles;
  float m_fAngle = 0.f;
};
