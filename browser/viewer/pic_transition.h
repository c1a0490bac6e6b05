// CPicTransition: the viewer's moving pictures. The switch from one picture
// to the next slides or grows in twelve steps on the window's timers, and an
// animated picture steps its frames on a timer of its own, each frame with
// its own delay.
#pragma once

#include <QColor>
#include <QImage>

#include "platform/ui/msg_wnd.h"

class CKXCacheImage;
struct ST_PicSlot;

class CPicTransition {
 public:
  // The owner's timers (the platform's timers start at 1).
  static constexpr UINT_PTR kSlideTimer = 1;
  static constexpr UINT_PTR kGrowTimer = 2;
  static constexpr UINT_PTR kFrameTimer = 3;
  static constexpr UINT kSwitchMs = 30;
  enum Step { STEP_NONE = 0, STEP_REPAINT = 1, STEP_REDRAW = 2 };

  explicit CPicTransition(qv::CMsgWnd* owner) : m_owner(owner) {}

  // ---- the switch between two pictures
  // timer: kSlideTimer or kGrowTimer.
  void StartSwitch(UINT_PTR timer);
  void StopSwitch();
  // 1 slide, 2 grow, 0 none.
  int GetSwitch() const { return m_sliding ? 1 : m_growing ? 2 : 0; }
  int GetStep() const { return m_step; }
  // One step drawn into mem (w x h) from before to now, travelling in direction;
  // STEP_REDRAW when the last step wants the whole window drawn again.
  Step SwitchStep(UINT_PTR timer, QImage& mem, const ST_PicSlot& now, const ST_PicSlot& before, int w, int h,
                  int direction, const QColor& back);

  // ---- frames of an animated picture
  bool IsAnimated() const { return m_animated; }
  void SetAnimated(bool on) { m_animated = on; }
  bool IsPlaying() const { return m_playing; }
  // The timer for image's current frame.
  void StartFrames(const CKXCacheImage* image);
  void StopFrames();
  // 1 steps backward when playing.
  int GetFrameDirection() const { return m_frameDir; }
  void SetFrameDirection(int dir) { m_frameDir = dir; }
  // The next (or previous) frame of image made current; false when it has one frame.
  static bool NextFrame(CKXCacheImage* image, bool backward);
  // A new picture: nothing plays.
  void Reset();

 private:
  qv::CMsgWnd* m_owner;
  bool m_sliding = false, m_growing = false;
  int m_step = 0;
  bool m_animated = false, m_playing = false;
  int m_frameDir = 0;
};
