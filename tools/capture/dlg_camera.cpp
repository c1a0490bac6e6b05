/*
 * Shows a live camera picture in a dialog and writes one frame to disk when the user accepts.
 * CStaticCamera owns the camera source and a timer: each tick grabs into m_frame, copies that into
 * the bitmap m_memdc and repaints from it, and OnOK saves the same bitmap. CDlgCamera first builds
 * its controls, then OnInitDialog lists the devices and opens the first one, which also fills the
 * size list. Picking a device or a size closes the camera and opens it again. CCameraRunner runs
 * the dialog modally and hands the path and the "Open With" index to its caller.
 */
#include "tools/capture/dlg_camera.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "core/dialog_util.h"

using coreui::Tr;
#include "platform/ui/ddx.h"
#include "platform/ui/msg_box.h"
#include "tools/shell/file_filters.h"
#include "tools/shell/quorvane_tools_app.h"

namespace {
constexpr int kPreviewMs = 50;
const WCHAR kBmpFilter[] = u"BMP Files (*.bmp)|*.bmp|All Files (*.*)|*.*||";
}  // namespace

CStaticCamera::CStaticCamera(QWidget* parent) : QWidget(parent), m_camera(qv::CreateCameraSource()) {
  setObjectName(QString::number(CDlgCamera::IDC_PREVIEW));
  m_placeholder = QImage(QStringLiteral(":/bitmap/432.png"));
  m_timer.setInterval(kPreviewMs);
  // A tick that brings no frame leaves the last picture standing instead of blanking it.
  connect(&m_timer, &QTimer::timeout, this, [this] {
    if (GrabToMemDC()) repaint();
  });
  ShowPlaceholder();
}

CStaticCamera::~CStaticCamera() { Close(); }

// The timer stops first, so no tick asks a closed source for a frame. The bitmap keeps its last
// picture.
void CStaticCamera::Close() {
  m_timer.stop();
  if (m_camera) m_camera->Close();
}

void CStaticCamera::ShowPlaceholder() {
  // After a preview the bitmap has the camera's frame size, so it is rebuilt at the widget's size
  // and paintEvent draws it unscaled.
  if (m_memdc.GetImage().isNull() || m_memdc.GetImage().size() != size())
    m_memdc.AdjustGDIBitmap(std::max(1, width()), std::max(1, height()), 32);
  QImage& img = m_memdc.GetImage();
  img.fill(Qt::black);
  QPainter p(&img);
  const int top = (img.height() - m_placeholder.height()) / 2;
  if (!m_placeholder.isNull()) p.drawImage((img.width() - m_placeholder.width()) / 2, top, m_placeholder);
  if (!m_strNotice.isEmpty()) {
    // Below the picture, so the user knows why nothing shows.
    QFont f = font();
    f.setPointSize(11);
    p.setFont(f);
    p.setPen(Qt::white);
    // With the 128 × 96 placeholder in a widget 309 high, top is (309 - 96) / 2 = 106 and the
    // notice starts at 106 + 96 + 8 = 210. Without a placeholder the notice is centred over the
    // full height.
    const int y = m_placeholder.isNull() ? 0 : top + m_placeholder.height() + 8;
    p.drawText(QRect(8, y, img.width() - 16, m_placeholder.isNull() ? img.height() : img.height() - y),
               (m_placeholder.isNull() ? Qt::AlignVCenter : Qt::AlignTop) | Qt::AlignHCenter | Qt::TextWordWrap,
               m_strNotice);
  }
  p.end();
  update();
}

bool CStaticCamera::InitDevices(QComboBox* devices, QComboBox* sizes) {
  m_sizeCombo = sizes;
  if (devices) devices->clear();
  if (sizes) sizes->clear();
  const int n = m_camera ? m_camera->CountDevices() : 0;
  for (int i = 0; i < n && devices; ++i) devices->addItem(m_camera->GetDeviceName(i));
  // Set before ShowPlaceholder, which paints it. Finding a device clears an earlier notice.
  m_strNotice = n == 0 ? Tr(u"No camera was found.") : QString();
  if (n == 0) {
    ShowPlaceholder();
    return false;
  }
  if (devices) devices->setCurrentIndex(0);
  return OpenDevice(0, 0, 0);
}

// Walks m_sizes from the end, so its last entry becomes the first item and the selected one. Each
// item carries its QSize as data, which the dialog reads back when a size is picked.
void CStaticCamera::FillSizes() {
  if (!m_sizeCombo) return;
  const QSignalBlocker block(m_sizeCombo);
  m_sizeCombo->clear();
  for (auto it = m_sizes.rbegin(); it != m_sizes.rend(); ++it)
    m_sizeCombo->addItem(QString::asprintf("%dx%d", it->second.first, it->second.second),
                         QSize(it->second.first, it->second.second));
  if (m_sizeCombo->count()) m_sizeCombo->setCurrentIndex(0);
}

