/*
 * Defines the shared gAltEmpty object and the wide-text append for string lists.
 */
#include "foundation/tlist.h"

const ALT_EMPTY_STRUCT gAltEmpty = {};

TListIter AppendStringToList(TStringList& list, const WCHAR* text) {
  return list.AddTail(TStringW(text));
}
