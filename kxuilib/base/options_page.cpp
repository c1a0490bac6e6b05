/*
 * Restores a page's defaults through its own load and save hooks, and has an outside installer add
 * or remove the file-manager menu, judging the result by its exit status.
 */
#include "kxuilib/base/options_page.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "foundation/process.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/desktop/file_manager_actions.h"

bool COptionsPage::RestoreDefaults() {
  if (!QueryDefault()) return false;
  StoreDefaults();
  return true;
}

void COptionsPage::StoreDefaults() {
  // The order matters: the members take the defaults, the controls are filled from them, and then
  // the members are saved.
  LoadSetting(true);
  UpdateData(FALSE);
  SaveSetting();
  EnableApplyButton(false);
}

QHBoxLayout* COptionsPage::DefaultRow(UINT id) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(AddControl(id, new QPushButton(this)));
  return row;
}

void COptionsPage::ApplyFileManagerMenu(int& want, int& was, const TStringW& programFolder,
                                        const std::u16string& handler, const QString& failText) {
  if (want == was) return;
  TStringW installer(programFolder.c_str());
  installer += u"QVInstX64";
  int exitCode = -1;
  const bool started = RunProgram(installer.c_str(), want ? u"/InstallMenuContext" : u"/UninstallMenuContext", true,
                                  false, programFolder.c_str(), &exitCode);
  if (!started || exitCode != 0) {
    // What the file managers hold now, not what was asked for.
    MyMessageBox(failText, this, QVMB_ERROR);
    // After a failed install want falls back from 1 to 0 and was stays 0, so ticking the box again
    // differs from was and runs the installer once more.
    want = qv::desktop::AnyFileManagerActionExists(handler) ? 1 : 0;
    if (IsBuilt()) UpdateData(FALSE);
  }
  was = want;
}
