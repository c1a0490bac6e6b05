// COptionsPage: a page of a program's options sheet. Its Default button sits
// alone at the right of a row and restores the page's defaults; a page with
// the file-manager menu check box has the installer put the menu in or take
// it out, and believes the installer only when it ends well.
#pragma once

#include <QString>

#include "foundation/tstring.h"
#include "kxuilib/base/qv_dialog.h"

class QHBoxLayout;

class COptionsPage : public CQVPropertyPage {
 public:
  using CQVPropertyPage::CQVPropertyPage;

  // The Default button: when the user agrees, the defaults are shown and stored (StoreDefaults).
  // False when declined.
  bool RestoreDefaults();
  // The defaults shown, stored and applied; nothing left to apply.
  void StoreDefaults();

 protected:
  // A row with the button id at its right (the page's Default button).
  QHBoxLayout* DefaultRow(UINT id);
  // The file-manager menu as the check box wants it: when want differs from was,
  // the installer QVInstX64 in programFolder adds (or removes) the menu of handler.
  // When it does not start or ends with another status than 0, failText is shown
  // and want becomes what the file managers hold now. was follows want.
  void ApplyFileManagerMenu(int& want, int& was, const TStringW& programFolder, const std::u16string& handler,
                            const QString& failText);
};
