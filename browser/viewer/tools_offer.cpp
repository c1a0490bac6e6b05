/*
 * Offers to fetch a missing set of tools by starting an online installer from the program folder.
 * CreateControls builds the widgets without text and OnInitDialog fills in the translated wording,
 * so the controls must exist by then. OnOK either starts the installer and closes the dialog, or
 * keeps it open with a note that GetNote can read back.
 */
#include "browser/viewer/tools_offer.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include "browser/quorvane_shows_app.h"
#include "platform/ui/toolbar_images.h"

CDlgQuorvaneTools::CDlgQuorvaneTools(QWidget* parent) : CQVDialog(IDD, parent) {}

QString CDlgQuorvaneTools::InstallerPath() {
  const QString folder = theShowsApp ? QString::fromUtf16(theShowsApp->m_strProgramFolder.c_str()) : QString();
  // The name is appended directly, so the program folder has to end with a separator.
  return folder + QStringLiteral("QNInstOnline");
}

void CDlgQuorvaneTools::CreateControls() {
  auto* top = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* picture = AddControl(IDC_PICTURE, new QLabel);
  picture->setPixmap(qv::LoadIconResource(128).pixmap(96, 96));
  row->addWidget(picture);
  auto* text = AddControl(IDC_TEXT, new QLabel);
  QFont big = text->font();
  // Scales from the label's own font: 10 points become 16.
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  text->setFont(big);
  row->addWidget(text, 1);
  top->addLayout(row);
  m_pNote = new QLabel;
  // The note will contain a full path, so it wraps instead of stretching the dialog; it stays
  // hidden until OnOK needs it.
  m_pNote->setWordWrap(true);
  m_pNote->hide();
  top->addWidget(m_pNote);
  auto* buttons = new QDialogButtonBox;
  auto* download = AddControl(qv::IDOK, new QPushButton);
  download->setDefault(true);
  buttons->addButton(download, QDialogButtonBox::AcceptRole);
  buttons->addButton(AddControl(qv::IDCANCEL, new QPushButton), QDialogButtonBox::RejectRole);
  top->addWidget(buttons);
}

BOOL CDlgQuorvaneTools::OnInitDialog() {
  CQVDialog::OnInitDialog();
  if (theShowsApp) setWindowIcon(theShowsApp->m_hIcon);
  setWindowTitle(ShowsTr(u"Please install"));
  SetDlgItemText(IDC_TEXT, ShowsTr(u"Quorvane Tools"));
  SetDlgItemText(qv::IDOK, ShowsTr(u"Download"));
  SetDlgItemText(qv::IDCANCEL, ShowsTr(u"Cancel"));
  return TRUE;
}

void CDlgQuorvaneTools::OnOK() {
  const QString installer = InstallerPath();
  const QFileInfo info(installer);
  // A missing file, a folder and a file without execute permission all lead to the note.
  if (!info.isFile() || !info.isExecutable()) {
    // Nothing to start here: say what is missing rather than close silently.
    m_pNote->setText(ShowsTr(u"Quorvane Tools is not installed.") + QLatin1Char(' ') +
                   ShowsTr(u"The online installer was not found:") + QLatin1Char(' ') + installer);
    m_pNote->show();
    return;
  }
  // Started detached, the installer keeps running after this program exits; its own folder is its
  // working directory.
  QProcess::startDetached(installer, {}, info.absolutePath());
  EndDialog(qv::IDOK);
}

// isHidden() asks whether the note itself was hidden, so a shown note is returned even while the
// dialog is not on screen.
QString CDlgQuorvaneTools::GetNote() const { return m_pNote && !m_pNote->isHidden() ? m_pNote->text() : QString(); }
