/*
 * Builds one palette for many pictures with an octree, and maps colours to the entries of a
 * finished palette. ProcessImage feeds pixels to AddColor, which goes down one level per bit to a
 * leaf that sums them; whenever leaves outnumber the palette, ReduceTree folds a deepest inner
 * node into a leaf. The tree lasts across calls, so SetColorTable belongs after the last picture.
 * CPaletteMapper shares no state with the tree.
 */
#include "recorder/engine/color_quantizer.h"

#include <new>

struct CQuantizer::Node {
  bool leaf = false;
  UINT pixels = 0;
  // 64-bit sums, since one leaf may gather pixels of many pictures: at 255 each, 32 bits would
  // overflow after about 16.8 million.
  uint64_t red = 0, green = 0, blue = 0;
  Node* child[8] = {};
  Node* next = nullptr;  // chain of reducible nodes of one level
};

CQuantizer::CQuantizer(UINT maxColors, UINT colorBits)
    : m_maxColors(maxColors < 2 ? 2 : maxColors), m_colorBits(colorBits < 1 ? 1 : (colorBits > 8 ? 8 : colorBits)),
      m_reducible(9, nullptr) {}

void CQuantizer::DeleteTree(Node* n) {
  if (!n) return;
  for (auto* c : n->child) DeleteTree(c);
  delete n;
}

CQuantizer::~CQuantizer() { DeleteTree(m_tree); }

bool CQuantizer::AddColor(BYTE r, BYTE g, BYTE b) {
  Node** slot = &m_tree;
  for (UINT level = 0;; ++level) {
    if (!*slot) {
      Node* n = new (std::nothrow) Node;
      if (!n) return false;
      n->leaf = level == m_colorBits;
      if (n->leaf) {
        ++m_leafCount;
      } else {
        n->next = m_reducible[level];
        m_reducible[level] = n;
      }
      *slot = n;
    }
    Node* n = *slot;
    if (n->leaf) {
      ++n->pixels;
      n->red += r;
      n->green += g;
      n->blue += b;
      return true;
    }
    const int shift = 7 - static_cast<int>(level);
    // One bit of each channel picks the child, highest bit first: r, g, b of 200, 100, 50 give
    // child 4 at level 0 and 6 at level 1.
    const int i = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
    slot = &n->child[i];
  }
}

void CQuantizer::ReduceTree() {
  // Starting from the deepest level that has inner nodes means the children are leaves, so their
  // sums are complete.
  int level = static_cast<int>(m_colorBits) - 1;
  while (level > 0 && !m_reducible[level]) --level;
  Node* n = m_reducible[level];
  if (!n) return;
  m_reducible[level] = n->next;
  UINT children = 0;
  for (auto*& c : n->child) {
    if (!c) continue;
    n->red += c->red;
    n->green += c->green;
    n->blue += c->blue;
    n->pixels += c->pixels;
    ++children;
    DeleteTree(c);
    c = nullptr;
  }
  n->leaf = true;
  // The children go and one leaf appears; folding a node with a single child gains nothing, hence
  // the caller's loop.
  m_leafCount -= children - 1;
}

bool CQuantizer::ProcessImage(const BYTE* bits, LONG width, LONG height, DWORD stride) {
  if (!bits || width <= 0 || height <= 0) return false;
  for (LONG y = 0; y < height; ++y) {
    const BYTE* p = bits + static_cast<size_t>(y) * stride;
    for (LONG x = 0; x < width; ++x, p += 3) {
      if (!AddColor(p[2], p[1], p[0])) return false;
      while (m_leafCount > m_maxColors) ReduceTree();
    }
  }
  return true;
}

void CQuantizer::SetColorTable(RGBQUAD* table) const {
  UINT i = 0;
  // Depth-first over the leaves; each leaf is the mean of its pixels.
  std::vector<const Node*> stack;
  if (m_tree) stack.push_back(m_tree);
  while (!stack.empty() && i < m_maxColors) {
    const Node* n = stack.back();
    stack.pop_back();
    if (n->leaf) {
      if (n->pixels == 0) continue;
      table[i].rgbRed = static_cast<BYTE>(n->red / n->pixels);
      table[i].rgbGreen = static_cast<BYTE>(n->green / n->pixels);
      table[i].rgbBlue = static_cast<BYTE>(n->blue / n->pixels);
      table[i].rgbReserved = 0;
      ++i;
      continue;
    }
    for (int c = 7; c >= 0; --c)
      if (n->child[c]) stack.push_back(n->child[c]);
  }
}

CPaletteMapper::CPaletteMapper(const RGBQUAD* palette, UINT count)
    : m_palette(palette, palette + count), m_cache(1 << 18, -1) {}

BYTE CPaletteMapper::Map(BYTE r, BYTE g, BYTE b) {
  // Six bits per channel make keys up to 262143; the first colour to reach a key settles the entry
  // for the others that share it.
  const size_t key = (static_cast<size_t>(r >> 2) << 12) | (static_cast<size_t>(g >> 2) << 6) | (b >> 2);
  if (m_cache[key] >= 0) return static_cast<BYTE>(m_cache[key]);
  int best = 0, bestDistance = 1 << 30;
  for (size_t i = 0; i < m_palette.size(); ++i) {
    const int dr = r - m_palette[i].rgbRed, dg = g - m_palette[i].rgbGreen, db = b - m_palette[i].rgbBlue;
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  m_cache[key] = static_cast<int16_t>(best);
  return static_cast<BYTE>(best);
}