bool CStaticCamera::OpenDevice(int index, int width, int height) {
  if (!m_camera) return false;
  Close();
  // Worked out before m_nDevice changes. Picking 640 × 480 on the device already in use gives
  // false and keeps the list with the user's choice; another device, or 0 × 0, gives true and
  // rebuilds it.
  const bool refill = index != m_nDevice || (width == 0 && height == 0);
  if (!m_camera->Open(index, width, height)) {
    m_nDevice = index;
    // The placeholder replaces the old frame before the error is reported.
    ShowPlaceholder();
    const QString error = m_camera->LastError();
    if (!error.isEmpty()) qv::UiMessageBox(this, error, QString(), qv::MB_ICONERROR);
    return false;
  }
  if (refill) {
    m_sizes = m_camera->ListSizes(index);
    FillSizes();
  }
  m_nDevice = index;
  m_timer.start();
  return true;
}

// Serves both the timer and OnOK. The bitmap is rebuilt only when the frame's size or depth
// differs from it, as with the first frame after the placeholder.
bool CStaticCamera::GrabToMemDC() {
  if (!m_camera || !m_camera->IsOpen() || !m_camera->GrabFrame(&m_frame)) return false;
  const int w = m_camera->FrameWidth(), h = m_camera->FrameHeight();
  if (m_memdc.GetWidth() != w || m_memdc.GetHeight() != h || m_memdc.GetBitCount() != m_camera->BitCount()) {
    if (!m_memdc.AdjustGDIBitmap(w, h, m_camera->BitCount())) return false;
  }
  return m_memdc.CopyData(m_frame.data(), m_frame.size(), true);
}

void CStaticCamera::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Fills the whole widget without keeping proportions: a 640 × 480 frame in 476 × 309 is scaled
  // by about 0.74 across and 0.64 down.
  p.drawImage(rect(), m_memdc.GetImage());
}

void CStaticCamera::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // A running preview is rescaled by paintEvent; only the placeholder is laid out for one widget
  // size and must be drawn anew.
  if (!m_timer.isActive()) ShowPlaceholder();
}

CDlgCamera::CDlgCamera(QWidget* parent) : CQVDialog(IDD, parent) {}

void CDlgCamera::CreateControls() {
  auto* grid = new QGridLayout(this);
  m_preview = AddControl(IDC_PREVIEW, new CStaticCamera(this));
  // 317 × 190 dialog units.
  m_preview->setMinimumSize(476, 309);
  grid->addWidget(m_preview, 0, 0, 5, 2);
  auto* path = AddControl(IDC_PATH, new QLineEdit(this));
  grid->addWidget(path, 5, 0);
  auto* saveAs = AddControl(IDC_SAVE_AS, new QPushButton(this));
  grid->addWidget(saveAs, 5, 1);
  OnCommand(IDC_SAVE_AS, [this] { OnSaveAs(); });
  m_devices = AddControl(IDC_DEVICES, new QComboBox(this));
  m_sizes = AddControl(IDC_SIZES, new QComboBox(this));
  m_devices->setMinimumWidth(140);
  grid->addWidget(m_devices, 0, 2);
  grid->addWidget(m_sizes, 1, 2);
  // Row 2 takes the spare height, which keeps the device and size lists at the top and "Open With"
  // at the bottom beside the preview.
  grid->setRowStretch(2, 1);
  m_openWithLabel = AddControl(IDC_OPEN_WITH_LABEL, new QLabel(this));
  m_openWith = AddControl(IDC_OPEN_WITH, new QComboBox(this));
  grid->addWidget(m_openWithLabel, 3, 2);
  grid->addWidget(m_openWith, 4, 2);
  auto* ok = AddControl(qv::IDOK, new QPushButton(this));
  auto* cancel = AddControl(qv::IDCANCEL, new QPushButton(this));
  ok->setDefault(true);
  grid->addWidget(cancel, 6, 0, Qt::AlignLeft);
  grid->addWidget(ok, 6, 2);
  // The activated signal comes only from the user's choice, so filling the lists in code does not
  // reopen the camera.
  connect(m_devices, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    if (i >= 0) m_preview->OpenDevice(i, 0, 0);
  });
  connect(m_sizes, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
    if (i < 0 || m_devices->currentIndex() < 0) return;
    const QSize s = m_sizes->itemData(i).toSize();
    m_preview->OpenDevice(m_devices->currentIndex(), s.width(), s.height());
  });
}

