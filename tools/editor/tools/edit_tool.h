// The editor's tools: one class per tool or family behind CEditTool, made
// by number from the one table in tool_table.cpp. A tool keeps what only it
// needs between press and release; the handle rectangle, the outline and the
// brush settings stay on the view, which every tool and command share.
#pragma once

#include <QPoint>

#include <memory>
#include <vector>

class CPicEditView;
class CQVCanvas;
class QPainter;

// What a tool works on for one input event. Mouse flags as the message
// word: left 1, Shift 4, Ctrl 8.
struct CToolContext {
  CPicEditView& view;
  CQVCanvas& canvas;
  unsigned flags = 0;
};

class CEditTool {
 public:
  virtual ~CEditTool() = default;
  // The tool number of the menus and of CPicEditView::m_nToolType.
  virtual int Number() const = 0;
  // Points are client points of the view. False when the press was refused
  // (nothing is repainted then).
  virtual bool Press(CToolContext&, QPoint client) = 0;
  virtual void Move(CToolContext&, QPoint) {}
  // Release runs in three steps: ReleaseFirst, the outline of the drag
  // becoming the selection (ReleaseOutline), then Release.
  virtual void ReleaseFirst(CToolContext&, QPoint) {}
  virtual void ReleaseOutline(CToolContext&);
  virtual void Release(CToolContext&, QPoint) {}
  virtual void DoubleClick(CToolContext&, QPoint) {}
  // The pointer left the view with the button held.
  virtual void Leave(CToolContext&) {}
  // A key pressed before the view moves or cancels the outline.
  virtual void KeyPress(CToolContext&, int /*qtKey*/) {}
  virtual void SetCursor(CToolContext&) {}
  // The handle rectangle and outline are drawn for this tool.
  virtual bool ShowsOverlay(CToolContext&) const { return false; }
  // Drawn over the outline, under the dimmed outside and the handles.
  virtual void PaintOverlay(CToolContext&, QPainter&) const {}
  // The view's own layer pointer (move, turn, scale) runs beside the tool,
  // and a double click on a text layer opens the text sheet.
  virtual bool UsesBasePointer() const { return false; }
  // A drag of the tool's own is under way: the layer pointer waits.
  virtual bool HoldsPointer() const { return false; }
  // Panes and shape options follow a release that changed the layers.
  virtual bool UpdatesPanesOnRelease() const { return true; }
};

// A class that serves several numbers of a family.
class CNumberedTool : public CEditTool {
 public:
  explicit CNumberedTool(int number) : m_nNumber(number) {}
  int Number() const override { return m_nNumber; }

 protected:
  int m_nNumber;
};

struct EditToolRow {
  int number;
  std::unique_ptr<CEditTool> (*make)();
};

// Every tool of the editor and the effect window, by number.
const std::vector<EditToolRow>& EditToolTable();
// The tool of a number; a number without a row gets one that does nothing.
std::unique_ptr<CEditTool> MakeEditTool(int number);

namespace edittools {
// The overlay of the selection family: while dragging, with a selection or a
// handle rectangle.
bool HandlesOrSelectionShown(CToolContext& ctx);
// The press and current points as a dashed line (the polygon's next side,
// the line being drawn, the clone source).
void PaintRubberLine(CToolContext& ctx, QPainter& p);
}  // namespace edittools
