#include "batch/batch_run.h"

#include <string>

#include "batch/qvbatch.h"

bool BatchLoadPicture(CxImage& img, const WCHAR* inFile) {
  BatchPrint("Loading\r\n");
  if (!img.LoadFile(inFile)) {
    BatchPrintPath("Error : fail to load %ws\n", inFile);
    return false;
  }
  return img.IsValid();
}

bool BatchSavePicture(CxImage& img, const WCHAR* inFile, const WCHAR* outFile) {
  // The library writes a temporary beside the target and renames it over,
  // so a failed save leaves the old file (often the input itself) intact.
  if (!img.Save(outFile, GetImageTypeByExt(inFile))) {
    BatchPrintPath("Error : fail to save %ws\n", outFile);
    return false;
  }
  BatchPrint("Complete\r\n");
  return true;
}

bool BatchRunPicture(const WCHAR* inFile, const WCHAR* outFile, const char* word,
                     const std::function<void(CKXImage&)>& op) {
  CKXImage img;
  if (!BatchLoadPicture(img, inFile)) return false;
  BatchPrint((std::string(word) + "\r\n").c_str());
  op(img);
  return BatchSavePicture(img, inFile, outFile);
}
