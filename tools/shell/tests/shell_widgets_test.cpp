// The colour button, the palette's floating frame and its shadow, and
// cursors made from pictures.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QDataStream>

#include "core/nrcore.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/skin.h"
#include "platform/ui/toolbar_images.h"
#include "tools/shell/bitmap_cursor.h"
#include "tools/shell/color_picker.h"
#include "tools/shell/palette_frame.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/tests/shell_test_env.h"

namespace {

// One notice as it reached the main window: which is 0 for the foreground and 1 for the
// background, and color is a COLORREF. The comparison lets whole vectors be checked, order
// included.
struct Posted {
  WPARAM which;
  LPARAM color;
  bool operator==(const Posted& o) const { return which == o.which && color == o.color; }
};

// The main window the button reports to.
class MainWnd : public qv::CFrameWnd {
 public:
  // Records the notice and still passes it to the base class, so the frame's own handling is
  // unchanged.
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_COLOR_CHANGED) posted.push_back({w, l});
    return qv::CFrameWnd::WindowProc(msg, w, l);
  }
  std::vector<Posted> posted;
};

// The application object is created in the base constructor, so it exists before a derived
// fixture's members, such as the main window, are built.
struct WithApp : ::testing::Test {
  WithApp() { shelltest::App(); }
};

// The caption bars' pictures (menu, skin, editor, cut-out, crop) must read
// on the bar in light and dark skins alike.
TEST_F(WithApp, CaptionPicturesStandOutOnTheBarInEverySkin) {
  InitShellResources();
  qv::CToolBarImages images;
  images.SetImageSize(QSize(24, 24));
  ASSERT_TRUE(images.Load(626));
  for (int skin : {0, 1}) {
    gQtSkin.ChangeSkin(skin);
    const QColor bar = qv::GetGlobalColors().clrBarFace;
    for (int index : {0, 2, 3, 8, 9}) {
      const QImage pic = images.GetIcon(index).pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
      // The strokes: the pixels drawn almost opaque, against the bar.
      double r = 0, g = 0, b = 0;
      int n = 0;
      for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x) {
          const QRgb c = pic.pixel(x, y);
          // Softened edge pixels are left out, since their colour would distort the average of the
          // strokes.
          if (qAlpha(c) < 230) continue;
          r += qRed(c), g += qGreen(c), b += qBlue(c), ++n;
        }
      // Stops at a picture that is blank or nearly so, which also keeps the averages below from
      // dividing by zero.
      ASSERT_GT(n, 10) << "skin " << skin << " picture " << index;
      EXPECT_GE(qv::ContrastRatio(QColor(int(r / n), int(g / n), int(b / n)), bar), 3.0)
          << "skin " << skin << " picture " << index;
    }
  }
  // gQtSkin is global, so skin 0 is put back for the tests that follow.
  gQtSkin.ChangeSkin(0);
}

class ColorButtonTest : public WithApp {
 protected:
  ColorButtonTest() {
    InitShellResources();
    // The buttons' notices go to the application's main window, so the fixture's own window takes
    // that place.
    theToolsApp.m_pMainWnd = &main;
  }
  // The body runs before the member main is destroyed, so the application is not left pointing at
  // a dead window. The hook goes too, as it refers to locals of the test.
  ~ColorButtonTest() override {
    theToolsApp.m_pMainWnd = nullptr;
    qv::SetDialogHook(nullptr);
  }
  // The notices are posted, not sent, so the event loop has to run before they arrive. Emptying
  // the record makes each check see only what came since the previous call.
  std::vector<Posted> Take() {
    shelltest::Pump(30);
    std::vector<Posted> p = main.posted;
    main.posted.clear();
    return p;
  }
  MainWnd main;
};

TEST_F(ColorButtonTest, ChangesArePostedOnceAndSwapAlwaysPostsBoth) {
  CShopToolbarColorPicker button;
  EXPECT_TRUE(Take().empty());  // black and white from the start
  // Setting the same colour twice gives one notice: the second call changes nothing.
  button.SetForeColor(0x0000FF);
  button.SetForeColor(0x0000FF);
  EXPECT_EQ(Take(), (std::vector<Posted>{{0, 0x0000FF}}));

  // Reset means black on white. The background is already white, so only the foreground is posted,
  // and the second click posts nothing.
  button.OnClick(CShopToolbarColorPicker::ResetRect().center());
  button.OnClick(CShopToolbarColorPicker::ResetRect().center());
  EXPECT_EQ(Take(), (std::vector<Posted>{{0, 0x000000}}));

  // Both colours are now black, so the swap changes neither value, yet it must still post both.
  // Take discards the notice of this preparation.
  button.SetBackColor(0x000000);
  Take();
  button.OnClick(CShopToolbarColorPicker::SwapRect().center());
  EXPECT_EQ(Take(), (std::vector<Posted>{{0, 0x000000}, {1, 0x000000}}));
  button.SetForeColor(0x123456);
  Take();
  // Foreground 0x123456 and background 0 change places, and the foreground's notice comes first.
  button.SwapColors();
  EXPECT_EQ(button.GetForeColor(), 0x000000u);
  EXPECT_EQ(button.GetBackColor(), 0x123456u);
  EXPECT_EQ(Take(), (std::vector<Posted>{{0, 0x000000}, {1, 0x123456}}));
}

