/*
 * Keeps the page tool's settings in theCfg, one integer under each name. Loading and saving have
 * to use the same names, or a saved value is not found again.
 */
#include "tools/layout/dialogs/page_settings.h"

#include "core/nrcore.h"

namespace {
const WCHAR kSection[] = u"Page";
}

ST_PageRandomSettings LoadPageRandomSettings() {
  ST_PageRandomSettings s;
  // The struct's initial value doubles as the fallback, so a size minimum that was never stored
  // stays 300.
  s.nSizeMin = theCfg.GetInt(kSection, u"RandomSizeMin", s.nSizeMin);
  s.nSizeMax = theCfg.GetInt(kSection, u"RandomSizeMax", s.nSizeMax);
  s.nAngleMin = theCfg.GetInt(kSection, u"RandomAngleMin", s.nAngleMin);
  s.nAngleMax = theCfg.GetInt(kSection, u"RandomAngleMax", s.nAngleMax);
  s.nColumns = theCfg.GetInt(kSection, u"RandomColumns", s.nColumns);
  s.nRows = theCfg.GetInt(kSection, u"RandomRows", s.nRows);
  return s;
}

void SavePageRandomSettings(const ST_PageRandomSettings& s) {
  theCfg.SetInt(kSection, u"RandomSizeMin", s.nSizeMin);
  theCfg.SetInt(kSection, u"RandomSizeMax", s.nSizeMax);
  theCfg.SetInt(kSection, u"RandomAngleMin", s.nAngleMin);
  theCfg.SetInt(kSection, u"RandomAngleMax", s.nAngleMax);
  theCfg.SetInt(kSection, u"RandomColumns", s.nColumns);
  theCfg.SetInt(kSection, u"RandomRows", s.nRows);
}

int LoadLastPageTab() {
  const int tab = theCfg.GetInt(kSection, u"LastPage", 0);
  return tab >= 0 && tab <= 2 ? tab : 0;
}

// Stores the number unchecked; the range test sits in LoadLastPageTab, so a saved 3 is read back
// as 0.
bool SaveLastPageTab(int tab) { return theCfg.SetInt(kSection, u"LastPage", tab); }
