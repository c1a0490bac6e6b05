// CDockBarBatch: the "Batch" page of the folder pane, one large tile per
// batch operation; a click runs the same command as the list's Batch menu.
#pragma once

#include <QImage>

#include <vector>

#include "kxuilib/controls/tile_ui.h"

class CDockBarBatch : public CQVTileUI {
 public:
  explicit CDockBarBatch(QWidget* parent = nullptr);
  // The tiles' texts in the current language.
  void TranslateUI();
  void RefreshSkin();
  // What a click on tile does (the gallery and running-batch refusals first).
  void OnTileClick(qv::CTile* tile);
  // The command a tile runs; 0 for none.
  UINT CommandOf(const qv::CTile* tile) const;
  const std::vector<CQVWinTile*>& GetTiles() const { return m_tiles; }

 private:
  std::vector<CQVWinTile*> m_tiles;
  std::vector<QImage> m_pictures;  // as drawn for a light skin
};
