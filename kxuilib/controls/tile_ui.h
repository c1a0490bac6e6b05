// The interface library's tile control over the kit's tile page.
#pragma once

#include "platform/ui/tile_page.h"

// The interface's scale against 96 dots per inch.
double GetUIScale();

class CQVWinTile : public qv::CTile {
 public:
  // The tile fades between resId and the pictures after it (resId + 1 …),
  // count pictures in all. False when a picture is missing.
  bool SetAnimationRes(UINT resId, int count);
};

class CQVTileUI : public qv::CTilePage {
 public:
  explicit CQVTileUI(QWidget* parent = nullptr);

  // text, picture resource, back and text colours, group, number, tile type
  // (1 wide), badge. The tile belongs to the control; without its picture it
  // shows only its text.
  CQVWinTile* AddTile(const QString& text, UINT resId, const QColor& back, const QColor& textColor,
                      int group, UINT number, int type = 0, int badge = 0);
  // Lays the tiles out and starts their animation.
  void ModifyTiles();
  // Takes the colours of the skin now in force.
  void ChangeSkin();
};

QPixmap LoadBitmapRes(UINT resId);
