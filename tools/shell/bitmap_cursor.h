// Cursors from pictures in which black is transparent (the capture's mosaic
// cursor).
#pragma once

#include <QCursor>
#include <QImage>

#include <memory>

// The AND and XOR masks of a picture: exactly black gives AND white and XOR
// black (transparent), any other colour AND black and XOR that colour.
bool CreateIconMasks(const QImage& bitmap, QImage* andMask, QImage* xorMask);
// A cursor from the two masks with its hot spot; null for no picture.
std::unique_ptr<QCursor> CreateCursorFromBitmap(const QImage& bitmap, int hotX, int hotY);
