// The desktop's wallpaper, set through the running desktop's own settings.
#pragma once

#include <string>

namespace qv::desktop {

// The Windows style numbers the suite stores.
enum class WallpaperStyle { Center = 0, Tile = 1, Stretch = 2, KeepAspect = 3, Crop = 4 };

// Sets the picture file (made absolute) as wallpaper on each desktop that
// $XDG_CURRENT_DESKTOP names and that we know: GNOME (and Unity), Cinnamon,
// MATE through gsettings, XFCE through xfconf-query, all run with argument
// lists. True when at least one answered; false for a missing file, an
// unknown style, or when no known desktop took the setting.
bool SetWallpaper(const std::u16string& file, WallpaperStyle style);

}  // namespace qv::desktop
