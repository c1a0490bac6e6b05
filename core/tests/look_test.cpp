// The window kit as a user sees it: the demo windows (a frame with menus,
// caption bar, toolbars, tabbed panes, status bar and documents; a property
// sheet; a tile page; a message box; a notice; the core's resize and language
// dialogs) in all seven skins on a real X server, checked by their pixels.
// With QV_SHOT_DIR set, every picture checked is saved there to be looked at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <map>

#include "core/coredialogs.h"
#include "core/nrcore.h"
#include "kxuilib/base/tests/demo_windows.h"
#include "kxuilib/base/visual_manager.h"
#include "kxuilib/controls/buttons.h"
#include "kxuilib/controls/num_edit.h"
#include "kxuilib/controls/pickers.h"
#include "kxuilib/controls/tile_ui.h"
#include "kxuilib/notices/popup_notify.h"
#include "platform/icons/line_icons.h"
#include "platform/ui/color_button.h"
#include "platform/ui/msg_box.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/skin.h"
#include "platform/ui/skin_icons.h"
#include "platform/ui/tests/ui_test_app.h"
#include "platform/ui/win_app.h"

namespace {

using qv::ContrastRatio;

// ---- Reading pictures

// The most frequent colour of r (close shades counted together, as a
// button's gentle gradient is one face): a row's or a button's background.
QColor Background(const QImage& img, const QRect& r) {
  // The sums hold the full colour values, so the answer is the average of the real pixels and not
  // the rounded key of the bin.
  struct Bin {
    int n = 0;
    long long r = 0, g = 0, b = 0;
  };
  std::map<int, Bin> bins;
  // Pixels outside the picture are cut off first, because QImage::pixel() must not be asked for
  // them.
  const QRect in = r & img.rect();
  for (int y = in.top(); y <= in.bottom(); ++y)
    for (int x = in.left(); x <= in.right(); ++x) {
      const QRgb c = img.pixel(x, y);
      // The key keeps the top five bits of each channel, so eight neighbouring levels share a bin.
      // The colour (200, 120, 60) gives 25, 15 and 7, hence 25 * 1024 + 15 * 32 + 7 = 26087, and
      // red 207 would still land there.
      Bin& bin = bins[(qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | (qBlue(c) >> 3)];
      ++bin.n;
      bin.r += qRed(c);
      bin.g += qGreen(c);
      bin.b += qBlue(c);
    }
  const Bin* best = nullptr;
  // Only a larger count replaces the best, so on a tie the bin with the lowest key wins and the
  // result is the same on each run.
  for (auto& [key, bin] : bins)
    if (!best || bin.n > best->n) best = &bin;
  // When r lies wholly outside the picture there are no bins, and the caller gets an invalid
  // colour.
  if (!best) return QColor();
  return QColor(int(best->r / best->n), int(best->g / best->n), int(best->b / best->n));
}

// The pixel of r that stands out most from back: the colour of the text drawn there.
QColor Ink(const QImage& img, const QRect& r, const QColor& back) {
  QColor best = back;
  // A pixel has to beat a ratio of 1 to count. An area of one plain colour therefore returns back
  // itself, which then fails the contrast checks of the callers.
  double most = 1;
  const QRect in = r & img.rect();
  for (int y = in.top(); y <= in.bottom(); ++y)
    for (int x = in.left(); x <= in.right(); ++x) {
      QColor c(img.pixel(x, y));
      double k = ContrastRatio(c, back);
      if (k > most) best = c, most = k;
    }
  return best;
}

// The first column of r holding a pixel at least minContrast from back; -1 when none.
int FirstInkColumn(const QImage& img, const QRect& r, const QColor& back, double minContrast = 2.0) {
  // The scan goes column by column from the left, so the first hit is the leftmost one. The result
  // is a column of img, not an offset into r, and callers subtract the left edge themselves.
  const QRect in = r & img.rect();
  for (int x = in.left(); x <= in.right(); ++x)
    for (int y = in.top(); y <= in.bottom(); ++y)
      if (ContrastRatio(QColor(img.pixel(x, y)), back) >= minContrast) return x;
  return -1;
}

QString gShots;  // where the pictures go, when set

void Keep(const QImage& img, int skin, const QString& what) {
  // Without a picture folder this does nothing, so the tests can call it freely. Skin 2 with
  // "menu" is saved as skin2_menu.png.
  if (gShots.isEmpty() || img.isNull()) return;
  img.save(QStringLiteral("%1/skin%2_%3.png").arg(gShots).arg(skin).arg(what));
}

QImage Grab(QWidget* w) {
  // Pending events are handled first, so that layout and state changes already queued are in the
  // picture. The widget is rendered by grab() and not read off the screen, so windows lying over
  // it do not show.
  QCoreApplication::processEvents();
  return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The part of img that a child widget covers, in img's coordinates.
QRect Within(QWidget* top, QWidget* child, const QRect& r) {
  // Only the corner is mapped and the size is kept. The child must sit somewhere below top in the
  // widget tree, as mapTo() requires.
  return QRect(child->mapTo(top, r.topLeft()), r.size());
}
QRect Within(QWidget* top, QWidget* child) { return Within(top, child, child->rect()); }

// ---- The demo windows

constexpr UINT ID_UNDO = 57643, ID_REDO = 57644, ID_COPY = 57634;

// Adds to the demo frame what the pixel checks need: commands that are enabled, disabled and
// checked, an Edit menu, and lists with rows to select. The picture numbers are set in the
// constructor, before Create() is called.
class LookFrame : public qvtest::DemoFrame {
 public:
  LookFrame() {
    standardBitmap = 442;
    toolsBitmap = 443;
    // The handlers do nothing. They exist so that their commands count as handled and show
    // enabled, in contrast to Redo.
    OnCommand(ID_UNDO, [] {});
    OnCommand(ID_COPY, [] {});
    OnCommand(31001, [] {});
    // Keeps the pointer tool checked, so that the frame test has a checked button to compare with
    // the skin's highlight colour.
    OnUpdate(31001, [](qv::CCmdUI* ui) { ui->SetCheck(true); });
    OnCommand(31012, [] {});
    // Redo has no handler: it stays disabled, wherever it shows.
  }
  BOOL GetToolbarButtonToolTipText(UINT id, QString& text) override {
    static const std::map<UINT, QString> tips = {{32926, "New"},         {32965, "Print"},
                                                 {31011, "Zoom in"},     {31012, "Zoom out"},
                                                 {31001, "Pointer"},     {33327, "Brush size"}};
    // A command without an entry leaves text as it was, and the answer is TRUE either way.
    auto it = tips.find(id);
    if (it != tips.end()) text = it->second;
    return TRUE;
  }
  int OnCreate() override {
    // The base call has to come first, since the caption, status bar and panes used below are not
    // created here. Its failure is passed on as -1.
    if (DemoFrame::OnCreate() == -1) return -1;
    QMenuBar* bar = menuBar();
    // The {0} entry takes a place in the menu's action list too, so Copy is actions()[3], which is
    // how the frame test reaches it.
    edit = qv::BuildMenu(this, {{ID_UNDO, u"Undo"}, {ID_REDO, u"Redo"}, {0}, {ID_COPY, u"Copy"}}, "Edit", bar);
    // value(1) gives null instead of failing when the bar has fewer than two actions, and
    // insertMenu() then appends the menu.
    bar->insertMenu(bar->actions().value(1), edit);
    qv::CToolBarImages captions;
    captions.SetImageSize(QSize(24, 24));
    captions.Load(332);
    caption->FindCaptionButton(33200)->setIcon(captions.GetIcon(3));
    caption->FindCaptionButton(334)->setIcon(captions.GetIcon(2));
    caption->FindCaptionButton(34000)->setIcon(captions.GetIcon(1));
    status->FindPane(32960)->SetIcon(qv::LoadIconResource(417));
    status->FindPane(32965)->SetIcon(qv::LoadIconResource(575));
    status->FindPane(32958)->SetIcon(qv::LoadIconResource(576));
    layers = new QListWidget;
    for (const char* name : {"Text", "Layer 1", "Background"}) layers->addItem(name);
    // Row 1 is the selected row that the frame test measures, with row 2 as its unselected
    // neighbour.
    layers->setCurrentRow(1);
    layer->setWidget(layers);
    auto* effects = new QListWidget;
    for (const char* name : {"Sunshine", "Lens flare", "Blinds", "Glass tile"}) effects->addItem(name);
    main->setWidget(effects);
    auto* filters = new QListWidget;
    filters->addItem("Mosaic");
    filter->setWidget(filters);
    return 0;
  }
  QMenu* edit = nullptr;
  QListWidget* layers = nullptr;
};

// A document with a picture in it.
void AddPictureDocument(LookFrame& frame, QColor tone) {
  frame.NewDocument();
  // This relies on the new document becoming the active one, and on it being a DemoDoc, since the
  // cast is not checked.
  qv::CMDIChildWnd* doc = frame.MDIGetActive();
  auto* view = static_cast<qvtest::DemoDoc*>(doc)->view;
  // A new QImage has undefined pixels; the gradient fill below covers the whole of it.
  QImage pic(640, 400, QImage::Format_RGB32);
  QPainter p(&pic);
  QLinearGradient sky(0, 0, 0, 400);
  sky.setColorAt(0, tone.lighter(150));
  sky.setColorAt(1, tone.darker(160));
  p.fillRect(pic.rect(), sky);
  p.setBrush(QColor(250, 210, 90));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPoint(480, 110), 50, 50);
  // Painting ends here, before the image is turned into a pixmap.
  p.end();
  auto* label = new QLabel(view);
  label->setPixmap(QPixmap::fromImage(pic));
  label->setAlignment(Qt::AlignCenter);
  (new QVBoxLayout(view))->addWidget(label);
}

// The page whose controls are measured in the sheet test. The pointers stay null until
// CreateControls() has run, so they may be used only after the sheet is created.
class ControlsPage : public qv::CPropertyPage {
 public:
  ControlsPage() : CPropertyPage(301) {}
  void CreateControls() override {
    auto* l = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Width"));
    num = new CQVNumEdit;
    num->SetMinMax(1, 2000);
    num->SetValue(640);
    num->setFixedWidth(90);
    spin = new CQVNumSpinCtrl;
    row->addWidget(num);
    row->addWidget(spin);
    // The spin control starts out in the row layout, but the buddy call is expected to move it
    // inside the edit: the sheet test checks that num is its parent.
    spin->SetBuddy(num);
    row->addStretch();
    l->addLayout(row);
    color = new qv::CColorButton;
    color->SetColor(0x3050C0);
    l->addWidget(color);
    combo = new CQVComboBox;
    combo->AddString("pixels");
    combo->AddString("inches");
    l->addWidget(combo);
    on = new QCheckBox("Preserve aspect ratio");
    off = new QCheckBox("Keep the directory tree");
    // One box is left enabled and one disabled, so the test can compare their texts on the same
    // page.
    off->setEnabled(false);
    l->addWidget(on);
    l->addWidget(off);
    dial = new CRoundSliderCtrl;
    dial->SetPos(45);
    dial->setFixedSize(72, 72);
    l->addWidget(dial);
    flat = new CQVFlatButton;
    SetBmpBTStyle(flat, 171);
    // The size hint is read after the picture is set, so that it can take the picture into
    // account.
    flat->setFixedSize(flat->sizeHint());
    l->addWidget(flat);
    l->addStretch();
  }
  CQVNumEdit* num = nullptr;
  CQVNumSpinCtrl* spin = nullptr;
  qv::CColorButton* color = nullptr;
  CQVComboBox* combo = nullptr;
  QCheckBox *on = nullptr, *off = nullptr;
  CRoundSliderCtrl* dial = nullptr;
  CQVFlatButton* flat = nullptr;
};

// Gives the sheet a second entry in its page list, an unselected row to hold the selected one
// against.
class TextPage : public qv::CPropertyPage {
 public:
  TextPage() : CPropertyPage(302) {}
  void CreateControls() override { (new QVBoxLayout(this))->addWidget(new QLabel("Shadow")); }
};

// Indexed by skin number, in the same order as the names in SkinName(). A new skin needs an entry
// here, or its accent would be an invalid colour.
const QColor kAccents[qv::kSkinCount] = {{128, 128, 128}, {80, 80, 80},  {230, 80, 150}, {180, 150, 80},
                                          {72, 147, 92},   {40, 160, 255}, {100, 80, 180}};

// Each test runs once per skin, with the skin number as its parameter. The application and the
// core are set up once for the suite, while skin and accent are chosen anew before each test.
class LookTest : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    // The application object comes first, as Qt needs it before widgets and pixmaps are made.
    qvtest::App();
    gShots = qEnvironmentVariable("QV_SHOT_DIR");
    if (!gShots.isEmpty()) QDir().mkpath(gShots);
    gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneTools");
  }
  void SetUp() override {
    skin = GetParam();
    // What a program's skin command does: the Qt skin, then the accent.
    gQtSkin.ChangeSkin(skin);
    const QColor a = kAccents[skin];
    CQVVisualManager::GetInstance()->SetAccentColorRGB(a.red(), a.green(), a.blue());
  }
  // The hook set in the message box test refers to that test's local variables. Left in place, it
  // would reach into a finished stack frame the next time a dialog opened.
  void TearDown() override { qv::SetDialogHook(nullptr); }
  const qv::GlobalColors& g() const { return qv::GetGlobalColors(); }

