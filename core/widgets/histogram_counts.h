// The four 256-entry histograms of a picture (colour space 0) as the level
// widgets keep them; false (and nothing changed) without a valid picture.
#pragma once

#include <cstdint>

class CxImage;

bool ComputeHistogramCounts(const CxImage* image, int32_t* red, int32_t* green, int32_t* blue, int32_t* gray,
                            int32_t& max);
