// The shape tool (1): a drag on the canvas layer draws the strip's shape as
// a new shape layer; the pointer comes back with that layer current.
#pragma once

#include <cstdint>

#include "tools/editor/tools/edit_tool.h"

class CShapeTool : public CEditTool {
 public:
  int Number() const override { return 1; }
  bool Press(CToolContext& ctx, QPoint client) override;
  void Move(CToolContext& ctx, QPoint client) override;
  void Release(CToolContext& ctx, QPoint client) override;
  bool UsesBasePointer() const override { return true; }
  bool HoldsPointer() const override { return m_bDrag; }

 private:
  bool m_bDrag = false;
  uint64_t m_nLayer = 0;  // the layer this drag made
};
