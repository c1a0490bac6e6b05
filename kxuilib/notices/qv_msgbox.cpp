/*
 * Maps the library's message calls to qv::UiMessageBox and runs two small modal choosers. The box
 * functions differ in buttons, icon and the way they build text and caption. GetInputText and
 * SelectFolder return their result through a caller's UTF-16 buffer, and both end in CopyToBuffer,
 * which writes only when text and terminator fit. ShowFailToLoad gets its reason from
 * PictureLoadProblem, which inspects the file itself and needs no error code from the failed load.
 */
#include "kxuilib/notices/qv_msgbox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstring>

#include "kximage/ximage.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_text.h"

using qv::UiTr;

namespace {

// A blank line separates the two texts; a null or empty second text adds nothing.
QString Joined(LPCWSTR text, LPCWSTR second) {
  QString s = qv::QStr(text);
  if (second && *second) s += QStringLiteral("\n\n") + qv::QStr(second);
  return s;
}

}  // namespace

int MyMessageBox(const QString& text, QWidget* parent, int nStyle) {
  // This value serves QVMB_INFO and every style without a case of its own.
  UINT type = qv::MB_OK | qv::MB_ICONINFORMATION;
  switch (nStyle) {
    case QVMB_ERROR: type = qv::MB_OK | qv::MB_ICONERROR; break;
    case QVMB_YESNO: type = qv::MB_YESNO | qv::MB_ICONQUESTION; break;
    case QVMB_OKCANCEL: type = qv::MB_OKCANCEL | qv::MB_ICONWARNING; break;
    default: break;
  }
  return qv::UiMessageBox(parent, text, QString(), type);
}

int MyMessageBox(LPCWSTR text, QWidget* parent, int nStyle) { return MyMessageBox(qv::QStr(text), parent, nStyle); }

void ShowMsgError(LPCWSTR text, LPCWSTR caption, QWidget* parent) {
  qv::UiMessageBox(parent, qv::QStr(text), qv::QStr(caption), qv::MB_OK | qv::MB_ICONERROR);
}

void ShowMsgOK(LPCWSTR text, LPCWSTR secondText, QWidget* parent) {
  qv::UiMessageBox(parent, Joined(text, secondText), QString(), qv::MB_OK | qv::MB_ICONINFORMATION);
}

bool ShowMsgYesNo(LPCWSTR text, LPCWSTR secondText, QWidget* parent) {
  // Any result other than IDYES counts as No.
  return qv::UiMessageBox(parent, Joined(text, secondText), QString(), qv::MB_YESNO | qv::MB_ICONQUESTION) ==
         qv::IDYES;
}

// Takes the caption first, the reverse of ShowMsgError. Both parameters have the same type, so
// swapped arguments still compile.
void ShowFormatMsgError(LPCWSTR caption, LPCWSTR text, QWidget* parent) {
  qv::UiMessageBox(parent, qv::QStr(text), qv::QStr(caption), qv::MB_OK | qv::MB_ICONERROR);
}

void ShowFailtoSaveFile(LPCWSTR path, QWidget* parent) {
  QString text = UiTr(QStringLiteral("Fail to save file")) + QStringLiteral(":\n") + qv::QStr(path);
  qv::UiMessageBox(parent, text, UiTr(QStringLiteral("Error")), qv::MB_OK | qv::MB_ICONERROR);
}

