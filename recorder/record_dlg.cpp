/*
 * Runs a recording from six buttons and three global hot keys, both leading to the same OnBtn
 * methods. The enabled buttons hold the state: Stop enabled means a recording is under way, and
 * Record enabled means a new one may start. Between the two, while the file is being completed,
 * both are disabled. The engine reports the end through a queued call to OnRecordEnded, which
 * brings Record back and shows the file or the error. OnInitDialog ties the picker and the frame
 * to the engine; Shutdown completes the recording, unties them and then deletes them.
 */
#include "recorder/record_dlg.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScreen>

#include "core/dialog_util.h"
#include "core/shellthumb.h"
#include "foundation/convert.h"
#include "foundation/regpath.h"
#include "kxuilib/base/visual_manager.h"
#include "kxuilib/controls/buttons.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/ui/global_hotkey.h"
#include "recorder/record_app.h"
#include "recorder/region_windows.h"
#include "recorder/sheet_option.h"

using coreui::Q;
using coreui::Tr;

namespace {

const WCHAR kToolsSkin[] = u"HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneTools\\Skin";
const WCHAR kShowsSkin[] = u"HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneShows\\Skin";

// Dialog units of the dialog's layout in pixels.
constexpr double kDuX = 1.5;
constexpr double kDuY = 1.625;
// The title bar's icon, its buttons and the gaps between them.
constexpr int kTitleChrome = 120;

// One row of the button table. Its index is also the index into m_buttons, so the order matters.
// Continue and Pause share x 60, which is why one of them is hidden whenever the other shows.
struct ButtonDef {
  UINT id;
  UINT picture;
  int x;  // dialog units
};
// In the order of the dialog's members: Screen, Record, Continue, Pause, Stop, Option.
const ButtonDef kButtons[6] = {{CQuorvaneRecordDlg::IDC_SCREEN, 171, 0},    {CQuorvaneRecordDlg::IDC_RECORD, 174, 30},
                               {CQuorvaneRecordDlg::IDC_CONTINUE, 170, 60}, {CQuorvaneRecordDlg::IDC_PAUSE, 173, 60},
                               {CQuorvaneRecordDlg::IDC_STOP, 175, 90},     {CQuorvaneRecordDlg::IDC_OPTION, 172, 120}};

struct SkinDef {
  int theme;
  QColor accent;
};
// Skin 1 has no case of its own and takes the default branch.
SkinDef SkinOf(int skin) {
  switch (skin) {
    case 0: return {16, QColor(128, 128, 128)};
    case 2: return {22, QColor(0, 114, 198)};
    case 3: return {16, QColor(180, 150, 80)};
    case 4: return {16, QColor(72, 147, 92)};
    case 5: return {16, QColor(0, 0, 0)};
    case 6: return {16, QColor(100, 80, 180)};
    default: return {23, QColor(80, 80, 80)};
  }
}

QString KeyText(DWORD hotKey) { return QStringLiteral("(") + Q(HotKeyToText(hotKey).c_str()) + QStringLiteral(")"); }

ST_RecordSettings& Settings() { return theRecordApp.m_settings; }
CRecordEngine& Engine() { return theRecordApp.m_engine; }

}  // namespace

CQuorvaneRecordDlg::CQuorvaneRecordDlg(QWidget* parent) : CQVDialog(IDD, parent) {
  // The default action, which an owner may replace or empty; OnRecordEnded tests it before the
  // call.
  m_showFile = [](const std::u16string& path) { OpenFolderAndSelectFile(path.c_str()); };
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowMinimizeButtonHint, true);
}

// Covers a dialog destroyed without being closed; after OnCancel this second call returns at once.
CQuorvaneRecordDlg::~CQuorvaneRecordDlg() { Shutdown(); }

// Null for an unknown id, and for the six known ones until CreateControls has run. Callers here
// use the result without a test.
CQVFlatButton* CQuorvaneRecordDlg::Button(UINT id) const {
  for (int i = 0; i < 6; ++i) {
    if (kButtons[i].id == id) return m_buttons[i];
  }
  return nullptr;
}

