// MIME types from the shared-mime-info database, and our own packages for the
// types it lacks.
#pragma once

#include <string>
#include <vector>

namespace qv::desktop {

// "media/subtype" with the characters RFC 6838 allows in names.
bool IsValidMimeType(const std::u16string& type);

// The type of files with this extension ("jpg", ".jpg" or "*.jpg"), from the
// globs2 files of $XDG_DATA_HOME/mime and each $XDG_DATA_DIRS/mime: the
// highest weight wins, then the more important folder. Case folds unless the
// glob is marked case-sensitive. Empty when no simple "*.ext" glob matches.
std::u16string MimeTypeForExtension(const std::u16string& ext);

// True when a types file of the database ($XDG_DATA_HOME/mime/types or one
// under $XDG_DATA_DIRS) lists the type or an alias of it names it.
bool MimeTypeKnown(const std::u16string& type);

struct MimeTypeInfo {
  std::u16string type;                     // for example u"image/x-qvd"
  std::u16string comment;                  // the type's description
  std::vector<std::u16string> extensions;  // without dot: u"qvd"
  std::u16string icon;                     // theme icon name, optional
};

// "$XDG_DATA_HOME/mime/packages/<SafeId(name)>.xml"; empty when unusable.
std::string MimePackagePath(const std::u16string& name);
// Writes the package and runs update-mime-database on $XDG_DATA_HOME/mime;
// false on a bad type or extension, a failed write, or when the database
// could not be rebuilt (the file is kept then).
bool WriteMimePackage(const std::u16string& name, const std::vector<MimeTypeInfo>& types);
bool RemoveMimePackage(const std::u16string& name);
bool MimePackageExists(const std::u16string& name);
// Rebuilds the user's MIME cache from the packages there (after a package
// file was put back by other means).
bool RefreshMimeDatabase();

}  // namespace qv::desktop