TEST_F(ColorButtonTest, SquaresOpenTheColourDialogForegroundFirst) {
  CShopToolbarColorPicker button;
  QColor shownWith;
  qv::SetDialogHook([&](QDialog* d) {
    auto* dlg = qobject_cast<QColorDialog*>(d);
    if (!dlg) return int(QDialog::Rejected);
    // The colour the dialog opens with shows which square was hit: black for the foreground, white
    // for the background.
    shownWith = dlg->currentColor();
    dlg->setCurrentColor(QColor(10, 20, 30));
    dlg->accept();
    return int(QDialog::Accepted);
  });
  // (20, 20) lies in both squares: the foreground wins.
  button.OnClick(QPoint(20, 20));
  EXPECT_EQ(shownWith, QColor(0, 0, 0));
  EXPECT_EQ(button.GetForeColor(), ColorRefFromColor(QColor(10, 20, 30)));
  // A COLORREF keeps red in its lowest byte: (10, 20, 30) is 0A, 14, 1E in hex, which gives
  // 0x1E140A.
  EXPECT_EQ(Take(), (std::vector<Posted>{{0, LPARAM(0x1E140A)}}));
  button.OnClick(QPoint(40, 40));
  EXPECT_EQ(shownWith, QColor(255, 255, 255));
  EXPECT_EQ(Take(), (std::vector<Posted>{{1, LPARAM(0x1E140A)}}));
  // Cancelled: nothing changes.
  qv::SetDialogHook([](QDialog*) { return int(QDialog::Rejected); });
  button.OnClick(QPoint(40, 40));
  EXPECT_TRUE(Take().empty());
}

TEST_F(ColorButtonTest, CopiesShareTheStripAndKeepTheirColours) {
  CShopToolbarColorPicker prototype;
  ASSERT_TRUE(prototype.LoadStrip(304));
  prototype.SetForeColor(0xAA0000);
  EXPECT_EQ(prototype.GetStrip().GetRefCount(), 1);
  CShopColorPickerTemplate tmpl(prototype);
  // The widget is created without a parent, so the unique_ptr is its only owner.
  std::unique_ptr<QWidget> copy(tmpl.CreateWidget(nullptr));
  auto* c = static_cast<CShopToolbarColorPicker*>(copy.get());
  EXPECT_EQ(c->GetForeColor(), 0xAA0000u);
  // One reference is the prototype's and one the copy's: the strip is shared, not loaded again,
  // and the template holds none itself.
  EXPECT_EQ(prototype.GetStrip().GetRefCount(), 2);
  EXPECT_EQ(c->sizeHint(), QSize(47, 47));

  QByteArray data;
  {
    // The inner block ends the writing stream before the same bytes are read back. The flag is
    // true for writing and false for reading.
    QDataStream out(&data, QIODevice::WriteOnly);
    prototype.Serialize(out, true);
  }
  CShopToolbarColorPicker back;
  QDataStream in(data);
  back.Serialize(in, false);
  EXPECT_EQ(back.GetForeColor(), 0xAA0000u);
  EXPECT_EQ(back.GetBackColor(), 0xFFFFFFu);

  // Drawn: icons from the strip, the foreground square over the background one.
  QImage img(47, 47, QImage::Format_RGB32);
  img.fill(Qt::darkGray);
  prototype.render(&img);
  EXPECT_EQ(img.pixelColor(10, 10), QColor(0, 0, 0xAA));   // foreground colour (COLORREF blue byte 0)
  EXPECT_EQ(img.pixelColor(40, 40), QColor(255, 255, 255));  // background colour
  EXPECT_EQ(img.pixelColor(3, 3), QColor(0xC0, 0xC0, 0xC0));  // its frame
  EXPECT_EQ(img.pixelColor(2, 35), QColor(0, 0, 0));         // the reset icon's black square
}