void CQuorvaneRecordDlg::CreateControls() {
  // 248 x 28 dialog units become 372 x 45 pixels, the fraction of 45.5 being cut off.
  setFixedSize(static_cast<int>(248 * kDuX), static_cast<int>(28 * kDuY));
  for (int i = 0; i < 6; ++i) {
    auto* b = AddControl(kButtons[i].id, new CQVFlatButton(this));
    b->setGeometry(static_cast<int>(kButtons[i].x * kDuX), 0, static_cast<int>(30 * kDuX), static_cast<int>(26 * kDuY));
    b->setFocusPolicy(Qt::NoFocus);
    m_buttons[i] = b;
  }
  OnCommand(IDC_SCREEN, [this] { OnBtnScreen(); });
  OnCommand(IDC_RECORD, [this] { OnBtnRecord(); });
  OnCommand(IDC_PAUSE, [this] { OnBtnPause(); });
  OnCommand(IDC_CONTINUE, [this] { OnBtnContinue(); });
  OnCommand(IDC_STOP, [this] { OnBtnStop(); });
  OnCommand(IDC_OPTION, [this] { OnBtnOption(); });
}

BOOL CQuorvaneRecordDlg::OnInitDialog() {
  CQVDialog::OnInitDialog();
  for (int i = 0; i < 6; ++i) SetBmpBTStyle(m_buttons[i], kButtons[i].picture);
  Button(IDC_CONTINUE)->hide();
  Button(IDC_PAUSE)->setEnabled(false);
  Button(IDC_STOP)->setEnabled(false);
  Button(IDC_SCREEN)->setToolTip(Tr(u"Screen"));
  PlaceAlwaysTop();
  UpdateHotkeyTexts();
  Button(IDC_OPTION)->setToolTip(Tr(u"Option"));
  ApplySkin(StoredSuiteSkin());

  // Neither the picker nor the frame has a parent, so Qt will not delete them; Shutdown does.
  m_picker = new CRegionPicker;
  // Right and bottom belong to the region: a screen of 1920 x 1080 gives 0, 0, 1919, 1079.
  m_region = RECT{0, 0, m_picker->ScreenWidth() - 1, m_picker->ScreenHeight() - 1};
  m_picker->onRegion = [this](const RECT& r) {
    m_region = r;
    Engine().SetRegion(r);
  };
  Engine().SetRegion(m_region);
  m_frame = new CFlashingWnd(&Engine(), QSize(m_picker->ScreenWidth(), m_picker->ScreenHeight()));
  Engine().SetRegionFrame(m_frame);
  // The queued call runs OnRecordEnded in the dialog's thread, whichever thread the engine
  // notifies from. With the dialog as its context, a call still waiting is dropped when the dialog
  // is destroyed.
  Engine().SetEndNotify([this] { QMetaObject::invokeMethod(this, [this] { OnRecordEnded(); }, Qt::QueuedConnection); });
  Engine().SetSettings(Settings());
  RegisterHotKeys();
  return TRUE;
}

int CQuorvaneRecordDlg::StoredSuiteSkin() {
  int skin = 1;
  if (!RegGetDWordByPath(kToolsSkin, skin, 1)) RegGetDWordByPath(kShowsSkin, skin, 1);
  // Numbers such as 9 or -1 become 1. A -1 let through would make ApplySkin apply the current skin
  // again instead of choosing one.
  if (skin >= 7 || skin < 0) skin = 1;
  return skin;
}

