// CQVCmdUI: the tool suite's command line. One flag per switch and the list
// of pending pictures, from the arguments or from a "/il" list file.
#pragma once

#include "foundation/cmdline.h"
#include "foundation/tlist.h"

class CQVCmdUI : public CCmdLineParser {
 public:
  CQVCmdUI();
  ~CQVCmdUI() override;

  bool OnParams(const WCHAR* const* args, int count) override;
  const WCHAR* TranslateText(const WCHAR* text) override;

  // A UTF-16 list file with a byte-order mark, one path a line; empty lines
  // are skipped and the file is deleted once read. False (file kept, list
  // empty) when it cannot be read or has no byte-order mark.
  bool ReadFileList(const WCHAR* path);

  // True when one of the seven tool switches is set.
  bool HasToolSwitch() const { return editor || cosmet || page || effect || split || crop || combine; }

  bool page = false;
  bool cosmet = false;
  bool editor = false;
  bool effect = false;
  bool split = false;
  bool crop = false;
  bool combine = false;
  bool CutOut = false;
  bool Inpaint = false;
  bool batch = false;
  bool start = false;
  bool il = false;

  TStringList m_lstFiles;  // the pending pictures, full paths, in order received
};
