/*
 * Shows a folder's pictures in a modal dialog and returns the path of the chosen one.
 * SelectQVDataFile resolves and checks the folder, then runs the dialog, which fills its list on
 * opening. The list records the path at each click, and it is read back after the dialog closes
 * with OK.
 */
#include "kxuilib/controls/data_file_picker.h"

#include <QBoxLayout>
#include <QPushButton>

#include "foundation/pathfunc.h"
#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/lists/res_listview.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/ui/ui_text.h"

namespace {

// The folder's pictures: a click chooses, a double click chooses and closes.
class CDataFileList : public CQVPicListView {
 public:
  explicit CDataFileList(qv::CDialog* owner) : CQVPicListView(owner), owner_(owner) {
    setObjectName(QStringLiteral("DataFileList"));
    m_bMultiSelect = false;
  }
  // The threads stop here while chosen_ and this class's overrides still exist; by the time the
  // base destructor runs they are gone.
  ~CDataFileList() override { StopThreads(); }
  // The resource lists' own preview copies are no data to choose.
  bool OnFileSearched(const WCHAR* path, DWORD&) override {
    const WCHAR* name = GetFileNamePtr(path);
    return !name || !MatchWildcard(u"_Preview_*", name);
  }
  bool OnItemClicked(int index, UINT keyFlags) override {
    CQVPicListView::OnItemClicked(index, keyFlags);
    chosen_ = GetItemFullFileName(index);
    // An item that yields no path turns OK off again, so the button follows chosen_.
    if (QWidget* ok = owner_->GetDlgItem(qv::IDOK)) ok->setEnabled(!chosen_.IsEmpty());
    return true;
  }
  bool OnItemDBClicked(int index) override {
    chosen_ = GetItemFullFileName(index);
    // chosen_ is set before closing because Chosen reads it once DoModal returns.
    if (!chosen_.IsEmpty()) owner_->OnOK();
    return true;
  }
  TStringW chosen_;

 private:
  qv::CDialog* owner_;
};

class CDlgDataFile : public CQVDialog {
 public:
  explicit CDlgDataFile(const TStringW& folder, QWidget* parent) : CQVDialog(0, parent), folder_(folder) {}
  void CreateControls() override {
    auto* box = new QVBoxLayout(this);
    list_ = new CDataFileList(this);
    list_->Create(this, 1000);
    list_->setMinimumSize(560, 380);
    box->addWidget(list_);
    box->addLayout(MakeOkCancelRow());
  }
  BOOL OnInitDialog() override {
    CQVDialog::OnInitDialog();
    SetCaptionKey(QStringLiteral("Select"));
    // Nothing is chosen yet; the first click on a picture enables it.
    GetDlgItem(qv::IDOK)->setEnabled(false);
    list_->UpdateFolder(folder_.c_str(), 0);
    return TRUE;
  }
  TStringW Chosen() const { return list_ ? list_->chosen_ : TStringW(); }

 private:
  TStringW folder_;
  CDataFileList* list_ = nullptr;
};

}  // namespace

TStringW GetQVDataFilePickerFolder(const WCHAR* subFolder) {
  TStringW root = CQVResListView::GetDefaultDataFolder();
  // Without a configured data folder the program's own folder is the root.
  if (root.IsEmpty()) {
    WCHAR module[kMaxPathChars] = {0};
    GetModuleFolderW(module, false);
    root = module;
  }
  TStringW sub(subFolder ? subFolder : u"");
  sub.Replace(u"\\", u"/");
  // Adds a separator only where one is lacking: "/opt/app" and "Data\Page" give
  // "/opt/app/Data/Page". An empty root gets none, so the path stays relative instead of starting
  // at the file system root. Whether the folder exists is left to the caller.
  if (!root.IsEmpty() && root.c_str()[root.GetLength() - 1] != u'/') root += u"/";
  return root + sub;
}

TStringW SelectQVDataFile(const WCHAR* subFolder, QWidget* parent) {
  const TStringW folder = GetQVDataFilePickerFolder(subFolder);
  if (!IsFolder(folder.c_str())) {
    MyMessageBox(qv::UiTr(QStringLiteral("The folder does not exist:")) + QStringLiteral("\n") +
                     QString::fromUtf16(folder.c_str()),
                 parent, QVMB_ERROR);
    return TStringW();
  }
  CDlgDataFile dlg(folder, parent);
  if (dlg.DoModal() != qv::IDOK) return TStringW();
  return dlg.Chosen();
}
