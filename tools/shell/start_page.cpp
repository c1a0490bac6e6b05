/*
 * Builds and runs the start page, the tile window from which the suite's tools and companion
 * programs are opened. CreateStartPage sizes the page, then OnCreate adds tiles, caption buttons,
 * hot keys and tray icon. A tile click is queued to OnTileClick, which checks availability, hides
 * the page and opens a tool, or runs a program and waits for it in RunAndWait. Captures from tile,
 * tray and hot keys meet in HideAndCapture. While m_bWaitingForProgram is set, tiles, hot keys and
 * tray clicks are ignored; OnDestroy gives back what OnCreate registered.
 */
#include "tools/shell/start_page.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <memory>

#include "core/nrcore.h"
#include "foundation/convert.h"
#include "foundation/pathfunc.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/ui/global_hotkey.h"
#include "platform/ui/menu.h"
#include "platform/ui/skin.h"
#include "platform/ui/toolbar_images.h"
#include "platform/win/registry.h"
#include "tools/shell/options_sheet.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/session_watch.h"

const WCHAR kMainFrameClass[] = u"QuorvaneMainFrame";

namespace {

// A null pointer gives an empty string, so the null text of a table row can pass through here.
QString Q(const WCHAR* s) { return QString::fromUtf16(s ? s : u""); }
QString Tr(const WCHAR* s) { return Q(gMultiLanguage.TranslateString(s)); }

constexpr UINT kTimerAnimation = 3;
// A shown page leaving the screen before a capture freezes it: how often its
// place is looked at, and the longest wait.
constexpr int kPageWatchMs = 15;
constexpr int kPageLeavesScreenMs = 400;

// One row describes a tile for two passes: AddTiles takes number, picture, colour, group and
// width, and UpdateTexts later fills in the words. The split tile's text is null as well, because
// SplitTileHeader joins its header from two translated words.
struct TileRow {
  UINT number;
  UINT picture;
  bool animated;
  QRgb back;
  int group;
  bool wide;
  const WCHAR* text;  // null: the capture tile, whose text carries its hot key
  bool header;        // the text is the tile's header (else its text line)
};

const TileRow kTileTable[] = {
    {TILE_PAGE, 586, true, qRgb(37, 113, 235), 0, true, u"Page design", true},
    {TILE_EDITOR, 238, false, qRgb(82, 52, 172), 0, false, u"Editor", true},
    {TILE_COMBINE, 547, false, qRgb(37, 113, 235), 0, false, u"Combine", true},
    {TILE_BROWSER, 230, true, qRgb(24, 71, 133), 0, true, u"Quorvane Shows", true},
    {TILE_BATCH, 551, false, qRgb(24, 71, 133), 0, false, u"Batch", true},
    {TILE_IMPORT, 718, false, qRgb(24, 71, 133), 0, false, u"Import", true},
    {TILE_EFFECT, 582, false, qRgb(172, 25, 61), 1, true, u"Effect", true},
    {TILE_COSMET, 305, false, qRgb(215, 110, 140), 1, false, u"Cosmetology", true},
    {TILE_CUTOUT, 676, true, qRgb(172, 25, 61), 1, false, u"Cutout", true},
    {TILE_ANIMATION, 681, false, qRgb(0, 128, 128), 1, false, u"Animation", true},
    {TILE_ERASE, 689, false, qRgb(172, 25, 61), 1, false, u"Erase", true},
    {TILE_CAPTURE, 630, false, qRgb(211, 72, 39), 1, false, nullptr, false},
    {TILE_RECORDER, 703, false, qRgb(211, 72, 39), 1, false, u"Screen Record", false},
    {TILE_SPLIT, 549, false, qRgb(0, 156, 174), 1, true, nullptr, true},
    {TILE_CAMERA, 658, false, qRgb(112, 55, 70), 1, false, u"Camera", true},
    {TILE_PRINT, 736, false, qRgb(112, 55, 70), 1, false, u"Print", true},
};

// The maker's other program: shown only when it is not installed.
const TileRow kMakerTile = {TILE_MAKER, 519, false, qRgb(0, 0, 0), 1, false, u"Kalvimark", true};

// Which tool window a tile opens, for the tiles that open one.
bool TileTool(UINT number, ToolKind* kind) {
  // kind is written only when the result is true, so callers test the result first. Four tiles map
  // to Effect and therefore share one availability answer; tiles in the default branch, such as
  // the camera, are opened without that check.
  switch (number) {
    case TILE_PAGE: *kind = ToolKind::Page; return true;
    case TILE_EDITOR: *kind = ToolKind::Editor; return true;
    case TILE_COMBINE: *kind = ToolKind::Combine; return true;
    case TILE_EFFECT:
    case TILE_COSMET:
    case TILE_CUTOUT:
    case TILE_ERASE: *kind = ToolKind::Effect; return true;
    case TILE_ANIMATION: *kind = ToolKind::Animation; return true;
    case TILE_CAPTURE: *kind = ToolKind::Capture; return true;
    case TILE_SPLIT: *kind = ToolKind::Split; return true;
    default: return false;
  }
}

// "%s && %s" with Crop and Split: the doubled ampersand shows one.
QString SplitTileHeader() { return Tr(u"Crop") + QStringLiteral(" & ") + Tr(u"Split"); }

}  // namespace