// Call it after a load has failed: the checks run from missing file to damaged content, and
// whatever passes them all is reported as damaged, even a sound picture. The order matters, since
// each check relies on the ones before it.
QString PictureLoadProblem(LPCWSTR path) {
  const QString p = qv::QStr(path);
  const QFileInfo info(p);
  if (!info.exists()) return UiTr(QStringLiteral("The file does not exist."));
  QFile f(p);
  // A directory gets the same answer as a file that cannot be opened.
  if (info.isDir() || !f.open(QIODevice::ReadOnly)) return UiTr(QStringLiteral("No read permission."));
  // At most the first 64 KiB are read to find the type, so a huge file costs little here.
  const QByteArray head = f.read(64 * 1024);
  const DWORD type = CxImage::GetTypeFromBuffer(reinterpret_cast<const BYTE*>(head.constData()), size_t(head.size()));
  // Projects are archives of their own, not picture formats.
  const QString ext = info.suffix().toLower();
  // The suffix was lowered above, so "A.QVD" counts as a project and goes on to the later checks.
  const bool project = ext == QLatin1String("qvd") || ext == QLatin1String("qnimage");
  if (type == CXIMAGE_FORMAT_UNKNOWN && !project) return UiTr(QStringLiteral("It is not a picture."));
  QImageReader reader(p);
  const QSize size = reader.size();
  // If Qt cannot tell the dimensions, the size is invalid, this check is skipped and the file is
  // reported as damaged.
  if (size.isValid() && !CxImage::IsSizeLoadable(uint64_t(size.width()), uint64_t(size.height()), uint64_t(info.size())))
    return UiTr(QStringLiteral("The picture is too large."));
  return UiTr(QStringLiteral("The file is damaged."));
}

QString FailToLoadText(LPCWSTR path) {
  return UiTr(QStringLiteral("Fail to load !")) + QLatin1Char('\n') + QFileInfo(qv::QStr(path)).fileName() +
         QStringLiteral(": ") + PictureLoadProblem(path);
}

void ShowFailToLoad(LPCWSTR path, QWidget* parent) { MyMessageBox(FailToLoadText(path), parent, QVMB_INFO); }

void ShowAbout(LPCWSTR title, QWidget* parent) {
  QString text = qv::QStr(title) + QStringLiteral("\n\n") + UiTr(QStringLiteral("Copyright (C) Nortaven"));
  qv::UiMessageBox(parent, text, UiTr(QStringLiteral("About")), qv::MB_OK | qv::MB_ICONINFORMATION);
}

bool CopyToBuffer(const QString& text, WCHAR* buffer, int bufferChars) {
  // An equal length is refused too, because the terminator needs a unit: a buffer of 4 takes "abc"
  // but not "abcd". Lengths are UTF-16 units, so a character outside the basic plane takes two.
  if (!buffer || bufferChars <= 0 || text.size() >= bufferChars) return false;
  std::memcpy(buffer, text.utf16(), sizeof(WCHAR) * text.size());
  buffer[text.size()] = 0;
  return true;
}

bool GetInputText(WCHAR* buffer, int bufferChars, LPCWSTR title, LPCWSTR prompt, QWidget* parent) {
  // One unit would hold just the terminator, leaving no room for input.
  if (!buffer || bufferChars <= 1) return false;
  qv::CDialog dlg(0, parent);
  dlg.setWindowTitle(qv::QStr(title));
  auto* layout = new QVBoxLayout(&dlg);
  layout->addWidget(dlg.AddControl(1000, new QLabel(qv::QStr(prompt), &dlg)));
  auto* edit = dlg.AddControl(1001, new QLineEdit(&dlg));
  // Set before the text, so a start text that is too long is cut as well. A buffer of 8 allows 7
  // units, which CopyToBuffer then accepts.
  edit->setMaxLength(bufferChars - 1);
  edit->setText(qv::QStr(buffer));
  edit->selectAll();
  layout->addWidget(edit);
  layout->addLayout(dlg.MakeOkCancelRow());
  if (dlg.DoModal() != qv::IDOK) return false;
  return CopyToBuffer(edit->text(), buffer, bufferChars);
}

bool SelectFolder(WCHAR* buffer, int bufferChars, QWidget* parent, LPCWSTR startFolder) {
  if (!buffer || bufferChars <= 1) return false;
  QFileDialog dlg(parent, UiTr(QStringLiteral("Select Folder")));
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly, true);
  // The non-native dialog is the one the hook can work.
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  QString start = qv::QStr(startFolder);
  // Without a start folder the dialog opens at the user's home.
  dlg.setDirectory(start.isEmpty() ? QDir::homePath() : start);
  if (qv::RunModal(&dlg) != QDialog::Accepted) return false;
  const QStringList chosen = dlg.selectedFiles();
  if (chosen.isEmpty()) return false;
  return CopyToBuffer(QDir::cleanPath(chosen.first()), buffer, bufferChars);
}