void CDlgCamera::RetranslateTexts() {
  CQVDialog::RetranslateTexts();
  SetCaptionKey(QStringLiteral("Camera"));
  SetDlgItemText(IDC_SAVE_AS, QStringLiteral("Save As"));
  SetDlgItemText(qv::IDOK, QStringLiteral("OK"));
  SetDlgItemText(qv::IDCANCEL, QStringLiteral("Cancel"));
  SetDlgItemText(IDC_OPEN_WITH_LABEL, QStringLiteral("Open With"));
}

BOOL CDlgCamera::OnInitDialog() {
  setWindowIcon(theToolsApp.m_hIcon);
  RetranslateTexts();
  // OK stays enabled when devices exist but the first would not open, since the user may still
  // pick another. OnOK checks again that a camera is open.
  const bool any = m_preview->InitDevices(m_devices, m_sizes) || m_devices->count() > 0;
  // Named by the time the dialog opened, in Pictures.
  const QString pictures = QString::fromUtf16(CQuorvaneToolsApp::GetKnownPicturesFolder().c_str());
  const QString name = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH_mm_ss")) + ".bmp";
  m_strSnapshotPath = reinterpret_cast<const WCHAR*>(QDir(pictures).filePath(name).utf16());
  m_openWith->clear();
  // The order fixes the index that Run returns: Editor is 0, Page 2, the split and crop entry 3,
  // Combine 4, Save 5.
  for (const WCHAR* t : {u"Editor", u"Effect", u"Page"}) m_openWith->addItem(Tr(t));
  m_openWith->addItem(QStringLiteral("%1 & %2").arg(Tr(u"Split"), Tr(u"Crop")));
  m_openWith->addItem(Tr(u"Combine"));
  m_openWith->addItem(Tr(u"Save"));
  m_openWith->setCurrentIndex(0);
  m_openWith->setVisible(m_bShowOpenWith);
  m_openWithLabel->setVisible(m_bShowOpenWith);
  // Without a camera there is nothing to take.
  if (QWidget* ok = GetDlgItem(qv::IDOK)) ok->setEnabled(any);
  return CQVDialog::OnInitDialog();
}

// The exchange works on a QString copy, so the text must be written back to the member afterwards
// or a typed path would be lost.
void CDlgCamera::DoDataExchange(CDataExchange* pDX) {
  QString path = QString::fromUtf16(m_strSnapshotPath.c_str());
  QV_DDX_Text(pDX, IDC_PATH, path);
  m_strSnapshotPath = reinterpret_cast<const WCHAR*>(path.utf16());
}

// Only chooses the path; the file is written by OnOK. The typed path is read first so that the
// file dialog starts from it, and cancelling leaves it as it was.
void CDlgCamera::OnSaveAs() {
  UpdateData(TRUE);
  QString path;
  const QFileInfo fi(QString::fromUtf16(m_strSnapshotPath.c_str()));
  if (!ShowSaveFileDialog(this, Tr(u"Save As"), kBmpFilter, fi.absolutePath(), fi.fileName(), 1, &path)) return;
  m_strSnapshotPath = reinterpret_cast<const WCHAR*>(path.utf16());
  UpdateData(FALSE);
}

// Each failure returns before EndDialog, so the dialog stays open for another try.
void CDlgCamera::OnOK() {
  if (!UpdateData(TRUE)) return;
  qv::ICameraSource* cam = m_preview->GetCamera();
  if (!cam || !cam->IsOpen()) {
    qv::UiMessageBox(this, Tr(u"No camera is open."), QString(), qv::MB_ICONWARNING);
    return;
  }
  // Takes a fresh frame at this moment, not the one from the last tick.
  if (!m_preview->GrabToMemDC()) {
    qv::UiMessageBox(this, Tr(u"Fail to grab a picture from the camera."), QString(), qv::MB_ICONERROR);
    return;
  }
  const QString path = QString::fromUtf16(m_strSnapshotPath.c_str());
  if (path.isEmpty() || !m_preview->GetMemDC().SaveToFile(path)) {
    qv::UiMessageBox(this, Tr(u"Fail to save %s").replace(QStringLiteral("%s"), path), QString(), qv::MB_ICONERROR);
    return;
  }
  m_nOpenWith = m_openWith->currentIndex();
  m_preview->Close();
  EndDialog(qv::IDOK);
}

int CCameraRunner::CountDevices() {
  std::unique_ptr<qv::ICameraSource> cam = qv::CreateCameraSource();
  return cam ? cam->CountDevices() : 0;
}

// The two results are written only after OK; on cancel the caller's values stay untouched.
bool CCameraRunner::Run(QWidget* owner, bool showOpenWith, TStringW& snapshotPath, int& openWith) {
  CDlgCamera dlg(owner);
  dlg.m_bShowOpenWith = showOpenWith ? 1 : 0;
  if (dlg.DoModal() != qv::IDOK) return false;
  snapshotPath = dlg.m_strSnapshotPath;
  openWith = dlg.m_nOpenWith;
  return true;
}