  // A selected row reads, and stands out from the rows around it.
  void ExpectReadableSelection(const QImage& img, const QRect& row, const QColor& around, const char* what) {
    // The row's most frequent colour is taken as the selection, and the pixel furthest from it as
    // the text.
    const QColor back = Background(img, row);
    const QColor ink = Ink(img, row, back);
    EXPECT_GE(ContrastRatio(ink, back), 4.5) << what << " text " << ink.name().toStdString() << " on "
                                             << back.name().toStdString();
    // The selection is a surface beside a surface, so it needs far less contrast than text does.
    EXPECT_GE(ContrastRatio(back, around), 1.4) << what << " selection " << back.name().toStdString()
                                                << " on " << around.name().toStdString();
  }
  // A disabled item's text is greyed against an enabled one's.
  void ExpectGreyed(const QImage& img, const QRect& enabled, const QRect& disabled, const char* what) {
    // Each text is measured against its own background, so a disabled item may also have a
    // different face.
    const QColor backOn = Background(img, enabled), backOff = Background(img, disabled);
    const QColor on = Ink(img, enabled, backOn), off = Ink(img, disabled, backOff);
    EXPECT_NE(on, off) << what;
    // With an enabled text at 8.0, the disabled one has to stay below 5.0, as 8.0 / 1.6 = 5.0.
    EXPECT_GT(ContrastRatio(on, backOn), 1.6 * ContrastRatio(off, backOff))
        << what << " enabled " << on.name().toStdString() << " disabled " << off.name().toStdString();
    // The lower limit: grey text that has all but vanished fails as well.
    EXPECT_GT(ContrastRatio(off, backOff), 1.5) << what << ": still legible";
  }

