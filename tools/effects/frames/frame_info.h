// ST_FrameInfo: the description beside a frame picture (title.xml next to
// title.png): its file name, the layouts it supports and its author.
#pragma once

#include "foundation/tstring.h"
#include "platform/win/wintypes.h"

// Layout bits of a description.
enum : int { FRAME_BIT_ZOOM = 1, FRAME_BIT_CORNERS = 2, FRAME_BIT_SURROUND = 4 };

struct ST_FrameInfo {
  TStringW name;
  int type = 0;
  TStringW author;

  // False when the file cannot be read or is no XML; a file without the
  // "Frame" root leaves the record as it was.
  bool Load(const WCHAR* path);
  // UTF-16 with a byte-order mark, tabs and CR LF. False when not written.
  bool Save(const WCHAR* path) const;
  // The layout a dialog starts with: Surround before Four corners before Zoom.
  static int StartKind(int bits);
};