// Size and place ---------------------------------------------------------------

CMainFrameStartPage::Geometry CMainFrameStartPage::CalcGeometry(int h, const QRect& workArea) {
  // The first matching step wins, from the icon font height h down to the work area. With h = 16
  // and an area of 1920 x 1040 the second step gives a 1190 x 850 window at (365, 95). With h = 12
  // and 1366 x 728 the third gives 1006 x 718 at (180, 5).
  const int W = workArea.width(), H = workArea.height();
  Geometry g;
  if (h >= 26) {
    g.window = QSize(2048, 1460);
    g.tile = QSize(310, 300);
  } else if (h >= 15 && H >= 850) {
    g.window = QSize(1190, 850);
    g.tile = QSize(175, 165);
  } else if (W > 1024 && H >= 718) {
    g.window = QSize(1006, 718);
    g.tile = QSize(155, 145);
  } else {
    g.window = QSize(910, 650);
    g.tile = QSize(135, 128);
  }
  // Centred from the screen's origin, never left of or above it.
  g.topLeft = QPoint(std::max(0, (W - g.window.width()) / 2), std::max(0, (H - g.window.height()) / 2));
  return g;
}

// OnCreate lays the tiles out from m_sizeTile and the window size, so both are set before Create.
// m_pStartPage is already set during creation and is taken back on failure; m_pMainWnd is set only
// after success.
bool CQuorvaneToolsApp::CreateStartPage() {
  QScreen* screen = QGuiApplication::primaryScreen();
  QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
  CMainFrameStartPage::Geometry g = CMainFrameStartPage::CalcGeometry(m_nIconFontHeight, work);
  auto* page = new CMainFrameStartPage;
  page->m_sizeTile = g.tile;
  page->setFixedSize(g.window);
  page->move(g.topLeft);
  m_pStartPage = page;
  if (!page->Create(Tr(u"Quorvane Tools"))) {
    m_pStartPage = nullptr;
    delete page;
    return false;
  }
  m_pMainWnd = page;
  return true;
}

// Construction ----------------------------------------------------------------

CMainFrameStartPage::CMainFrameStartPage() {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setObjectName(QStringLiteral("StartPage"));
  SetWorkspaceBase(u"StartPage Settings");

  // These handlers serve the tray and setting menus, whose items carry the same ids.
  // HideAndCapture(-1) leaves the capture's save mode as it is.
  OnCommand(ID_TRAY_CAPTURE, [this] {
    if (!theToolsApp.IsToolAvailable(ToolKind::Capture)) return theToolsApp.ShowNotAvailable(ToolKind::Capture);
    HideAndCapture(-1);
  });
  OnCommand(ID_TRAY_SHOW, [this] {
    raise();
    activateWindow();
    ShowPage(SW_SHOW);
    m_bShowAfterCapture = 1;
  });
  OnCommand(ID_OPTION, [this] { ShowOptions(false); });
  OnCommand(ID_TRAY_EXIT, [this] {
    // Exit is refused while an update downloads; the page and its tray icon then stay as they are.
    if (theToolsApp.m_query.m_bDownloading) {
      MyMessageBox(Tr(u"Software is updating!"), this, QVMB_INFO);
      return;
    }
    RemoveTrayIcon();
    DestroyWindow();
  });
  OnCommand(ID_CHECK_NEW_VERSION, [] { theToolsApp.m_query.CheckUpdate(true); });
}

CMainFrameStartPage::~CMainFrameStartPage() {
  // The tray icon is created without a QObject parent, so nothing else would delete it if the page
  // goes while it still exists.
  if (m_trayIcon) delete m_trayIcon.data();
}

