// One history step of a change. A change that failed, or a dialog cancelled
// after putting the layer back, drops its step: the canvas is as it was, so a
// saved mark before the step holds again. A step not dropped stays.
#pragma once

#include "kxuilib/model/qvcanvas.h"

class CHistoryStep {
 public:
  CHistoryStep(CQVCanvas& c, CLayerInfo* l, bool history)
      : m_canvas(c), m_bTaken(history && l && c.AddChangeLayerData(l, HISTORY_CHANGE_LAYER)) {}
  // A step another call recorded; taken tells whether it did.
  CHistoryStep(CQVCanvas& c, bool taken) : m_canvas(c), m_bTaken(taken) {}
  CHistoryStep(const CHistoryStep&) = delete;
  CHistoryStep& operator=(const CHistoryStep&) = delete;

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
