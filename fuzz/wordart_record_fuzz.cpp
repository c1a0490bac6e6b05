// Word-art records: a style file or a project layer's record as XML (every
// element read as a record), or the fields of a record set one by one as the
// style-file reader sets them; each record is measured and drawn, and must
// stay within the drawing limits.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gui_app.h"
#include "kxuilib/wordart/wordartinfo.h"
#include "platform/slimxml/slimxml.h"
#include "platform/win/text.h"
#include "seeds.h"

namespace {

void DrawChecked(const CWordArtInfo& w) {
  const int pad = w.GetEffectPadding();
  if (pad < 0 || pad > CWordArtInfo::kMaxEffectPadding) std::abort();
  // Wide margins draw pictures of megapixels (the word-art tests draw those);
  // here they would take most of the runs.
  if (pad > 256) return;
  CKXImage pic;
  if (w.DrawEffectText(pic) && int64_t(pic.GetWidth()) * pic.GetHeight() > CWordArtInfo::kMaxDrawPixels) std::abort();
}

void Walk(const slim::XmlNode* n, int depth, int& budget) {
  for (; n && budget > 0; n = n->getNextSibling()) {
    --budget;
    CWordArtInfo w;
    if (w.LoadFromXml(n)) {
      if (w.m_nShadowX > CWordArtInfo::kMaxShadowOffset || w.m_nOutlineThickness1 > CWordArtInfo::kMaxThickness)
        std::abort();
      DrawChecked(w);
    }
    if (depth < 8) Walk(n->getFirstChild(), depth + 1, budget);
  }
}

// Fields from raw bytes: 12 integers, then the text.
void FromFields(const uint8_t* data, size_t size) {
  int32_t v[12] = {0};
  const size_t head = std::min(size, sizeof v);
  std::memcpy(v, data, head);
  CWordArtInfo w;
  w.m_nTextEffect = v[0] % 8;
  w.m_nOutlineThickness1 = v[1];
  w.m_nOutlineThickness2 = v[2];
  w.m_nShadowX = v[3];
  w.m_nShadowY = v[4];
  w.m_nShadowThickness = v[5];
  w.m_nShadowAlpha = uint32_t(v[6]);
  w.m_bEnableShadow = BYTE(v[7] & 1);
  w.m_bExtrudedText = BYTE(v[8] & 1);
  w.m_bTextGradient = BYTE(v[9] & 1);
  w.m_lfFont.lfHeight = v[10];
  w.m_lfFont.lfWeight = v[11];
  std::string text(reinterpret_cast<const char*>(data) + head, size - head);
  w.m_strText = TStringW(qv::FromUtf8(text.c_str()).c_str());
  DrawChecked(w);
}

}  // namespace

void QvFuzzSeeds(std::vector<std::string>& seeds) {
  EnsureGuiApplication();
  std::vector<CWordArtInfo> styles(4);
  styles[0].m_strText = u"Aa";
  styles[1].m_strText = u"Glow\nline";
  styles[1].m_nTextEffect = WORDART_GLOW_DOUBLE_OUTLINE;
  styles[1].m_bEnableShadow = 1;
  styles[2].m_strText = u"[date]";
  styles[2].m_bExtrudedText = 1;
  styles[2].m_bTextGradient = 1;
  styles[3].m_strText = u"Q";
  styles[3].m_bEnableShadow = 1;
  styles[3].m_nShadowX = -60;
  slim::XmlDocument doc;
  slim::XmlNode* root = doc.addChild(u"WordArts");
  for (const CWordArtInfo& w : styles) w.SaveToXml(root->addChild(u"WordArt"));
  std::vector<BYTE> xml;
  if (doc.saveToMemory(xml, slim::UTF_8)) seeds.emplace_back(xml.begin(), xml.end());
  int32_t fields[12] = {6, 4, 2, 40, -7, 3, 128, 1, 1, 0, -48, 700};
  std::string bin(reinterpret_cast<const char*>(fields), sizeof fields);
  seeds.push_back(bin + "Word");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnsureGuiApplication();
  if (size > 0 && (data[0] == '<' || data[0] == 0xEF || data[0] == 0xFF)) {
    slim::XmlDocument doc;
    int budget = 16;
    if (doc.loadFromMemory(reinterpret_cast<const char*>(data), size)) Walk(doc.getFirstChild(), 0, budget);
  } else {
    FromFields(data, size);
  }
  return 0;
}
