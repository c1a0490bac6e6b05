// CPicPreviewStrip: the viewer's thumbnail columns at the left and right
// edges. It chooses the files of the list's sequence they show around the
// current one, places their cells and draws them; the window gives it its
// size and the current file and lays the picture out after it.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <vector>

class CPictureListView;
class QPainter;
class QPalette;

class CPicPreviewStrip {
 public:
  struct Cell {
    QRect rect;
    int index = -1;  // file index in the list's sequence
  };
  // The space between a column and the window edge, and between two cells.
  static constexpr int kMargin = 15;
  static constexpr int kGap = 22;

  // Cell size from the screen, shown or not as last stored.
  CPicPreviewStrip();

  bool IsVisible() const { return m_visible; }
  // On or off (stored when store is set); the files are chosen again at the next layout.
  void SetVisible(bool on, bool store);
  QSize GetCellSize() const { return QSize(m_cellW, m_cellH); }
  // One column with its margins: what a fitted picture leaves free on each side.
  int GetSideWidth() const { return m_cellW + 2 * kMargin; }
  // Where the previous and next zones begin (0 while no cell is shown).
  int GetZoneSkip() const { return m_visible && m_cellCount > 0 ? m_cellW + kMargin : 0; }
  // The files are chosen again at the next layout, or kept as they are.
  void SetDirty(bool dirty) { m_dirty = dirty; }
  // Whether file index has a cell now.
  bool Shows(int index) const { return m_visible && index >= m_first && index < m_last; }

  // Chooses the files for current (travelling in direction) within a window of
  // width whose columns may use avail rows, and places their cells.
  void Layout(CPictureListView* list, int width, int avail, int current, int direction);
  // The file index of the cell under point, or -1.
  int HitTest(const QPoint& point, int width) const;
  // The cells in use, left column first.
  std::vector<Cell> GetCells() const;
  int GetCellCount() const { return m_cellCount; }
  int GetSplit() const { return m_split; }
  int GetHover() const { return m_hover; }
  // False when the pointer stays over the same cell (or none).
  bool SetHover(int index);

  // Every cell in use, under the list's lock.
  void Draw(QPainter& p, CPictureListView* list, int current, const QPalette& palette) const;
  // One cell: its thumbnail framed with a shadow, the current one ringed, the hovered one lit.
  void DrawCell(QPainter& p, CPictureListView* list, const Cell& cell, int current, const QPalette& palette) const;

 private:
  bool m_visible = true, m_read = true;
  int m_cellW = 120, m_cellH = 100;
  int m_first = 0, m_last = 0, m_split = 0, m_perColumn = 0, m_cellCount = 0;
  bool m_dirty = true;
  int m_hover = -1;
  std::vector<Cell> m_cells;  // grows, never shrinks; m_cellCount in use
  QImage m_checker;
};
