// CWordArtInfo: the text-style record of text and watermark layers and of
// the capture's text tool, and its drawing. A plain value: copies keep every
// field, including the ones only the gallery styles carry.
#pragma once

#include <QColor>
#include <memory>

#include "foundation/tstring.h"
#include "kximage/kximage.h"
#include "kxuilib/model/layerinfo.h"
#include "platform/win/wintypes.h"

namespace slim {
class XmlNode;
}

// Text effect codes.
enum WordArtEffect : int32_t {
  WORDART_GLOW = 0,
  WORDART_SINGLE_OUTLINE = 1,
  WORDART_DOUBLE_OUTLINE = 2,
  WORDART_GRADIENT_OUTLINE = 3,
  WORDART_NO_OUTLINE = 4,
  WORDART_GLOW_OUTLINE = 5,         // glow under a single outline
  WORDART_GLOW_DOUBLE_OUTLINE = 6,  // glow under a double outline
};

class CWordArtInfo {
 public:
  CWordArtInfo();

  QColor m_crFirst;
  QColor m_crText;
  QColor m_crGradient;
  QColor m_crOutline1;
  QColor m_crOutline2;
  int32_t m_nTextEffect = WORDART_SINGLE_OUTLINE;
  uint32_t m_nReserved1 = 0;
  TStringW m_strText;
  TStringW m_strName;
  BYTE m_byReserved1 = 0;
  BYTE m_nOutlineAlpha1 = 255;
  BYTE m_nOutlineAlpha2 = 255;
  int32_t m_nOutlineThickness1 = 4;
  int32_t m_nOutlineThickness2 = 2;
  LOGFONTW m_lfFont;
  int32_t m_nShadowX = 3;
  int32_t m_nShadowY = 3;
  uint32_t m_nShadowAlpha = 128;
  BYTE m_bEnableShadow = 0;
  QColor m_crShadow;
  int32_t m_nShadowThickness = 3;
  BYTE m_byReserved2 = 0;
  BYTE m_bTextGradient = 0;
  BYTE m_byReserved3[3] = {0, 0, 0};
  BYTE m_bExtrudedText = 0;
  uint32_t m_nReserved2[3] = {0, 0, 0};
  uint32_t m_nReserved3 = 0;
  BYTE m_byReserved4 = 0;

  bool operator==(const CWordArtInfo& o) const;
  bool operator!=(const CWordArtInfo& o) const { return !(*this == o); }

  void SetFaceName(const WCHAR* face);
  // The text as drawn: "[date]" and "[month]" replaced by today's.
  TStringW GetDrawText() const;
  // Size of text (this style's text when null) in this font, without the
  // effects: lines x line height high, 0 high for an empty text.
  SIZE GetTextSize(const WCHAR* text = nullptr) const;
  // What the text dialogs let a user set: thicknesses 0..999 pixels, shadow
  // offsets up to 999 either way, alphas to 255; font heights to 4000 pixels.
  static constexpr int kMaxThickness = 999, kMaxShadowOffset = 999, kMaxFontHeight = 4000;
  // The margin drawn around the text at most, and the largest picture drawn.
  static constexpr int kMaxEffectPadding = 1024;
  static constexpr int64_t kMaxDrawPixels = int64_t(16) << 20;
  // Holds every field to those ranges (records read from files and projects).
  void ClampToLimits();
  // Margin the effects need around the text, pixels (at most kMaxEffectPadding).
  int GetEffectPadding() const;
  // Draws the text with its effects into out (32 bits, the text bounds plus
  // the padding) on transparent, or on white, as ClampToLimits holds the
  // record; false for an empty text or a picture over kMaxDrawPixels. Safe on
  // any thread.
  bool DrawEffectText(CKXImage& out, bool bTransparent = true) const;

  // Every field as attributes of node, and back (missing ones keep defaults).
  void SaveToXml(slim::XmlNode* node) const;
  bool LoadFromXml(const slim::XmlNode* node);
};

// The record a text or watermark layer keeps.
class CWordArtRecord : public CLayerRecord {
 public:
  explicit CWordArtRecord(const CWordArtInfo& info) : m_info(info) {}
  std::unique_ptr<CLayerRecord> Clone() const override { return std::make_unique<CWordArtRecord>(m_info); }
  bool Render(CKXImage& pic) const override { return m_info.DrawEffectText(pic, true); }
  const CWordArtInfo& Info() const { return m_info; }

 private:
  CWordArtInfo m_info;
};

// The word-art record of a text or watermark layer, null for other layers.
const CWordArtInfo* GetLayerWordArt(const CLayerInfo* l);
// The name a text layer takes from its text: the first line, shortened with "…".
std::u16string TextLayerName(const TStringW& text);
