// The steps every picture command shares: "Loading", load, the command's
// line, the operation in place, the save in the input's format, "Complete".
#pragma once

#include <functional>

#include "kximage/kximage.h"

// Loads inFile into img; prints the load error. False when nothing usable loaded.
bool BatchLoadPicture(CxImage& img, const WCHAR* inFile);
// Saves img to outFile in the format of inFile's extension (through a
// temporary file renamed over the target); prints "Complete" or the error.
bool BatchSavePicture(CxImage& img, const WCHAR* inFile, const WCHAR* outFile);
// Load, print word, op, save. Values that did not read as numbers stop the
// run before the load; an op that refuses its values saves nothing.
bool BatchRunPicture(const WCHAR* inFile, const WCHAR* outFile, const char* word,
                     const std::function<bool(CKXImage&)>& op);
// The same for an op whose every pixel's result depends on its own row alone
// and that is light beside the decode (with two processors it shares the
// encoder's thread): a colour JPEG goes through in bands, never whole (the
// same file results).
// greyResult: op makes every pixel grey.
bool BatchRunPointPicture(const WCHAR* inFile, const WCHAR* outFile, const char* word,
                          const std::function<bool(CKXImage&)>& op, bool greyResult = false);
