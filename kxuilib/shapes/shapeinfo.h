// Shapes: the shape record of shape layers and of the line tool, the eight
// shape libraries (gpSP) and their drawing.
//
// A library file: <Shapes Name="Arrows"><Shape Name="…" kind="path" d="M0 0 …"/>…
// kinds: path (SVG path data in a 0..100 box), roundrect (round="0" is a
// plain rectangle), ellipse, polygon (sides), star (sides, inner 0..1), line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kximage/kxgraphics.h"
#include "kximage/kximage.h"
#include "kxuilib/model/layerinfo.h"
#include "platform/win/wintypes.h"

namespace slim {
class XmlNode;
}

enum ShapeLibrary : int {
  SHAPE_LIB_DEFAULT = 0,
  SHAPE_LIB_ARROWS,
  SHAPE_LIB_NATURE,
  SHAPE_LIB_SCIENCE,
  SHAPE_LIB_DIALOG_BALLOON,
  SHAPE_LIB_FLOWCHART,
  SHAPE_LIB_MUSIC,
  SHAPE_LIB_SYMBOLS,
  SHAPE_LIB_COUNT
};
constexpr int kShapeLineIndex = 40;        // the line in the default library
constexpr int kShapeClosedOutlines = 40;   // default shapes 0..39 are closed outlines

class CShapeInfo {
 public:
  int m_nLibrary = SHAPE_LIB_DEFAULT;
  int m_nIndex = 0;         // cell in the library's picker strip
  int m_nDashStyle = 0;     // 0 solid, 1 dashed, 2 dotted
  int m_nArrowStyle = 0;    // line ends: 0 none, 1 arrow at the end, 2 at both ends
  int m_nWidth = 100;
  int m_nHeight = 100;
  int m_nBorderWidth = 5;
  int m_nRound = 20;        // corner rounding, percent of half the shorter side
  int m_nAlpha = 255;       // of the fill, or of the line
  int m_bFill = 1;
  int m_bRegular = 1;       // polygons and stars keep equal sides
  COLORREF m_crFirst = RGB(0, 0, 0);      // border or line
  COLORREF m_crSecond = RGB(0, 192, 255); // fill

  bool operator==(const CShapeInfo& o) const;
  bool IsLine() const;
  // The shape drawn at its size (32 bits, transparent around it).
  bool Draw(CKXImage& out) const;
  void SaveToXml(slim::XmlNode* node) const;
  bool LoadFromXml(const slim::XmlNode* node);
};

struct ST_ShapeDef {
  std::u16string name;
  std::u16string kind;
  std::u16string data;  // path data
  int sides = 0;
  float inner = 0.5f;
  float round = 0;
};

class CShapeParser {
 public:
  // Reads a library; nonzero on success. A file that cannot be read or holds
  // a bad shape leaves the library empty.
  int OpenParse(const WCHAR* path);
  void Clear() { m_shapes.clear(); }
  int GetCount() const { return static_cast<int>(m_shapes.size()); }
  const ST_ShapeDef* GetShape(int index) const;
  // Outline of shape index fitted into x, y, w, h; false for a bad index.
  bool BuildPath(int index, float x, float y, float w, float h, const CShapeInfo& info, CKXGraphicsPath& out) const;
  // The picker strip: one cell x cell square per shape, in a row, each
  // shape drawn in color inside a 2-pixel margin on transparent.
  bool DrawStrip(CKXImage& out, int cell, RGBQUAD color) const;
  // The shape strip's picker: 24 x 24 white cells, 24 bits, each shape
  // outlined in (50, 79, 109), 1.6 wide, in the 20 x 20 box one pixel in.
  bool DrawPickerStrip(CKXImage& out) const;

 private:
  std::vector<ST_ShapeDef> m_shapes;
};

// The eight libraries, by library number.
extern CShapeParser gpSP[SHAPE_LIB_COUNT];
// Parses the eight libraries from <dataFolder>/Data/Editor/Shapes in the
// start-up order; the number that could be read.
int LoadShapeLibraries(const WCHAR* dataFolder);

class CShapeRecord : public CLayerRecord {
 public:
  explicit CShapeRecord(const CShapeInfo& info) : m_info(info) {}
  std::unique_ptr<CLayerRecord> Clone() const override { return std::make_unique<CShapeRecord>(m_info); }
  bool Render(CKXImage& pic) const override { return m_info.Draw(pic); }
  const CShapeInfo& Info() const { return m_info; }

 private:
  CShapeInfo m_info;
};

const CShapeInfo* GetLayerShape(const CLayerInfo* l);