  int skin = 0;
};

// One picture of the frame is taken near the start, and the checks up to the menu read their
// pixels from it. A change made to the frame after that grab does not show in them. The menu and
// the hovered button get pictures of their own.
TEST_P(LookTest, FrameWithBarsPanesAndDocuments) {
  qv::CWinApp app;
  LookFrame frame;
  // The frame lives on the stack, so it must not delete itself when its window is destroyed.
  frame.m_bAutoDelete = FALSE;
  frame.resize(1200, 760);
  ASSERT_TRUE(frame.Create("Editor"));
  frame.move(0, 0);
  frame.show();
  AddPictureDocument(frame, QColor(60, 120, 200));
  AddPictureDocument(frame, QColor(200, 120, 60));
  // Brings the enabled and checked states of the commands up to date before the picture is taken.
  frame.UpdateCmdUI();
  ASSERT_TRUE(qvtest::WaitUntil([&] { return frame.isVisible() && frame.isActiveWindow(); }, 3000));
  qvtest::Pump(100);
  QImage shot = Grab(&frame);
  Keep(shot, skin, "frame");

  // Toolbars: no button narrower than its picture; one without a picture shows its text.
  int texts = 0;
  // The casts give both entries one type, which the braced list needs.
  for (qv::CToolBar* bar : {static_cast<qv::CToolBar*>(frame.standard), static_cast<qv::CToolBar*>(frame.tools)}) {
    for (int i = 0; i < bar->GetCount(); ++i) {
      auto* b = qobject_cast<QToolButton*>(bar->GetButtonWidget(i));
      // An entry that is not a tool button gives null here and is passed over, as are hidden
      // buttons.
      if (!b || !b->isVisible()) continue;
      SCOPED_TRACE(b->text().toStdString() + " " + std::to_string(bar->GetItemID(i)));
      if (!b->icon().isNull()) {
        // An icon 24 pixels wide, for example, asks for a button of at least 26.
        EXPECT_GE(b->width(), b->iconSize().width() + 2);
        EXPECT_GE(b->height(), b->iconSize().height() + 2);
        // The picture is drawn and can be seen on the bar.
        const QRect r = Within(&frame, b);
        EXPECT_GE(ContrastRatio(Ink(shot, r, Background(shot, r)), Background(shot, r)), 2.5);
      } else {
        EXPECT_FALSE(b->text().isEmpty());
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()));
        // Counts the buttons that fall back to text. A picture that failed to load would raise the
        // count and break the check after the loops.
        ++texts;
      }
    }
  }
  EXPECT_EQ(texts, 1);  // "Brush size"
  // The tools bar stands on the left: its pointer in the middle of it.
  QWidget* pointer = frame.tools->GetButtonWidget(0);
  // Both centres are mapped to the frame before they are compared, since the button and the bar
  // have different origins.
  EXPECT_NEAR(pointer->mapTo(&frame, pointer->rect().center()).x(),
              frame.tools->mapTo(&frame, frame.tools->rect().center()).x(), 3);
  // The checked tool is marked in the skin's selection.
  EXPECT_NEAR(qGray(Background(shot, Within(&frame, pointer).adjusted(3, 3, -3, -3)).rgb()), qGray(g().clrHighlight.rgb()), 3);

  // The caption's title is inset from the edge.
  QLabel* title = frame.caption->findChild<QLabel*>("CaptionTitle");
  // The title is looked up by object name, and the test stops here if it is missing because the
  // pointer is used right after.
  ASSERT_NE(title, nullptr);
  const QRect titleRect = Within(&frame, title);
  const int titleInk = FirstInkColumn(shot, titleRect, Background(shot, titleRect));
  // -1 means that no text was found in the title at all.
  ASSERT_GE(titleInk, 0);
  EXPECT_GE(titleInk - frame.caption->mapTo(&frame, QPoint(0, 0)).x(), 8);
  // The caption has a row of its own across the window, its buttons at the right.
  EXPECT_GE(frame.caption->width(), frame.width() - 4);
  // In a frame 1200 pixels wide, this button has to start at column 1140 or later.
  EXPECT_GE(frame.caption->FindCaptionButton(34000)->mapTo(&frame, QPoint(0, 0)).x(), frame.width() - 60);
  // Taken with the next check, this puts the toolbar in the first row under the caption: not above
  // its lower edge, and less than one toolbar height plus 4 pixels below it.
  EXPECT_LT(frame.standard->y(), frame.caption->y() + frame.caption->height() + 4 + frame.standard->height());
  EXPECT_GE(frame.standard->y(), frame.caption->y() + frame.caption->height());

  // Status texts read from the left of their panes; the zoom steps sit by the slider.
  qv::CStatusBarPane* ready = frame.status->FindPane(32961);
  const QRect readyRect = Within(&frame, ready);
  const int readyInk = FirstInkColumn(shot, readyRect, Background(shot, readyRect));
  // A pane without visible text gives -1, which falls below this limit and fails too.
  EXPECT_GE(readyInk - readyRect.left(), 2);
  EXPECT_LE(readyInk - readyRect.left(), 10);
  const QRect slider = frame.slider->GetSlider()->geometry();
  // The rectangles are compared without mapping, which is right only while slider and buttons
  // share a parent. QRect::right() is the last column inside, so two that touch differ by 1.
  EXPECT_LE(slider.left() - frame.slider->GetStepButton(false)->geometry().right(), 4);
  EXPECT_LE(frame.slider->GetStepButton(true)->geometry().left() - slider.right(), 4);
  for (bool up : {false, true}) {
    QToolButton* step = frame.slider->GetStepButton(up);
    EXPECT_FALSE(step->icon().isNull());
    const QRect r = Within(&frame, step);
    EXPECT_GE(ContrastRatio(Ink(shot, r, Background(shot, r)), Background(shot, r)), 3.0);
  }

  // Document tabs: the active one marked in the accent, close buttons that can be seen.
  QTabBar* tabs = frame.GetMDIClient()->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 2);
  // With exactly two tabs, 1 - current is the other one.
  const int current = tabs->currentIndex();
  const QRect on = Within(&frame, tabs, tabs->tabRect(current));
  const QRect off = Within(&frame, tabs, tabs->tabRect(1 - current));
  // Read at the middle of the tab, one row below its top edge, where the accent line is expected.
  // The inactive tab is read at the same place and must differ.
  const QColor mark(shot.pixel(on.center().x(), on.top() + 1));
  EXPECT_GE(ContrastRatio(mark, Background(shot, on)), 2.0) << mark.name().toStdString();
  EXPECT_NE(QColor(shot.pixel(off.center().x(), off.top() + 1)), mark);
  EXPECT_GE(on.width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(current)) + 24);  // padded
  for (int i = 0; i < 2; ++i) {
    QWidget* close = tabs->tabButton(i, QTabBar::RightSide);
    // tabButton() gives null for a tab without a close button.
    ASSERT_NE(close, nullptr);
    const QRect r = Within(&frame, close);
    EXPECT_GE(ContrastRatio(Ink(shot, r, Background(shot, r)), Background(shot, r)), 3.0) << "close " << i;
  }

  // The layer list's selected row.
  QListWidget* layers = frame.layers;
  // visualItemRect() answers in the viewport's coordinates, so the viewport is mapped and not the
  // list around it.
  const QRect row = Within(&frame, layers->viewport(), layers->visualItemRect(layers->item(1)));
  const QRect other = Within(&frame, layers->viewport(), layers->visualItemRect(layers->item(2)));
  ExpectReadableSelection(shot, row, Background(shot, other), "layer list");

  // Menus: disabled items greyed, the selected one readable, the logo strip clear of the items.
  static_cast<qv::CQVMenu*>(frame.edit)->EnableMenuLogo(18);
  QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight() - QPoint(2, 2));  // not over the menu
  // popup() returns at once, unlike exec(), so the test can go on while the menu is open.
  frame.edit->popup(frame.mapToGlobal(QPoint(60, 60)));
  ASSERT_TRUE(qvtest::WaitUntil([&] { return frame.edit->isVisible(); }, 2000));
  QList<QAction*> items = frame.edit->actions();
  // The item is made active directly, so the check does not depend on where the pointer is.
  frame.edit->setActiveAction(items[0]);  // Undo
  ASSERT_TRUE(qvtest::WaitUntil([&] { return frame.edit->activeAction() == items[0]; }, 2000));
  qvtest::Pump(50);
  QImage menu = Grab(frame.edit);
  Keep(menu, skin, "menu");
  EXPECT_FALSE(items[1]->isEnabled());
  // Copy has a handler and Redo has none, so they serve as the enabled and the disabled item.
  ExpectGreyed(menu, frame.edit->actionGeometry(items[3]), frame.edit->actionGeometry(items[1]), "menu");
  const QRect copy = frame.edit->actionGeometry(items[3]);
  // The logo strip was given a width of 18, and the menu's picture starts at column 0, so items
  // may begin at 18 and their first ink at 26.
  EXPECT_GE(copy.left(), 18);
  EXPECT_GE(FirstInkColumn(menu, copy, Background(menu, copy)), 18 + 8);
  // Undo is the active item; Copy's background stands for the unselected rows around it.
  ExpectReadableSelection(menu, frame.edit->actionGeometry(items[0]), Background(menu, frame.edit->actionGeometry(items[3])),
                          "menu");
  frame.edit->hide();

  // A toolbar button under the pointer: the hover look, neither face nor selection.
  QWidget* zoomOut = frame.standard->GetButtonWidget(frame.standard->CommandToIndex(31012));
  zoomOut->setAttribute(Qt::WA_UnderMouse, true);  // as the pointer's arrival sets it
  zoomOut->update();
  qvtest::Pump(50);
  // The toolbar is grabbed alone, so the button's geometry() fits the picture without mapping.
  QImage hot = Grab(frame.standard);
  const QColor hover = Background(hot, QRect(zoomOut->geometry()).adjusted(2, 2, -2, -2));
  // The hover tint may be faint, but it has to differ from both the bar's face and the colour of a
  // checked tool.
  EXPECT_GE(ContrastRatio(hover, g().clrBarFace), 1.05) << hover.name().toStdString();
  EXPECT_GE(ContrastRatio(hover, g().clrHighlight), 1.05);
  zoomOut->setAttribute(Qt::WA_UnderMouse, false);
  frame.DestroyWindow();
}

