// The warpers: move (39) drags the pixels under the brush along the
// stroke; grow (40) and shrink (41) act per click.
#pragma once

#include <memory>

#include "kximage/warper.h"
#include "tools/editor/tools/edit_tool.h"

class CLayerInfo;

class CWarpTool : public CNumberedTool {
 public:
  using CNumberedTool::CNumberedTool;
  bool Press(CToolContext& ctx, QPoint client) override;
  void Move(CToolContext& ctx, QPoint client) override;
  void Release(CToolContext& ctx, QPoint client) override;

  // A move stroke is under way.
  bool IsWarping() const { return m_pWarper != nullptr; }

 private:
  void Step(CToolContext& ctx, QPoint point, bool release);
  void PasteRegion(CToolContext& ctx, CLayerInfo* l, const ImageWarper::Region* r);

  std::unique_ptr<ImageWarper::Warper> m_pWarper;
  ImageWarper::ImageData m_data;
};
