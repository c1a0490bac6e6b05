/*
 * Writes and removes the file managers' menu entries and the autostart entry, and reaches the
 * suite's running windows by posting to their window class. The menu action takes its types from
 * the MIME plan and its extensions from the association table, so it covers what the associations
 * cover. No state is kept between calls: entries are found again by their fixed names.
 */
#include "installer/shell_ext.h"

#include "installer/associations.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/file_manager_actions.h"
#include "platform/desktop/file_util.h"
#include "platform/win/text.h"
#include "platform/win/window_class.h"

namespace qv::inst {

const WCHAR kShellHandlerName[] = u"QuorvaneShell";
const WCHAR kAutostartName[] = u"Quorvane";
const WCHAR kMainFrameClass[] = u"QuorvaneMainFrame";

namespace {

const WCHAR kShowsProgram[] = u"QuorvaneShowsX64";
const WCHAR kToolsProgram[] = u"QuorvaneToolsX64";

}  // namespace

std::u16string ShellExtProgramPath(const std::u16string& folder) { return folder + kShowsProgram; }

bool ShellExtDllExists(const std::u16string& folder) { return qv::desktop::IsRegularFile(qv::ToUtf8(ShellExtProgramPath(folder))); }

bool RegisterShellExt(const std::u16string& folder, const std::u16string& title,
                      const std::u16string& description) {
  // The plan reflects the database at this moment; in a full registration that is after our MIME
  // package was written.
  MimePlan plan = PlanMimeTypes();
  qv::desktop::FileManagerAction action;
  action.id = kShellHandlerName;
  action.name = title;
  action.comment = description;
  action.icon = kShowsEntryId;
  action.exec = {ShellExtProgramPath(folder)};
  action.mimeTypes = plan.types;
  for (const AssociationExt& row : AssociationExtTable()) action.extensions.push_back(row.ext);
  return qv::desktop::WriteFileManagerActions(action);
}

bool UnregisterShellExt() {
  bool ok = qv::desktop::RemoveFileManagerActions(kShellHandlerName);
  // The windows' own announcement in place of the system-wide broadcast.
  qv::PostToWindowClass(kMainFrameClass, kSettingChangeMessage, 0, 0);
  // Only the removal decides the result; whether the message reached a window is not reported.
  return ok;
}

bool ShellExtRegistered() { return qv::desktop::AnyFileManagerActionExists(kShellHandlerName); }

bool SetAutostart(bool on, const std::u16string& folder) {
  // Removal goes by the name alone, so folder does not matter here.
  if (!on) return qv::desktop::RemoveAutostartEntry(kAutostartName);
  qv::desktop::DesktopEntry entry;
  entry.name = kAutostartName;
  entry.exec = {folder + kToolsProgram, u"/start"};
  entry.icon = kShowsEntryId;
  return qv::desktop::WriteAutostartEntry(kAutostartName, entry);
}

int CloseMainWindows() { return qv::PostToWindowClass(kMainFrameClass, kCloseMessage, 0, 0); }

}  // namespace qv::inst
