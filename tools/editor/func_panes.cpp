/*
 * Builds docking panes that each hold one thumbnail list and stop it before they go. OnCreate
 * makes the list, hands it to the dock and then loads its presets or frames; a failure returns -1
 * with m_pList still null. The effect list fills its dock directly, while the frames list sits in
 * a host widget whose resizes call AdjustLayout.
 */
#include "tools/editor/func_panes.h"

#include "core/qvfolder.h"
#include "tools/effects/lists/effect_listview.h"
#include "tools/effects/lists/frame_listview.h"
#include "tools/shell/quorvane_tools_app.h"

namespace {
constexpr UINT kPanelId = 2;
}  // namespace

CFuncEffectBar::CFuncEffectBar(const char16_t* presetFile, QWidget* parent)
    : CQVDockingControlBar(parent), m_pPresetFile(presetFile) {}

CFuncEffectBar::~CFuncEffectBar() {
  // The preview thread ends before the list's window goes.
  if (m_pList) m_pList->StopAll();
}

TStringW CFuncEffectBar::PresetPath() const {
  return GetQVDataFolder(u"Data/Editor/Filter") + m_pPresetFile;
}

int CFuncEffectBar::OnCreate() {
  auto* list = new CQVEffectListView;
  if (!list->Create(nullptr, kPanelId)) {
    delete list;
    return -1;
  }
  m_pList = list;
  // As the dock's widget the list covers the client at every size.
  setWidget(m_pList);
  m_pList->LoadEffectPresets(PresetPath().c_str());
  return 0;
}

// The frames pane's client: places the list on every size change.
class CFuncFrameBar::Host : public QWidget {
 public:
  explicit Host(CFuncFrameBar* bar) : bar_(bar) {}

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    bar_->AdjustLayout();
  }

 private:
  CFuncFrameBar* bar_;
};

CFuncFrameBar::CFuncFrameBar(QWidget* parent) : CQVDockingControlBar(parent) {}

CFuncFrameBar::~CFuncFrameBar() {
  if (m_pList) m_pList->StopAll();
}

int CFuncFrameBar::OnCreate() {
  m_pHost = new Host(this);
  auto* list = new CQVFrameListView;
  if (!list->Create(m_pHost, kPanelId)) {
    delete list;
    delete m_pHost;
    // AdjustLayout tests m_pHost, so it must not keep the deleted widget's address.
    m_pHost = nullptr;
    return -1;
  }
  m_pList = list;
  setWidget(m_pHost);
  AdjustLayout();
  m_pList->ShowFrameFolder();
  return 0;
}

void CFuncFrameBar::AdjustLayout() {
  // The host can be resized before the list is set, so both are tested.
  if (!m_pHost || !m_pList) return;
  qv::CWnd* main = theToolsApp.m_pMainWnd;
  if (main && main->GetWidget() && main->GetWidget()->isMinimized()) return;
  const QRect r = m_pHost->rect();
  // A pane lower than m_nListTop gives the list height 0: 30 high with a top of 50 would otherwise
  // give -20.
  m_pList->setGeometry(r.left(), r.top() + m_nListTop, r.width(), std::max(0, r.height() - m_nListTop));
}
