// The undo history of the capture's annotations: each finished stroke and
// each placed text, replayed over the untouched frozen screen on Undo.
#pragma once

#include <deque>
#include <vector>

#include "kxuilib/controls/rect_tracker.h"
#include "kxuilib/wordart/wordartinfo.h"
#include "platform/win/wintypes.h"

// Tools of the capture view.
enum : int {
  SC_TOOL_SELECT = 0,
  SC_TOOL_RECTANGLE = 1,
  SC_TOOL_ELLIPSE = 2,
  SC_TOOL_ARROW = 3,
  SC_TOOL_PEN = 4,
  SC_TOOL_TEXT = 5,
  SC_TOOL_MOSAIC = 6,
};

class CSCHistoryData {
 public:
  virtual ~CSCHistoryData() = default;
  CWordArtInfo m_textInfo;        // text entries only
  POINT m_ptText{0, 0};           // where a text entry was placed
  std::vector<POINT> m_pPoints;   // the stroke's points in order
  int m_nPoints = 0;
  COLORREF m_crColor = 0;
  int m_nWidth = 0;               // pen width; the block size for mosaic
  int m_nKind = 0;                // the tool that made it
};

class CSCHistoryManage {
 public:
  virtual ~CSCHistoryManage() = default;
  void AddStroke(const POINT* points, int count, COLORREF color, int width, int kind);
  void AddText(const CWordArtInfo& info, POINT at);
  void RemoveLast();
  void Clear() { m_entries.clear(); }
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  const std::deque<CSCHistoryData>& Entries() const { return m_entries; }

  CQVMemDC m_dcOriginal;  // the frozen screen, never drawn on

 private:
  std::deque<CSCHistoryData> m_entries;
};
