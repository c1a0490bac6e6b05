// SelectQVDataFile: picks one picture of the suite's data (for example
// "Data/Page/FreeScene") from its thumbnails. The data lies below the
// resource lists' data folder, else beside the program.
#pragma once

#include "foundation/tstring.h"
#include "platform/win/wintypes.h"

class QWidget;

// The chosen file's full path; empty when cancelled or the folder is missing.
TStringW SelectQVDataFile(const WCHAR* subFolder, QWidget* parent = nullptr);
// The folder SelectQVDataFile lists for subFolder.
TStringW GetQVDataFilePickerFolder(const WCHAR* subFolder);
