/*
 * Lets the user describe pictures as frames and stores them in a folder, each with an XML
 * description. MakeAddFrameItems turns paths into items, CDlgAddFrame edits them one at a time,
 * and SaveUserFrames copies and describes those with at least one layout ticked. The dialog works
 * directly on the caller's vector, which must outlive it, and m_nIndex tells the handlers which
 * item to change. m_bFilling marks the times when code, not the user, fills the controls.
 */
#include "tools/effects/frames/dlg_add_frame.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/nrcore.h"
#include "core/qvfolder.h"
#include "foundation/pathfunc.h"
#include "kximage/graphicscombine.h"
#include "kxuilib/controls/picture_ctrls.h"
#include "kxuilib/lists/res_listview.h"
#include "tools/effects/frames/frame_info.h"

namespace {
const char16_t* const kNames[] = {u"Book", u"Frame", u"Flower", u"Pattern", u"Pocket", u"Wood"};
QString Q(const TStringW& s) { return QString::fromUtf16(s.c_str()); }
// The pointer leads into the QString's own buffer and is valid only as long as that string lives
// and is unchanged. A temporary lasts to the end of the full expression, which is enough for a
// call argument.
const WCHAR* W(const QString& s) { return reinterpret_cast<const WCHAR*>(s.utf16()); }

TStringW TitleOf(const TStringW& path) {
  WCHAR title[kMaxPathChars] = {0};
  GetFileTitleNoExt(path.c_str(), title);
  return TStringW(title);
}
}  // namespace

std::vector<ST_AddFrameItem> MakeAddFrameItems(const QStringList& paths) {
  std::vector<ST_AddFrameItem> items;
  for (const QString& p : paths) {
    ST_AddFrameItem item;
    item.path = W(p);
    item.name = TitleOf(item.path);
    // A description file belonging to the picture marks the item; ShowItem reads its contents
    // later, when the item is displayed.
    item.hasDescription = IsFile(CQVResListView::FileNameToXmlFileName(item.path.c_str()).c_str()) ? 1 : 0;
    items.push_back(item);
  }
  return items;
}

// Returns the number of descriptions written, not of items given. Paths that could not be copied
// are added to failed, which may be null. All names share the one time passed in as now.
int SaveUserFrames(const std::vector<ST_AddFrameItem>& items, const WCHAR* folder, QStringList* failed,
                   const QDateTime& now) {
  CreateFolderPath(folder);
  int n = 1, saved = 0;
  for (const ST_AddFrameItem& item : items) {
    // An item without a layout is skipped before n is used, so the numbers have no gap for it: of
    // three items with the second unticked, the others get 1 and 2.
    if (!item.zoom && !item.fourCorners && !item.surround) continue;
    const QString base = item.name.IsEmpty() ? Q(TitleOf(item.path)) : Q(item.name);
    // The running number keeps two items with the same name apart, as their time stamp is
    // identical.
    const QString stem = QStringLiteral("%1_%2_").arg(base).arg(n++) + now.toString("_yyyy-MM-dd_HH_mm_ss");
    const QString ext = QFileInfo(Q(item.path)).suffix();
    // suffix() returns the part after the last dot without the dot, so the dot is added again, but
    // not for a file that has no extension.
    const QString target = Q(TStringW(folder)) + "/" + stem + (ext.isEmpty() ? QString() : "." + ext);
    // A picture that cannot be copied is reported, and gets no description.
    if (!IsFile(item.path.c_str()) || !FileCopy(item.path.c_str(), W(target))) {
      if (failed) failed->append(Q(item.path));
      continue;
    }
    ST_FrameInfo info;
    // The ticks are 0 or 1, so each product is either the layout's bit or nothing. Zoom with
    // surround gives the sum of those two bits, which ShowItem tests one by one.
    info.type = item.zoom * FRAME_BIT_ZOOM + item.fourCorners * FRAME_BIT_CORNERS + item.surround * FRAME_BIT_SURROUND;
    info.name = W(QFileInfo(target).fileName());
    info.author = item.author;
    // The description gets the same stem as the copied picture, so the two stay a pair.
    if (info.Save(W(Q(TStringW(folder)) + "/" + stem + ".xml"))) ++saved;
  }
  return saved;
}

CDlgAddFrame::CDlgAddFrame(std::vector<ST_AddFrameItem>* items) : CQVDialog(IDD_ADD_FRAME), m_pItems(items) {
  m_strAuthor = theCfg.GetString(u"Frame", u"Author", u"");
}

