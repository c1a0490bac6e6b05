/*
 * Reduces the colours of a picture to a limited palette with an octree. Each pixel walks down from
 * the root, one bit of red, green and blue per level, and is summed in a leaf; whenever the leaves
 * exceed the limit, the deepest branches are folded into their parents. The tree persists between
 * ProcessImage calls, so several pictures can share one palette. Read GetColorCount after the last
 * of them to size the array that SetColorTable fills with the leaf averages.
 */
#include "kximage/quantizer.h"

#include <algorithm>
#include <new>

#include "kximage/core/dib.h"

struct CQuantizer::Node {
  bool leaf = false;
  UINT pixels = 0;
  // The sums need 64 bits: a 32-bit one would overflow after 16,843,009 pixels of value 255.
  uint64_t r = 0, g = 0, b = 0;
  Node* child[8] = {nullptr};
  Node* next = nullptr;  // reducible list of its level
  ~Node() {
    for (Node* c : child) delete c;
  }
};

CQuantizer::CQuantizer(UINT nMaxColors, UINT nColorBits)
    : m_maxColors(std::max(2u, std::min(nMaxColors, 256u))), m_colorBits(std::max(1u, std::min(nColorBits, 8u))) {}

CQuantizer::~CQuantizer() { delete m_root; }

void CQuantizer::AddColor(BYTE r, BYTE g, BYTE b) {
  if (!m_root) m_root = new Node();
  Node* n = m_root;
  for (UINT level = 0;; ++level) {
    // Full depth is one way to be a leaf; a folded node is another, and later colours stop there
    // early.
    if (level == m_colorBits) n->leaf = true;
    if (n->leaf) {
      if (n->pixels == 0) ++m_leaves;
      n->pixels++;
      n->r += r;
      n->g += g;
      n->b += b;
      break;
    }
    int shift = 7 - static_cast<int>(level);
    // Red's bit counts 4, green's 2, blue's 1: for (200, 100, 50) the top bits 1, 0, 0 give child
    // 4, the next bits 1, 1, 0 child 6.
    int idx = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
    if (!n->child[idx]) {
      n->child[idx] = new Node();
      if (level + 1 < m_colorBits) {
        n->child[idx]->next = m_reducible[level + 1];
        m_reducible[level + 1] = n->child[idx];
      }
    }
    n = n->child[idx];
  }
  while (m_leaves > m_maxColors) ReduceTree();
}

void CQuantizer::ReduceTree() {
  // Taking the deepest listed level first ensures that the node's children are all leaves, so
  // adding up their sums loses nothing.
  int level = static_cast<int>(m_colorBits) - 1;
  while (level > 0 && !m_reducible[level]) --level;
  Node* n = m_reducible[level];
  if (!n) {  // only the root is left to fold
    n = m_root;
  } else {
    m_reducible[level] = n->next;
  }
  UINT removed = 0;
  for (Node*& c : n->child) {
    if (!c) continue;
    n->r += c->r;
    n->g += c->g;
    n->b += c->b;
    n->pixels += c->pixels;
    if (c->pixels) ++removed;
    delete c;
    c = nullptr;
  }
  bool wasLeaf = n->leaf && n->pixels > 0;
  n->leaf = true;
  // Three filled children folded into one leaf lower the count by 2; a single child lowers it by
  // 0, which is why AddColor loops.
  m_leaves -= removed;
  if (!wasLeaf) ++m_leaves;
}

bool CQuantizer::ProcessImage(const void* hImage) {
  if (!hImage) return false;
  const BITMAPINFOHEADER* bi = static_cast<const BITMAPINFOHEADER*>(hImage);
  if (bi->biSize < sizeof(BITMAPINFOHEADER) || bi->biWidth <= 0 || bi->biHeight == 0) return false;
  const WORD bpp = bi->biBitCount;
  // A negative height marks top-down rows; their order does not matter here, only their number.
  const long w = bi->biWidth, h = std::abs(bi->biHeight);
  DWORD ncol = bi->biClrUsed ? bi->biClrUsed : (bpp <= 8 ? (1u << bpp) : 0);
  const RGBQUAD* pal = reinterpret_cast<const RGBQUAD*>(static_cast<const BYTE*>(hImage) + bi->biSize);
  const BYTE* bits = reinterpret_cast<const BYTE*>(pal + ncol);
  const DWORD stride = kx::Stride(w, bpp);
  try {
    return AddPixels(bits, pal, ncol, w, h, bpp, stride);
  } catch (const std::bad_alloc&) {
    return false;  // the tree keeps the colours added so far
  }
}

bool CQuantizer::AddPixels(const BYTE* bits, const RGBQUAD* pal, DWORD ncol, long w, long h, WORD bpp, DWORD stride) {
  for (long y = 0; y < h; ++y) {
    const BYTE* row = bits + static_cast<size_t>(y) * stride;
    for (long x = 0; x < w; ++x) {
      if (bpp <= 8) {
        BYTE i = kx::GetIndex(row, x, bpp);
        if (i < ncol) AddColor(pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue);
      } else if (bpp == 24 || bpp == 32) {
        const BYTE* p = row + x * (bpp / 8);
        AddColor(p[2], p[1], p[0]);
      } else {
        return false;
      }
    }
  }
  return true;
}

UINT CQuantizer::GetColorCount() const { return m_leaves; }

void CQuantizer::Collect(const Node* n, RGBQUAD* out, UINT& i) const {
  if (!n) return;
  if (n->leaf) {
    if (n->pixels) {
      out[i++] = RGBQUAD{static_cast<BYTE>(n->b / n->pixels), static_cast<BYTE>(n->g / n->pixels),
                         static_cast<BYTE>(n->r / n->pixels), 0};
    }
    return;
  }
  for (const Node* c : n->child) Collect(c, out, i);
}

// The caller's array must hold GetColorCount() entries; nothing beyond them is written.
void CQuantizer::SetColorTable(RGBQUAD* prgb) const {
  if (!prgb) return;
  UINT i = 0;
  Collect(m_root, prgb, i);
}