int CMainFrameStartPage::OnCreate() {
  if (qv::CFrameWnd::OnCreate() == -1) return -1;
  SetWindowClassName(kMainFrameClass);
  theToolsApp.m_query.SetMainWnd(GetSafeHwnd());
  if (!theToolsApp.m_hIcon.isNull()) setWindowIcon(theToolsApp.m_hIcon);

  m_tiles = new CQVTileUI(this);
  m_tiles->setObjectName(QStringLiteral("1"));
  setCentralWidget(m_tiles);
  m_tiles->resize(size());  // laid out for the page's size before it first shows
  m_tiles->SetSquareSize(m_sizeTile);
  // Gap and margin grow with the tile: a width of 175 gives 6 and 17, a width of 310 gives 11 and
  // 31. The lower limits of 4 and 10 hold for small tiles.
  m_tiles->SetGap(std::max(4, m_sizeTile.width() / 26));
  m_tiles->SetMargin(std::max(10, m_sizeTile.width() / 10));
  m_tiles->SetFitRowsToHeight(true);
  m_tiles->onTileClicked = [this](qv::CTile* t) {
    // Later: the click must not run inside the tile control's mouse handling
    // while a modal loop or another window starts.
    const UINT number = t->m_nNumber;
    // Only the number is carried over, not the tile pointer, so the queued call does not depend on
    // the tile still existing. With the page as context, Qt drops the call if the page is
    // destroyed first.
    QMetaObject::invokeMethod(this, [this, number] { OnTileClick(number); }, Qt::QueuedConnection);
  };
  m_tiles->onCaptionButton = [this](UINT id) { OnCaptionButtonClick(id); };

  theToolsApp.RegisterCaptureHotKeys();

  m_clrCaption = Qt::black;
  m_tiles->SetCaption(Tr(u"Quorvane Tools"), m_clrCaption);
  const struct {
    UINT id;
    UINT image;
    const WCHAR* text;
  } buttons[] = {{ID_CAPTION_EXIT, 641, u"Exit"},
                 {ID_CAPTION_HELP, 628, u"Help"},
                 {ID_CAPTION_SETTING, 515, u"Setting"},
                 {ID_CAPTION_SKIN, 520, u"Skin"}};
  for (const auto& b : buttons) m_tiles->AddCaptionButton(b.id, Tr(b.text), LoadBitmapRes(b.image));

  AddTiles();
  m_tiles->ModifyTiles();
  m_tiles->StopAnimation();  // runs while the page is shown
  m_logoImage = LoadBitmapRes(581);
  UpdateTexts();

  int skin = theCfg.GetInt(nullptr, u"Skin", 1);
  // A stored number of 7 or more falls back to skin 1. ApplySkin comes before ChangeSkin because
  // ChangeSkin picks the background and caption colour from the application's current skin.
  if (skin >= 7) skin = 1;
  theToolsApp.ApplySkin(skin);
  ChangeSkin();

  if (!theToolsApp.m_bSecondInstance) AddTrayIcon(m_strTrayTip, m_nTrayIconId);

  WatchSession(this);
  return 0;
}

void CMainFrameStartPage::AddTiles() {
  // Pictures are drawn large; on the page they take about half a tile's height.
  const int pictureHeight = m_sizeTile.height() * 48 / 100;
  // Scaling to a height keeps the proportions. A tile height of 165 gives pictures 79 pixels high,
  // and one of 300 gives 144. Null pictures and those already at that height are left alone.
  auto fit = [pictureHeight](QPixmap& pm) {
    if (!pm.isNull() && pm.height() != pictureHeight) pm = pm.scaledToHeight(pictureHeight, Qt::SmoothTransformation);
  };
  auto add = [&](const TileRow& row) {
    CQVWinTile* tile =
        m_tiles->AddTile(QString(), row.picture, QColor(row.back), Qt::white, row.group, row.number, row.wide ? 1 : 0, 0);
    if (!tile) return;
    if (row.animated) tile->SetAnimationRes(row.picture, 2);
    fit(tile->m_picture);
    // The animation frames get the same height as the still picture, otherwise the tile's picture
    // would change size as it animates.
    for (QPixmap& frame : tile->m_frames) fit(frame);
  };
  for (const TileRow& row : kTileTable) add(row);
  HKEY key = nullptr;
  // Whether the key opens is the whole test and no value is read from it. Any failure to open it,
  // not just a missing key, adds the tile.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nortaven\\Kalvimark", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    RegCloseKey(key);
  } else {
    add(kMakerTile);
  }
}

