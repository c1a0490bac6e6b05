// The page tool's settings in the suite's store, section "Page": the tab the
// template bar showed last and the six values of the free arrangement.
#pragma once

struct ST_PageRandomSettings {
  int nSizeMin = 300, nSizeMax = 400;  // canvas pixels
  int nAngleMin = 0, nAngleMax = 0;    // degrees
  int nColumns = 3, nRows = 2;
};

ST_PageRandomSettings LoadPageRandomSettings();
void SavePageRandomSettings(const ST_PageRandomSettings& s);

// The template bar's last tab, 0 to 2; a stored value outside that opens 0.
int LoadLastPageTab();
// False when the store refused it.
bool SaveLastPageTab(int tab);