// A new skin is remembered and saved, and the current one returns without work. -1 skips both the
// test and the saving, and only repeats the visual steps.
void CQuorvaneRecordDlg::ApplySkin(int skin) {
  int& current = theRecordApp.m_nSkin;
  if (skin == -1) {
    skin = current;
  } else {
    if (skin == current) return;
    current = skin;
    gpCfg->SetInt(nullptr, u"Skin", skin);
  }
  const SkinDef def = SkinOf(skin);
  CQVVisualManager* vm = CQVVisualManager::GetInstance();
  vm->SetVisualTheme(def.theme);
  gQtSkin.ChangeSkin(skin);
  vm->SetAccentColorRGB(static_cast<BYTE>(def.accent.red()), static_cast<BYTE>(def.accent.green()),
                        static_cast<BYTE>(def.accent.blue()));
  if (skin == 0) {
    // The light blue of selections, darkened by 0.3.
    QPalette p = QApplication::palette();
    // A factor of 143 divides the brightness by 1.43, leaving about 0.7 of it: 255 becomes about
    // 178.
    p.setColor(QPalette::Highlight, QColor(187, 216, 255).darker(143));
    QApplication::setPalette(p);
  }
  update();
}

void CQuorvaneRecordDlg::PlaceAlwaysTop() {
  const bool top = Settings().AlwaysTop != 0;
  // Changing the flag hides the window, so nothing is done when it already has the wanted value.
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == top) return;
  // Read before the change, because Qt hides the window when its flags change; a visible dialog is
  // then put back in its place.
  const bool shown = isVisible();
  const QPoint at = pos();
  setWindowFlag(Qt::WindowStaysOnTopHint, top);
  if (shown) {
    move(at);
    show();
  }
}

void CQuorvaneRecordDlg::UpdateHotkeyTexts() {
  const ST_RecordSettings& s = Settings();
  setWindowTitle(Tr(u"Screen Record") + ' ' + Tr(u"Record") + KeyText(s.RecordHotkey) + ' ' + Tr(u"Pause") +
                 KeyText(s.PauseHotkey) + ' ' + Tr(u"Stop") + KeyText(s.StopHotkey));
  // As wide as its title (in the title bar's bold font, with its icon and
  // buttons), so that the window manager does not cut the key names off.
  QFont bold = font();
  bold.setBold(true);
  const int want = QFontMetrics(bold).horizontalAdvance(windowTitle()) + kTitleChrome;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int most = screen ? screen->availableGeometry().width() : want;
  // A title 500 pixels wide asks for 620, a short one leaves the 372 of the button row, and
  // neither goes beyond the screen's free width.
  setFixedWidth(std::min(std::max(static_cast<int>(248 * kDuX), want), most));
  Button(IDC_RECORD)->setToolTip(Tr(u"Record") + KeyText(s.RecordHotkey));
  // Continue shows the pause key because WindowProc uses that one key for both.
  Button(IDC_CONTINUE)->setToolTip(Tr(u"Continue") + KeyText(s.PauseHotkey));
  Button(IDC_PAUSE)->setToolTip(Tr(u"Pause") + KeyText(s.PauseHotkey));
  Button(IDC_STOP)->setToolTip(Tr(u"Stop") + KeyText(s.StopHotkey));
}

void CQuorvaneRecordDlg::RegisterHotKeys() {
  // A key another program holds stays without effect.
  const ST_RecordSettings& s = Settings();
  qv::RegisterStoredHotKey(GetSafeHwnd(), HOTKEY_RECORD, s.RecordHotkey);
  qv::RegisterStoredHotKey(GetSafeHwnd(), HOTKEY_PAUSE, s.PauseHotkey);
  qv::RegisterStoredHotKey(GetSafeHwnd(), HOTKEY_STOP, s.StopHotkey);
}

void CQuorvaneRecordDlg::UnregisterHotKeys() {
  for (int id : {HOTKEY_RECORD, HOTKEY_PAUSE, HOTKEY_STOP}) qv::UnregisterHotKey(GetSafeHwnd(), id);
}

