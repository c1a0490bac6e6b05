// Stand-in tool windows for the shell's tests: each records the calls the
// shell makes ("Editor OpenFileInEditor /a.jpg") and behaves as a tool does
// on close (open mode 0 brings the start page back).
#pragma once

#include <QString>
#include <QStringList>

#include "platform/ui/frame_wnd.h"
#include "tools/shell/tool_frames.h"

namespace fake {

// The calls so far, oldest first; also appended to $QV_FAKE_TOOL_LOG when set.
QStringList& Log();
void Record(const QString& line);
void ClearLog();

// Behaviour switches.
extern bool gFailLoad;         // LoadFrame answers false
extern bool gOpenFails;        // opening a file, or a tool taking a picture, answers false
// What the camera answers: OK or not, the snapshot and the Open With choice.
extern bool gCameraOk;
extern QString gCameraSnapshot;
extern int gCameraOpenWith;

// Registers every fake tool and the camera; kinds can be left out.
void RegisterFakeTools(bool withCapture = true, bool withCamera = true);
void UnregisterFakeTools();

template <class Iface>
class Frame : public qv::CFrameWnd, public Iface {
 public:
  explicit Frame(const QString& name) : m_strName(name) { setObjectName(name); }
  qv::CFrameWnd* GetFrame() override { return this; }
  bool LoadFrame() override {
    Rec(QStringLiteral("LoadFrame"));
    return !gFailLoad && Create(m_strName);
  }
  void TranslateMenuBar() override { Rec(QStringLiteral("TranslateMenuBar")); }
  void ChangeSkin() override;
  int GetOpenMode() const override { return m_nMode; }
  void SetOpenMode(int mode) override {
    m_nMode = mode;
    Rec(QStringLiteral("SetOpenMode %1").arg(mode));
  }
  void OnClose() override;

 protected:
  void showEvent(QShowEvent* e) override {
    Rec(QStringLiteral("Shown"));
    qv::CFrameWnd::showEvent(e);
  }
  void Rec(const QString& what) { Record(m_strName + QLatin1Char(' ') + what); }
  QString m_strName;
  int m_nMode = 0;
};

}  // namespace fake
