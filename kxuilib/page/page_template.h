// Page templates: an XML file of photo slots (where each photo goes, the
// outline it is cut to, its rotation and border), read into plain records.
//
//   <Slots Transparent="on">
//     <Slot a="0" border="4" bordercolor="FFFFFFFF">
//       <box x="10" y="10" width="300" height="200"/>
//       <ellipse x="0" y="0" width="300" height="200"/>
//     </Slot>
//   </Slots>
//
// The i-th slot, box and outline belong together. Outline coordinates are
// those of the photo piece cut to the box, top-down.
#pragma once

#include <vector>

#include "kximage/kxgraphics.h"
#include "platform/win/wintypes.h"

struct ST_PageSlot {
  double angle = 0;     // "a": rotation of the photo and of a "path" outline
  int width = 0;        // size a "path" outline is scaled to
  int height = 0;
  bool flipV = false;
  bool flipH = false;
  int border = 0;                  // border line width
  DWORD borderColor = 0xFFFFFFFF;  // 0xAARRGGBB
  DWORD fillColor = 0xFFFFE488;
  int layer = -1;  // index of the slot's layer on a canvas, -1 before one is made
};

struct ST_PageBox {
  float x = 0, y = 0, width = 0, height = 0;  // from the top left of the page
};

// Qt's "slots" keyword macro must not rename the member below.
#pragma push_macro("slots")
#undef slots
struct ST_PageTemplate {
  bool bMove = false;
  bool bTransparent = false;  // the background is laid over the photos
  std::vector<ST_PageSlot> slots;
  std::vector<ST_PageBox> boxes;
  std::vector<CKXGraphicsPath> outlines;
  // False when some slot lacks its box or outline or has several outlines,
  // so slots, boxes and outlines no longer pair up by position.
  bool bPaired = true;

  void Clear();
  int GetSlotCount() const { return static_cast<int>(slots.size()); }
};
#pragma pop_macro("slots")

// Empties tpl and reads the file; false when it cannot be read or has no
// "Slots" root (tpl then has no slots and both flags false).
bool LoadPageTemplate(ST_PageTemplate& tpl, const WCHAR* path);
// The same from XML text in memory.
bool LoadPageTemplateFromString(ST_PageTemplate& tpl, const WCHAR* xml);
// The template beside a picture: its folder, its title and ".xml".
std::u16string GetPageTemplatePath(const WCHAR* picturePath);
