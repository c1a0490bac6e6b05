#include "tools/editor/material_view.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>

#include "core/qvfolder.h"
#include "kxuilib/lists/server_name.h"
#include "platform/slimxml/slimxml.h"
#include "platform/ui/ui_text.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"

std::vector<TStringW> ReadMaterialFolders(const WCHAR* path) {
  std::vector<TStringW> out;
  slim::XmlDocument doc;
  if (!path || !doc.loadFromFile(path)) return out;
  const slim::XmlNode* root = doc.getRootElement();
  const slim::XmlNode* list = root ? (std::u16string(root->getName()) == u"FolderList" ? root : root->findChild(u"FolderList"))
                                   : nullptr;
  if (!list) return out;
  for (const slim::XmlNode* e = list->getFirstChild(); e; e = e->getNextSibling()) {
    if (e->getType() != slim::ELEMENT) continue;
    const WCHAR* name = e->readAttributeAsString(u"Name", u"");
    // A name from the server becomes part of a path: one plain component only.
    if (!IsSafeServerName(name)) continue;
    out.emplace_back(name);
  }
  return out;
}

CMaterialView::CMaterialView(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("CMaterialView")); }

bool CMaterialView::Create() {
  m_pCombo = new QComboBox(this);
  m_pCombo->setObjectName(QStringLiteral("1"));
  m_pList = new CQVMaterialListView;
  if (!m_pList->Create(this, 2)) return false;
  // Without a folder set for the program, the materials are the user's data.
  if (m_pList->m_strDataFolder.IsEmpty()) m_pList->m_strDataFolder = GetQVDataFolder(nullptr);
  QFont f = m_pCombo->font();
  f.setPixelSize(15);
  m_pCombo->setFont(f);
  m_nComboHeight = m_pCombo->sizeHint().height();
  connect(m_pCombo, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { OnFolderChanged(i); });
  LoadFolders();
  Layout();
  return true;
}

TStringW CMaterialView::FileListPath() const {
  TStringW p = m_pList->m_strDataFolder;
  p += u"/Data/Material/FileList.xml";
  return p;
}

void CMaterialView::LoadFolders() {
  TStringW local = FileListPath();
  m_folderList.SetServer(m_pList->GetServer().c_str());
  RefreshMaterialFileList(m_folderList, m_pList->m_nRefreshHours, local);
  m_folders = ReadMaterialFolders(local.c_str());
  m_pCombo->clear();
  for (const TStringW& name : m_folders) m_pCombo->addItem(qv::UiTr(name.c_str()));
  if (!m_folders.empty()) {
    m_pCombo->setCurrentIndex(0);
    OnFolderChanged(0);
  }
}

void CMaterialView::OnFolderChanged(int index) {
  if (index < 0 || index >= int(m_folders.size())) return;
  TStringW folder = u"Data/Material/";
  folder += m_folders[size_t(index)];
  m_pList->UpdateResFolder(folder.c_str(), -1);
}

void CMaterialView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Layout();
}

void CMaterialView::Layout() {
  if (!m_pCombo || !m_pList) return;
  if (QWidget* main = QApplication::activeWindow())
    if (main->isMinimized()) return;
  m_pCombo->setGeometry(0, 0, width(), m_nComboHeight);
  m_nComboHeight = m_pCombo->height();
  m_pList->setGeometry(0, m_nComboHeight, width(), std::max(0, height() - m_nComboHeight));
}

int CFuncMaterialBar::OnCreate() {
  m_pView = new CMaterialView;
  if (!m_pView->Create()) {
    delete m_pView;
    m_pView = nullptr;
    return -1;
  }
  setWidget(m_pView);
  return 0;
}
