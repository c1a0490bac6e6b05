// Layers drawn from a record (text, watermark, shape): what adding and
// redrawing them share.
#include "kxuilib/model/qvcanvas.h"

// The lock spans all steps, so other holders of it do not meet the layer before its type and
// record are set. If adding fails, rec is destroyed on return.
CLayerInfo* CQVCanvas::AddRecordLayer(const CxImage& pic, const std::u16string& name, int kind,
                                      std::unique_ptr<CLayerRecord> rec) {
  CQVCanvasLock lock(*this);
  CLayerInfo* l = AddLayerImage(pic, name);
  if (!l) return nullptr;
  l->SetType(kind);
  l->SetRecord(std::move(rec));
  return l;
}

bool CQVCanvas::ReplaceLayerRecord(CLayerInfo* l, std::unique_ptr<CLayerRecord> rec, const CxImage& pic,
                                   CKXPointF at, bool bNewStep) {
  CQVCanvasLock lock(*this);
  if (!l || !pic.IsValid()) return false;
  // The history step comes first, while the layer still has its old record and picture.
  if (bNewStep && IsHistoryOn()) AddChangeLayerData(l, 3);
  l->SetRecord(std::move(rec));
  if (!l->SetImage(pic)) return false;
  l->Backup();
  l->SetReal(at);
  UpdateRealToLocation(l);
  DestoryImageCanvas();
  return true;
}
