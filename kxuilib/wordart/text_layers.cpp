// Text and watermark layers of the canvas.
#include <cmath>

#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/wordart/wordartinfo.h"

namespace {

std::u16string FirstLine(const TStringW& text) {
  std::u16string s = text.c_str();
  size_t end = s.find_first_of(u"\r\n");
  return end == std::u16string::npos ? s : s.substr(0, end);
}

}  // namespace

CLayerInfo* CQVCanvas::AddLayerText(const CWordArtInfo& info, int kind) {
  if (kind != LAYER_TEXT && kind != LAYER_WATERMARK) return nullptr;
  CKXImage pic;
  if (!info.DrawEffectText(pic, true)) return nullptr;
  CQVCanvasLock lock(*this);
  std::u16string name = FirstLine(info.m_strText);
  CLayerInfo* l = AddLayerImage(pic, name);
  if (!l) return nullptr;
  l->SetType(kind);
  l->SetRecord(std::make_unique<CWordArtRecord>(info));
  return l;
}

bool CQVCanvas::UpdateLayerText(const CWordArtInfo& info, BYTE bNewStep) {
  CQVCanvasLock lock(*this);
  CLayerInfo* l = GetCurrentLayer();
  if (!l || (l->GetType() != LAYER_TEXT && l->GetType() != LAYER_WATERMARK)) return false;
  CKXImage pic;
  if (!info.DrawEffectText(pic, true)) return false;
  if (bNewStep && IsHistoryOn()) AddChangeLayerData(l, 3);
  const CKXPointF c = l->GetRealCenter();
  l->SetRecord(std::make_unique<CWordArtRecord>(info));
  if (!l->SetImage(pic)) return false;
  l->Backup();
  l->SetReal(CKXPointF(std::floor(c.x - l->GetWidth() / 2.f), std::floor(c.y - l->GetHeight() / 2.f)));
  UpdateRealToLocation(l);
  DestoryImageCanvas();
  return true;
}
