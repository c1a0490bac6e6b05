// The interface library's message boxes and small choosers. All run through
// the kit's dialog hook; texts passed in are shown as given (callers translate),
// the boxes' own texts are translated here.
#pragma once

#include <QString>

#include "platform/ui/msg_box.h"
#include "platform/win/wintypes.h"

class QWidget;

// Styles of MyMessageBox.
constexpr int QVMB_INFO = 0;      // OK, information icon
constexpr int QVMB_ERROR = 1;     // OK, error icon
constexpr int QVMB_YESNO = 2;     // Yes and No, question icon
constexpr int QVMB_OKCANCEL = 3;  // OK and Cancel, warning icon

// IDOK, IDCANCEL, IDYES or IDNO.
int MyMessageBox(LPCWSTR text, QWidget* parent = nullptr, int nStyle = QVMB_INFO);
int MyMessageBox(const QString& text, QWidget* parent = nullptr, int nStyle = QVMB_INFO);
// An error with a caption of its own.
void ShowMsgError(LPCWSTR text, LPCWSTR caption, QWidget* parent = nullptr);
// The main text with an optional second text below it.
void ShowMsgOK(LPCWSTR text, LPCWSTR secondText = nullptr, QWidget* parent = nullptr);
// True for Yes.
bool ShowMsgYesNo(LPCWSTR text, LPCWSTR secondText = nullptr, QWidget* parent = nullptr);
// An error whose text is given already formatted, under caption.
void ShowFormatMsgError(LPCWSTR caption, LPCWSTR text, QWidget* parent = nullptr);
// "Fail to save file" with the path.
void ShowFailtoSaveFile(LPCWSTR path, QWidget* parent = nullptr);
// Why the picture file at path did not load, as a sentence (translated).
QString PictureLoadProblem(LPCWSTR path);
// "Fail to load !" with the file's name and the reason on the line below.
QString FailToLoadText(LPCWSTR path);
void ShowFailToLoad(LPCWSTR path, QWidget* parent = nullptr);
// The about box titled title.
void ShowAbout(LPCWSTR title, QWidget* parent = nullptr);

// buffer holds the start text and receives the entered one (at most
// bufferChars - 1 units). False when cancelled or when buffer is null.
bool GetInputText(WCHAR* buffer, int bufferChars, LPCWSTR title, LPCWSTR prompt, QWidget* parent = nullptr);
// Chooses a folder; buffer receives its path. False when cancelled or the
// path does not fit (the buffer is then left as it was).
bool SelectFolder(WCHAR* buffer, int bufferChars, QWidget* parent = nullptr, LPCWSTR startFolder = nullptr);

// Copies text with its terminator into buffer; false (buffer untouched) when it does not fit.
bool CopyToBuffer(const QString& text, WCHAR* buffer, int bufferChars);
