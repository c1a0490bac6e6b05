// The capture view's tools, one class each, made by SC_TOOL_ number from
// one table: choosing the region (select), the four strokes (rectangle,
// ellipse, arrow, pen), the mosaic and the text.
#pragma once

#include <memory>

#include "platform/win/wintypes.h"

class CScreenCaptureWnd;
class CSCHistoryData;

class CCaptureTool {
 public:
  virtual ~CCaptureTool() = default;
  virtual int Kind() const = 0;
  // The press after the view took the point; ends pending text by default.
  virtual void Press(CScreenCaptureWnd& w, POINT pt);
  virtual void Move(CScreenCaptureWnd& w, POINT pt, bool leftHeld);
  // The button let go, after the drawing became the snapshot.
  virtual void Release(CScreenCaptureWnd&, POINT) {}
  virtual void SetCursor(CScreenCaptureWnd& w);
  // Finished strokes go to the history and come back on Undo by Replay.
  virtual bool RecordsStrokes() const { return false; }
  virtual void Replay(CScreenCaptureWnd&, const CSCHistoryData&) const {}
  // Typed characters and the input method go to this tool.
  virtual bool TakesText() const { return false; }

 protected:
  // A step of the drag with the button held.
  virtual void Drag(CScreenCaptureWnd&, POINT) {}
};

// The tool of an SC_TOOL_ number; another number draws nothing.
std::unique_ptr<CCaptureTool> MakeCaptureTool(int kind);
