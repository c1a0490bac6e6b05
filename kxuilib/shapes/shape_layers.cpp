// Shape layers of the canvas.
#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/shapes/shapeinfo.h"

// The requested size goes into the copy, so the record stored with the layer describes exactly the
// picture drawn here.
CLayerInfo* CQVCanvas::AddLayerShape(const CShapeInfo& shape, int w, int h) {
  CShapeInfo info = shape;
  info.m_nWidth = w;
  info.m_nHeight = h;
  CKXImage pic;
  if (!info.Draw(pic)) return nullptr;
  return AddRecordLayer(pic, {}, LAYER_SHAPE, std::make_unique<CShapeRecord>(info));
}

// With the layer's own size filled in, settings equal to the stored ones return false before
// anything is drawn or replaced.
bool CQVCanvas::UpdateLayerShape(const CShapeInfo& shape, BYTE bNewStep) {
  CQVCanvasLock lock(*this);
  CLayerInfo* l = GetCurrentLayer();
  if (!l || l->GetType() != LAYER_SHAPE) return false;
  // The layer keeps the size the user gave it.
  CShapeInfo info = shape;
  info.m_nWidth = l->GetWidth();
  info.m_nHeight = l->GetHeight();
  const CShapeInfo* old = GetLayerShape(l);
  if (old && *old == info) return false;
  CKXImage pic;
  if (!info.Draw(pic)) return false;
  return ReplaceLayerRecord(l, std::make_unique<CShapeRecord>(info), pic, l->GetReal(), bNewStep != 0);
}
