// Baseline JPEGs at one eighth of their size, reading of each block only
// what that size needs: its DC coefficient, or for colour at half size the
// coefficients of libjpeg's 2 x 2 transform; the other AC coefficients are
// stepped over, never dequantised or transformed. The pixels are those of
// libjpeg's own 1/8 decode. A large stream is cut into parts decoded side by
// side on the row pool, each from a guessed start, until the part before
// meets it (Huffman codes fall back into step after a few blocks).
#pragma once

#include <cstddef>
#include <functional>

#include "kximage/ximage.h"

namespace kx {

enum class EighthDecode {
  kDecoded,     // img holds the picture
  kNotHandled,  // not a stream this reads (progressive, arithmetic, CMYK, damaged...): decode it the usual way
  kStopped,     // the picture's escape flag ended it
};

// img gets ceil(w/8) x ceil(h/8): 8-bit grey, 24-bit BGR, or 32-bit BGRA
// with opaque alpha when img asks for BGRA; its EXIF block, orientation and
// resolution as the usual decode sets them. parts > 0 cuts a stream without
// restart markers into that many parts (at most one a byte) whatever its
// size and the pool's; 0 chooses by both.
EighthDecode DecodeJpegEighth(CxImage& img, const BYTE* data, size_t size, int parts = 0);

// The same for a stream read in turn, without a copy of it all: head holds
// its first headSize bytes (through the scan's start, or the stream is not
// handled), size is the whole stream's, and read(buf, n) puts its next n
// bytes into buf and returns how many it gave (fewer: the stream ended
// early, not handled). The scan is read chunk bytes at a time (0: 256 KB).
EighthDecode DecodeJpegEighth(CxImage& img, const BYTE* head, size_t headSize, size_t size,
                              const std::function<size_t(BYTE*, size_t)>& read, size_t chunk = 0);

}  // namespace kx