LRESULT CQuorvaneRecordDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_HOTKEY) return CQVDialog::WindowProc(msg, wParam, lParam);
  switch (static_cast<int>(wParam)) {
    case HOTKEY_RECORD:
      // Hidden before the start, so OnBtnRecord does not minimise it. If the start fails,
      // ShowFailure brings it back.
      hide();
      OnBtnRecord();
      break;
    case HOTKEY_PAUSE:
      // The key switches between pause and continue, and does nothing outside a recording.
      if (Engine().IsRecording()) {
        if (Engine().IsPaused()) OnBtnContinue();
        else OnBtnPause();
      }
      break;
    case HOTKEY_STOP:
      // Does nothing when no recording runs, but the dialog is still shown, so this key also
      // brings a hidden dialog back.
      OnBtnStop();
      showNormal();
      raise();
      break;
  }
  return 0;
}

void CQuorvaneRecordDlg::OnBtnScreen() {
  if (m_picker) m_picker->ShowPicker();
}

void CQuorvaneRecordDlg::OnBtnRecord() {
  // Only while idle, and only once the previous recording has been completed
  // and its end handled (Record comes back then).
  if (!Button(IDC_RECORD)->isEnabled() || Button(IDC_STOP)->isEnabled() || Engine().IsThreadRunning()) return;
  Engine().SetSettings(Settings());
  // Refused before the engine starts or a button changes, so the dialog stays idle.
  if (FrameRateFromText(Settings().FrameRate) < 1) {
    ShowFailure(Tr(u"The frame rate must be at least 1 frame per second, for example 15.0 fps.") +
                QStringLiteral("\n") + Tr(u"Frame rate") + QStringLiteral(": \"") + Q(Settings().FrameRate.c_str()) + '"');
    return;
  }
  // Dragging the frame moves the engine's region but not m_region, so a new recording begins at
  // the picked place again.
  Engine().SetRegion(m_region);
  if (!Engine().Record()) {
    ShowFailure(FailureText(Engine().LastError()));
    return;
  }
  // The buttons change only after a successful start; a failure above leaves them ready for
  // another try.
  Button(IDC_SCREEN)->setEnabled(false);
  Button(IDC_RECORD)->setEnabled(false);
  Button(IDC_CONTINUE)->hide();
  Button(IDC_PAUSE)->show();
  Button(IDC_PAUSE)->setEnabled(true);
  Button(IDC_STOP)->setEnabled(true);
  // A dialog hidden by the hot key stays hidden, as minimising would show it in the task bar.
  if (isVisible()) showMinimized();
}

void CQuorvaneRecordDlg::OnBtnPause() {
  if (Button(IDC_RECORD)->isEnabled() || !Button(IDC_STOP)->isEnabled()) return;
  Button(IDC_CONTINUE)->show();
  Button(IDC_PAUSE)->hide();
  Engine().Pause();
}

void CQuorvaneRecordDlg::OnBtnContinue() {
  if (Button(IDC_RECORD)->isEnabled() || !Button(IDC_STOP)->isEnabled()) return;
  Button(IDC_CONTINUE)->hide();
  Button(IDC_PAUSE)->show();
  // Goes out of the way before the engine takes pictures again.
  if (isVisible()) showMinimized();
  Engine().Continue();
}

// recordEnabled is false while the recording thread still completes its file, which keeps a second
// recording from starting.
void CQuorvaneRecordDlg::SetIdle(bool recordEnabled) {
  Button(IDC_SCREEN)->setEnabled(true);
  Button(IDC_RECORD)->setEnabled(recordEnabled);
  Button(IDC_CONTINUE)->hide();
  Button(IDC_PAUSE)->show();
  Button(IDC_PAUSE)->setEnabled(false);
  Button(IDC_STOP)->setEnabled(false);
  if (m_frame) m_frame->hide();
}

void CQuorvaneRecordDlg::OnBtnStop() {
  if (!Button(IDC_STOP)->isEnabled()) return;
  // Record comes back once the recording thread has completed the file.
  SetIdle(!Engine().IsThreadRunning());
  // Called after SetIdle, so that OnRecordEnded finds Stop disabled and knows the end was asked
  // for here.
  Engine().Stop();
}

