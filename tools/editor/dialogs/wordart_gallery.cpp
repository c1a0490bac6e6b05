/*
 * Reads word-art styles from an XML file and draws a small picture of each for a gallery.
 * LoadWordArtFile fills its records through the three small parsers, which never fail but fall
 * back to zero or to what they could read. CWordArtThumbnailer::Start then takes a list of
 * records, and its worker draws them one by one and delivers each picture with its index. That
 * index is a position in the list given to Start, so a receiver must keep its items in the same
 * order.
 */
#include "tools/editor/dialogs/wordart_gallery.h"

#include <QPainter>

#include <cstdlib>

#include "core/qvfolder.h"
#include "platform/slimxml/slimxml.h"

// Reading stops at the first character that is no digit, so "12px" gives 12. The value is capped
// after each digit, so even a very long number cannot overflow.
int WordArtInt(const std::u16string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) neg = s[i++] == u'-';
  long long v = 0;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) v = std::min(v * 10 + (s[i] - u'0'), 0x7fffffffLL);
  return int(neg ? -v : v);
}

double WordArtDouble(const std::u16string& s) {
  std::string a;
  // A character outside ASCII becomes '?', where strtod stops, so the number before it still
  // counts.
  for (char16_t c : s) a.push_back(c < 128 ? char(c) : '?');
  return std::strtod(a.c_str(), nullptr);
}

// "FF102030" gives alpha 255 and the colour 16, 32, 48. Shorter text fills from the right, so
// "102030" has alpha 0 and is fully transparent.
QColor WordArtColor(const std::u16string& s) {
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  uint32_t v = 0;
  int digits = 0;
  for (; i < s.size() && digits < 8; ++i, ++digits) {
    const char16_t c = s[i];
    int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
    if (d < 0) break;
    v = (v << 4) | uint32_t(d);
  }
  if (!digits) v = 0;
  return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF), int(v >> 24));
}

std::vector<CWordArtInfo> LoadWordArtFile(const WCHAR* path) {
  std::vector<CWordArtInfo> out;
  slim::XmlDocument doc;
  if (!path || !doc.loadFromFile(path)) return out;
  const slim::XmlNode* root = doc.getRootElement();
  if (root && std::u16string(root->getName()) != u"WordArts") root = root->findChild(u"WordArts");
  if (!root) return out;
  CWordArtInfo w;  // one record for all: what a style leaves out stays from the one before
  for (const slim::XmlNode* e = root->findChild(u"WordArt"); e; e = e->findNextSibling(u"WordArt")) {
    auto text = [e](const char16_t* name, const std::u16string** t) {
      const slim::XmlNode* c = e->findChild(name);
      if (c) *t = &c->text();
      return c != nullptr;
    };
    const std::u16string* t = nullptr;
    if (text(u"Name", &t)) w.m_strName = TStringW(t->c_str());
    if (text(u"TextEffect", &t)) w.m_nTextEffect = WordArtInt(*t);
    if (text(u"TextColor", &t)) w.m_crText = WordArtColor(*t);
    if (text(u"bTextGradient", &t)) w.m_bTextGradient = WordArtInt(*t) != 0;
    if (text(u"GradientColor", &t)) w.m_crGradient = WordArtColor(*t);
    if (text(u"ExtrudedText", &t)) w.m_bExtrudedText = WordArtInt(*t) != 0;
    if (text(u"OutlineColor1", &t)) w.m_crOutline1 = WordArtColor(*t);
    if (text(u"OutlineThickness1", &t)) w.m_nOutlineThickness1 = WordArtInt(*t);
    if (text(u"OutlineAlpha1", &t)) w.m_nOutlineAlpha1 = BYTE(WordArtInt(*t));
    if (text(u"OutlineColor2", &t)) w.m_crOutline2 = WordArtColor(*t);
    if (text(u"OutlineThickness2", &t)) w.m_nOutlineThickness2 = WordArtInt(*t);
    // Read as a decimal and cut to a whole number: 127.5 gives 127. The BYTE cast keeps the low
    // eight bits.
    if (text(u"OutlineAlpha2", &t)) w.m_nOutlineAlpha2 = BYTE(int(WordArtDouble(*t)));
    if (text(u"bEnableShadow", &t)) w.m_bEnableShadow = WordArtInt(*t) != 0;
    if (text(u"ShadowColor", &t)) w.m_crShadow = WordArtColor(*t);
    if (text(u"ShadowThickness", &t)) w.m_nShadowThickness = WordArtInt(*t);
    if (text(u"ShadowAlpha", &t)) w.m_nShadowAlpha = uint32_t(WordArtInt(*t));
    if (text(u"ShadowX", &t)) w.m_nShadowX = WordArtInt(*t);
    if (text(u"ShadowY", &t)) w.m_nShadowY = int(WordArtDouble(*t));
    out.push_back(w);
  }
  return out;
}

