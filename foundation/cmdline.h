// CCmdLineParser: one command-line text to typed switch values and a list of
// positional arguments. A switch is a name after "-" or "/" with its value
// after "=" or ":" (the whole run of "=:+-" there skipped), or starting at a
// "+" or "-" right after the name; values and arguments may be quoted; only
// the space separates. Names compare with A-Z folded; the first one given wins.
// A "/" token whose name holds another "/" is a path, hence positional.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/tlist.h"
#include "foundation/tmap.h"
#include "foundation/tstring.h"

enum : int32_t {
  CMDLINE_STRING = 0,    // TStringW target
  CMDLINE_BUFFER = 1,    // WCHAR buffer of targetChars (0: kMaxPathChars)
  CMDLINE_BOOL = 2,      // bool: true unless the value is "-"
  CMDLINE_FALSE = 3,     // bool: false whatever the value
  CMDLINE_INT = 4,       // int32_t: optional "-" and decimal digits
  CMDLINE_UINT = 5,      // uint32_t: decimal digits
  CMDLINE_FLOAT = 6,     // float
  CMDLINE_FUNCTION = 7,  // CmdLineSwitchFunc; false fails the parse
};

typedef bool (*CmdLineSwitchFunc)(const WCHAR* name, const WCHAR* value, int32_t type);

// One row of a switch table; a row with a null name ends the table.
struct ST_CmdLineSwitch {
  const WCHAR* name;
  int32_t type;
  void* target;           // for CMDLINE_FUNCTION a CmdLineSwitchFunc
  int32_t targetChars;    // CMDLINE_BUFFER only: the buffer's size in characters
};

class CCmdLineParser {
 public:
  explicit CCmdLineParser(int32_t ownerValue = 0);
  virtual ~CCmdLineParser();

  // Stores every parsed value into its target, in name order; true when all did.
  virtual bool ApplySwitches();
  // The positional arguments, ended by a null pointer; the parse's result.
  virtual bool OnParams(const WCHAR* const* args, int count);
  // Translation hook for the error text.
  virtual const WCHAR* TranslateText(const WCHAR* text);

  void AddSwitches(const ST_CmdLineSwitch* table);
  void AddSwitch(const ST_CmdLineSwitch& row);  // an earlier row of the name stays
  bool Parse(const WCHAR* commandLine);
  // One argument, one token, never joined and split again. With
  // m_bOnlyTableSwitches an argument is a switch only when it names one of
  // the table, so file names such as "-a.png" or "/x" and values such as
  // "-inf" stay arguments.
  bool ParseArgs(const WCHAR* const* args, int count);
  bool ParseArgs(const char* const* args, int count);  // UTF-8, as main receives them
  const WCHAR* GetErrorText();

  int32_t m_nOwnerValue;
  TStringNoCaseW m_strCmdLine;
  TMap<TStringNoCaseW, TStringNoCaseW> m_mapParsed;
  TMap<TStringNoCaseW, ST_CmdLineSwitch> m_mapSwitches;
  TStringW m_strError;
  bool m_bOnlyTableSwitches = false;
  // An empty argument ("") is a positional value of its own, not dropped.
  bool m_bKeepEmptyArgs = false;

 private:
  bool Finish(const TList<TStringNoCaseW>& positional);
  static std::u16string JoinForShow(const WCHAR* const* args, int count);
  bool StoreValue(const TStringNoCaseW& name, const TStringNoCaseW& value, const ST_CmdLineSwitch& row);
};