void CQuorvaneRecordDlg::OnRecordEnded() {
  // A call queued before Shutdown may arrive after it, when the picker and the frame are gone.
  if (m_shutDown) return;
  Engine().WaitUntilEnded();
  // Must be read before SetIdle, which disables Stop. Still enabled, it means that the recording
  // ended without OnBtnStop.
  const bool byItself = Button(IDC_STOP)->isEnabled();
  SetIdle(true);
  const std::u16string path = Engine().OutputFileName();
  const DWORD error = Engine().LastError();
  if (error != ERROR_SUCCESS) {
    showNormal();
    raise();
    ShowFailure(FailureText(error));
  } else if (byItself) {
    showNormal();
  }
  // Not tied to success: a file left by a recording that ended with an error is shown as well.
  if (!path.empty() && QFileInfo(QString::fromStdU16String(path)).isFile() && m_showFile) m_showFile(path);
}

// Reads the engine's present file name, so it must be called before another recording starts.
// Errors without a case of their own name the file, or the folder when there is no file name yet.
QString CQuorvaneRecordDlg::FailureText(DWORD error) const {
  const QString folder = Q(Settings().SaveFolder.c_str());
  const QString file = Q(Engine().OutputFileName().c_str());
  switch (error) {
    case ERROR_PATH_NOT_FOUND:
      return Tr(u"The output folder cannot be created:") + QStringLiteral("\n") + folder;
    case ERROR_CANTOPEN:
      return Tr(u"The screen cannot be copied: there is no X display.");
    case ERROR_INVALID_PARAMETER:
      return Tr(u"The region to record does not lie on the screen.");
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return Tr(u"The recording stopped: there is not enough memory for the next frame.") +
             (file.isEmpty() ? QString() : QStringLiteral("\n") + file);
    default:
      return Tr(u"The recording cannot be written into the output folder:") + QStringLiteral("\n") +
             (file.isEmpty() ? folder : file);
  }
}

void CQuorvaneRecordDlg::ShowFailure(const QString& text) {
  // Stored before the box opens, so LastMessage already has the text while the box is up.
  m_lastMessage = text;
  if (!isVisible()) showNormal();
  MyMessageBox(text, this, QVMB_ERROR);
}

void CQuorvaneRecordDlg::OnBtnOption() {
  // The old keys are released first, so that pressing one in the option sheet does not start or
  // stop a recording, and a changed key does not stay registered.
  UnregisterHotKeys();
  {
    CSheetOption sheet(QStringLiteral("Option"), this);
    sheet.DoModal();
  }
  Engine().SetSettings(Settings());
  PlaceAlwaysTop();
  // Comes after PlaceAlwaysTop, because changing the window flags can give the dialog a new native
  // window, and the keys are bound to its handle.
  RegisterHotKeys();
  UpdateHotkeyTexts();
}

void CQuorvaneRecordDlg::Shutdown() {
  if (m_shutDown) return;
  m_shutDown = true;
  // A running recording is completed before its marks go.
  Engine().Stop();
  Engine().WaitUntilEnded();
  // The engine must let go of the dialog's callback and of the frame before the frame is deleted,
  // or it could still call into them.
  Engine().SetEndNotify(nullptr);
  Engine().SetRegionFrame(nullptr);
  UnregisterHotKeys();
  delete m_frame;
  m_frame = nullptr;
  delete m_picker;
  m_picker = nullptr;
}

// Enter closes the dialog just as Cancel does, since there is nothing to accept.
void CQuorvaneRecordDlg::OnOK() { OnCancel(); }

void CQuorvaneRecordDlg::OnCancel() {
  // First, while the dialog still exists: m_onClosed at the end may leave the application's loop.
  Shutdown();
  CQVDialog::OnCancel();
  if (m_onClosed) m_onClosed();
}
