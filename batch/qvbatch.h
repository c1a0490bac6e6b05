// QVBatch: one named picture operation applied to one file from the command
// line: operation word, input path, output path, the operation's values.
// The output is written in the format of the input's extension.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/cmdline.h"
#include "platform/win/wintypes.h"

// Handler of one command word: input, output, the values after the output
// path and their number, the row's user value; true on success.
typedef bool (*BatchCmdHandler)(const WCHAR* inFile, const WCHAR* outFile, const WCHAR* const* values,
                                int count, void* user);

struct ST_BatchCommand {
  const WCHAR* word;  // compared with A-Z folded
  BatchCmdHandler handler;
  void* user;
};

// The command table, ended by a row whose word is null.
extern const ST_BatchCommand gBatchCommands[];

// Exit codes: the browser reads none, scripts may.
enum : int {
  BATCH_EXIT_OK = 0,
  BATCH_EXIT_FAILED = 1,    // the command ran and failed (load, save, values)
  BATCH_EXIT_CMDLINE = 2,   // usage, unknown switch or command word
};

class CQVBatch : public CCmdLineParser {
 public:
  CQVBatch();
  bool OnParams(const WCHAR* const* args, int count) override;
  int GetExitCode() const { return m_nExitCode; }

  bool m_bOverwrite = true;  // accepted, read by no command
  int32_t m_nAlpha = 100;    // accepted, read by no command

 private:
  int m_nExitCode = BATCH_EXIT_CMDLINE;
};

extern CQVBatch gBatchCmdLine;

// Format id of a path's extension for the picture library's save; 0 unknown.
DWORD GetImageTypeByExt(const WCHAR* path);

// ---- console texts and values shared by the commands ----
void BatchPrint(const char* text);
// text with one "%ws" replaced by the path.
void BatchPrintPath(const char* format, const WCHAR* path);
// "Error : Not enough parameters\n" when fewer than needs values are given.
bool BatchHasValues(int count, int needs);
// A value that is not a number (the whole text) gives 0 and is remembered:
// BatchValuesRead then prints "Error : Invalid value …" once and is false.
long BatchValueInt(const WCHAR* value);
double BatchValueDec(const WCHAR* value);
bool BatchValuesRead();
// Hexadecimal 0xAARRGGBB (with or without "0x") as blue, green, red, alpha.
RGBQUAD BatchValueColour(const WCHAR* value);
RGBQUAD BatchColourFromARGB(DWORD argb);
