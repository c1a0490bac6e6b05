// Command ids with handlers and update handlers, routed along a chain of
// targets (view, bar, frame, application) as MFC message maps do.
#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "platform/win/wintypes.h"

namespace qv {

// What an update handler says about one command's items.
class CCmdUI {
 public:
  explicit CCmdUI(UINT id) : m_nID(id) {}

  void Enable(BOOL on = TRUE) {
    enabled_ = on != FALSE;
    enableSet_ = true;
  }
  void SetCheck(int check = 1) {
    check_ = check;
    checkSet_ = true;
  }
  void SetRadio(BOOL on = TRUE) {
    SetCheck(on ? 1 : 0);
    radio_ = true;
  }
  void SetText(const QString& text) {
    text_ = text;
    textSet_ = true;
  }
  void SetText(LPCWSTR text) { SetText(QString::fromUtf16(text)); }

  bool IsEnableSet() const { return enableSet_; }
  bool IsEnabled() const { return enabled_; }
  bool IsCheckSet() const { return checkSet_; }
  int GetCheck() const { return check_; }
  bool IsRadio() const { return radio_; }
  bool IsTextSet() const { return textSet_; }
  const QString& GetText() const { return text_; }

  UINT m_nID;

 private:
  bool enabled_ = true;
  bool enableSet_ = false;
  int check_ = 0;
  bool checkSet_ = false;
  bool radio_ = false;
  QString text_;
  bool textSet_ = false;
};

class CCmdTarget {
 public:
  CCmdTarget() = default;
  virtual ~CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;

  // pCmdUI null: run the command; otherwise ask for its state. True when this
  // target (or one it routes to) handled it. The base looks in the own map only;
  // a target with another order overrides this.
  virtual bool OnCmdMsg(UINT id, CCmdUI* pCmdUI);

  // The map, filled by constructors. An exact id beats a range; among equals
  // the latest entry wins, so a derived class's entry beats its base's.
  void OnCommand(UINT id, std::function<void()> fn);
  void OnCommandRange(UINT first, UINT last, std::function<void(UINT id)> fn);
  void OnUpdate(UINT id, std::function<void(CCmdUI*)> fn);
  void OnUpdateRange(UINT first, UINT last, std::function<void(CCmdUI*)> fn);

 private:
  struct Entry {
    UINT first;
    UINT last;
    std::function<void(UINT)> command;
    std::function<void(CCmdUI*)> update;
  };
  const Entry* Find(const std::vector<Entry>& map, UINT id) const;

  std::vector<Entry> commands_;
  std::vector<Entry> updates_;
};

}  // namespace qv