// Checks a property sheet that is created without a modal loop, with its first page showing. The
// pages are declared before the sheet, so the sheet is destroyed first, while they still exist.
TEST_P(LookTest, SheetWithControls) {
  ControlsPage controls;
  TextPage text;
  qv::CPropertySheet sheet("Option");
  sheet.AddPage(&controls, "General");
  sheet.AddPage(&text, "Shadow");
  sheet.resize(560, 420);
  ASSERT_TRUE(sheet.Create());
  sheet.move(40, 40);
  ASSERT_TRUE(qvtest::WaitUntil([&] { return sheet.isVisible(); }, 2000));
  qvtest::Pump(100);
  QImage shot = Grab(&sheet);
  Keep(shot, skin, "sheet");

  auto* nav = sheet.findChild<QListWidget*>();
  ASSERT_NE(nav, nullptr);
  // The first page is the selected row, and the second page's row gives the background around it.
  ExpectReadableSelection(shot, Within(&sheet, nav->viewport(), nav->visualItemRect(nav->item(0))),
                          Background(shot, Within(&sheet, nav->viewport(), nav->visualItemRect(nav->item(1)))), "pages");
  // The sheet's buttons carry their command number, written in decimal, as object name.
  QPushButton* apply = sheet.findChild<QPushButton*>(QString::number(qv::ID_APPLY_NOW));
  QPushButton* ok = sheet.findChild<QPushButton*>(QString::number(qv::IDOK));
  ASSERT_NE(apply, nullptr);
  ASSERT_NE(ok, nullptr);
  // Nothing on the pages has been changed yet. The test stops if Apply is enabled, since comparing
  // two enabled buttons would say nothing.
  ASSERT_FALSE(apply->isEnabled());
  ExpectGreyed(shot, Within(&sheet, ok), Within(&sheet, apply), "Apply");
  ExpectGreyed(shot, Within(&sheet, controls.on), Within(&sheet, controls.off), "check box");

  // The spin arrows are the edit's right end.
  EXPECT_EQ(controls.spin->parentWidget(), controls.num);
  // The spin control is the edit's child, so its geometry is already relative to the edit. For the
  // width of 90 its last column has to be 87 or more.
  EXPECT_GE(controls.spin->geometry().right(), controls.num->width() - 3);
  EXPECT_GE(controls.spin->height(), controls.num->height() - 4);
  // The dial stands out from the page, its knob from the dial.
  const QRect dial = Within(&sheet, controls.dial);
  // About 17 pixels from the centre of a dial 72 pixels wide, so the sample lies well inside the
  // disc.
  const QColor face(shot.pixel(dial.center() + QPoint(-12, 12)));
  EXPECT_GE(ContrastRatio(face, Background(shot, dial.adjusted(-8, -8, 8, 8))), 1.08) << face.name().toStdString();
  const QPoint knob = controls.dial->mapTo(&sheet, controls.dial->KnobPoint());
  // Subtracting 2 from the knob's point makes it the middle of the 5 by 5 square that is searched.
  EXPECT_GE(ContrastRatio(Ink(shot, QRect(knob - QPoint(2, 2), QSize(5, 5)), face), face), 2.5);
  // A picture button's generated picture reads on its face.
  const QRect flat = Within(&sheet, controls.flat).adjusted(4, 4, -4, -4);
  // The rectangle was drawn in by 4 pixels on each side, so that the button's border is not taken
  // for its picture.
  EXPECT_GE(ContrastRatio(Ink(shot, flat, Background(shot, flat)), Background(shot, flat)), 2.5);
  sheet.EndDialog(qv::IDCANCEL);
}