CQVWinTile* CMainFrameStartPage::GetTile(UINT number) const {
  // The cast relies on the page's tiles being made by AddTile, which returns CQVWinTile. The
  // result is null before OnCreate has made the tile control, or when no tile has the number.
  return m_tiles ? static_cast<CQVWinTile*>(m_tiles->FindTile(number)) : nullptr;
}

// Showing, texts, skin --------------------------------------------------------------

void CMainFrameStartPage::ShowPage(int showCommand) {
  // SW_HIDE is the one command told apart; every other value restores, shows and activates the
  // page. Timer and animation are stopped with the hiding so that a hidden page does no drawing
  // work.
  if (showCommand == SW_HIDE) {
    hide();
    KillTimer(kTimerAnimation);
    if (m_tiles) m_tiles->StopAnimation();
    return;
  }
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
  // Animated tiles change their picture every six seconds, fading for one.
  SetTimer(kTimerAnimation, 3000);
  if (m_tiles) m_tiles->StartAnimation(6000, 1000);
}

// Writes the translated words into title, caption, tiles and menus. AddTiles creates the tiles
// without text, so OnCreate has to call this after it. It replaces texts in place and can be run
// again.
void CMainFrameStartPage::UpdateTexts() {
  QString title = Tr(u"Quorvane Tools") + QStringLiteral(" x64 ") + Q(kToolsVersion);
  // When pictures are waiting to be opened, the title also names the first of them after the word
  // Open.
  if (const TStringList* pending = theToolsApp.PendingPictures())
    title += QStringLiteral("   ") + Tr(u"Open") + QLatin1Char(' ') + Q(TStringList::GetAt(pending->GetFirst()).c_str());
  setWindowTitle(title);
  if (!m_tiles) return;
  m_tiles->SetCaption(Tr(u"Quorvane Tools"), m_tiles->GetCaptionColor());
  const struct {
    UINT id;
    const WCHAR* text;
  } buttons[] = {{ID_CAPTION_SKIN, u"Skin"}, {ID_CAPTION_SETTING, u"Setting"}, {ID_CAPTION_HELP, u"Help"},
                 {ID_CAPTION_EXIT, u"Exit"}};
  for (const auto& b : buttons) {
    // The buttons are found by their id written as object name. One whose picture did not load
    // shows its word instead of an icon.
    if (auto* button = m_tiles->findChild<QToolButton*>(QString::number(b.id))) {
      button->setToolTip(Tr(b.text));
      if (button->icon().isNull()) button->setText(Tr(b.text));
    }
  }
  auto apply = [this](const TileRow& row) {
    qv::CTile* tile = m_tiles->FindTile(row.number);
    if (!tile) return;
    QString text = row.number == TILE_SPLIT ? SplitTileHeader() : Tr(row.text);
    if (row.header)
      tile->m_strName = text;
    else
      tile->m_strText = text;
  };
  // Of the two rows without text, the split tile is let through because apply builds its header.
  // The capture tile is left to UpdateCaptureTileText below.
  for (const TileRow& row : kTileTable) {
    if (row.text || row.number == TILE_SPLIT) apply(row);
  }
  // If the maker tile was not added, FindTile returns null and apply does nothing.
  apply(kMakerTile);
  UpdateCaptureTileText();

  qv::CContextMenuManager* menus = qv::GetContextMenuManager();
  const struct {
    UINT menu;
    UINT id;
    const WCHAR* text;
  } items[] = {
      {IDR_MENU_SKIN, 32824, u"White"},       {IDR_MENU_SKIN, 32851, u"Pink"},
      {IDR_MENU_SKIN, 33120, u"Yellow"},      {IDR_MENU_SKIN, 33121, u"Green"},
      {IDR_MENU_SKIN, 32830, u"Blue"},        {IDR_MENU_SKIN, 32908, u"Purple"},
      {IDR_MENU_SKIN, 33178, u"Black"},       {IDR_MENU_SETTING, ID_OPTION, u"Option"},
      {IDR_MENU_SETTING, 32813, u"Language"}, {IDR_MENU_SETTING, ID_CHECK_NEW_VERSION, u"Check New Version"},
      {IDR_MENU_HELP, 33268, u"Homepage"},    {IDR_MENU_HELP, 33225, u"Help"},
      {IDR_MENU_HELP, 33203, u"Bug Report"},  {IDR_MENU_HELP, 57664, u"About"},
      {IDR_MENU_TRAY, ID_TRAY_CAPTURE, u"Capture"}, {IDR_MENU_TRAY, ID_TRAY_SHOW, u"Show Start Page"},
      {IDR_MENU_TRAY, ID_OPTION, u"Option"},  {IDR_MENU_TRAY, ID_TRAY_EXIT, u"Exit"},
  };
  for (const auto& item : items) qv::SetMenuItemText(menus->GetMenuById(item.menu), item.id, Tr(item.text));
  update();
}

