/*
 * Provides the one shared manager that resolves the current skin and paints bar and menu logo
 * fills from the kit's global colours. GetSkin reads through the registered pointer on each call,
 * so a changed skin number counts at once.
 */
#include "kxuilib/base/visual_manager.h"

#include <QLinearGradient>
#include <QPainter>

namespace {
// Only the address is kept, so the int must outlive its use here.
int* gSkinVar = nullptr;
}

void SetSkinVar(int* pSkin) { gSkinVar = pSkin; }
int* GetSkinVar() { return gSkinVar; }

CQVVisualManager* CQVVisualManager::GetInstance() {
  static CQVVisualManager manager;
  return &manager;
}

int CQVVisualManager::GetSkin() const { return gSkinVar ? qv::NormalizeSkin(*gSkinVar) : qv::GetUiSkin(); }

void CQVVisualManager::SetAccentColorRGB(BYTE r, BYTE g, BYTE b) { qv::SetUiAccentColor(QColor(r, g, b)); }

void CQVVisualManager::OnFillBarBackground(QPainter* painter, const QRect& rect) const {
  painter->fillRect(rect, GetColors().clrBarFace);
}

void CQVVisualManager::OnDrawMenuLogo(QPainter* painter, const QRect& rect) const {
  QLinearGradient fill(rect.topLeft(), rect.topRight());
  fill.setColorAt(0, GetColors().clrMenuLogoLeft);
  fill.setColorAt(1, GetColors().clrMenuLogoRight);
  painter->fillRect(rect, fill);
}
