// A colour JPEG file run through a per-pixel operation and written again as a
// JPEG band by band: the whole picture is never held, and decoding overlaps
// the operation and the encoding on a second thread. The file written is the
// one a load, the operation on the whole picture and a save give.
#pragma once

#include <functional>

#include "kximage/ximage.h"

enum class JpegStream {
  kWritten,
  kNotStreamed,  // not a file or an output this path takes; nothing written, nothing printed
  kLoadFailed,   // damaged or cut input; nothing written
  kOpRefused,    // the operation refused its values (its band says why); nothing written
  kSaveFailed,   // the output could not be written; the old file is left as it was
};

// Bands the stream turns over; the caller makes them (of its own picture type,
// so that op may use it) and the stream sizes them.
constexpr int kJpegStreamBands = 4;

// in read as a JPEG, op applied to each band (every pixel's result depends on
// its own row alone), the result written to out through a temporary file put in
// its place. The first band also carries the save's settings (quality).
// greyResult: op leaves every pixel grey, so the file is written with one
// channel, as a save of a grey picture is.
JpegStream StreamJpegFile(const WCHAR* in, const WCHAR* out, CxImage* const (&bands)[kJpegStreamBands],
                          const std::function<bool(CxImage&)>& op, bool greyResult = false);
