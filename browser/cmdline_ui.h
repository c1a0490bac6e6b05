// CQuorvaneShowsCmdUI: the browser's command line (the switches batch,
// import and resize, and one folder or picture), and the launch list file
// through which several pictures go to the tool suite.
#pragma once

#include "foundation/cmdline.h"
#include "foundation/tlist.h"
#include "foundation/tstring.h"

class CQuorvaneShowsCmdUI : public CCmdLineParser {
 public:
  CQuorvaneShowsCmdUI();

  bool OnParams(const WCHAR* const* args, int count) override;
  const WCHAR* TranslateText(const WCHAR* text) override;

  bool batch = false;
  bool import = false;
  bool resize = false;
  // Results of the positional argument.
  TStringW m_strStartFolder;  // set only when an argument was given
  TStringW m_strFile;         // the picture named, empty for a folder
  bool m_bViewerOnly = false;
  bool m_bHasArgument = false;
};

// Writes the paths (UTF-16LE with a byte-order mark, each line ended by CR LF)
// to a new file of its own in the temporary folder, completely, before its
// name is returned; an empty list or a failed write gives an empty name and
// leaves no file.
TStringW WriteLaunchFileList(const TStringList& paths);
