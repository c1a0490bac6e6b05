// The import options record the browser owns, the import engine reads and
// the import-rule dialog edits.
#pragma once

#include <cstdint>

#include "foundation/tstring.h"

struct QNR_QV_IMPORT_RULE {
  bool keepFolderTree;      // keep the source's folder tree (folder import)
  bool skipExistFiles;
  bool skipSmallFiles;      // smaller than smallFileSizeKB
  bool importFolderFilter;  // from a device, only folders matching importFolders
  bool includeVideo;        // video files matching videoFiles too
  int32_t smallFileSizeKB;
  TStringW videoFiles;      // ";"-separated patterns
  TStringW importFolders;   // ";"-separated patterns with "*"
};
