/*
 * Provides a path edit with a chooser and an edit that records a key combination. Browse runs a
 * file dialog through RunModal, stores the cleaned path and emits browsed. The hot-key edit
 * translates Qt keys to virtual-key codes, keeps the code and its modifiers, and rebuilds its text
 * from them. SetHotKey is the shared path for code and keyboard, while hotKeyChanged is emitted
 * only by keyPressEvent.
 */
#include "platform/ui/edit_ctrls.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QKeySequence>

#include "platform/ui/dialog.h"
#include "platform/ui/skin_icons.h"
#include "platform/ui/ui_text.h"

namespace qv {

CBrowseEdit::CBrowseEdit(QWidget* parent) : QLineEdit(parent) {
  // A line edit shows its actions by their icons only: without one the button is invisible.
  browse_ = addAction(LineIcon(QStringLiteral("folder")), QLineEdit::TrailingPosition);
  browse_->setText(QStringLiteral("…"));
  browse_->setToolTip(UiTr(QStringLiteral("Browse")));
  connect(browse_, &QAction::triggered, this, [this] { Browse(); });
}

void CBrowseEdit::SetMode(Mode mode, const QString& filter) {
  mode_ = mode;
  filter_ = filter;
  browse_->setIcon(LineIcon(mode == kFolder ? QStringLiteral("folder") : QStringLiteral("open")));
}

// A title set by the caller wins over the mode's own. The edit's current text decides where the
// chooser starts.
bool CBrowseEdit::Browse() {
  const QString title = !title_.isEmpty() ? title_ : mode_ == kFolder ? QStringLiteral("Select Folder") : QStringLiteral("Browse");
  QFileDialog dlg(this, UiTr(title));
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  if (mode_ == kFolder) {
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
  } else {
    dlg.setFileMode(mode_ == kOpenFile ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dlg.setAcceptMode(mode_ == kOpenFile ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (!filter_.isEmpty()) dlg.setNameFilter(filter_);
  }
  const QString current = text().trimmed();
  if (!current.isEmpty()) {
    if (mode_ == kFolder) dlg.setDirectory(current);
    else dlg.selectFile(current);
  }
  // A run can be accepted with nothing selected, for instance when a hook answers it, so the list
  // is checked before first().
  if (RunModal(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  // Cleaning turns "/a/b/../c/" into "/a/c".
  const QString path = QDir::cleanPath(dlg.selectedFiles().first());
  setText(path);
  emit browsed(path);
  return true;
}

namespace {

struct KeyPair {
  int qt;
  WORD vk;
};

// No Qt key and no code appears twice, so the table can be searched in both directions. A new
// entry must keep that.
const KeyPair kKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Return, 0x0D},   {Qt::Key_Pause, 0x13},
    {Qt::Key_Escape, 0x1B},    {Qt::Key_Space, 0x20},    {Qt::Key_PageUp, 0x21},   {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},       {Qt::Key_Home, 0x24},     {Qt::Key_Left, 0x25},     {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},     {Qt::Key_Down, 0x28},     {Qt::Key_Print, 0x2C},    {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0xBB},     {Qt::Key_Minus, 0xBD},
    {Qt::Key_Comma, 0xBC},     {Qt::Key_Period, 0xBE},   {Qt::Key_Slash, 0xBF},    {Qt::Key_Semicolon, 0xBA},
};

}  // namespace

// Letters and digits have the same values in both systems. Function keys are offset from F1: F5
// gives 0x70 + 4 = 0x74.
WORD VirtualKeyFromQt(int key) {
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return static_cast<WORD>(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<WORD>(0x70 + (key - Qt::Key_F1));
  for (const KeyPair& k : kKeys)
    if (k.qt == key) return k.vk;
  return 0;
}

int QtKeyFromVirtualKey(WORD vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
  if (vk >= 0x70 && vk <= 0x87) return Qt::Key_F1 + (vk - 0x70);
  for (const KeyPair& k : kKeys)
    if (k.vk == vk) return k.qt;
  return 0;
}

CHotKeyCtrl::CHotKeyCtrl(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  ShowKey();
}

// A code without a Qt key clears the modifiers as well, so the combined value becomes 0. Ctrl+F5
// is stored as 0x74 and 0x02, which GetHotKeyValue joins into 0x00020074.
void CHotKeyCtrl::SetHotKey(WORD vk, WORD modifiers) {
  vk_ = QtKeyFromVirtualKey(vk) ? vk : 0;
  mods_ = vk_ ? (modifiers & (HOTKEYF_SHIFT | HOTKEYF_CONTROL | HOTKEYF_ALT | HOTKEYF_EXT)) : 0;
  ShowKey();
}

void CHotKeyCtrl::ShowKey() {
  const int key = QtKeyFromVirtualKey(vk_);
  if (!key) {
    setText(UiTr(QStringLiteral("None")));
    return;
  }
  int combo = key;
  if (mods_ & HOTKEYF_CONTROL) combo |= Qt::CTRL;
  if (mods_ & HOTKEYF_ALT) combo |= Qt::ALT;
  if (mods_ & HOTKEYF_SHIFT) combo |= Qt::SHIFT;
  setText(QKeySequence(combo).toString(QKeySequence::NativeText));
}

void CHotKeyCtrl::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  // A modifier pressed alone is swallowed, and the stored key stays until a full combination
  // arrives.
  if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta) return;
  // Backspace or Delete alone clears the key, as a hot-key field does.
  const Qt::KeyboardModifiers m = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // Enter and Escape alone belong to the dialog (its default button, Cancel).
  if (m == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
    // An ignored event travels on to the parent; the other keys stop here and never reach the line
    // edit's own editing.
    e->ignore();
    return;
  }
  WORD vk = 0, mods = 0;
  // With a modifier held, Backspace and Delete are recorded like other keys. When pressed alone,
  // both values stay 0 and SetHotKey shows "None".
  if (!((key == Qt::Key_Backspace || key == Qt::Key_Delete) && m == Qt::NoModifier)) {
    vk = VirtualKeyFromQt(key);
    // A key without a code, such as the keypad's Enter with Ctrl, leaves the current hot key in
    // place.
    if (!vk) return;
    if (m & Qt::ShiftModifier) mods |= HOTKEYF_SHIFT;
    if (m & Qt::ControlModifier) mods |= HOTKEYF_CONTROL;
    if (m & Qt::AltModifier) mods |= HOTKEYF_ALT;
  }
  SetHotKey(vk, mods);
  emit hotKeyChanged(GetHotKeyValue());
}

}  // namespace qv
