// Project files (.qvd and .QNimage): one zip archive of
//   project.xml   the index: canvas size, resolution, JPEG quality, counters,
//                 the current layer and one "Layer" element per layer
//   layer<i>.png  each layer's picture (32 bits), backup<i>.png its backup
//   preview.png   the merged canvas, read without opening the project
// Saving and opening are CQVCanvas::SaveToQVD and CQVCanvas::OpenFromQVD.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kximage/kximage.h"
#include "platform/win/wintypes.h"

class CLayerInfo;

constexpr int kQvdVersion = 1;
constexpr int kQvdMaxLayers = 512;

// The merged preview of a project file; false without one or for a file
// that is no project.
bool LoadQVDPreview(CKXImage& out, const WCHAR* path);
// Why the last CQVCanvas::OpenFromQVD, ReadQVDProject or LoadQVDPreview of
// this thread was refused, as a text to translate ("" when it just failed,
// or succeeded).
const char16_t* GetQVDFailReason();
// Makes why this thread's reason: an open read on a worker hands its reason
// to the window thread.
void SetQVDFailReason(const char16_t* why);

// A project read and its layers decoded, not yet on any canvas: made by
// ReadQVDProject (any thread), put on a canvas by CQVCanvas::TakeQVDProject.
struct CQVDProject {
  CQVDProject();
  ~CQVDProject();
  CQVDProject(CQVDProject&&) noexcept;
  CQVDProject& operator=(CQVDProject&&) noexcept;

  int width = 0, height = 0;
  int current = 0, jpegQuality = 90, layerNo = 1, nextGroup = 0;
  std::vector<std::unique_ptr<CLayerInfo>> layers;  // the canvas layer first
};
// Called after each layer is decoded with the layers done and their count;
// false stops the read (it then fails with no reason).
using QVDProgress = std::function<bool(int done, int count)>;
// Reads, checks and decodes the project at path into out (emptied first).
bool ReadQVDProject(const WCHAR* path, CQVDProject& out, const QVDProgress& progress = nullptr);
