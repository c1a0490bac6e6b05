/*
 * Fakes the tool windows and the camera so that tests can check which calls the shell makes and in
 * what order. The fake classes write their calls as text lines into one shared log, and many of
 * their answers come from the global switches. The frame template supplies the common skin and
 * close behaviour, which reaches back into the application object and its start page.
 * RegisterFakeTools has to run before a launcher is used, because it installs the makers through
 * which the shell gets these windows.
 */
#include "tools/shell/tests/fake_tools.h"

#include <QFile>

#include <type_traits>

#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/start_page.h"

namespace fake {

// ShellAppTest::SetUp puts this switch and gOpenFails back to false before each test.
bool gFailLoad = false;
bool gOpenFails = false;
// The fixture does not reset the camera values, so a test that turns this off must turn it on
// again for the tests after it.
bool gCameraOk = true;
QString gCameraSnapshot = QStringLiteral("/tmp/snapshot.bmp");
int gCameraOpenWith = 0;

// The list is a local static, built on first use, so a call made while other globals are still
// being set up finds it ready.
QStringList& Log() {
  static QStringList log;
  return log;
}

// The variable is read on each call and the file is opened in append mode for one line at a time,
// so lines of several processes can gather in one file. A file that cannot be opened is passed
// over; the line is still in the list.
void Record(const QString& line) {
  Log() << line;
  QByteArray file = qgetenv("QV_FAKE_TOOL_LOG");
  if (file.isEmpty()) return;
  QFile f(QString::fromLocal8Bit(file));
  if (f.open(QIODevice::Append)) f.write((line + QLatin1Char('\n')).toUtf8());
}

// Empties only the list in memory; lines already appended to the file stay there.
void ClearLog() { Log().clear(); }

// The template's bodies can stand in this source file because the classes that derive from it are
// defined here too. A Frame over another interface, used from another source file, would not link.
template <class Iface>
void Frame<Iface>::ChangeSkin() {
  Rec(QStringLiteral("ChangeSkin"));
  // The split tool leaves the start page to the shell.
  if (!std::is_same<Iface, ISplitFrame>::value && theToolsApp.m_pStartPage) theToolsApp.m_pStartPage->ChangeSkin();
}

template <class Iface>
void Frame<Iface>::OnClose() {
  Rec(QStringLiteral("Close"));
  // Closing in the plain mode returns to the start page.
  if (m_nMode == TOOL_OPEN_MODE_PLAIN && theToolsApp.m_pStartPage) {
    // The page is shown and made the main window before this frame is destroyed, so m_pMainWnd no
    // longer points at a dying window. In the other open modes both are left alone.
    theToolsApp.m_pStartPage->ShowPage(SW_SHOW);
    theToolsApp.m_pMainWnd = theToolsApp.m_pStartPage;
  }
  DestroyWindow();
}

namespace {

QString P(const WCHAR* path) { return QString::fromUtf16(path); }
// A picture as the calls record it: "<width>x<height>".
QString Size(const CKXImage& pic) { return QStringLiteral("%1x%2").arg(pic.GetWidth()).arg(pic.GetHeight()); }

// The calls are recorded before the answer is given, so an open that fails through gOpenFails
// still leaves its line in the log.
class Editor : public Frame<IEditorFrame> {
 public:
  Editor() : Frame(QStringLiteral("Editor")) {}
  bool OpenFileInEditor(const WCHAR* path) override {
    Rec(QStringLiteral("OpenFileInEditor ") + P(path));
    return !gOpenFails;
  }
  bool NewDocumentFromImage(const CKXImage& pic) override {
    Rec(QStringLiteral("NewDocumentFromImage ") + Size(pic));
    return !gOpenFails;
  }
  bool ReplaceCurrentLayerPicture(const CKXImage& pic) override {
    Rec(QStringLiteral("ReplaceCurrentLayerPicture ") + Size(pic));
    return !gOpenFails;
  }
};

class Effect : public Frame<IEffectFrame> {
 public:
  Effect() : Frame(QStringLiteral("Effect")) {}
  void SetActiveMethodPage(int page) override { Rec(QStringLiteral("SetActiveMethodPage %1").arg(page)); }
  bool OpenPictureOrProject(const WCHAR* path) override {
    Rec(QStringLiteral("OpenPictureOrProject ") + P(path));
    return !gOpenFails;
  }
  void ShowCutoutDialog() override { Rec(QStringLiteral("ShowCutoutDialog")); }
  void ShowInPaintDialog() override { Rec(QStringLiteral("ShowInPaintDialog")); }
  void OpenPictureForCutout() override { Rec(QStringLiteral("OpenPictureForCutout")); }
  void OpenPictureForInPaint() override { Rec(QStringLiteral("OpenPictureForInPaint")); }
  // Answers true whatever gOpenFails says, unlike OpenPictureOrProject.
  bool CreateCanvasFromImage(const CKXImage& pic) override {
    Rec(QStringLiteral("CreateCanvasFromImage ") + Size(pic));
    return true;
  }
};

class Page : public Frame<IPageFrame> {
 public:
  Page() : Frame(QStringLiteral("Page")) {}
  void SetCurrentPagePicture(const CKXImage& pic) override { Rec(QStringLiteral("SetCurrentPagePicture ") + Size(pic)); }
  bool AddImage(const CKXImage& pic) override {
    Rec(QStringLiteral("AddImage ") + Size(pic));
    return !gOpenFails;
  }
  // Records the number of pieces and the size of the first one: three pieces of 100 by 50 give
  // "AddImagePages 3 100x50". An empty vector gives "AddImagePages 0" and answers false whatever
  // the switch says; pieces[0] is not touched then.
  bool AddImagePages(const std::vector<CKXImage>& pieces) override {
    Rec(QStringLiteral("AddImagePages %1").arg(pieces.size()) + (pieces.empty() ? QString() : QLatin1Char(' ') + Size(pieces[0])));
    return !pieces.empty() && !gOpenFails;
  }
};

class Combine : public Frame<ICombineFrame> {
 public:
  Combine() : Frame(QStringLiteral("Combine")) {}
  void AddPictureFiles(const TStringList& paths) override {
    QStringList list;
    // The paths are joined with commas into one line, so a test sees both their order and that
    // they came in a single call.
    for (TListIter it = paths.GetFirst(); it != paths.End(); it = it->pNext) list << P(TStringList::GetAt(it).c_str());
    Rec(QStringLiteral("AddPictureFiles ") + list.join(QLatin1Char(',')));
  }
  void RebuildLayout() override { Rec(QStringLiteral("RebuildLayout")); }
  void SetCurrentPagePicture(const CKXImage& pic) override { Rec(QStringLiteral("SetCurrentPagePicture ") + Size(pic)); }
  // Six pieces of a 300 by 200 picture in 2 rows and 3 columns are recorded as "TakeSplitPieces 6
  // 300x200 2x3".
  bool TakeSplitPieces(const std::vector<CKXImage>& pieces, int w, int h, int rows, int cols) override {
    Rec(QStringLiteral("TakeSplitPieces %1 %2x%3 %4x%5").arg(pieces.size()).arg(w).arg(h).arg(rows).arg(cols));
    return !pieces.empty() && !gOpenFails;
  }
};

class Split : public Frame<ISplitFrame> {
 public:
  Split() : Frame(QStringLiteral("Split")) {}
  // Reading the flag is not recorded, so the expected call lists hold only the changes to it.
  int GetSplitFlag() const override { return flag_; }
  void SetSplitFlag(int flag) override {
    flag_ = flag;
    Rec(QStringLiteral("SetSplitFlag %1").arg(flag));
  }
  bool OpenPicture(const WCHAR* path, bool notify) override {
    Rec(QStringLiteral("OpenPicture %1 %2").arg(P(path)).arg(notify ? 1 : 0));
    return !gOpenFails;
  }
  bool OpenImage(const CKXImage& pic) override {
    Rec(QStringLiteral("OpenImage ") + Size(pic));
    return !gOpenFails;
  }
  void OnSplit() override { Rec(QStringLiteral("OnSplit")); }
  void OnCrop() override { Rec(QStringLiteral("OnCrop")); }
  bool SetViewImage(const CKXImage& pic) override {
    Rec(QStringLiteral("SetViewImage ") + Size(pic));
    return true;
  }

