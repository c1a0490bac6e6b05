// The GIF output of a recording: the frames as the picture library's
// pictures, one palette from its quantiser, its GIF writer at the end.
#pragma once

#include <memory>
#include <string>

#include "platform/win/wintypes.h"

class IGifOutput {
 public:
  virtual ~IGifOutput() = default;
  // Creates the (empty) output file; false when it cannot be created.
  virtual bool Begin(const std::u16string& path, LONG width, LONG height, double frameRate) = 0;
  // Keeps one 24-bit bottom-up frame; false when out of memory (or past half
  // of the machine's memory).
  virtual bool AddFrame(const BYTE* bits, DWORD stride) = 0;
  // The last frame stays on for that many more periods: the frames that came
  // too late to be grabbed, so that the animation keeps the time recorded.
  virtual void HoldLastFrame(int periods) = 0;
  // One palette for all frames, then the animated GIF; false when writing fails.
  virtual bool Finish() = 0;
  virtual int FrameCount() const = 0;
};

std::unique_ptr<IGifOutput> CreateGifOutput();

// Delay in hundredths of a second of frame index (from 0) at a frame rate.
int GifFrameDelay(double frameRate, int index);