void CDlgAddFrame::CreateControls() {
  auto* box = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  m_wndPreview = AddControl(IDC_ADD_PREVIEW, new CKXPreviewWnd(this));
  m_wndPreview->setMinimumSize(330, 220);
  left->addWidget(m_wndPreview, 1);
  auto* nav = new QHBoxLayout;
  auto* prev = AddControl(IDC_ADD_PREVIOUS, new QPushButton(this));
  auto* next = AddControl(IDC_ADD_NEXT, new QPushButton(this));
  SetCtrlTextKey(prev, QStringLiteral("Previous"));
  SetCtrlTextKey(next, QStringLiteral("Next"));
  nav->addWidget(prev);
  nav->addWidget(next);
  nav->addStretch(1);
  left->addLayout(nav);
  box->addLayout(left, 1);
  auto* right = new QVBoxLayout;
  const std::pair<UINT, const char*> checks[] = {
      {IDC_ADD_ZOOM, "Zoom"}, {IDC_ADD_CORNERS, "Four corners"}, {IDC_ADD_SURROUND, "Surround"}};
  // The index i is also the layout number used by OnCheck and UpdatePreview: 0 zoom, 1 four
  // corners, 2 surround.
  for (int i = 0; i < 3; ++i) {
    m_chk[i] = AddControl(checks[i].first, new QCheckBox(this));
    SetCtrlTextKey(m_chk[i], QString::fromLatin1(checks[i].second));
    right->addWidget(m_chk[i]);
    QObject::connect(m_chk[i], &QCheckBox::toggled, [this, i](bool on) {
      if (!m_bFilling) OnCheck(i, on);
    });
  }
  auto* nameLabel = new QLabel(this);
  SetCtrlTextKey(nameLabel, QStringLiteral("File Name"));
  right->addWidget(nameLabel);
  m_wndName = AddControl(IDC_ADD_NAME, new QComboBox(this));
  m_wndName->setEditable(true);
  right->addWidget(m_wndName);
  auto* authorLabel = new QLabel(this);
  SetCtrlTextKey(authorLabel, QStringLiteral("Author"));
  right->addWidget(authorLabel);
  m_wndAuthor = AddControl(IDC_ADD_AUTHOR, new QLineEdit(this));
  right->addWidget(m_wndAuthor);
  right->addStretch(1);
  auto* ok = AddControl(qv::IDOK, new QPushButton(this));
  SetCtrlTextKey(ok, QStringLiteral("Ok"));
  ok->setDefault(true);
  right->addWidget(ok);
  box->addLayout(right);
  SetCaptionKey(QStringLiteral("Add Frame"));
  QObject::connect(prev, &QPushButton::clicked, [this] { OnPrevious(); });
  QObject::connect(next, &QPushButton::clicked, [this] { OnNext(); });
  // textEdited reports typing only and not setText, so unlike the check boxes and the name this
  // needs no m_bFilling test.
  QObject::connect(m_wndAuthor, &QLineEdit::textEdited, [this](const QString& t) { OnAuthorChanged(t); });
  QObject::connect(m_wndName, &QComboBox::editTextChanged, [this](const QString& t) {
    if (!m_bFilling) OnNameEdited(t);
  });
  QObject::connect(m_wndName, QOverload<int>::of(&QComboBox::activated), [this](int i) { OnNamePicked(i); });
}

BOOL CDlgAddFrame::OnInitDialog() {
  CQVDialog::OnInitDialog();
  // The first entry added to an empty combo box becomes current and changes the edit text. Without
  // the flag, OnNameEdited would write "Book" into the first item, or into an empty vector.
  m_bFilling = true;
  for (const char16_t* n : kNames) m_wndName->addItem(QString::fromUtf16(n));
  m_bFilling = false;
  m_imgBackground.Load(GetQVDataFolder(u"Data/StartPage/BKBlue.webp").c_str());
  if (!m_imgBackground.IsValid()) {
    // Without the start page's picture: a calm blue field of the preview's size.
    m_imgBackground.Create(440, 290, 24);
    m_imgBackground.SetRectColor(0, 0, 440, 290, RGBQUAD{170, 120, 60, 255});
  }
  if (m_pItems && !m_pItems->empty()) ShowItem(0);
  return TRUE;
}

