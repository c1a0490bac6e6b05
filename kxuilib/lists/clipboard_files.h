// File lists on the clipboard and in drags, as the desktop's file managers
// exchange them: text/uri-list, x-special/gnome-copied-files (with copy or
// cut) and text/plain, every name percent-encoded as a file: URI.
#pragma once

#include "foundation/tlist.h"
#include "foundation/tmap.h"

class QMimeData;
class QWidget;

// The data of a file list; copy false marks it as cut (a move on paste).
QMimeData* MakeFileListMimeData(const TStringSet& paths, bool copy);
// Puts the files on the system clipboard; false for an empty set.
bool CopyFilesToClipboard(const TStringSet& paths, bool copy);
// The files on the system clipboard; cut receives whether they were cut.
bool GetClipboardFiles(TStringList& paths, bool* cut = nullptr);
// Runs a drag of the files from source (copy or move, as the target
// chooses); move allows moving. True when a target took them.
bool DragDropFileList(const TStringSet& paths, bool move, QWidget* source = nullptr);
// The local files of dropped or pasted data.
bool GetDroppedFiles(const QMimeData* data, TStringList& paths, bool* cut = nullptr);
