// The picture browser's file associations: the 54 extensions, the MIME type
// each maps to, and the names and texts the registration writes.
#pragma once

#include <string>
#include <vector>

#include "platform/desktop/mime_types.h"
#include "platform/win/wintypes.h"

namespace qv::inst {

extern const WCHAR kProgramName[];      // "QuorvaneShows"
extern const WCHAR kShowsEntryId[];     // "QuorvaneShowsX64", the browser's desktop entry
extern const WCHAR kOpenTitle[];        // "Quorvane Shows", translated before use
extern const WCHAR kAppDescription[];   // the application description, translated before use
extern const WCHAR kAssociationExts[];  // the extensions, ";" between them, in registration order
extern const WCHAR kMimePackageName[];  // our shared-mime-info package

struct AssociationExt {
  const WCHAR* ext;       // as listed; QNimage and QNpage keep their case
  const WCHAR* mimeType;  // the type used when the system's database has none
  bool ownType;           // one of the suite's own formats: always defined by our package
};

// The table in list order (one row per entry of kAssociationExts).
const std::vector<AssociationExt>& AssociationExtTable();

typedef bool (*AssociationExtProc)(const WCHAR* ext, const WCHAR* programName, void* data);
// Calls proc with each extension of the list and the program name, in order;
// stops when proc returns false. True when every entry was visited.
bool EnumAssociationExts(AssociationExtProc proc, void* data);

// "QuorvaneShows.jpg", and its description "QuorvaneShows (jpg)".
std::u16string ProgId(const std::u16string& ext);
std::u16string ProgIdDescription(const std::u16string& ext);

// What the registration writes for MIME types, from the database as it is now.
struct MimePlan {
  std::vector<std::u16string> extTypes;  // the type of each extension, in list order
  std::vector<std::u16string> types;     // the distinct types, first use first (for MimeType=)
  // Our package: the suite's own types, and every extension the database
  // does not know (added to its table type, described by its ProgID text).
  std::vector<qv::desktop::MimeTypeInfo> package;
};
MimePlan PlanMimeTypes();

}  // namespace qv::inst
