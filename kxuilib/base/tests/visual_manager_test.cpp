/*
 * Checks where the visual manager gets its skin number and colours. The manager, the skin and the
 * skin variable are shared by the whole process, so each test sets the values it relies on before
 * it reads them.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "kxuilib/base/visual_manager.h"
#include "platform/ui/tests/ui_test_app.h"

namespace {

class VisualManagerTest : public qvtest::AppTest {};

TEST_F(VisualManagerTest, SkinNumberThroughTheApplicationsVariable) {
  CQVVisualManager* vm = CQVVisualManager::GetInstance();
  qv::SetUiSkin(3, QPalette());
  SetSkinVar(nullptr);
  EXPECT_EQ(vm->GetSkin(), 3);  // the kit's own without the application's
  int skin = 5;
  SetSkinVar(&skin);
  EXPECT_EQ(GetSkinVar(), &skin);
  EXPECT_EQ(vm->GetSkin(), 5);
  skin = 0;
  EXPECT_EQ(vm->GetSkin(), 0);  // read each time, not copied
  skin = 42;
  // 42 is not a skin number the manager accepts, and it falls back to 1.
  EXPECT_EQ(vm->GetSkin(), 1);
  // The variable is a local, so its address must be withdrawn before the test returns.
  SetSkinVar(nullptr);
}

TEST_F(VisualManagerTest, AccentAndFillsComeFromTheSkinColours) {
  CQVVisualManager* vm = CQVVisualManager::GetInstance();
  QPalette p;
  p.setColor(QPalette::Button, QColor(10, 20, 30));
  qv::SetUiSkin(6, p);
  vm->SetVisualTheme(23);
  EXPECT_EQ(vm->GetVisualTheme(), 23);
  vm->SetAccentColorRGB(200, 10, 10);
  EXPECT_EQ(vm->GetColors().clrAccent, QColor(200, 10, 10));

  QImage image(60, 10, QImage::Format_RGB32);
  QPainter painter(&image);
  vm->OnFillBarBackground(&painter, QRect(0, 0, 60, 10));
  EXPECT_EQ(QColor(image.pixel(30, 5)), QColor(10, 20, 30));
  vm->OnDrawMenuLogo(&painter, QRect(0, 0, 60, 10));
  painter.end();
  EXPECT_NEAR(QColor(image.pixel(0, 5)).red(), 200, 2);  // the gradient starts at the accent
  QColor right = image.pixel(59, 5);
  // darker(150) divides the brightness by 1.5, so the red of 200 ends near 133.
  EXPECT_NEAR(right.red(), QColor(200, 10, 10).darker(150).red(), 4);
}

}  // namespace
