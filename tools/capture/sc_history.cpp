/*
 * Keeps finished strokes and texts in the order they were made, so dropping the newest entry and
 * replaying the rest undoes one step.
 */
#include "tools/capture/sc_history.h"

void CSCHistoryManage::AddStroke(const POINT* points, int count, COLORREF color, int width, int kind) {
  CSCHistoryData d;
  if (points && count > 0) d.m_pPoints.assign(points, points + count);
  // Counted from the copy: null points or a count of zero give 0.
  d.m_nPoints = static_cast<int>(d.m_pPoints.size());
  d.m_crColor = color;
  d.m_nWidth = width;
  d.m_nKind = kind;
  m_entries.push_back(std::move(d));
}

void CSCHistoryManage::AddText(const CWordArtInfo& info, POINT at) {
  CSCHistoryData d;
  d.m_textInfo = info;
  d.m_ptText = at;
  d.m_nKind = SC_TOOL_TEXT;
  m_entries.push_back(std::move(d));
}

void CSCHistoryManage::RemoveLast() {
  if (!m_entries.empty()) m_entries.pop_back();
}