void CMainFrameStartPage::UpdateCaptureTileText() {
  qv::CTile* tile = m_tiles ? m_tiles->FindTile(TILE_CAPTURE) : nullptr;
  if (!tile) return;
  // The hot key goes on a second line under the name; without a key text the name stands alone.
  // ShowOptions calls this again because the key may have been changed there.
  QString text = Tr(u"Screen Capture");
  TStringW key = HotKeyToText(static_cast<DWORD>(theToolsApp.m_capture.Hotkey));
  if (!key.IsEmpty()) text += QLatin1Char('\n') + Q(key.c_str());
  tile->m_strText = text;
  m_tiles->update();
}

void CMainFrameStartPage::HideAndCapture(int saveMode) {
  if (m_bCapturePending) return;  // already on its way
  const bool shown = isVisible();
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = frameGeometry();
  auto look = [screen, area] {
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
  };
  // The page's look is taken before it is hidden, for comparison afterwards. A null image means
  // the page was not on the screen or there is no screen, and the capture starts at once.
  const QImage page = shown && screen ? look() : QImage();
  ShowPage(SW_HIDE);
  auto start = [saveMode] {
    theToolsApp.StartScreenCapture();
    // 0 and 1 come from the two hot keys; -1, from the tile and the tray, skips this call. The
    // frame is tested because opening the capture may have left none.
    if (saveMode >= 0 && theToolsApp.m_pCaptureFrame) theToolsApp.m_pCaptureFrame->SetSaveMode(saveMode);
  };
  if (page.isNull()) return start();
  // Frozen at once, the screen would still show the page: the X server has
  // to unmap it and the windows beneath have to draw themselves again. Its
  // place is watched until it no longer shows the page and has settled.
  m_bCapturePending = true;
  // The timer is the page's child, so a page destroyed during the wait takes the timer with it and
  // no capture starts.
  auto* watch = new QTimer(this);
  auto clock = std::make_shared<QElapsedTimer>();
  auto last = std::make_shared<QImage>();
  clock->start();
  QObject::connect(watch, &QTimer::timeout, this, [this, watch, clock, last, look, page, start] {
    const QImage now = look();
    // Two looks in a row must agree and differ from the page. The first look has only the empty
    // image to compare with, so the earliest start is the second tick, after about 30 ms. If the
    // area never settles, for example over a playing video, the first tick at or after 400 ms
    // starts the capture anyway.
    const bool gone = now != page && now == *last;
    *last = now;
    if (!gone && clock->elapsed() < kPageLeavesScreenMs) return;
    watch->stop();
    // This runs inside the timer's own signal, so the timer is deleted later from the event loop
    // and not here, where its captured values are still in use.
    watch->deleteLater();
    m_bCapturePending = false;
    start();
  });
  watch->start(kPageWatchMs);
}

void CMainFrameStartPage::ChangeSkin() {
  const int skin = theToolsApp.m_nSkin;
  TStringW path = GetQVDataFolder(u"Data/StartPage/");
  path += SkinBackgroundName(skin);
  m_strBackground = Q(path.c_str());
  // Decoded at the page's size: the page draws it on every repaint.
  QImageReader reader(m_strBackground);
  // The tile control's size counts because it draws the background. The scaled size must be set
  // before read(); an empty size leaves the picture at its own size.
  QSize size = m_tiles ? m_tiles->size() : this->size();
  if (!size.isEmpty()) reader.setScaledSize(size);
  QPixmap background = QPixmap::fromImage(reader.read());
  // Skin 0 takes a black caption, skin 3 the theme's caption colour, and the rest white. The
  // colour is handed to the tile control, from which UpdateTexts reads it back when it renews the
  // caption.
  if (skin == 0)
    m_clrCaption = Qt::black;
  else if (skin == 3)
    m_clrCaption = qv::GetGlobalColors().clrCaptionText;
  else
    m_clrCaption = Qt::white;
  if (!m_tiles) return;
  m_tiles->SetBackgroundPicture(background);
  m_tiles->SetCaption(m_tiles->GetCaption(), m_clrCaption);
  m_tiles->ChangeSkin();
  m_tiles->update();
}

