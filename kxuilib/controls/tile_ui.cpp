/*
 * Loads numbered pictures from the resources, fills a tile page with tiles made from them and
 * gives a tile a run of pictures to fade through. Tiles are added first; ModifyTiles then places
 * them and starts the animation. Skin changes arrive through a notifier connected in the
 * constructor.
 */
#include "kxuilib/controls/tile_ui.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/skin.h"

double GetUIScale() {
  QScreen* s = QGuiApplication::primaryScreen();
  // The scale is 1 without a screen and never less than 1: 144 dpi gives 1.5, 72 dpi gives 1.
  double scale = s ? s->logicalDotsPerInch() / 96.0 : 1.0;
  return scale < 1.0 ? 1.0 : scale;
}

QPixmap LoadBitmapRes(UINT resId) { return QPixmap(QStringLiteral(":/bitmap/%1.png").arg(resId)); }

bool CQVWinTile::SetAnimationRes(UINT resId, int count) {
  if (count < 1) return false;
  // The pictures gather in a local list, so a missing one leaves the tile's present frames as they
  // were.
  std::vector<QPixmap> frames;
  for (int i = 0; i < count; ++i) {
    QPixmap pic = LoadBitmapRes(resId + i);
    if (pic.isNull()) return false;
    frames.push_back(pic);
  }
  m_frames = std::move(frames);
  m_picture = m_frames.front();
  m_nFrame = 0;
  m_dFade = 0;
  return true;
}

CQVTileUI::CQVTileUI(QWidget* parent) : qv::CTilePage(parent) {
  // With this as the context object, Qt drops the connection when the control is destroyed.
  QObject::connect(qv::GetSkinNotifier(), &qv::SkinNotifier::skinChanged, this, [this] { ChangeSkin(); });
}

CQVWinTile* CQVTileUI::AddTile(const QString& text, UINT resId, const QColor& back, const QColor& textColor,
                               int group, UINT number, int type, int badge) {
  // A tile whose picture is missing still shows its text and still works.
  QPixmap pic = LoadBitmapRes(resId);
  auto tile = std::make_unique<CQVWinTile>();
  tile->m_strName = text;
  tile->m_picture = pic;
  tile->m_clrBack = back;
  tile->m_clrText = textColor;
  tile->m_nGroup = group;
  tile->m_nNumber = number;
  tile->m_bWide = type == 1;
  tile->m_nBadge = badge;
  return static_cast<CQVWinTile*>(qv::CTilePage::AddTile(std::move(tile)));
}

void CQVTileUI::ModifyTiles() {
  RecalcLayout();
  StartAnimation();
}

void CQVTileUI::ChangeSkin() {
  const qv::GlobalColors& c = qv::GetGlobalColors();
  // The caption keeps the colour its page gave it.
  SetColors(c.clrBtnFace, GetCaptionColor());
}