// The indicator of a radio button or check box, in img's coordinates.
QRect IndicatorRect(QWidget* top, QAbstractButton* b) {
  // The style is asked for the place instead of assuming one, with the option filled from the
  // widget's own state and size.
  QStyleOptionButton opt;
  opt.initFrom(b);
  const bool radio = qobject_cast<QRadioButton*>(b) != nullptr;
  // Whatever is not a radio button is treated as a check box. The widget is passed along because a
  // style sheet's rules depend on it.
  const QRect r = b->style()->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator,
                                             &opt, b);
  return Within(top, b, r);
}

// Draws each kind of button in its four states on one page, then compares small samples of ring
// and mark between them. List check boxes are measured apart, since they have no widget of their
// own.
TEST_P(LookTest, RadioAndCheckIndicatorsStandOut) {
  QWidget page;
  auto* l = new QVBoxLayout(&page);
  struct Row {
    QAbstractButton* b;
    bool checked, enabled;
  };
  std::vector<Row> rows;
  // Fills rows with four radio buttons and then four check boxes, each four in the order checked,
  // unchecked, disabled checked, disabled unchecked. The measuring loop below relies on this
  // order.
  for (bool radio : {true, false})
    for (auto [checked, enabled] : {std::pair{true, true}, {false, true}, {true, false}, {false, false}}) {
      // Each radio button in a box of its own, so that several can be checked.
      auto* box = new QWidget;
      auto* bl = new QVBoxLayout(box);
      bl->setContentsMargins(0, 0, 0, 0);
      // The cast gives both branches of the conditional a common type.
      QAbstractButton* b = radio ? static_cast<QAbstractButton*>(new QRadioButton("Output Folder"))
                                 : new QCheckBox("Preserve aspect ratio");
      bl->addWidget(b);
      b->setChecked(checked);
      b->setEnabled(enabled);
      l->addWidget(box);
      rows.push_back({b, checked, enabled});
    }
  // A list's check boxes stand on the list, not on the page.
  auto* list = new QListWidget;
  // The checked item becomes row 0 and the unchecked one row 1, as the measurements at the end
  // expect.
  for (Qt::CheckState state : {Qt::Checked, Qt::Unchecked}) {
    auto* item = new QListWidgetItem("Keep the directory tree", list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(state);
  }
  l->addWidget(list);
  page.resize(320, 400);
  // The page is a bare QWidget, so the skin's style sheet is applied by hand, after its children
  // are made and before it shows.
  qv::ApplySkinStyleSheet(&page);
  page.show();
  ASSERT_TRUE(qvtest::WaitUntil([&] { return page.isVisible(); }, 2000));
  qvtest::Pump(50);
  QImage shot = Grab(&page);
  Keep(shot, skin, "indicators");

  const QColor back = Background(shot, page.rect());
  // The ring's or box's left side on its middle row, the mark its middle.
  auto ring = [&](const QRect& ind) {
    // For an indicator with left edge 10 and middle row 20, this samples columns 10 to 12 and rows
    // 19 to 21, enough to meet a thin or softened line.
    return ContrastRatio(Ink(shot, QRect(ind.left(), ind.center().y() - 1, 3, 3), back), back);
  };
  // The mark against the page and against the inside of the unchecked one beside it.
  auto mark = [&](const QRect& ind, const QRect& empty) {
    const QRect mid(ind.center() - QPoint(1, 1), QSize(3, 3));
    // The inside is taken from the unchecked indicator, where no mark covers it, and drawn in by 3
    // pixels to leave out the ring.
    const QColor fill = Background(shot, empty.adjusted(3, 3, -3, -3));
    // The weaker ratio counts: a mark at 5.0 against the page but 2.0 against the inside of its
    // box scores 2.0.
    return std::min(ContrastRatio(Ink(shot, mid, back), back), ContrastRatio(Ink(shot, mid, fill), fill));
  };
  // Each step of four takes one kind of button: rows 0 to 3 are the radio buttons, 4 to 7 the
  // check boxes.
  for (size_t i = 0; i < rows.size(); i += 4) {
    const char* what = qobject_cast<QRadioButton*>(rows[i].b) ? "radio" : "check";
    const QRect on = IndicatorRect(&page, rows[i].b), off = IndicatorRect(&page, rows[i + 1].b);
    const QRect offOn = IndicatorRect(&page, rows[i + 2].b), offOff = IndicatorRect(&page, rows[i + 3].b);
    EXPECT_GE(ring(off), 3.0) << what << " ring on " << back.name().toStdString();
    EXPECT_GE(ring(on), 3.0) << what << " checked ring";
    EXPECT_GE(mark(on, off), 3.0) << what << " mark";
    // Unchecked has no mark in its middle.
    EXPECT_LT(ContrastRatio(Ink(shot, QRect(off.center() - QPoint(1, 1), QSize(3, 3)), back), back), 3.0) << what;
    // Disabled ones are greyed, and still seen.
    EXPECT_GT(ring(off), 1.4 * ring(offOff)) << what << " disabled ring";
    // With the check above, an enabled ring of 4.2 requires a disabled one below 3.0 but not under
    // 1.5.
    EXPECT_GE(ring(offOff), 1.5) << what << " disabled ring";
    // Each mark is held against the unchecked indicator in the same enabled state, since a
    // disabled box may be filled differently.
    EXPECT_GT(mark(on, off), 1.4 * mark(offOn, offOff)) << what << " disabled mark";
    EXPECT_GE(mark(offOn, offOff), 1.5) << what << " disabled mark";
  }
  // Finds a list item's check box by building the style option by hand. Without HasCheckIndicator
  // the style would leave no room for a box.
  auto listCheck = [&](int row) {
    QStyleOptionViewItem opt;
    opt.initFrom(list);
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    opt.rect = list->visualItemRect(list->item(row));
    opt.text = list->item(row)->text();
    return Within(&page, list->viewport(), list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list));
  };
  const QRect checked = listCheck(0), unchecked = listCheck(1);
  // The most frequent colour of the whole viewport, which is the list's own background and may
  // differ from the page's.
  const QColor listBack = Background(shot, Within(&page, list->viewport()));
  // The same 3 by 3 sample at the left edge as for the buttons, here measured against the list.
  const QRect ringAt(unchecked.left(), unchecked.center().y() - 1, 3, 3);
  EXPECT_GE(ContrastRatio(Ink(shot, ringAt, listBack), listBack), 3.0) << "list check on " << listBack.name().toStdString();
  const QRect mid(checked.center() - QPoint(1, 1), QSize(3, 3));
  EXPECT_GE(ContrastRatio(Ink(shot, mid, listBack), listBack), 3.0) << "list check mark";
}

