// Text and watermark layers of the canvas.
#include <cmath>

#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/wordart/wordartinfo.h"

namespace {

constexpr size_t kLayerNameChars = 24;

}  // namespace

std::u16string TextLayerName(const TStringW& text) {
  std::u16string s = text.c_str();
  const size_t end = s.find_first_of(u"\r\n");
  if (end != std::u16string::npos) s.resize(end);
  if (s.size() > kLayerNameChars) {
    s.resize(kLayerNameChars - 1);
    // Not between the two halves of a surrogate pair.
    if (!s.empty() && s.back() >= 0xD800 && s.back() < 0xDC00) s.pop_back();
    s += u"\u2026";
  }
  return s;
}

CLayerInfo* CQVCanvas::AddLayerText(const CWordArtInfo& info, int kind) {
  if (kind != LAYER_TEXT && kind != LAYER_WATERMARK) return nullptr;
  CKXImage pic;
  if (!info.DrawEffectText(pic, true)) return nullptr;
  CQVCanvasLock lock(*this);
  CLayerInfo* l = AddRecordLayer(pic, TextLayerName(info.m_strText), kind, std::make_unique<CWordArtRecord>(info));
  // Text goes where the text tool last asked for it; the watermark keeps
  // the place its tool gives it.
  if (l && kind == LAYER_TEXT && HasTextLocation()) PlaceAtTextLocation(l);
  return l;
}

bool CQVCanvas::UpdateLayerText(const CWordArtInfo& info, BYTE bNewStep) {
  CQVCanvasLock lock(*this);
  CLayerInfo* l = GetCurrentLayer();
  if (!l || (l->GetType() != LAYER_TEXT && l->GetType() != LAYER_WATERMARK)) return false;
  CKXImage pic;
  if (!info.DrawEffectText(pic, true)) return false;
  // Redrawn about its centre, so a longer text grows both ways.
  const CKXPointF c = l->GetRealCenter();
  const CKXPointF at(std::floor(c.x - pic.GetWidth() / 2.f), std::floor(c.y - pic.GetHeight() / 2.f));
  // A layer still named by its text follows the text; a name the user gave stays.
  const CWordArtInfo* was = GetLayerWordArt(l);
  const bool named = !was || l->GetName() == TextLayerName(was->m_strText);
  if (!ReplaceLayerRecord(l, std::make_unique<CWordArtRecord>(info), pic, at, bNewStep != 0)) return false;
  if (named) l->SetName(TextLayerName(info.m_strText));
  return true;
}
