// The one table of the editor's tools. A new tool: its class in a family
// file of this folder, and a row here.
#include <QPainter>

#include "tools/editor/pic_edit_view.h"
#include "tools/editor/tools/brush_tools.h"
#include "tools/editor/tools/crop_tool.h"
#include "tools/editor/tools/edit_tool.h"
#include "tools/editor/tools/effect_brush_tools.h"
#include "tools/editor/tools/line_tools.h"
#include "tools/editor/tools/keystone_tool.h"
#include "tools/editor/tools/picker_tool.h"
#include "tools/editor/tools/pointer_tools.h"
#include "tools/editor/tools/selection_tools.h"
#include "tools/editor/tools/shape_tool.h"
#include "tools/editor/tools/tool_helpers.h"
#include "tools/editor/tools/warp_tools.h"

namespace {
// A number no tool has: presses do nothing.
class CIdleTool : public CNumberedTool {
 public:
  using CNumberedTool::CNumberedTool;
  // The press counts as handled but changes nothing.
  bool Press(CToolContext&, QPoint) override { return true; }
};

// Two overloads serve the rows: this one for classes that fix their own number, the next for
// classes that are given one.
template <class T>
std::unique_ptr<CEditTool> Make() {
  return std::make_unique<T>();
}
// With the number as a template argument, every instance is a plain function without parameters,
// so a row can hold it like the ones above.
template <class T, int N>
std::unique_ptr<CEditTool> Make() {
  return std::make_unique<T>(N);
}
}  // namespace

// The list is built on the first call and lives until the program ends, so the reference can be
// kept. Number 8 has no row, so MakeEditTool answers it with the idle tool.
const std::vector<EditToolRow>& EditToolTable() {
  static const std::vector<EditToolRow> rows = {
      {0, Make<CPointerTool, 0>},          {1, Make<CShapeTool>},
      {2, Make<CPointerTool, 2>},          {3, Make<CPointerTool, 3>},
      {4, Make<CObjectPointerTool>},       {5, Make<CSelectionTool, 5>},
      {6, Make<CSelectionTool, 6>},        {7, Make<CPolygonTool>},
      {9, Make<CSelectionTool, 9>},        {10, Make<CSelectionTool, 10>},
      {11, Make<CSelectionTool, 11>},      {12, Make<CSelectionTool, 12>},
      {13, Make<CSelectionTool, 13>},      {14, Make<CCropTool>},
      {15, Make<CPerspectiveTool>},        {16, Make<CColorPickerTool>},
      {17, Make<CLineTool, 17>},           {18, Make<CPaintBrushTool, 18>},
      {19, Make<CPaintBrushTool, 19>},     {20, Make<CCloneStampTool>},
      {21, Make<CLineTool, 21>},           {22, Make<CEffectBrushTool, 22>},
      {23, Make<CPaintBrushTool, 23>},     {24, Make<CEffectBrushTool, 24>},
      {25, Make<CFillTool>},               {26, Make<CEffectBrushTool, 26>},
      {27, Make<CEffectBrushTool, 27>},    {28, Make<CEffectBrushTool, 28>},
      {29, Make<CEffectBrushTool, 29>},    {30, Make<CEffectBrushTool, 30>},
      {31, Make<CEffectBrushTool, 31>},    {32, Make<CEffectBrushTool, 32>},
      {33, Make<CEffectBrushTool, 33>},    {34, Make<CEffectBrushTool, 34>},
      {35, Make<CEffectBrushTool, 35>},    {36, Make<CEffectBrushTool, 36>},
      {37, Make<CEffectBrushTool, 37>},    {38, Make<CEffectBrushTool, 38>},
      {39, Make<CWarpTool, 39>},           {40, Make<CWarpTool, 40>},
      {41, Make<CWarpTool, 41>},
  };
  return rows;
}

// Each call makes a new tool that the caller owns, so state from an earlier use isn't carried
// over. An unknown number gives an idle tool rather than null, which spares callers a check.
std::unique_ptr<CEditTool> MakeEditTool(int number) {
  for (const EditToolRow& row : EditToolTable())
    if (row.number == number) return row.make();
  return std::make_unique<CIdleTool>(number);
}

// The default way to finish an outline. The keys are read at release, not at press, and Ctrl wins
// over Alt. The object pointer overrides this to do nothing without a key, and the polygon to
// apply the selection whatever is held.
void CEditTool::ReleaseOutline(CToolContext& ctx) {
  CPicEditView& v = ctx.view;
  if (edittools::CtrlDown()) {
    v.UniteOutlineSelection();
    v.m_bOutlineClosed = true;
  } else if (edittools::AltDown()) {
    v.SubtractOutlineSelection();
    v.m_bOutlineClosed = true;
  } else {
    v.ApplySelection();
  }
}

namespace edittools {

// Any one of the three is enough: a drag under way, a selection, or a handle box.
bool HandlesOrSelectionShown(CToolContext& ctx) {
  return ctx.view.m_bDragging || ctx.canvas.IsHaveSelection() || ctx.view.HasHandleRect();
}

// Shared by the line tool and the polygon. Both ends are stored in canvas coordinates and
// converted at each paint, so the line stays on the same canvas points when the view changes.
void PaintRubberLine(CToolContext& ctx, QPainter& p) {
  CPicEditView& v = ctx.view;
  if (v.m_bOutlineClosed) return;
  const POINT a = ctx.canvas.CanvasToClient(v.m_ptPress), e = ctx.canvas.CanvasToClient(v.m_ptCurrent);
  v.DrawDashedLine(p, QPoint(a.x, a.y), QPoint(e.x, e.y));
}

}  // namespace edittools
