// The collage backgrounds among the free scenes (collage_backgrounds.cpp).
#pragma once

#include <QString>

// Paper, linen, wood, slate, watercolour wash, soft gradient, bokeh and
// confetti at 3840 x 2160, each a WebP page with its slot file and preview
// in folder; false when one could not be written.
bool WriteCollageBackgrounds(const QString& folder);
