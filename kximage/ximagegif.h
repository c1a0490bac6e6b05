// CxImageGIF: writes one picture or a frame array as a (animated) GIF.
#pragma once

#include <string>

#include "kximage/ximage.h"
#include "kximage/xfile.h"

class CxImageGIF : public CxImage {
 public:
  CxImageGIF() : CxImage(CXIMAGE_FORMAT_GIF) {}
  // 8-bit text kept in a comment block (at most 255 bytes are written).
  void SetComment(const char* sz) { m_comment = sz ? std::string(sz).substr(0, 255) : std::string(); }
  const std::string& GetComment() const { return m_comment; }
  // -1 loops for ever, 0 writes no loop block (plays once), n repeats n times.
  void SetLoops(int loops) { m_loops = loops; }
  int GetLoops() const { return m_loops; }
  // This picture (and its kept frames, if any).
  bool Encode(CxFile* f);
  // pImages are 8-bit (others are quantised on a copy); each frame's delay and
  // transparent index are written. bLocalColorMap gives every frame its own
  // table, otherwise all share the first frame's; bLocalDispMeth takes each
  // frame's disposal method instead of this encoder's.
  bool Encode(CxFile* f, CxImage** pImages, int pagecount, bool bLocalColorMap = false, bool bLocalDispMeth = false);

 private:
  std::string m_comment;
  int m_loops = 0;
};