// Checks that the caption buttons keep their order and can be seen, and that the block of tiles
// sits in the middle of the page.
TEST_P(LookTest, TilePage) {
  CQVTileUI tiles;
  tiles.resize(1000, 560);
  tiles.SetSquareSize(QSize(120, 120));
  tiles.SetCaption("Quorvane Tools", g().clrBtnText);
  const struct { UINT id; const char* text; } buttons[] = {{641, "Exit"}, {628, "Help"}, {515, "Setting"}, {520, "Skin"}};
  std::vector<QToolButton*> added;
  // The command number is also the number of the button's picture.
  for (const auto& b : buttons) added.push_back(tiles.AddCaptionButton(b.id, b.text, LoadBitmapRes(b.id)));
  tiles.AddTile("Page design", 586, QColor(37, 113, 235), Qt::white, 0, 8, 1);
  tiles.AddTile("Editor", 238, QColor(82, 52, 172), Qt::white, 0, 3);
  tiles.AddTile("Combine", 239, QColor(37, 113, 235), Qt::white, 0, 9);
  tiles.AddTile("Screen Capture", 630, QColor(211, 72, 39), Qt::white, 1, 16);
  tiles.AddTile("Quorvane Shows", 999, QColor(24, 71, 133), Qt::white, 1, 1, 1);  // no picture
  tiles.ModifyTiles();
  // The animation is stopped before the page shows, so that the picture and the tile rectangles
  // hold still.
  tiles.StopAnimation();
  tiles.show();
  qvtest::Pump(60);
  QImage shot = Grab(&tiles);
  Keep(shot, skin, "tiles");
  // The buttons must run from left to right in the order they were added.
  for (size_t i = 1; i < added.size(); ++i) EXPECT_LT(added[i - 1]->x(), added[i]->x()) << i;
  for (QToolButton* b : added) {
    EXPECT_FALSE(b->icon().isNull());
    const QRect r = Within(&tiles, b);
    EXPECT_GE(ContrastRatio(Ink(shot, r, Background(shot, r)), Background(shot, r)), 3.0) << b->toolTip().toStdString();
  }
  ASSERT_EQ(tiles.GetTileCount(), 5);
  QRect used;
  // Joins all tile rectangles into one; the empty rectangle it starts from adds nothing.
  for (int i = 0; i < tiles.GetTileCount(); ++i) used |= tiles.GetTile(i)->m_rect;
  // The left margin equals the right one within 2 pixels. On a page 1000 wide, tiles from column
  // 100 to 899 leave 100 on both sides.
  EXPECT_NEAR(used.left(), tiles.width() - 1 - used.right(), 2);
}

