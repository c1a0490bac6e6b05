// Relabels windows that are already open after the language changed: every
// text a window shows that is a translation in the language it was made in
// (or a key itself) becomes the translation in the language now loaded.
#pragma once

class CLangLib;
class QWidget;

// root and its children, their actions and menus, tiles and tabs; the texts
// of lists, tables and editable fields are data and stay as they are.
void RelabelWidgetTexts(QWidget* root, const CLangLib& before);

// Every top-level window and menu of the application.
void RelabelAllWindows(const CLangLib& before);
