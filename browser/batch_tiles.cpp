/*
 * Shows the batch operations as a vertical page of tiles and turns a click into a main frame
 * command. The constructor walks kTiles once and fills m_tiles and m_pictures in the same order,
 * so one index links a tile, its untouched picture and its table entry. Texts and skin colours are
 * applied afterwards by separate methods, and a skin change repeats the colouring.
 */
#include "browser/batch_tiles.h"

#include <QCursor>

#include "browser/list/list_ids.h"
#include "browser/main_frame.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "kxuilib/notices/popup_notify.h"
#include "platform/ui/skin.h"
#include "platform/ui/skin_icons.h"

namespace {

// In the order they are shown. Cosmetology and Color share a number, so a
// click is dispatched by the tile, not by its number.
const struct {
  // English text, translated by TranslateUI.
  const char16_t* text;
  UINT picture;
  UINT number;
  UINT command;
} kTiles[] = {
    {u"Cosmetology", 383, 7, ID_BATCH_COSMET},     {u"Watermark", 288, 1, ID_BATCH_WATERMARK},
    {u"Optimize", 286, 2, ID_BATCH_OPTIMIZE},      {u"Convert", 307, 3, ID_BATCH_CONVERT},
    {u"Multi-size output", 359, 4, ID_BATCH_MULTI_SIZE}, {u"Organize", 305, 5, ID_BATCH_ORGANIZE},
    {u"Rename", 289, 6, ID_BATCH_RENAME},          {u"Color", 341, 7, ID_BATCH_COLOR},
    {u"Auto Level", 349, 8, ID_BATCH_AUTO_LEVEL},  {u"Auto Controst", 350, 9, ID_BATCH_AUTO_CONTRAST},
    {u"Gray", 290, 10, ID_BATCH_GRAY},             {u"Auto BG Replace", 355, 11, ID_BATCH_BG_REPLACE},
    {u"Rotate", 293, 12, ID_BATCH_ROTATE},
};

}  // namespace

CDockBarBatch::CDockBarBatch(QWidget* parent) : CQVTileUI(parent) {
  setObjectName(QStringLiteral("CDockBarBatch"));
  SetHorizontal(false);
  // Without the application object or a positive size in it, tiles are 110 pixels square.
  const int size = theShowsApp && theShowsApp->m_nTileSize > 0 ? theShowsApp->m_nTileSize : 110;
  SetSquareSize(QSize(size, size));
  const qv::GlobalColors& c = qv::GetGlobalColors();
  for (const auto& t : kTiles) {
    m_tiles.push_back(AddTile(QString(), t.picture, c.clrBarFace, c.clrBtnText, 0, t.number));
    // The original is kept because RefreshSkin replaces the tile's picture; adapting an already
    // adapted one would pile up changes at each skin change.
    m_pictures.push_back(m_tiles.back()->m_picture.toImage());
  }
  onTileClicked = [this](qv::CTile* tile) { OnTileClick(tile); };
  // Needs the filled m_tiles, as the tiles were added without a name.
  TranslateUI();
  RefreshSkin();
  ModifyTiles();
  QObject::connect(qv::GetSkinNotifier(), &qv::SkinNotifier::skinChanged, this, [this] { RefreshSkin(); });
}

void CDockBarBatch::TranslateUI() {
  for (size_t i = 0; i < m_tiles.size(); ++i) m_tiles[i]->m_strName = ShowsTr(kTiles[i].text);
  update();
}

void CDockBarBatch::RefreshSkin() {
  ChangeSkin();
  const qv::GlobalColors& c = qv::GetGlobalColors();
  for (size_t i = 0; i < m_tiles.size(); ++i) {
    // A shade off the page, so each tile stands out in every skin.
    m_tiles[i]->m_clrBack = qv::MixColors(c.clrBarFace, c.clrBtnText, 0.07);
    m_tiles[i]->m_clrText = c.clrBtnText;
    // Line pictures get light ink on a dark skin.
    m_tiles[i]->m_picture = QPixmap::fromImage(qv::PictureForSkin(m_pictures[i]));
  }
  update();
}

UINT CDockBarBatch::CommandOf(const qv::CTile* tile) const {
  // Compares pointers, so the two tiles numbered 7 still give different commands. An unknown tile
  // gives 0, which OnTileClick does not run.
  for (size_t i = 0; i < m_tiles.size(); ++i)
    if (m_tiles[i] == tile) return kTiles[i].command;
  return 0;
}

void CDockBarBatch::OnTileClick(qv::CTile* tile) {
  CPictureListView* list = gpPictureList;
  if (!list) return;
  // Online pictures are refused with a notice at the mouse pointer before any command starts.
  if (list->m_bOnlineMode) {
    const QPoint at = QCursor::pos();
    PopupNotifyWnd(ShowsTr(u"Only support local files"), 2, theShowsApp ? theShowsApp->m_hIcon : QIcon(), &at);
    return;
  }
  if (list->IsOperateDisabled(true)) return;
  const UINT command = CommandOf(tile);
  if (command && gpMainFrame) gpMainFrame->RunCommand(command);
}
