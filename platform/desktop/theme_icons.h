// Icons of our own in the user's hicolor theme
// ($XDG_DATA_HOME/icons/hicolor/<size>/<context>/<name>.png|svg).
#pragma once

#include <string>

namespace qv::desktop {

enum class IconContext { Apps, MimeTypes };

constexpr int kScalableIcon = 0;  // size of an SVG icon ("scalable" folder)

// "image/x-qvd" -> "image-x-qvd", the name shared-mime-info gives a type's icon.
std::u16string MimeTypeIconName(const std::u16string& type);
// The folder and file of an icon; empty for a bad name or size (PNG sizes 8-1024).
std::string ThemeIconPath(IconContext ctx, int size, const std::u16string& name, bool svg);
// Copies a PNG (size > 0) or an SVG (kScalableIcon) into the theme; the
// content must carry the PNG signature or an <svg element.
bool InstallThemeIcon(IconContext ctx, int size, const std::u16string& name,
                      const std::u16string& sourceFile);
// Removes the icon of that name from every size of the context.
bool RemoveThemeIcon(IconContext ctx, const std::u16string& name);
bool ThemeIconExists(IconContext ctx, int size, const std::u16string& name);

}  // namespace qv::desktop
