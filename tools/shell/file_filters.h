// The file-type lists of every open and save dialog of the tool suite, and
// the dialogs themselves. A filter text is pairs of description and pattern
// list, each part ended by "|", the whole by a second "|"; descriptions are
// translated when the text is built.
#pragma once

#include <QString>
#include <QStringList>

#include "foundation/tstring.h"

class QWidget;

TStringW GetOpenPictureFilter();
// PNG-family and WebP pictures only.
TStringW GetOpenPngWebpFilter();
// Rows 1 project (.QNimage), 2 JPG, 3 WebP, 4 PNG, 5 BMP, 6 GIF, 7 ICO, 8 TGA.
TStringW GetSavePictureFilter();
// Rows 1 page document (.QNpage), 2 project, then JPG, WebP, PNG, BMP, TGA.
TStringW GetSavePageFilter();
// The row of GetSavePictureFilter for the path's extension, 0 when none fits:
// the extension is compared with the start of each listed one, A-Z folded.
int GetSaveFilterIndex(const WCHAR* path);

// A filter text as Qt's name filters, "Description (*.[jJ][pP][gG] …)", each
// pattern matching its extension in any case.
QStringList ToQtNameFilters(const WCHAR* filter);
// The patterns of row (1-based) of a filter text; empty past the end.
QStringList FilterRowPatterns(const WCHAR* filter, int row);

// Open dialogs (through the kit's dialog hook). False when cancelled.
bool ShowOpenFileDialog(QWidget* parent, const QString& title, const WCHAR* filter, const QString& folder,
                        bool multiple, QStringList* paths);
// Save dialog starting on row filterIndex (1-based) that asks before
// overwriting; a name typed without extension gets the chosen row's.
bool ShowSaveFileDialog(QWidget* parent, const QString& title, const WCHAR* filter, const QString& folder,
                        const QString& fileName, int filterIndex, QString* path, int* chosenIndex = nullptr);
