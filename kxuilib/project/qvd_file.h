// Project files (.qvd and .QNimage): one zip archive of
//   project.xml   the index: canvas size, resolution, JPEG quality, counters,
//                 the current layer and one "Layer" element per layer
//   layer<i>.png  each layer's picture (32 bits), backup<i>.png its backup
//   preview.png   the merged canvas, read without opening the project
// Saving and opening are CQVCanvas::SaveToQVD and CQVCanvas::OpenFromQVD.
#pragma once

#include "kximage/kximage.h"
#include "platform/win/wintypes.h"

constexpr int kQvdVersion = 1;
constexpr int kQvdMaxLayers = 512;

// The merged preview of a project file; false without one or for a file
// that is no project.
bool LoadQVDPreview(CKXImage& out, const WCHAR* path);
// Why the last CQVCanvas::OpenFromQVD or LoadQVDPreview of this thread was
// refused, as a text to translate ("" when it just failed, or succeeded).
const char16_t* GetQVDFailReason();