 private:
  // Starts at 1, the value the split launcher sets; the crop launcher sets 0.
  int flag_ = 1;
};

class Animation : public Frame<IAnimationFrame> {
 public:
  Animation() : Frame(QStringLiteral("Animation")) {}
  void SetModified(int modified) override { Rec(QStringLiteral("SetModified %1").arg(modified)); }
  // Answers 1 for every path; gOpenFails has no effect here.
  int LoadPictureFile(const WCHAR* path) override {
    Rec(QStringLiteral("LoadPictureFile ") + P(path));
    return 1;
  }
  void ClearCanvas() override { Rec(QStringLiteral("ClearCanvas")); }
  void ReplaceCurrentFrame(const CKXImage& pic) override { Rec(QStringLiteral("ReplaceCurrentFrame ") + Size(pic)); }
};

class Capture : public Frame<ICaptureFrame> {
 public:
  Capture() : Frame(QStringLiteral("Capture")) {}
  // The capture window is made here and not in LoadFrame, so gFailLoad does not make it fail.
  bool CreateCaptureFrame() override {
    Rec(QStringLiteral("CreateCaptureFrame"));
    return Create(m_strName);
  }
  void CreateToolbar() override { Rec(QStringLiteral("CreateToolbar")); }
  void ResetCapture() override { Rec(QStringLiteral("ResetCapture")); }
  void SetSaveMode(int saveMode) override { Rec(QStringLiteral("SetSaveMode %1").arg(saveMode)); }
  // Replaces the template's close: the window is only hidden, not destroyed, and the start page is
  // not shown.
  void OnClose() override {
    // The capture hides between captures and gives the hot keys back.
    Rec(QStringLiteral("Close"));
    theToolsApp.RegisterCaptureHotKeys();
    hide();
  }
};

class Camera : public ICameraRunner {
 public:
  int CountDevices() override { return 1; }
  // When gCameraOk is false the call is recorded but snapshot and openWith keep the caller's
  // values.
  bool Run(QWidget*, bool showOpenWith, TStringW& snapshot, int& openWith) override {
    Record(QStringLiteral("Camera Run %1").arg(showOpenWith ? 1 : 0));
    if (!gCameraOk) return false;
    snapshot = TStringW(reinterpret_cast<const WCHAR*>(gCameraSnapshot.utf16()));
    openWith = gCameraOpenWith;
    return true;
  }
};

// A static object, because its address is handed to the shell and has to stay valid between tests.
Camera gCamera;

}  // namespace

// Each maker returns a new window on each call. A kind left out gets a null maker, so one
// registered by an earlier call does not stay in force.
void RegisterFakeTools(bool withCapture, bool withCamera) {
  RegisterToolFrame(ToolKind::Editor, [] { return static_cast<IToolFrame*>(new Editor); });
  RegisterToolFrame(ToolKind::Effect, [] { return static_cast<IToolFrame*>(new Effect); });
  RegisterToolFrame(ToolKind::Page, [] { return static_cast<IToolFrame*>(new Page); });
  RegisterToolFrame(ToolKind::Combine, [] { return static_cast<IToolFrame*>(new Combine); });
  RegisterToolFrame(ToolKind::Split, [] { return static_cast<IToolFrame*>(new Split); });
  RegisterToolFrame(ToolKind::Animation, [] { return static_cast<IToolFrame*>(new Animation); });
  ToolFrameMaker capture = [] { return static_cast<IToolFrame*>(new Capture); };
  RegisterToolFrame(ToolKind::Capture, withCapture ? capture : nullptr);
  RegisterCameraRunner(withCamera ? &gCamera : nullptr);
}

// Has to name each kind that RegisterFakeTools installs, or that kind's maker would remain.
void UnregisterFakeTools() {
  for (ToolKind k : {ToolKind::Editor, ToolKind::Effect, ToolKind::Page, ToolKind::Combine, ToolKind::Split,
                     ToolKind::Animation, ToolKind::Capture})
    RegisterToolFrame(k, nullptr);
  RegisterCameraRunner(nullptr);
}

}  // namespace fake

// The fake suite program registers these through qv_add_tool's convention.
void RegisterFakeTestTools() { fake::RegisterFakeTools(); }