TEST_P(LookTest, MessageBoxAndNotice) {
  QImage box;
  QPixmap icon;
  // The hook stands in for the user: it shows the dialog, takes its picture and returns the
  // answer. The box and icon are declared outside so that they outlast the dialog.
  qv::SetDialogHook([&](QDialog* dlg) {
    dlg->show();
    qvtest::Pump(80);
    box = Grab(dlg);
    // If no label has this name, icon stays null and the assertion after the call stops the test.
    if (auto* label = dlg->findChild<QLabel*>("qt_msgboxex_icon_label")) icon = label->pixmap(Qt::ReturnByValue);
    return qv::IDNO;
  });
  EXPECT_EQ(qv::UiMessageBox(nullptr, "Do you want to exit ?", "Quorvane Tools", qv::MB_YESNO | qv::MB_ICONQUESTION),
            qv::IDNO);
  Keep(box, skin, "question");
  ASSERT_FALSE(icon.isNull());
  // The question icon is the suite's own, drawn for this skin.
  const QImage ours = qv::LineIcon("help").pixmap(icon.size()).toImage().convertToFormat(QImage::Format_ARGB32);
  // Both pictures are brought to the same format first, so that the comparison is of pixels alone.
  EXPECT_EQ(icon.toImage().convertToFormat(QImage::Format_ARGB32), ours);

  // A notice over a window: its accent border and its shadow show.
  QWidget back;
  // Fills the window with its palette's Window colour, which is what face below stands for.
  back.setAutoFillBackground(true);
  back.resize(500, 300);
  back.move(100, 100);
  back.show();
  ASSERT_TRUE(qvtest::WaitUntil([&] { return back.isVisible(); }, 2000));
  qvtest::Pump(100);
  const QPoint at(200, 180);
  CPopupNotifyWnd* notice = PopupNotifyWnd(QStringLiteral("Copy to clipboard"), 5, qv::LineIcon("copy"), &at);
  ASSERT_NE(notice, nullptr);
  ASSERT_TRUE(qvtest::WaitUntil([&] { return notice->isVisible(); }, 2000));
  qvtest::Pump(150);
  // The screen itself is read, because the shadow can only be judged together with the window
  // underneath it.
  QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  // The card's rectangle is relative to the notice, so the window's position moves it to screen
  // coordinates.
  const QRect card = notice->GetCardRect().translated(notice->pos());
  Keep(screen.copy(card.adjusted(-40, -40, 40, 40)), skin, "notice");
  const QColor face = back.palette().color(QPalette::Window);
  EXPECT_GE(ContrastRatio(QColor(screen.pixel(card.left() + 1, card.center().y())), face), 1.6);
  EXPECT_GE(ContrastRatio(QColor(screen.pixel(card.center().x(), card.top())), g().clrBtnFace), 1.3);
  // Three rows below the card's last one, where the shadow has to darken the window behind.
  const QColor shadow(screen.pixel(card.center().x(), card.bottom() + 3));
  EXPECT_LT(qGray(shadow.rgb()), qGray(face.rgb())) << shadow.name().toStdString();
  // Closes the notice, so that it is not still on the screen when the test runs for the next skin.
  CloseAllPopupWnd();
}

