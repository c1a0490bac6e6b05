// The GIF maker's frame builder: the user frames turned into the frames that
// play and are saved, and the animated GIF writer.
#pragma once

#include <vector>

#include "tools/layout/animation/animation_frame_list.h"

// Transition codes of the user frames (0 none).
enum ANIMATION_TRANSITION {
  TRANSITION_NONE = 0,
  TRANSITION_ERASE_LEFT = 1,
  TRANSITION_ERASE_RIGHT,
  TRANSITION_ERASE_DOWN,
  TRANSITION_ERASE_UP,
  TRANSITION_COLOR_LEFT = 5,
  TRANSITION_COLOR_RIGHT,
  TRANSITION_COLOR_DOWN,
  TRANSITION_COLOR_UP,
  TRANSITION_GRADIENT = 9,
  TRANSITION_MOSAIC = 10,
  TRANSITION_SLIDE_LEFT = 11,
  TRANSITION_SLIDE_RIGHT,
  TRANSITION_SLIDE_DOWN,
  TRANSITION_SLIDE_UP,
  TRANSITION_LAST = TRANSITION_SLIDE_UP,
};

// Steps of every transition, drawn from 5 down to 1 before its frame.
constexpr int kTransitionSteps = 5;
// Delay of a transition frame, hundredths of a second.
constexpr DWORD kTransitionDelay = 10;

// Rebuilds the list's output frames: for each user frame in order, its five
// transition frames (when it has a transition; with Random a new one is
// drawn for every frame) and then the frame, all fitted to the output size.
// Frames are built in parallel on the picture library's pool.
void BuildAnimationFrames(CAnimationFrameList& list);
// The output frames, in order, for CLayeredViewWnd::Play.
std::vector<const CxImage*> GetPlayList(CAnimationFrameList& list);
// Builds the frames, reduces them to one shared 256-colour palette and writes
// path as an animated GIF that loops for ever. False when the file could not
// be written (an old file of that name is then kept).
bool SaveAnimatedGif(CAnimationFrameList& list, const WCHAR* path);
