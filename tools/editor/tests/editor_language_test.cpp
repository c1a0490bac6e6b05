// The editor opened in the test language: its window, menus and context
// menus with a picture open, and the dialogs of a few commands.
#include <gtest/gtest.h>

#include "core/tests/untranslated_texts.h"
#include "tools/editor/editor_ids.h"
#include "tools/editor/tests/editor_test_env.h"

namespace {

// The test language is loaded before EditorFixture::SetUp, so texts fetched while that runs
// already come from it, and TearDown unloads it only after the fixture has finished.
class EditorLanguageTest : public editortest::EditorFixture {
 protected:
  void SetUp() override {
    keys = langtest::Keys();
    // Untranslated is given these keys, so a nearly empty set would leave little to find; the test
    // stops instead.
    ASSERT_GT(keys.size(), 500);
    shelltest::PrivateHome();
    shelltest::App();
    gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneTools");
    ASSERT_TRUE(langtest::LoadTestLanguage());
    EditorFixture::SetUp();
  }
  void TearDown() override {
    EditorFixture::TearDown();
    langtest::UnloadLanguage();
  }
  QSet<QString> keys;
};

TEST_F(EditorLanguageTest, WindowMenusAndDialogsShowNoEnglishText) {
  ASSERT_NE(Open(editortest::WritePicture(TempPath("p.png"))), nullptr);
  frame->UpdateCmdUI();
  QStringList texts = langtest::WindowAndMenuTexts(frame);
  texts << langtest::ToolbarTips(frame, frame);
  QStringList left = langtest::Untranslated(texts, keys);

  int dialogs = 0;
  // Leftovers are prefixed with the dialog's class name so a failure shows where they came from,
  // and Rejected keeps the command from being carried out.
  boxes.other = [&](QDialog* d) {
    ++dialogs;
    for (const QString& t : langtest::Untranslated(langtest::WidgetTexts(d), keys))
      left << QString::fromLatin1(d->metaObject()->className()) + ": " + t;
    return int(QDialog::Rejected);
  };
  const UINT commands[] = {ID_EDITOR_NEW, ID_EDITOR_RESIZE, ID_EDITOR_CANVAS_SIZE, ID_EDITOR_ROTATE,
                           ID_LAYERS_ADD_SHADOW};
  for (UINT id : commands) frame->RunCommand(id);
  // A command that opened no dialog would add no leftovers and pass unnoticed, so the number
  // opened must match the table.
  EXPECT_EQ(dialogs, int(std::size(commands)));
  left << langtest::Untranslated(boxes.texts, keys);
  EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(" | ")).toStdString();
}

}  // namespace
