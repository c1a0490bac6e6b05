// CQuantizer: builds one palette (octree) from one or more pictures.
#pragma once

#include <memory>

#include "platform/win/wintypes.h"

class CQuantizer {
 public:
  // nMaxColors up to 256; nColorBits (1..8) bits of each channel kept.
  CQuantizer(UINT nMaxColors, UINT nColorBits);
  ~CQuantizer();
  CQuantizer(const CQuantizer&) = delete;
  CQuantizer& operator=(const CQuantizer&) = delete;

  // Adds the colours of a packed DIB (CxImage::GetDIB) of 1..32 bits; false
  // for a bad header or when out of memory.
  bool ProcessImage(const void* hImage);
  // Colours found so far (at most nMaxColors).
  UINT GetColorCount() const;
  // Writes GetColorCount() entries.
  void SetColorTable(RGBQUAD* prgb) const;

 private:
  struct Node;
  void AddColor(BYTE r, BYTE g, BYTE b);
  bool AddPixels(const BYTE* bits, const RGBQUAD* pal, DWORD ncol, long w, long h, WORD bpp, DWORD stride);
  void ReduceTree();
  void Collect(const Node* n, RGBQUAD* out, UINT& i) const;
  Node* m_root = nullptr;
  Node* m_reducible[9] = {nullptr};
  UINT m_leaves = 0;
  UINT m_maxColors;
  UINT m_colorBits;
};
