#include "batch/qvbatch.h"

#include <locale.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "foundation/pathfunc.h"
#include "platform/win/text.h"

namespace {

const ST_CmdLineSwitch kBatchSwitches[] = {
    {u"overwrite", CMDLINE_BOOL, &gBatchCmdLine.m_bOverwrite, 0},
    {u"alpha", CMDLINE_INT, &gBatchCmdLine.m_nAlpha, 0},
    {nullptr, 0, nullptr, 0},
};

struct ExtType {
  const WCHAR* word;
  DWORD type;
};

// Tried in this order; an extension that begins with a word takes its id.
const ExtType kExtTypes[] = {
    {u"bmp", 1},  {u"gif", 2},  {u"jpg", 3},  {u"jpeg", 3}, {u"png", 4},  {u"mng", 17}, {u"jng", 17},
    {u"ico", 5},  {u"tif", 6},  {u"tiff", 6}, {u"tga", 7},  {u"pcx", 8},  {u"wbmp", 9}, {u"wmf", 10},
    {u"emf", 10}, {u"j2k", 11}, {u"jp2", 11}, {u"j2c", 12}, {u"jpc", 12}, {u"pgx", 13}, {u"pnm", 14},
    {u"pgm", 14}, {u"ppm", 14}, {u"ras", 15}, {u"psd", 20}, {u"webp", 21},
};

WCHAR FoldAZ(WCHAR c) { return c >= u'A' && c <= u'Z' ? WCHAR(c + 32) : c; }

bool EqualFoldAZ(const WCHAR* a, const WCHAR* b) {
  for (; *a && *b; ++a, ++b)
    if (FoldAZ(*a) != FoldAZ(*b)) return false;
  return *a == *b;
}

std::string Utf8(const WCHAR* s) { return qv::ToUtf8(s ? s : u""); }

}  // namespace

CQVBatch gBatchCmdLine;

CQVBatch::CQVBatch() : CCmdLineParser(0) {
  AddSwitches(kBatchSwitches);
  // Its arguments are file names and numbers of any shape.
  m_bOnlyTableSwitches = true;
  // "" stands for a value left empty, such as a frame path.
  m_bKeepEmptyArgs = true;
}

bool CQVBatch::OnParams(const WCHAR* const* args, int count) {
  m_nExitCode = BATCH_EXIT_CMDLINE;
  if (count <= 0) {
    BatchPrint("Quorvane Shows Batch Command:\n");
    BatchPrint("QVBatch.exe CMD_STRING InFileName OutFileName .... /Switch1 /Switch2  \n");
    return false;
  }
  if (count < 3) {
    BatchPrint("Error : Not enough parameters\n");
    return true;
  }
  for (const ST_BatchCommand* row = gBatchCommands; row->word; ++row) {
    if (!EqualFoldAZ(args[0], row->word)) continue;
    bool ok = row->handler(args[1], args[2], args + 3, count - 3, row->user);
    // A handler outside the picture steps that read a bad value still fails.
    if (!BatchValuesRead()) ok = false;
    m_nExitCode = ok ? BATCH_EXIT_OK : BATCH_EXIT_FAILED;
    return ok;
  }
  BatchPrintPath("Error : Unknown command %ws\n", args[0]);
  return true;
}

DWORD GetImageTypeByExt(const WCHAR* path) {
  const WCHAR* ext = GetFileExtPtr(path);
  if (!ext || !*ext) return 0;
  for (const ExtType& e : kExtTypes) {
    // The word followed by "*": the extension only has to begin with it.
    std::u16string pattern = std::u16string(e.word) + u"*";
    if (MatchWildcard(pattern.c_str(), ext)) return e.type;
  }
  return 0;
}

void BatchPrint(const char* text) { std::fputs(text, stdout); }

void BatchPrintPath(const char* format, const WCHAR* path) {
  std::string f(format);
  size_t at = f.find("%ws");
  if (at != std::string::npos) f.replace(at, 3, Utf8(path));
  std::fputs(f.c_str(), stdout);
}

bool BatchHasValues(int count, int needs) {
  if (count >= needs) return true;
  BatchPrint("Error : Not enough parameters\n");
  return false;
}

namespace {
std::string gBadValue;  // the first value of the run that was not a number
bool gHasBadValue = false;

void NoteBadValue(const std::string& text) {
  if (!gHasBadValue) gBadValue = text;
  gHasBadValue = true;
}
}  // namespace

long BatchValueInt(const WCHAR* value) {
  const std::string text = Utf8(value);
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
    NoteBadValue(text);
    return 0;
  }
  return v;
}

double BatchValueDec(const WCHAR* value) {
  // The C locale's decimal point, whatever the user's locale says.
  static locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  const std::string text = Utf8(value);
  char* end = nullptr;
  double v = c ? strtod_l(text.c_str(), &end, c) : std::strtod(text.c_str(), &end);
  if (text.empty() || *end) {
    NoteBadValue(text);
    return 0;
  }
  return v;  // infinities and NaN reach the operation, which refuses them
}

bool BatchValuesRead() {
  if (!gHasBadValue) return true;
  BatchPrint(("Error : Invalid value " + gBadValue + "\n").c_str());
  gHasBadValue = false;
  return false;
}

RGBQUAD BatchColourFromARGB(DWORD argb) {
  return RGBQUAD{BYTE(argb & 0xFF), BYTE((argb >> 8) & 0xFF), BYTE((argb >> 16) & 0xFF), BYTE(argb >> 24)};
}

RGBQUAD BatchValueColour(const WCHAR* value) {
  // strtoul takes the optional "0x" itself; text without hex digits gives 0.
  return BatchColourFromARGB(static_cast<DWORD>(std::strtoul(Utf8(value).c_str(), nullptr, 16)));
}
