// The perspective tool (15): the layer's corners become free handles; each
// release warps the picture saved at the start into them.
#pragma once

#include "kximage/kximage.h"
#include "tools/editor/tools/edit_tool.h"

class CPerspectiveTool : public CEditTool {
 public:
  int Number() const override { return 15; }
  bool Press(CToolContext& ctx, QPoint client) override;
  void Move(CToolContext& ctx, QPoint client) override;
  void Release(CToolContext& ctx, QPoint client) override;
  bool ShowsOverlay(CToolContext& ctx) const override;

  void Begin(CToolContext& ctx);
  void Commit(CToolContext& ctx);

 private:
  CKXImage m_imgStart;
};