void CDlgAddFrame::ShowItem(int index) {
  // An index outside the vector leaves the current item displayed and m_nIndex unchanged.
  if (!m_pItems || index < 0 || index >= int(m_pItems->size())) return;
  m_nIndex = index;
  ST_AddFrameItem& item = (*m_pItems)[size_t(index)];
  if (item.hasDescription) {
    // The description's layouts are only added, so they come back each time.
    item.name = TitleOf(item.path);
    ST_FrameInfo info;
    info.Load(CQVResListView::FileNameToXmlFileName(item.path.c_str()).c_str());
    if (info.type & FRAME_BIT_ZOOM) item.zoom = 1;
    if (info.type & FRAME_BIT_CORNERS) item.fourCorners = 1;
    if (info.type & FRAME_BIT_SURROUND) item.surround = 1;
  }
  // setChecked and setEditText emit the same signals as the user's actions. The flag stops them
  // from writing back into the item and from drawing a preview for each box.
  m_bFilling = true;
  m_chk[0]->setChecked(item.zoom);
  m_chk[1]->setChecked(item.fourCorners);
  m_chk[2]->setChecked(item.surround);
  m_wndName->setEditText(Q(item.name));
  m_wndAuthor->setText(Q(item.author.IsEmpty() ? m_strAuthor : item.author));
  m_bFilling = false;
  // One layout can be previewed at a time, and surround goes before four corners, which goes
  // before zoom. With zoom and surround ticked, layout 2 is drawn.
  UpdatePreview(item.surround ? 2 : item.fourCorners ? 1 : 0, item.zoom || item.fourCorners || item.surround);
}

// Shows the layout just ticked. After a box is cleared it falls back to one that is still ticked,
// and with none left, to the frame picture alone. Clearing surround while zoom is ticked, for
// instance, arrives as layout 2 with ticked false and draws layout 0.
void CDlgAddFrame::UpdatePreview(int layout, bool ticked) {
  const ST_AddFrameItem& item = (*m_pItems)[size_t(m_nIndex)];
  CKXImage frame;
  frame.Load(item.path.c_str());
  // CombineFrame draws into m_imgPreview, so each preview starts from a fresh copy and the
  // background stays usable for the next.
  m_imgPreview = m_imgBackground;
  if (ticked && frame.IsValid()) {
    CGraphicsCombine::CombineFrame(&m_imgPreview, &frame, 0.5f, layout);
  } else if ((item.zoom || item.fourCorners || item.surround) && frame.IsValid()) {
    CGraphicsCombine::CombineFrame(&m_imgPreview, &frame, 0.5f, item.surround ? 2 : item.fourCorners ? 1 : 0);
  } else {
    m_imgPreview = frame;
  }
  // A frame that fails to load leaves the preview image invalid, and an empty QImage is then
  // passed on.
  m_wndPreview->SetImage(m_imgPreview.IsValid() ? m_imgPreview.ToQImage() : QImage());
}

void CDlgAddFrame::OnPrevious() {
  if (m_nIndex > 0 && m_nIndex < int(m_pItems->size())) ShowItem(m_nIndex - 1);
}

void CDlgAddFrame::OnNext() {
  // The sum is compared, not the size minus one, so an empty vector also stops here.
  if (m_nIndex + 1 < int(m_pItems->size())) ShowItem(m_nIndex + 1);
}

void CDlgAddFrame::OnCheck(int layout, bool on) {
  ST_AddFrameItem& item = (*m_pItems)[size_t(m_nIndex)];
  (layout == 0 ? item.zoom : layout == 1 ? item.fourCorners : item.surround) = on ? 1 : 0;
  UpdatePreview(layout, on);
}

void CDlgAddFrame::OnAuthorChanged(const QString& text) {
  (*m_pItems)[size_t(m_nIndex)].author = W(text);
  // The name is kept beyond this item: ShowItem offers it for items without an author, and the
  // setting brings it back in the next dialog.
  m_strAuthor = W(text);
  theCfg.SetString(u"Frame", u"Author", m_strAuthor.c_str());
}

void CDlgAddFrame::OnNameEdited(const QString& text) { (*m_pItems)[size_t(m_nIndex)].name = W(text); }

void CDlgAddFrame::OnNamePicked(int index) {
  // Pressing Enter in an editable combo box can append the typed text as a new entry and activate
  // it with an index of 6 or more. Such an entry has no place in kNames, and OnNameEdited has
  // already stored its text.
  if (index >= 0 && index < 6) (*m_pItems)[size_t(m_nIndex)].name = kNames[index];
}