TStringW WordArtFilePath() {
  TStringW dir = GetQVDataFolder(u"Data/Editor/WordArt");
  dir += u"/WordArt.xml";
  return dir;
}

LOGFONTW WordArtThumbnailFont() {
  CWordArtInfo w;
  LOGFONTW f = w.m_lfFont;
  f.lfHeight = -60;
  f.lfWeight = 400;
  f.lfItalic = f.lfUnderline = f.lfStrikeOut = 0;
  f.lfQuality = 2;
  w.SetFaceName(u"Arial Black");
  // Only the face name is taken back from w; height, weight and the other fields stay as set
  // above.
  std::copy(std::begin(w.m_lfFont.lfFaceName), std::end(w.m_lfFont.lfFaceName), f.lfFaceName);
  return f;
}

QImage DrawWordArtThumbnail(const CWordArtInfo& style, const LOGFONTW& font, int W, int H) {
  QImage out(std::max(1, W), std::max(1, H), QImage::Format_RGB32);
  out.fill(Qt::white);
  CWordArtInfo w = style;
  w.m_lfFont = font;
  w.m_strText = u"A";
  CKXImage pic;
  if (w.DrawEffectText(pic, true) && pic.IsValid()) {
    pic.AutoExpand(0);
    const QImage src = pic.ToQImage();
    const int pw = src.width(), ph = src.height();
    QRect r;
    // A picture smaller than the cell both ways keeps its size and is centred; others are scaled
    // with their proportions kept. In a 96 x 96 cell, 120 x 60 has ratio 0.5 and lands at (0, 24)
    // as 96 x 48.
    if (pw < W && ph < H) {
      r = QRect((W - pw) / 2, (H - ph) / 2, pw, ph);
    } else {
      const float ratio = float(ph) / float(std::max(1, pw));
      if (ratio > float(H) / float(W)) {
        const int dw = int(H / ratio);
        r = QRect((W - dw) / 2, 0, dw, H);
      } else {
        const int dh = int(W * ratio);
        r = QRect(0, (H - dh) / 2, W, dh);
      }
    }
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(r, src);  // alpha laid on white
  }
  // The first painter ended with its block, since an image takes one active painter at a time. The
  // frame is drawn even when the text was not. A one-pixel outline covers one pixel more than its
  // rectangle, hence W - 1 and H - 1.
  QPainter p(&out);
  p.setPen(QColor(192, 192, 192));
  p.drawRect(0, 0, W - 1, H - 1);
  return out;
}

void CWordArtThumbnailer::Start(std::vector<CWordArtInfo> styles, int w, int h) {
  const LOGFONTW font = WordArtThumbnailFont();
  m_runner.Start([this, styles = std::move(styles), w, h, font](qvwork::CWorkRun& run) {
    // A stop request takes effect between two pictures; the one being drawn is finished first.
    for (size_t i = 0; i < styles.size() && !run.Stopped(); ++i) {
      QImage pic = DrawWordArtThumbnail(styles[i], font, w, h);
      run.Deliver([this, i, pic = std::move(pic)] { emit thumbnailReady(int(i), pic); });
    }
  });
}
