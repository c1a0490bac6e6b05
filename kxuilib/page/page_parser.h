// CPageParser: the slots of a page template, scene or collage: where each
// photo goes (boxes, canvas pixels), how it is shown (items) and the outline
// it is cut to (paths, in box coordinates). Readers and writers hold the
// parser's lock (not recursive) around every access to the public members.
#pragma once

#include <mutex>
#include <vector>

#include "kxuilib/page/page_template.h"

class CPageParser {
 public:
  // Fills the members from a slot file; nonzero on success. A file that
  // cannot be read, or whose slots do not pair with boxes and outlines,
  // leaves the parser empty and gives 0.
  int OpenParse(const WCHAR* path);
  void Clear();
  int GetBoxCount() const { return static_cast<int>(m_arrRect.size()); }

  void Lock() { m_mutex.lock(); }
  void UnLock() { m_mutex.unlock(); }

  // Grid cell index (row by row) of width x height cells, gap pixels apart
  // and from the edges, columns to a row: its box, item and outline appended.
  void AddLayerCombineRect(int width, int height, int gap, int columns, int index);
  // The item and outline of a box the caller has appended to m_arrRect.
  void AddCombineRectToPages(const ST_PageBox& rc);
  // Cell index takes rc; its item and outline follow. False out of range.
  bool UpdateCombineRectToPages(const ST_PageBox& rc, int index);
  // All boxes, items and outlines scaled by (sx, sy).
  void Zoom(float sx, float sy);
  // All boxes turned a quarter clockwise with a canvas of w x h (before the turn).
  void Rotate90(int w, int h);

  bool m_bSwap = false;     // photos may be swapped between slots ("Move")
  bool m_bOverlay = false;  // the background is laid over the photos ("Transparent")
  bool m_bCombine = false;  // cells are laid out by the collage, not read
  std::vector<ST_PageBox> m_arrRect;
  std::vector<ST_PageSlot> m_arrItem;
  std::vector<CKXGraphicsPath> m_arrPath;

 private:
  std::mutex m_mutex;
};
