// One history step of a change to one layer. A change that failed, or a
// dialog cancelled after putting the layer back, drops its step: the layer is
// as it was, so a saved mark before the step holds again. A step not dropped
// stays.
#pragma once

#include "kxuilib/model/qvcanvas.h"

class CLayerStep {
 public:
  CLayerStep(CQVCanvas& c, CLayerInfo* l, bool history)
      : m_canvas(c), m_bTaken(history && l && c.AddChangeLayerData(l, HISTORY_CHANGE_LAYER)) {}
  CLayerStep(const CLayerStep&) = delete;
  CLayerStep& operator=(const CLayerStep&) = delete;

  bool Taken() const { return m_bTaken; }
  void Drop() {
    if (!m_bTaken) return;
    CQVCanvasLock lock(m_canvas);
    m_canvas.GetHistory().WithdrawLast();
    m_bTaken = false;
  }
  // Drops the step unless ok; returns ok.
  bool End(bool ok) {
    if (!ok) Drop();
    return ok;
  }

 private:
  CQVCanvas& m_canvas;
  bool m_bTaken;
};
