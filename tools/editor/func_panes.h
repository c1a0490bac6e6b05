// The editor's function panes: each docking pane hosts one thumbnail panel
// and does nothing else; what a click in a panel does is the panel's.
#pragma once

#include <QPointer>

#include "foundation/tstring.h"

#include "kxuilib/base/docking_control_bar.h"

class CQVEffectListView;
class CQVFrameListView;

// The "Light Shadow" pane (Basic.xml) and the "Filter" pane (Filter.xml),
// both read from Data/Editor/Filter of the user's data folder.
class CFuncEffectBar : public CQVDockingControlBar {
 public:
  CFuncEffectBar(const char16_t* presetFile, QWidget* parent);
  ~CFuncEffectBar() override;
  int OnCreate() override;
  CQVEffectListView* GetList() const { return m_pList; }
  // The preset file this pane reads.
  TStringW PresetPath() const;

 private:
  const char16_t* m_pPresetFile;
  CQVEffectListView* m_pList = nullptr;
};

class CFuncMainBar : public CFuncEffectBar {
 public:
  explicit CFuncMainBar(QWidget* parent = nullptr) : CFuncEffectBar(u"/Basic.xml", parent) {}
};

class CFuncFilterBar : public CFuncEffectBar {
 public:
  explicit CFuncFilterBar(QWidget* parent = nullptr) : CFuncEffectBar(u"/Filter.xml", parent) {}
};

// The photo frames of Data/Frame/Frame, m_nListTop below the pane's top.
class CFuncFrameBar : public CQVDockingControlBar {
 public:
  explicit CFuncFrameBar(QWidget* parent = nullptr);
  ~CFuncFrameBar() override;
  int OnCreate() override;
  // The list fills the client below m_nListTop; left alone while the
  // application's main window is minimised.
  void AdjustLayout();
  CQVFrameListView* GetList() const { return m_pList; }
  int m_nListTop = 0;

 private:
  class Host;
  Host* m_pHost = nullptr;
  CQVFrameListView* m_pList = nullptr;
};
