// The interface library's resize and histogram dialogs.
#pragma once

#include "kximage/kximage.h"
#include "platform/win/wintypes.h"

class QWidget;

// Width, height (pixels), resolution (dots per inch) and the keep-aspect
// switch, all in and out. flags is kept for callers (0). Nonzero on OK; the
// values are left alone on Cancel.
int ShowDlgResize(int& width, int& height, int& resolution, int& keepAspect, int flags, QWidget* parent = nullptr);

// The histogram of a picture (luminance and the three channels), modal.
// Nothing for an invalid picture.
void ShowDlgHistogram(const CxImage* pic, QWidget* parent = nullptr);

// The counts the histogram dialog shows: 256 values per channel (0 luminance,
// 1 red, 2 green, 3 blue). False for an invalid picture.
bool CalcHistogram(const CxImage& pic, long counts[4][256]);