// A palette whose columns the frame changes.
class Palette : public QWidget, public IPaletteBar {
 public:
  int GetColumnCount() const override { return columns; }
  // Zero, negative and unchanged counts are ignored, which also keeps the division in sizeHint
  // from meeting a zero.
  void SetColumnCount(int c) override {
    if (c > 0 && c != columns) columns = c;
  }
  // More columns make the palette wider and lower: 2 give 60 by 100, 5 give 150 by 40.
  QSize sizeHint() const override { return QSize(columns * 30, 200 / columns); }
  int columns = 2;
};

TEST(PaletteFrameTest, GlyphCyclesTheColumnsAndTheShadowNeedsACompositor) {
  shelltest::App();
  InitShellResources();
  CPaletteMiniFrame frame;
  auto* palette = new Palette;
  // The same object is passed twice, once as the widget and once as the interface through which
  // the columns are changed.
  frame.SetBar(palette, palette);
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    frame.OnCaptionButton();
    seen.push_back(palette->columns);
  }
  // Starting from 2, each click adds a column, and after 5 the count returns to 2.
  EXPECT_EQ(seen, (std::vector<int>{3, 4, 5, 2}));
  EXPECT_EQ(frame.GetCaptionHeight(), 24);
  EXPECT_GE(frame.width(), frame.GetMinSize().width());
  EXPECT_TRUE(frame.rect().contains(frame.GetCaptionButtonRect()));

  // No compositor here: no shadow and no transparency.
  frame.show();
  EXPECT_FALSE(frame.GetShadow()->IsEnabled());
  EXPECT_FALSE(frame.GetShadow()->isVisible());
  frame.OnCapture(true);
  EXPECT_DOUBLE_EQ(frame.windowOpacity(), 1.0);
  frame.OnCapture(false);
}

TEST(PaletteFrameTest, ShadowRingsFadeInwardsAndLeaveTheOwnerClear) {
  shelltest::App();
  QWidget owner;
  owner.resize(100, 80);
  CShadowWnd shadow(&owner);
  // The image is 4 wider and 7 higher than the owner. Row 86 is therefore the last one, and row 82
  // lies four rings further in.
  QImage img = shadow.RenderShadow(QSize(104, 87));
  // Outermost ring black, the inner ones lighter, all at alpha 64.
  QColor outer = img.pixelColor(50, 86);
  EXPECT_EQ(outer.alpha(), 64);
  EXPECT_EQ(outer.red(), 0);
  QColor inner = img.pixelColor(50, 82);
  EXPECT_EQ(inner.alpha(), 64);
  EXPECT_GT(inner.red(), 0);
  EXPECT_EQ(img.pixelColor(0, 40).alpha(), 64);
  // Where the owner is, nothing.
  EXPECT_EQ(img.pixelColor(50, 40).alpha(), 0);
  // The top left corner stays clear although the left edge at (0, 40) is shaded.
  EXPECT_EQ(img.pixelColor(2, 2).alpha(), 0);
}

TEST(BitmapCursorTest, BlackIsTransparent) {
  shelltest::App();
  // This format has no alpha, so the transparency can only come from the black pixels.
  QImage cross(16, 16, QImage::Format_RGB32);
  cross.fill(Qt::black);
  for (int i = 0; i < 16; ++i) {
    cross.setPixel(7, i, qRgb(255, 255, 255));
    cross.setPixel(i, 7, qRgb(255, 255, 255));
  }
  QImage andMask, xorMask;
  ASSERT_TRUE(CreateIconMasks(cross, &andMask, &xorMask));
  // White in the AND mask with black in the XOR mask keeps the screen as it is, while black with
  // white paints a white pixel, as on the cross at (7, 3).
  EXPECT_EQ(andMask.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(xorMask.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(andMask.pixel(7, 3), qRgb(0, 0, 0));
  EXPECT_EQ(xorMask.pixel(7, 3), qRgb(255, 255, 255));

  std::unique_ptr<QCursor> cursor = CreateCursorFromBitmap(cross, 7, 7);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor->hotSpot(), QPoint(7, 7));
  QImage shape = cursor->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  int opaque = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool onCross = x == 7 || y == 7;
      const QColor c = shape.pixelColor(x, y);
      EXPECT_EQ(c.alpha(), onCross ? 255 : 0) << x << "," << y;
      if (onCross) {
        EXPECT_EQ(c.rgb(), qRgb(255, 255, 255));
      }
      opaque += c.alpha() == 255;
    }
  // A row and a column of 16 share the pixel (7, 7): 16 + 16 - 1 = 31.
  EXPECT_EQ(opaque, 31);
  // A null picture gives a null pointer, not an empty cursor, so callers have to check the result.
  EXPECT_FALSE(CreateCursorFromBitmap(QImage(), 0, 0));
}

}  // namespace