// Tiles and caption buttons ----------------------------------------------------------

void CMainFrameStartPage::RunAndWait(const WCHAR* program, const WCHAR* parameters) {
  ShowPage(SW_HIDE);
  const TStringW& folder = theToolsApp.m_strProgramFolder;
  QString exe = Q(folder.c_str()) + Q(program);
  QStringList args;
  // The parameter text is passed as one argument and is not split at spaces, so "/batch" arrives
  // as a single switch. Null or empty text passes no argument.
  if (parameters && *parameters) args << Q(parameters);
  QProcess process;
  process.setProgram(exe);
  process.setArguments(args);
  process.setWorkingDirectory(Q(folder.c_str()));
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start();
  // Blocks for up to ten seconds until the program has started. On failure the page comes back
  // before any window has been disabled.
  if (!process.waitForStarted(10000)) {
    ShowPage(SW_SHOW);
    return;
  }
  // The suite's windows take no input while the program runs; they still paint.
  QList<QPointer<QWidget>> disabled;
  // Only windows enabled now are remembered, so one that was already disabled stays so afterwards.
  // The guarded pointers turn null if a window is deleted during the wait.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isEnabled()) {
      disabled << w;
      w->setEnabled(false);
    }
  }
  // The loop below still delivers queued calls, hot keys and tray events, which disabling windows
  // does not stop; their handlers check this flag.
  m_bWaitingForProgram = true;
  QEventLoop loop;
  QObject::connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
  // If the program has already ended, its finished signal will not come again and the loop would
  // never quit, so the state is tested first.
  if (process.state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
  m_bWaitingForProgram = false;
  for (QPointer<QWidget>& w : disabled) {
    if (w) w->setEnabled(true);
  }
  ShowPage(SW_SHOW);
}

void CMainFrameStartPage::RunBrowserWith(const WCHAR* switchText) { RunAndWait(u"QuorvaneShowsX64", switchText); }

void CMainFrameStartPage::OnTileClick(UINT number) {
  // Clicks arrive through the event queue, so one made just before a program started can be
  // delivered while RunAndWait is waiting.
  if (m_bWaitingForProgram) return;
  ToolKind kind;
  if (TileTool(number, &kind) && !theToolsApp.IsToolAvailable(kind)) {
    theToolsApp.ShowNotAvailable(kind);
    return;
  }
  CQuorvaneToolsApp& app = theToolsApp;
  switch (number) {
    case TILE_PAGE:
      ShowPage(SW_HIDE);
      app.OpenPageTool();
      break;
    case TILE_EDITOR:
      ShowPage(SW_HIDE);
      app.OpenEditor();
      break;
    case TILE_COMBINE:
      ShowPage(SW_HIDE);
      app.OpenCombineTool();
      // After opening a tool the frame pointer is tested before the extra step, since there may be
      // no frame. The cutout, animation and erase cases do the same.
      if (app.m_pCombineFrame) app.m_pCombineFrame->RebuildLayout();
      break;
    case TILE_BROWSER: RunAndWait(u"QuorvaneShowsX64", nullptr); break;
    case TILE_BATCH: RunBrowserWith(u"/batch"); break;
    case TILE_IMPORT: RunBrowserWith(u"/import"); break;
    case TILE_EFFECT:
      ShowPage(SW_HIDE);
      app.OpenEffectTool();
      break;
    case TILE_COSMET:
      ShowPage(SW_HIDE);
      app.OpenCosmetTool();
      break;
    case TILE_CUTOUT:
      ShowPage(SW_HIDE);
      app.OpenEffectTool();
      if (app.m_pEffectFrame) app.m_pEffectFrame->OpenPictureForCutout();
      break;
    case TILE_ANIMATION:
      ShowPage(SW_HIDE);
      app.OpenAnimationTool();
      if (app.m_pAnimationFrame) app.m_pAnimationFrame->ClearCanvas();
      break;
    case TILE_ERASE:
      ShowPage(SW_HIDE);
      app.OpenEffectTool();
      if (app.m_pEffectFrame) app.m_pEffectFrame->OpenPictureForInPaint();
      break;
    case TILE_CAPTURE:
      // Set to 1 here and where the tray brings the page up, and to 0 when closing hides the page.
      m_bShowAfterCapture = 1;
      HideAndCapture(-1);
      break;
    case TILE_RECORDER: RunAndWait(u"QuorvaneRecordX64", nullptr); break;
    case TILE_SPLIT:
      ShowPage(SW_HIDE);
      app.OpenSplitTool();
      break;
    // Camera and printing are opened with the page left on the screen, unlike the tool windows
    // above.
    case TILE_CAMERA: app.OpenCamera(); break;
    case TILE_PRINT: app.PrintPictures(); break;
    case TILE_MAKER: {
      QString site = CQuorvaneToolsApp::GetLinkSetting(u"MakerSite");
      if (CQuorvaneToolsApp::LinkIsSet(site)) QDesktopServices::openUrl(QUrl::fromUserInput(site));
      break;
    }
    default: break;
  }
}

