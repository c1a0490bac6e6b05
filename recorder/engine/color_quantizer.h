// Octree colour quantiser: one palette for many pictures. Stands in for the
// picture library's quantiser until the recorder links that library.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win/wintypes.h"

class CQuantizer {
 public:
  // maxColors entries at most; colorBits levels of the tree (7: 7 bits per channel).
  CQuantizer(UINT maxColors, UINT colorBits);
  ~CQuantizer();
  CQuantizer(const CQuantizer&) = delete;
  CQuantizer& operator=(const CQuantizer&) = delete;

  // Adds the colours of a 24-bit BGR picture (rows of stride bytes). False when out of memory.
  bool ProcessImage(const BYTE* bits, LONG width, LONG height, DWORD stride);
  UINT GetColorCount() const { return m_leafCount; }
  // Fills table (maxColors entries; unused ones stay as they are) with the palette.
  void SetColorTable(RGBQUAD* table) const;

 private:
  struct Node;
  bool AddColor(BYTE r, BYTE g, BYTE b);
  void ReduceTree();
  static void DeleteTree(Node* n);

  Node* m_tree = nullptr;
  UINT m_leafCount = 0;
  UINT m_maxColors, m_colorBits;
  std::vector<Node*> m_reducible;  // per level, a chain of nodes with children
};

// Index of the palette colour nearest to each pixel, with a cache per colour.
class CPaletteMapper {
 public:
  CPaletteMapper(const RGBQUAD* palette, UINT count);
  BYTE Map(BYTE r, BYTE g, BYTE b);

 private:
  std::vector<RGBQUAD> m_palette;
  std::vector<int16_t> m_cache;  // 6 bits per channel
};
