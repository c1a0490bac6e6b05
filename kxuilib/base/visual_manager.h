// The suite's visual manager: the theme and accent the application chooses,
// the skin number it holds, and the colours and fills bars and menus use.
#pragma once

#include <QColor>
#include <QRect>

#include "platform/ui/skin.h"
#include "platform/win/wintypes.h"

class QPainter;

// The address of the application's skin number; the library reads it.
void SetSkinVar(int* pSkin);
int* GetSkinVar();

class CQVVisualManager {
 public:
  static CQVVisualManager* GetInstance();

  // The application's skin number when it gave one (taken as 1 outside 0…6),
  // otherwise the kit's.
  int GetSkin() const;
  // The control library's theme number, kept for the windows that ask.
  void SetVisualTheme(int theme) { theme_ = theme; }
  int GetVisualTheme() const { return theme_; }
  void SetAccentColorRGB(BYTE r, BYTE g, BYTE b);
  const qv::GlobalColors& GetColors() const { return qv::GetGlobalColors(); }

  void OnFillBarBackground(QPainter* painter, const QRect& rect) const;
  void OnDrawMenuLogo(QPainter* painter, const QRect& rect) const;

 private:
  CQVVisualManager() = default;
  int theme_ = 16;
};
