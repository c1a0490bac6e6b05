/*
 * Defines the command-line switches of the tools and gathers the file names that go with them. The
 * names come either straight from the parameters or, with the il switch, from a text file holding
 * one name per line.
 */
#include "tools/shell/cmdline_ui.h"

#include "core/nrcore.h"
#include "foundation/pathfunc.h"
#include "foundation/txtfile.h"

CQVCmdUI::CQVCmdUI() : CCmdLineParser(0) {
  const ST_CmdLineSwitch table[] = {
      {u"il", CMDLINE_BOOL, &il, 0},
      {u"page", CMDLINE_BOOL, &page, 0},
      {u"cosmet", CMDLINE_BOOL, &cosmet, 0},
      {u"editor", CMDLINE_BOOL, &editor, 0},
      {u"effect", CMDLINE_BOOL, &effect, 0},
      {u"split", CMDLINE_BOOL, &split, 0},
      {u"crop", CMDLINE_BOOL, &crop, 0},
      {u"combine", CMDLINE_BOOL, &combine, 0},
      {u"CutOut", CMDLINE_BOOL, &CutOut, 0},
      {u"Inpaint", CMDLINE_BOOL, &Inpaint, 0},
      {u"batch", CMDLINE_BOOL, &batch, 0},
      {u"start", CMDLINE_BOOL, &start, 0},
      {nullptr, 0, nullptr, 0},
  };
  AddSwitches(table);
}

CQVCmdUI::~CQVCmdUI() { m_lstFiles.RemoveAll(); }

// Replaces any earlier list. With il set only the first parameter is used, as the path of the list
// file, and the others are ignored.
bool CQVCmdUI::OnParams(const WCHAR* const* args, int count) {
  m_lstFiles.RemoveAll();
  if (count <= 0) return true;
  if (il) {
    ReadFileList(args[0]);
    return true;
  }
  for (int i = 0; i < count; ++i) m_lstFiles.AddTail(TStringW(args[i]));
  return true;
}

const WCHAR* CQVCmdUI::TranslateText(const WCHAR* text) { return gMultiLanguage.TranslateString(text); }

// Empty lines are skipped. If the file can't be opened, the list stays empty.
bool CQVCmdUI::ReadFileList(const WCHAR* path) {
  m_lstFiles.RemoveAll();
  CUTXTFile file;
  if (!file.Open(path)) return false;
  for (int i = 0; i < file.GetLineCount(); ++i) {
    const WCHAR* line = file.GetLine(i);
    if (line && line[0]) m_lstFiles.AddTail(TStringW(line));
  }
  // Closed before it is deleted. The list file is used up by reading, so a second call with the
  // same path finds nothing.
  file.Close();
  FileDelete(path);
  return true;
}
