// Edits with a purpose: a browse edit that chooses a folder or file, and a
// hot-key edit that takes a key with its modifiers.
#pragma once

#include <QLineEdit>

#include "platform/win/wintypes.h"

class QAction;

namespace qv {

class CBrowseEdit : public QLineEdit {
  Q_OBJECT
 public:
  enum Mode { kFolder, kOpenFile, kSaveFile };
  explicit CBrowseEdit(QWidget* parent = nullptr);

  // filter as the file dialog takes it ("Pictures (*.png *.jpg)").
  void SetMode(Mode mode, const QString& filter = QString());
  // The chooser's title (a text key); empty for the mode's own.
  void SetBrowseTitle(const QString& key) { title_ = key; }
  // Runs the chooser (through the dialog hook); false when cancelled.
  bool Browse();
  QAction* GetBrowseAction() const { return browse_; }

 signals:
  void browsed(const QString& path);

 private:
  Mode mode_ = kFolder;
  QString filter_;
  QString title_;
  QAction* browse_;
};

// Hot-key values: virtual-key code in the low word, modifier flags in the high word.
constexpr WORD HOTKEYF_SHIFT = 0x01;
constexpr WORD HOTKEYF_CONTROL = 0x02;
constexpr WORD HOTKEYF_ALT = 0x04;
constexpr WORD HOTKEYF_EXT = 0x08;

// The virtual-key code of a Qt key; 0 for keys without one.
WORD VirtualKeyFromQt(int key);
int QtKeyFromVirtualKey(WORD vk);

class CHotKeyCtrl : public QLineEdit {
  Q_OBJECT
 public:
  explicit CHotKeyCtrl(QWidget* parent = nullptr);

  void SetHotKey(WORD vk, WORD modifiers);  // silent
  void GetHotKey(WORD& vk, WORD& modifiers) const {
    vk = vk_;
    modifiers = mods_;
  }
  DWORD GetHotKeyValue() const { return static_cast<DWORD>(vk_) | (static_cast<DWORD>(mods_) << 16); }
  void SetHotKeyValue(DWORD value) { SetHotKey(value & 0xFFFF, (value >> 16) & 0xFF); }

 signals:
  void hotKeyChanged(unsigned int value);  // the user's keys only

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void ShowKey();
  WORD vk_ = 0;
  WORD mods_ = 0;
};

}  // namespace qv
