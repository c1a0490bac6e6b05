// The watermark editor (QVShowFrame with frame type 0) and the drawing of
// its definition onto a picture (GenerateWaterMarkFile). A definition is the
// XML of a text style (CWordArtInfo) with its place, size and opacity.
#pragma once

#include <QString>

#include "kximage/kximage.h"
#include "kxuilib/wordart/wordartinfo.h"

class QWidget;

// Where and how large the text goes.
struct ST_WatermarkPlace {
  int nPlace = 8;     // 0..8, rows top to bottom, left to right; 8 bottom right
  int nSize = 25;     // the text's width in percent of the picture's width, 5..100
  int nOpacity = 80;  // percent, 10..100
};

// The definition's text, and back; false (defaults kept) for a text that is
// not a definition.
QString MakeWatermarkDefinition(const CWordArtInfo& text, const ST_WatermarkPlace& place);
bool ParseWatermarkDefinition(const QString& definition, CWordArtInfo& text, ST_WatermarkPlace& place);

// Draws the definition's text onto pic; false for a bad definition, an empty
// text or an invalid picture (pic is then unchanged). Safe on any thread.
bool GenerateWaterMarkFile(CKXImage& pic, const QString& definition);

// The texts the frames exchange: the sample picture (in), the definition
// (in: the one to start from, may be empty; out: the one chosen), and a
// third text the caller may ignore (out: the text of the watermark).
struct ST_QVShowFrameParam {
  QString strSample;
  QString strDefinition;
  QString strText;
};

// Frame type 0 is the watermark editor; true when the user chose OK.
bool QVShowFrame(int type, QWidget* parent, ST_QVShowFrameParam* param);
