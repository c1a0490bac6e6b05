// Icons that follow the skin: drawn from the line-icon vocabulary at any size,
// or made of the build's generated pictures. On a dark skin their neutral ink
// turns light; their disabled look is grey and faint on every skin.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace qv {

// A vocabulary icon (platform/icons/line_icons.h) at any size; an empty icon
// for an unknown name.
QIcon LineIcon(const QString& name);
// A picture with its twice-as-large form (may be null) and, optionally, the
// look under the mouse. Line-icon pictures of the build follow the skin;
// other pictures are shown as they are (and greyed when disabled).
QIcon SkinPictureIcon(const QImage& normal, const QImage& normal2x = QImage(), const QImage& hot = QImage(),
                      const QImage& hot2x = QImage());
// What a generated picture looks like on the skin in force.
QImage PictureForSkin(const QImage& picture);

}  // namespace qv