void CMainFrameStartPage::OnCaptionButtonClick(UINT id) {
  if (id == ID_CAPTION_EXIT) {
    if (MyMessageBox(Tr(u"Do you want to exit ?"), this, QVMB_YESNO) != qv::IDYES) return;
    // Tested after the question, so a download that began while the box was open still stops the
    // exit.
    if (theToolsApp.m_query.m_bDownloading) {
      MyMessageBox(Tr(u"Software is updating!\n"), this, QVMB_INFO);
      return;
    }
    DestroyWindow();
    return;
  }
  UINT menu = 0;
  if (id == ID_CAPTION_HELP) menu = IDR_MENU_HELP;
  if (id == ID_CAPTION_SETTING) menu = IDR_MENU_SETTING;
  if (id == ID_CAPTION_SKIN) menu = IDR_MENU_SKIN;
  if (!menu || !m_tiles) return;
  auto* button = m_tiles->findChild<QToolButton*>(QString::number(id));
  // The menu opens at the button's lower left corner, moved 10 right and 5 up: a corner at (100,
  // 40) gives (110, 35). Without a button the mouse position is used.
  QPoint at = button ? button->mapToGlobal(button->rect().bottomLeft()) : QCursor::pos();
  qv::GetContextMenuManager()->ShowPopupMenu(menu, at + QPoint(10, -5), this);
}

// Messages --------------------------------------------------------------------

LRESULT CMainFrameStartPage::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INSTALLER_CLOSE:
      // A box still open over the page ends first: it may live on the stack
      // of a call that must return before the page goes.
      if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dlg = qobject_cast<QDialog*>(modal))
          dlg->reject();
        else
          modal->close();
        // Each pass ends one box and posts the message again, so nested boxes close from the top
        // down, and their calls can return in between. The page is destroyed once no modal window
        // is left.
        PostMessage(WM_INSTALLER_CLOSE, 0, 0);
        return 0;
      }
      DestroyWindow();
      return 0;
    case WM_NRQUERY_NEWVERSION:
      theToolsApp.m_query.ShowUpdateDialog(this);
      return 0;
    case WM_NRQUERY_NONEWVERSION:
      MyMessageBox(Tr(u"This is already the latest version !"), this, QVMB_INFO);
      return 0;
    case WM_NRQUERY_UNREADABLE:
      MyMessageBox(Tr(u"Fail to connect update server!"), this, QVMB_ERROR);
      return 0;
    case WM_HOTKEY:
      if ((wParam == HOTKEY_CAPTURE || wParam == HOTKEY_CAPTURE_SAVE) && !m_bWaitingForProgram) {
        if (!theToolsApp.IsToolAvailable(ToolKind::Capture)) {
          theToolsApp.ShowNotAvailable(ToolKind::Capture);
          return 0;
        }
        // The saving hot key passes 1 and the plain one 0, so a capture started by key sets the
        // save mode explicitly.
        HideAndCapture(wParam == HOTKEY_CAPTURE_SAVE ? 1 : 0);
      }
      return 0;
    case WM_TIMER:
      if (wParam == kTimerAnimation) return 0;  // the tile control fades the pictures
      break;
    default:
      break;
  }
  return qv::CFrameWnd::WindowProc(msg, wParam, lParam);
}

void CMainFrameStartPage::OnClose() {
  // With the icon in the notification area, closing only hides the page.
  if (IsInNotificationArea()) {
    ShowPage(SW_HIDE);
    m_bShowAfterCapture = 0;
    return;
  }
  // Reached when closing does not just hide the page. A page that is hidden or is not the main
  // window closes without the question.
  if (theToolsApp.m_pMainWnd == this && isVisible()) {
    if (MyMessageBox(Tr(u"Do you want to exit ?"), this, QVMB_YESNO) != qv::IDYES) return;
  }
  DestroyWindow();
}

