/*
 * Draws the steps of a switch between two pictures into an off-screen image and times the frames
 * of an animated one. StartSwitch sets a timer whose ticks drive SwitchStep, which stops the timer
 * itself after the last step. For animation, NextFrame moves the image's own frame index and
 * StartFrames then sets the timer to that frame's delay.
 */
#include "browser/viewer/pic_transition.h"

#include <QPainter>

#include "browser/viewer/pic_full_wnd.h"

void CPicTransition::StartSwitch(UINT_PTR timer) {
  m_step = 0;
  m_sliding = timer == kSlideTimer;
  m_growing = timer == kGrowTimer;
  m_owner->SetTimer(timer, kSwitchMs);
}

void CPicTransition::StopSwitch() {
  m_owner->KillTimer(kSlideTimer);
  m_owner->KillTimer(kGrowTimer);
  m_sliding = m_growing = false;
  m_step = 0;
}

CPicTransition::Step CPicTransition::SwitchStep(UINT_PTR timer, QImage& mem, const ST_PicSlot& now,
                                                const ST_PicSlot& before, int w, int h, int direction,
                                                const QColor& back) {
  if (m_step >= 13) {
    StopSwitch();
    return STEP_NONE;
  }
  // Steps 0 to 11 are drawn, 12 asks for the full redraw and the call after that stops the timers.
  // The step counts even without a drawing surface, so the switch still ends.
  const int n = m_step++;
  if (n > 11) return STEP_REDRAW;
  if (mem.isNull()) return STEP_NONE;
  QPainter p(&mem);
  p.fillRect(0, 0, w, h, back);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (timer == kSlideTimer) {
    // With w = 1200 and n = 3, s is 300: going forward, the old picture has moved 300 left and the
    // new one is still 900 right of its place.
    const int s = n * w / 12;
    p.drawImage(QRect(before.left - direction * s, before.top, before.dispWidth, before.dispHeight), before.shown);
    p.drawImage(QRect(direction * (w - s) + now.left, now.top, now.dispWidth, now.dispHeight), now.shown);
  } else {
    // The new picture grows from its top left corner while the old one shrinks into its bottom
    // right. At width 600 and n = 3 they are 150 and 450 wide.
    p.drawImage(QRect(now.left, now.top, n * (now.dispWidth / 12), n * (now.dispHeight / 12)), now.shown);
    const int b = (before.dispWidth / 12) * (12 - n), c = (before.dispHeight / 12) * (12 - n);
    p.drawImage(QRect(before.left + before.dispWidth - b, before.top + before.dispHeight - c, b, c), before.shown);
  }
  return STEP_REPAINT;
}

void CPicTransition::StartFrames(const CKXCacheImage* c) {
  DWORD delay = c ? c->GetFrameDelay() : 0;
  if (c && c->GetNumFrames() > 1) {
    if (const CxImage* f = c->GetFrame(c->m_nFrameIndex)) delay = f->GetFrameDelay() ? f->GetFrameDelay() : delay;
  }
  // Delays count hundredths of a second: 4 gives 40 ms, and a missing delay becomes 100 ms.
  m_owner->SetTimer(kFrameTimer, (delay ? delay : 10) * 10);
  m_playing = true;
}

void CPicTransition::StopFrames() {
  m_owner->KillTimer(kFrameTimer);
  m_playing = false;
}

bool CPicTransition::NextFrame(CKXCacheImage* c, bool backward) {
  if (!c || c->GetNumFrames() < 2) return false;
  const int n = static_cast<int>(c->GetNumFrames());
  // Adding n - 1 steps back without going negative: frame 0 of 5 becomes 4.
  c->m_nFrameIndex = backward ? (c->m_nFrameIndex + n - 1) % n : (c->m_nFrameIndex + 1) % n;
  return true;
}

// Only the flags change here; StopFrames is what kills the frame timer.
void CPicTransition::Reset() {
  m_animated = false;
  m_playing = false;
  m_frameDir = 0;
}
