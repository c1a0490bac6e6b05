/*
 * Keeps boxes, items and outlines in three arrays where the same index means the same slot. The
 * arrays are filled either by moving in a template that paired up or by appending grid cells, and
 * the later edits here change the arrays together so that the indexes stay aligned. No method here
 * takes the lock, so the caller holds it around the whole call.
 */
#include "kxuilib/page/page_parser.h"

#include <cmath>

namespace {

CKXGraphicsPath BoxOutline(const ST_PageBox& rc) {
  CKXGraphicsPath p;
  p.AddRectangle(KXRectF{0, 0, rc.width, rc.height});
  return p;
}

// Builds a fresh item whose layer is -1, so replacing an item this way loses its link to the
// canvas unless the caller restores it. Halves round away from zero: 99.5 becomes 100.
ST_PageSlot CellItem(const ST_PageBox& rc) {
  ST_PageSlot s;
  s.width = static_cast<int>(std::lround(rc.width));
  s.height = static_cast<int>(std::lround(rc.height));
  s.fillColor = 0xFFFFFFFF;
  return s;
}

}  // namespace

int CPageParser::OpenParse(const WCHAR* path) {
  Clear();
  ST_PageTemplate tpl;
  if (!LoadPageTemplate(tpl, path) || !tpl.bPaired) return 0;
  m_bSwap = tpl.bMove;
  m_bOverlay = tpl.bTransparent;
  m_arrRect = std::move(tpl.boxes);
  m_arrItem = std::move(tpl.slots);
  m_arrPath = std::move(tpl.outlines);
  return 1;
}

void CPageParser::Clear() {
  m_bSwap = m_bOverlay = false;
  m_arrRect.clear();
  m_arrItem.clear();
  m_arrPath.clear();
}

void CPageParser::AddLayerCombineRect(int width, int height, int gap, int columns, int index) {
  if (columns <= 0 || index < 0) return;
  const int row = index / columns, col = index % columns;
  // With 100 x 50 cells, gap 10 and 3 columns, index 4 is row 1, column 1 and lands at (120, 70).
  ST_PageBox rc{float(gap + col * (width + gap)), float(gap + row * (height + gap)), float(width), float(height)};
  m_arrRect.push_back(rc);
  AddCombineRectToPages(rc);
}

void CPageParser::AddCombineRectToPages(const ST_PageBox& rc) {
  m_arrItem.push_back(CellItem(rc));
  m_arrPath.push_back(BoxOutline(rc));
}

bool CPageParser::UpdateCombineRectToPages(const ST_PageBox& rc, int index) {
  if (index < 0 || index >= GetBoxCount() || index >= int(m_arrItem.size()) || index >= int(m_arrPath.size()))
    return false;
  m_arrRect[index] = rc;
  const int layer = m_arrItem[index].layer;
  m_arrItem[index] = CellItem(rc);
  m_arrItem[index].layer = layer;
  m_arrPath[index] = BoxOutline(rc);
  return true;
}

void CPageParser::Zoom(float sx, float sy) {
  for (ST_PageBox& b : m_arrRect) b = ST_PageBox{b.x * sx, b.y * sy, b.width * sx, b.height * sy};
  for (ST_PageSlot& s : m_arrItem) {
    // Items hold whole pixels, so rounding adds up over repeated zooms: 5 halved gives 3, and
    // doubled again 6, while the float box returns to 5.
    s.width = static_cast<int>(std::lround(s.width * sx));
    s.height = static_cast<int>(std::lround(s.height * sy));
  }
  CKXMatrix m;
  m.Scale(sx, sy);
  for (CKXGraphicsPath& p : m_arrPath) p.Transform(&m);
}

void CPageParser::Rotate90(int /*w*/, int h) {
  for (size_t i = 0; i < m_arrRect.size(); ++i) {
    ST_PageBox& b = m_arrRect[i];
    const ST_PageBox old = b;
    // Clockwise: a point (x, y) goes to (h - y, x).
    b = ST_PageBox{h - (old.y + old.height), old.x, old.height, old.width};
    if (i < m_arrPath.size()) {
      CKXMatrix m(0, 1, -1, 0, old.height, 0);  // (x, y) -> (height - y, x) in the box
      m_arrPath[i].Transform(&m);
    }
    if (i < m_arrItem.size()) std::swap(m_arrItem[i].width, m_arrItem[i].height);
  }
}
