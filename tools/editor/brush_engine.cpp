// The brush settings of the canvas view and the brush picture built from
// the tip files (the painting itself is in tools/brush_tools.cpp).
#include <QApplication>

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "core/qvfolder.h"
#include "kximage/kximage.h"
#include "tools/editor/pic_edit_view.h"

namespace {
const WCHAR* const kBrushFiles[5] = {u"Data/Editor/Brushes/Default.webp", u"Data/Editor/Brushes/pen.webp",
                                     u"Data/Editor/Brushes/Nature.webp", u"Data/Editor/Brushes/Animals.webp",
                                     u"Data/Editor/Brushes/Kisses.webp"};

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

const CKXImage* CPicEditView::GetBrushTip(int set, int index) {
  // Each file is read once; the tips are cut from it on demand.
  static std::mutex mutex;
  static std::array<CKXImage, 5> strips;
  static std::array<bool, 5> tried{};
  static std::array<std::vector<CKXImage>, 5> tips;
  if (set < 0 || set >= 5 || index < 0) return nullptr;
  std::lock_guard<std::mutex> g(mutex);
  if (!tried[set]) {
    tried[set] = true;
    const TStringW path = GetQVDataFolder(kBrushFiles[set]);
    if (strips[set].Load(path.c_str())) {
      const long h = long(strips[set].GetHeight());
      const long n = h > 0 ? long(strips[set].GetWidth()) / h : 0;
      tips[set].resize(size_t(n));
      for (long i = 0; i < n; ++i) strips[set].Crop(h * i, h, h * (i + 1), 0, &tips[set][size_t(i)]);
    }
  }
  if (size_t(index) >= tips[set].size()) return nullptr;
  return &tips[set][size_t(index)];
}

void CPicEditView::SetBrush(int kind, int size, int tip, int opacity, int autoSpacing, int spacing) {
  m_nBrushKind = kind;
  m_nBrushSize = std::max(1, size);
  m_nBrushTip = tip;
  m_nBrushOpacity = std::clamp(opacity, 0, 255);
  m_bBrushAutoSpacing = autoSpacing;
  m_nBrushSpacing = autoSpacing ? m_nBrushSize / 4 : std::max(0, spacing);
  if (kind == 3) m_nEraserSize = m_nBrushSize;
  const float z = GetZoom();
  m_nBrushRadius = m_nBrushSize * z < 16.f ? 8 : int((m_nBrushSize / 2) * z);
  m_bBrushDirty = true;
}

void CPicEditView::PrepareBrushImage() {
  if (m_nBrushKind <= 0) return;
  // The cursor is made again only when its size changed (size or zoom).
  const int d = std::max(2, int(m_nBrushSize * GetZoom()));
  if (d != m_nCursorSide || m_bBrushDirty) {
    CreateMyCursor(d, d);
    m_nCursorSide = d;
  }
  if (!m_bBrushDirty) return;
  WaitCursor wait;
  m_imgBrush.Destroy();
  if (m_nBrushKind >= 1 && m_nBrushKind <= 3) {
    // The pen and the eraser take the hard tips unless a set was chosen.
    const int set = m_nBrushKind == 1 ? m_nBrushSet : (m_nBrushSet == 0 ? 1 : m_nBrushSet);
    if (const CKXImage* tip = GetBrushTip(set, m_nBrushTip)) {
      m_imgBrush.Copy(*tip);
      m_imgBrush.Resample(m_nBrushSize, m_nBrushSize, 1);
      if (m_nBrushKind >= 2) m_imgBrush.EffectThreshold(128);
      if (m_imgBrush.GetBpp() == 24) m_imgBrush.IncreaseBpp(32);
    }
  }
  m_bBrushDirty = false;
}