void CMainFrameStartPage::OnDestroy() {
  // The tray's Exit has already removed the icon and cleared the flag, while the caption's Exit
  // arrives with the icon still in place.
  if (m_bTrayIcon) RemoveTrayIcon();
  theToolsApp.UnregisterCaptureHotKeys();
  KillTimer(kTimerAnimation);
  // Cleared so that the application does not keep a pointer to a destroyed page; a pointer to a
  // different page is left alone.
  if (theToolsApp.m_pStartPage == this) theToolsApp.m_pStartPage = nullptr;
  qv::CFrameWnd::OnDestroy();
}

void CMainFrameStartPage::OnActivate(UINT state, qv::CWnd* other, BOOL minimized) {
  qv::CFrameWnd::OnActivate(state, other, minimized);
  // The registry base belongs to the application as a whole, so the page sets its own again on
  // each activation. The name must match the one given to SetWorkspaceBase in the constructor.
  if (state != qv::WA_INACTIVE) theToolsApp.SetRegistryBase(u"StartPage Settings");
}

void CMainFrameStartPage::OnQueryEndSession() {
  // Quits directly and does not go through OnClose, which could hide the page or ask a question
  // while the session is ending.
  theToolsApp.PostQuit();
}

void CMainFrameStartPage::OnPowerResume() { theToolsApp.ApplySkin(-1); }

// Options --------------------------------------------------------------------

void CMainFrameStartPage::ShowOptions(bool captureOnly) {
  // The hot keys are released while the sheet is open, so pressing a combination there does not
  // start a capture. The inner block destroys the sheet before the keys are registered again, and
  // the tile text is renewed last.
  theToolsApp.UnregisterCaptureHotKeys();
  {
    CSheetOption sheet(QStringLiteral("Option"), this, captureOnly);
    sheet.DoModal();
  }
  theToolsApp.RegisterCaptureHotKeys();
  UpdateCaptureTileText();
}

// Notification area -----------------------------------------------------------

void CMainFrameStartPage::AddTrayIcon(const QString& tip, UINT iconId) {
  m_strTrayTip = tip;
  m_nTrayIconId = iconId;
  // The icon is made and connected once; a later call only renews the tool tip and shows it.
  if (!m_trayIcon) {
    QIcon icon = qv::LoadIconResource(iconId == 103 ? 104 : iconId);  // the tray's own small picture
    if (icon.isNull()) icon = theToolsApp.m_hIcon;
    m_trayIcon = new QSystemTrayIcon(icon);
    QObject::connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
      // The tray icon is not one of the windows RunAndWait disables, so it needs its own check.
      if (m_bWaitingForProgram) return;
      if (r == QSystemTrayIcon::Trigger) {
        raise();
        activateWindow();
        ShowPage(SW_SHOW);
        m_bShowAfterCapture = 1;
      } else if (r == QSystemTrayIcon::Context) {
        qv::GetContextMenuManager()->ShowPopupMenu(IDR_MENU_TRAY, QCursor::pos(), this);
      }
    });
  }
  m_trayIcon->setToolTip(tip);
  m_trayIcon->show();
  m_bTrayIcon = true;
}

void CMainFrameStartPage::RemoveTrayIcon() {
  if (m_trayIcon) {
    m_trayIcon->hide();
    delete m_trayIcon.data();
  }
  m_bTrayIcon = false;
}

// Popup menus -----------------------------------------------------------------

BOOL CMainFrameStartPage::OnShowPopupMenu(qv::CQVMenu* menu) {
  // Reserves a strip as wide as the logo beside the menu's items. Without a logo picture no strip
  // is asked for.
  if (menu && !m_logoImage.isNull()) menu->EnableMenuLogo(m_logoImage.width());
  return TRUE;
}

void CMainFrameStartPage::OnDrawMenuLogo(QPainter* painter, qv::CQVMenu* menu, const QRect& rect) {
  const qv::GlobalColors& g = qv::GetGlobalColors();
  QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
  fill.setColorAt(0, g.clrMenuLogoLeft);
  fill.setColorAt(1, g.clrMenuLogoRight);
  painter->fillRect(rect, fill);
  // Strips of 150 pixels or less get only the gradient. The logo stands on the lower edge;
  // QRect::bottom() is the last row inside, hence the + 1. A strip from 0 with height 200 and a
  // logo 120 high puts its top at 199 + 1 - 120 = 80.
  if (rect.height() > 150 && !m_logoImage.isNull())
    painter->drawPixmap(rect.left(), rect.bottom() + 1 - m_logoImage.height(), m_logoImage);
}
