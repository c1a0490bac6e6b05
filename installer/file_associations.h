// The picture browser as the desktop's handler of the association
// extensions: its application entry, the MIME package and icons for the types
// the system lacks, and the mimeapps.list defaults with each previous default
// kept in the registry store and put back on removal.
#pragma once

#include <string>

namespace qv::inst {

// "HKCR\.<ext>\QuorvaneShows.bak": the user's earlier default for the type.
std::u16string BackupValuePath(const std::u16string& ext);

// The whole registration; folder is the programs' folder with its trailing
// "/", title and description the (translated) texts of the entry. Every step
// runs even when an earlier one failed; false when any did.
bool RegisterAssociations(const std::u16string& folder, const std::u16string& title,
                          const std::u16string& description);
// Keeps the type's earlier default (when there is one and it is not ours),
// then makes desktopId the default.
bool RegisterExtAssociation(const std::u16string& ext, const std::u16string& type,
                            const std::u16string& desktopId);

// Removes the defaults (putting back each kept one), the package, the icons
// and the application entry.
bool UnregisterAssociations();
// With a kept default: that default comes back and the backup goes. Without
// one: desktopId no longer names a default of the type.
bool UnregisterExtAssociation(const std::u16string& ext, const std::u16string& type,
                              const std::u16string& desktopId);

// The browser's entry is installed and is the effective handler of jpg.
bool IsDefaultViewer();

}  // namespace qv::inst
