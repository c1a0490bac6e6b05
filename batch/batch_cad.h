// The drawing conversions: a DXF drawing to a picture, an SVG or a PDF.
#pragma once

#include "platform/win/wintypes.h"

enum CadCommand { CAD_TO_IMAGE, CAD_TO_SVG, CAD_TO_PDF };

bool RunCadCommand(CadCommand cmd, const WCHAR* inFile, const WCHAR* outFile, const WCHAR* const* values,
                   int count);
