// The core's windows in the chosen language: the photo print dialog in the
// test language, and Qt's own buttons and file dialog in a shipped language.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>

#include "core/nrcore.h"
#include "core/print/rzprintdialog.h"
#include "core/tests/core_fixture.h"
#include "core/tests/print_fixture.h"
#include "core/tests/untranslated_texts.h"

using namespace coretest;

namespace {

class CoreLanguage : public PrivateHome {
 protected:
  void SetUp() override {
    PrivateHome::SetUp();
    App();
    keys = langtest::Keys();
    ASSERT_GT(keys.size(), 500);
  }
  void TearDown() override {
    gMultiLanguage.SelectLanguage(u"English");
    langtest::UnloadLanguage();
    PrivateHome::TearDown();
  }
  QSet<QString> keys;
};

TEST_F(CoreLanguage, PrintDialogOpensInTheTestLanguage) {
  gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneTools");
  ASSERT_TRUE(langtest::LoadTestLanguage());
  QPrinter printer(QPrinter::HighResolution);
  printtest::PdfA4(printer);
  auto dlg = printtest::OpenDialog(printer, printtest::Solid(600, 400, Qt::red), {"/none/a.png"});
  const QStringList left = langtest::Untranslated(langtest::WidgetTexts(dlg.get()), keys);
  EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(" | ")).toStdString();
}

QString ButtonText(QDialogButtonBox& box, QDialogButtonBox::StandardButton b) { return box.button(b)->text(); }

// Qt's standard buttons, its message box and its own file dialog follow the
// language chosen in the suite, and go back to English with it.
TEST_F(CoreLanguage, QtStandardButtonsFollowTheChosenLanguage) {
  gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneTools");
  struct {
    const WCHAR* language;
    const char* cancel;
    const char* yes;
    const char* fileName;
  } cases[] = {
      {u"French", "Annuler", "&Oui", "&Nom de fichier :"},
      {u"German", "Abbrechen", "&Ja", "Datei&name:"},
      {u"Japanese", "キャンセル", "はい(&Y)", "ファイル名(&N):"},
      {u"English", "Cancel", "&Yes", "File &name:"},
  };
  for (const auto& c : cases) {
    gMultiLanguage.SelectLanguage(c.language);
    SCOPED_TRACE(QString::fromUtf16(c.language).toStdString());
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(ButtonText(box, QDialogButtonBox::Cancel), QString::fromUtf8(c.cancel));
    QMessageBox question(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                         QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question.button(QMessageBox::Yes)->text(), QString::fromUtf8(c.yes));
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (QLabel* l : files.findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains(QString::fromUtf8(c.fileName))) << labels.join(" | ").toStdString();
  }
}

// A box made before the choice relabels itself when the choice changes.
TEST_F(CoreLanguage, AnOpenButtonBoxTakesTheNewLanguage) {
  gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneTools");
  gMultiLanguage.SelectLanguage(u"English");
  QDialogButtonBox box(QDialogButtonBox::Cancel);
  box.show();
  gMultiLanguage.SelectLanguage(u"French");
  QCoreApplication::processEvents();
  EXPECT_EQ(ButtonText(box, QDialogButtonBox::Cancel), QStringLiteral("Annuler"));
}

}  // namespace
