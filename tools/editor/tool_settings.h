// ST_EditorToolSettings: what the editor frame keeps of every drawing tool,
// so that it outlives documents and tool changes. Not stored between runs.
#pragma once

#include "kxuilib/shapes/shapeinfo.h"
#include "platform/win/wintypes.h"

struct ST_PaintSettings {
  int m_nTipCommand = 32929;
  int m_nSize = 5;
  int m_nTipIndex = 0;
  int m_nOpacity = 255;
  int m_bAutoSpacing = 1;
  int m_nSpacing = 1;
  int m_bEraserMode = 0;  // the eraser leaves a transparent background
};

struct ST_EditorToolSettings {
  ST_PaintSettings m_brush;                            // Brush
  ST_PaintSettings m_pen{32929, 3, 0, 255, 1, 1, 0};   // Pen
  ST_PaintSettings m_eraser{32929, 5, 3, 255, 1, 1, 0};
  int m_nEffectBrushSize = 20;   // mosaic, grey, blur, lighten … brushes
  int m_nWarperSize = 50;
  int m_nToolType = 3;           // the pointer
  UINT m_nToolCommand = 31001;
  float m_fHandleRatio = 0.f;    // crop ratio, height / width, 0 free
  RGBQUAD m_clrFore{0, 0, 0, 255};
  RGBQUAD m_clrBack{255, 255, 255, 255};
  // Sizes of the effect brushes by strip mode: mosaic, red eye, lighten,
  // darken, sharpen, blur, grey, brush blur, clone, the three warpers.
  int m_nEffectSizes[12] = {20, 20, 20, 20, 20, 20, 20, 20, 20, 50, 50, 50};
  int m_nMosaicCell = 8;
  int m_nMinPictureSide = 200;   // smaller side of the picture last opened
  // Line tool: dash style, arrow style, width and alpha (0..255).
  int m_nLineDash = 0;
  int m_nLineArrow = 0;
  int m_nLineWidth = 5;
  int m_nLineAlpha = 255;
  RGBQUAD m_clrGradientEnd{255, 255, 255, 255};
  CShapeInfo m_shape;            // the Shape tool's next shape
  int m_nUntitledCount = 1;
  int m_bResizeKeepAspect = 1;
  int m_nExpandChoice = 0;
};
