/*
 * Switches skins and checks that everything derived from them follows: the global colours, the
 * application palette, a frame's style sheet, picture icons, standard icons and an open popup
 * menu. A skin is set by number together with a base palette, here a light or a dark one made by
 * hand, and the results are read back through accessors or from rendered pixels. The skin is
 * shared by the whole process, so each test sets the ones it needs. A signal announces each
 * change, and the tests use it both as a count and as the trigger for a repaint.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QStatusBar>

#include <vector>

#include "platform/icons/line_icons.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/kit_style.h"
#include "platform/ui/skin_icons.h"
#include "platform/ui/menu.h"
#include "platform/ui/skin.h"
#include "platform/ui/tests/ui_test_app.h"

namespace {

// The palettes the core would hand over: a light one and the black skin's dark one.
QPalette Fixture(bool dark) {
  // Within one palette the colours all differ, so a role taken from the wrong place shows up. This
  // form of setColor fills every colour group, which means that disabled text starts out equal to
  // active text.
  QPalette p;
  p.setColor(QPalette::Window, dark ? QColor(45, 45, 48) : QColor(240, 240, 240));
  p.setColor(QPalette::WindowText, dark ? QColor(230, 230, 230) : QColor(20, 20, 20));
  p.setColor(QPalette::Button, dark ? QColor(60, 60, 64) : QColor(225, 225, 228));
  p.setColor(QPalette::ButtonText, dark ? QColor(220, 220, 220) : QColor(30, 30, 30));
  p.setColor(QPalette::Base, dark ? QColor(30, 30, 30) : QColor(255, 255, 255));
  p.setColor(QPalette::Text, dark ? QColor(235, 235, 235) : QColor(10, 10, 10));
  p.setColor(QPalette::Mid, dark ? QColor(90, 90, 90) : QColor(160, 160, 160));
  p.setColor(QPalette::Highlight, dark ? QColor(0, 100, 180) : QColor(51, 153, 255));
  return p;
}

// Expected accent of a skin and the text colour that goes on a tile filled with it.
struct SkinCase {
  int skin;
  QColor accent;
  QColor tileText;
};

class SkinTest : public qvtest::AppTest {};

TEST_F(SkinTest, ColoursOfAllSevenSkins) {
  const std::vector<SkinCase> cases = {
      {0, QColor(128, 128, 128), Qt::white}, {1, QColor(80, 80, 80), Qt::white},
      {2, QColor(230, 80, 150), Qt::black},  {3, QColor(180, 150, 80), Qt::black},
      {4, QColor(72, 147, 92), Qt::white},   {5, QColor(40, 160, 255), Qt::white},
      {6, QColor(100, 80, 180), Qt::white},
  };
  // Connected before the first change, so that the count covers the whole loop.
  QSignalSpy changed(qv::GetSkinNotifier(), &qv::SkinNotifier::skinChanged);
  for (const SkinCase& c : cases) {
    // Only skin 1 is paired with the dark palette.
    const QPalette p = Fixture(c.skin == 1);
    qv::SetUiSkin(c.skin, p);
    const qv::GlobalColors& g = qv::GetGlobalColors();
    SCOPED_TRACE(c.skin);
    EXPECT_EQ(qv::GetUiSkin(), c.skin);
    EXPECT_EQ(g.clrAccent, c.accent);
    EXPECT_EQ(g.clrTileBk, c.accent);
    EXPECT_EQ(g.clrTileText, c.tileText);
    EXPECT_EQ(g.clrMenuLogoLeft, c.accent);
    EXPECT_EQ(g.clrMenuLogoRight, c.accent.darker(150));
    EXPECT_EQ(g.clrBtnFace, p.color(QPalette::Window));
    EXPECT_EQ(g.clrBtnText, p.color(QPalette::WindowText));
    EXPECT_EQ(g.clrBarFace, p.color(QPalette::Button));
    EXPECT_EQ(g.clrBarBorder, p.color(QPalette::Mid));
    EXPECT_EQ(g.clrHeaderText, p.color(QPalette::ButtonText));
    EXPECT_EQ(g.clrListBk, p.color(QPalette::Base));
    // White selects in RGB(187,216,255) made 30 % darker; the others in a
    // colour of their accent. Selected text reads, the selection stands out
    // from the list, and hover is neither the face nor the selection.
    if (c.skin == 0) {
      // 70 % of each channel, rounded: 187 gives 130.9, 216 gives 151.2 and 255 gives 178.5.
      EXPECT_EQ(g.clrHighlight, QColor(131, 151, 179));
    }
    EXPECT_GE(qv::ContrastRatio(g.clrHighlightText, g.clrHighlight), 4.5);
    EXPECT_GE(qv::ContrastRatio(g.clrHighlight, g.clrListBk), 1.45);
    EXPECT_NE(g.clrHover, g.clrHighlight);
    EXPECT_NE(g.clrHover, g.clrBtnFace);
    // The mark is judged by contrast, not by equality with the accent: on the black skin the
    // accent of grey 80 is too close to the bar's (60, 60, 64) to reach this bound.
    EXPECT_GE(qv::ContrastRatio(g.clrAccentMark, g.clrBarFace), 2.2);
    EXPECT_EQ(g.bDark, c.skin == 1);
    EXPECT_EQ(qv::GetUiPalette().color(QPalette::Window), p.color(QPalette::Window));

    // The application palette keeps the skin's colours and adds what it lacks.
    const QPalette app = QApplication::palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Button,
                                     QPalette::ButtonText, QPalette::Text})
      EXPECT_EQ(app.color(QPalette::Active, role), p.color(role)) << role;
    // The selection colours come from the skin, not from the Highlight role of the palette passed
    // in.
    EXPECT_EQ(app.color(QPalette::Active, QPalette::Highlight), g.clrHighlight);
    EXPECT_EQ(app.color(QPalette::Active, QPalette::HighlightedText), g.clrHighlightText);
    // The fixture has no greyed colours of its own, so a difference between the two groups must
    // come from the skin code.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
      const QColor on = app.color(QPalette::Active, role), off = app.color(QPalette::Disabled, role);
      // Each text role is measured against the surface it is drawn on: Text on Base, ButtonText on
      // Button, WindowText on Window.
      const QColor back = app.color(QPalette::Active, role == QPalette::Text ? QPalette::Base
                                                      : role == QPalette::ButtonText ? QPalette::Button
                                                                                     : QPalette::Window);
      // Disabled text must have clearly less contrast than active text: if active reaches 9,
      // disabled has to stay below 5.
      EXPECT_LT(qv::ContrastRatio(off, back) * 1.8, qv::ContrastRatio(on, back)) << role;
      EXPECT_GT(qv::ContrastRatio(off, back), 1.6) << role;  // greyed, still legible
    }
    EXPECT_TRUE(qv::GenerateSkinStyleSheet().contains("QMenu::item:disabled { color: " + g.clrDisabledText.name()));
  }
  // One signal for each of the seven calls, carrying the skin number as its argument.
  ASSERT_EQ(changed.count(), 7);
  EXPECT_EQ(changed.at(4).at(0).toInt(), 4);

  // Outside 0…6: the black skin.
  for (int odd : {-1, 7, 12}) {
    qv::SetUiSkin(odd, Fixture(true));
    EXPECT_EQ(qv::GetUiSkin(), 1);
    EXPECT_EQ(qv::GetGlobalColors().clrAccent, QColor(80, 80, 80));
  }
  // An accent set for the skin in force lasts until the next skin.
  qv::SetUiAccentColor(QColor(1, 2, 3));
  EXPECT_EQ(qv::GetGlobalColors().clrAccent, QColor(1, 2, 3));
  qv::SetUiSkin(5, Fixture(false));
  EXPECT_EQ(qv::GetGlobalColors().clrAccent, QColor(40, 160, 255));

  // The factor is the share taken away: 0.5 leaves half of each channel. Values above 1 end at
  // black and negative ones leave the colour unchanged.
  EXPECT_EQ(qv::ColorMakeDarker(QColor(100, 200, 0), 0.5), QColor(50, 100, 0));
  EXPECT_EQ(qv::ColorMakeDarker(QColor(100, 200, 0), 2.0), QColor(0, 0, 0));
  EXPECT_EQ(qv::ColorMakeDarker(QColor(100, 200, 0), -1), QColor(100, 200, 0));
}

TEST_F(SkinTest, WindowSheetFollowsTheSkinAndSurvivesAnApplicationSheet) {
  qv::SetUiSkin(0, Fixture(false));
  qv::CFrameWnd frame;
  // The status bar is the probe of this test: its background shows which style sheet wins.
  auto* status = new QStatusBar;
  frame.setStatusBar(status);
  frame.resize(400, 300);
  ASSERT_TRUE(frame.Create());
  frame.show();
  EXPECT_EQ(frame.styleSheet(), qv::GenerateSkinStyleSheet());
  EXPECT_TRUE(frame.styleSheet().contains(QColor(225, 225, 228).name()));

  // The core's frameless dialogs replace the application's sheet.
  qApp->setStyleSheet("QStatusBar { background: #ff0000; } QMainWindow { background: #00ff00; }");
  qvtest::Pump(20);
  EXPECT_EQ(frame.styleSheet(), qv::GenerateSkinStyleSheet());
  QImage shot = status->grab().toImage();
  // The light palette's Button colour, not the red of the application's sheet: in Qt a sheet set
  // on a window takes precedence over the application's for the widgets inside it.
  EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)), QColor(225, 225, 228));

  qv::SetUiSkin(1, Fixture(true));
  qvtest::Pump(20);
  // The frame takes up the new skin by itself; the test does not touch its sheet.
  EXPECT_TRUE(frame.styleSheet().contains(QColor(60, 60, 64).name()));
  shot = status->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)), QColor(60, 60, 64));
  EXPECT_TRUE(qApp->styleSheet().contains("#ff0000"));  // the kit leaves the application's sheet alone
  // The application object outlives this test, so its sheet is cleared for the tests that follow.
  qApp->setStyleSheet(QString());
}

TEST_F(SkinTest, PicturesAndStandardIconsFollowTheSkin) {
  // A generated line icon and a photo-like picture of the same grey.
  const QImage icon = qv::RenderLineIcon("close", QSize(16, 16));
  QImage photo(16, 16, QImage::Format_ARGB32);
  photo.fill(QColor(56, 62, 70));
  const QPoint on(4, 4);  // a point of the cross
  // There must be solid ink at this point, or the brightness checks below would compare nothing.
  ASSERT_GT(qAlpha(icon.pixel(on)), 200);
  for (int skin : {0, 1}) {
    qv::SetUiSkin(skin, Fixture(skin == 1));
    SCOPED_TRACE(skin);
    const QImage shown = qv::SkinPictureIcon(icon).pixmap(16, 16).toImage();
    const QImage still = qv::SkinPictureIcon(photo).pixmap(16, 16).toImage();
    if (skin == 1) {
      EXPECT_GT(qGray(shown.pixel(on)), 180);  // light ink on the dark skin
    } else {
      EXPECT_LT(qGray(shown.pixel(on)), 100);
    }
    EXPECT_EQ(QColor(still.pixel(8, 8)), QColor(56, 62, 70));  // not ours: as it is
    const QImage off = qv::SkinPictureIcon(icon).pixmap(16, 16, QIcon::Disabled).toImage();
    // The disabled picture keeps the shape but has less than half the opacity.
    EXPECT_LT(qAlpha(off.pixel(on)), qAlpha(shown.pixel(on)) / 2);
    // The kit's style answers as the core's Fusion and draws the suite's own icons.
    EXPECT_NE(dynamic_cast<qv::CKitStyle*>(QApplication::style()), nullptr);
    // The style still reports Fusion's name although its class is the kit's own.
    EXPECT_EQ(QApplication::style()->objectName().toLower(), "fusion");
    const QImage question = QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(40, 40).toImage();
    // Both pictures are rendered under the same skin and at the same size, so they can be compared
    // pixel by pixel.
    EXPECT_EQ(question, qv::LineIcon("help").pixmap(40, 40).toImage());
  }
}

class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    // Returning false passes the event on, so the menu still paints as usual.
    return false;
  }
  int paints = 0;
};

TEST_F(SkinTest, CustomPaintedPopupsRepaintOnTheSkinSignal) {
  qv::CContextMenuManager manager;
  ASSERT_TRUE(manager.AddMenu("Sort Menu", 216, {{32885, u"File name"}, {32886, u"Size"}}));
  auto* menu = static_cast<qv::CQVMenu*>(manager.GetMenuById(216));
  menu->EnableMenuLogo(20);
  // popup() returns at once, which leaves the test free to change the skin while the menu is open.
  menu->popup(QPoint(50, 50));
  qvtest::Pump(30);
  PaintCounter counter;
  menu->installEventFilter(&counter);
  qvtest::Pump(30);
  // Paints caused by opening the menu have been pumped through by now; from zero, a further one is
  // put down to the skin change.
  counter.paints = 0;
  qv::SetUiSkin(4, Fixture(false));
  ASSERT_TRUE(qvtest::WaitUntil([&] { return counter.paints > 0; }, 1000));
  menu->hide();
}

}  // namespace