// Shows two of the core's dialogs and checks their title bars, the space left around the resize
// controls, and the selected row of the language list.
TEST_P(LookTest, CoreDialogsShowTheirTitlesAndIcons) {
  CDlgEditorResize resize;
  // The sizes are filled in before InitValue() is called.
  resize.baseWidth = 4000;
  resize.baseHeight = 3000;
  resize.widthValue = 4000;
  resize.heightValue = 3000;
  resize.InitValue();
  resize.move(60, 60);
  resize.show();
  CDlgLangList langs;
  langs.setIcon("MultiLanguage64.png");
  // With no languages listed, a row is made up, so that there is a row 0 to select and measure.
  if (langs.tableWidgetLang->rowCount() == 0) {
    langs.tableWidgetLang->setRowCount(1);
    langs.tableWidgetLang->setItem(0, 0, new QTableWidgetItem("English"));
    langs.tableWidgetLang->setItem(0, 1, new QTableWidgetItem("English"));
  }
  langs.tableWidgetLang->selectRow(0);
  langs.move(660, 60);
  langs.show();
  ASSERT_TRUE(qvtest::WaitUntil([&] { return resize.isVisible() && langs.isVisible(); }, 2000));
  qvtest::Pump(100);
  QImage a = Grab(&resize), b = Grab(&langs);
  Keep(a, skin, "resize");
  Keep(b, skin, "languages");
  for (RZDialog* d : {static_cast<RZDialog*>(&resize), static_cast<RZDialog*>(&langs)}) {
    EXPECT_FALSE(d->titleBar()->text().isEmpty()) << d->objectName().toStdString();
    EXPECT_FALSE(d->titleBar()->iconLabel()->pixmap(Qt::ReturnByValue).isNull()) << d->objectName().toStdString();
  }
  EXPECT_EQ(resize.titleBar()->text(), QString("Resize"));
  // No wide empty band below or beside the controls.
  int right = 0, bottom = 0;
  // Only direct children are taken, because their geometry is in the dialog's own coordinates. The
  // title bar and hidden controls are left out of the sum.
  for (QWidget* w : resize.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (w == resize.titleBar() || !w->isVisible()) continue;
    right = std::max(right, w->geometry().right());
    bottom = std::max(bottom, w->geometry().bottom());
  }
  // In a dialog 300 high whose lowest control ends at row 280, 300 - 1 - 280 = 19 rows are free,
  // which passes.
  EXPECT_LE(resize.height() - 1 - bottom, 24);
  EXPECT_LE(resize.width() - 1 - right, 24);
  const QTableWidget* table = langs.tableWidgetLang;
  const QRect row = Within(&langs, table->viewport(), table->visualItemRect(table->item(0, 0)));
  // The palette's base colour serves as the surroundings, since the list may hold a single row and
  // so have no neighbour to compare with.
  ExpectReadableSelection(b, row, table->palette().color(QPalette::Base), "language list");
  resize.hide();
  langs.hide();
}

// Turns the skin number into the last part of the test's name, as in Skins/LookTest.TilePage/Pink.
// GoogleTest accepts only letters, digits and underscores here, and the names must be unique and
// cover each skin number.
std::string SkinName(const ::testing::TestParamInfo<int>& i) {
  static const char* names[] = {"White", "Black", "Pink", "Yellow", "Green", "Blue", "Purple"};
  return names[i.param];
}

// Range() leaves out its end, so the skins run from 0 to kSkinCount - 1.
INSTANTIATE_TEST_SUITE_P(Skins, LookTest, ::testing::Range(0, qv::kSkinCount), SkinName);

}  // namespace
