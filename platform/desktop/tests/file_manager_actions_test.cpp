/*
 * Checks the context-menu files written for five file managers: where they go, what they hold, and
 * whether the chosen paths reach the program unchanged. A single action from the fixture feeds all
 * tests; they read the files back by key, unpack the command line in the layers a file manager
 * would, or run the result with a small script that records its arguments. Removal, renaming and
 * refusal are tested as well.
 */
#include "platform/desktop/file_manager_actions.h"

#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/key_file.h"
#include "platform/desktop/tests/desktop_fixture.h"
#include "platform/win/text.h"

using namespace qv::desktop;
using qv::FromUtf8;
using qv::ToUtf8;

namespace {

class ActionsTest : public DesktopTest {
 protected:
  // The base SetUp must come first, as it creates root_ and redirects the folders. The program's
  // path holds a blank, $HOME and single quotes, so missing quoting in a written command shows up
  // as a wrong argument.
  void SetUp() override {
    DesktopTest::SetUp();
    // A program that writes each argument it gets on its own line.
    program_ = root_ + "/Suite $HOME 'x'/QuorvaneShowsX64";
    Write(program_, "#!/bin/sh\nfor a; do printf '[%s]\\n' \"$a\"; done > \"$QV_ARGS_OUT\"\n", 0755);
    SetEnv("QV_ARGS_OUT", root_ + "/args");
    action_.id = u"QuorvaneShows";
    action_.name = u"Open with Quorvane Shows";
    action_.comment = u"Opens the chosen pictures";
    action_.icon = u"quorvane-shows";
    action_.exec = {FromUtf8(program_)};
    action_.mimeTypes = {u"image/jpeg", u"image/png"};
    action_.extensions = {u"jpg", u"png"};
  }
  // Returns the first match still escaped, so callers unescape Exec before parsing it. "<missing>"
  // tells an absent key from an empty one.
  std::string Value(const std::string& path, const std::string& group, const std::string& key) {
    KeyValues kv;
    EXPECT_TRUE(ReadKeyGroup(Read(path), group, &kv)) << path;
    for (const auto& p : kv)
      if (p.first == key) return p.second;
    return "<missing>";
  }
  std::string program_;
  FileManagerAction action_;
};

}  // namespace

TEST_F(ActionsTest, AllAreWrittenWhereTheFileManagersLookAndRemoved) {
  ASSERT_TRUE(WriteFileManagerActions(action_));
  std::string dolphin = data_ + "/kio/servicemenus/QuorvaneShows.desktop";
  std::string nemo = data_ + "/nemo/actions/QuorvaneShows.nemo_action";
  std::string nautilus = data_ + "/nautilus/scripts/Open with Quorvane Shows";
  EXPECT_EQ(FileManagerActionPath(FileManager::Dolphin, action_), dolphin);
  EXPECT_EQ(FileManagerActionPath(FileManager::Nemo, action_), nemo);
  EXPECT_EQ(FileManagerActionPath(FileManager::Nautilus, action_), nautilus);
  EXPECT_TRUE(IsExecutable(dolphin));
  EXPECT_TRUE(IsExecutable(nautilus));

  EXPECT_EQ(Value(dolphin, "Desktop Entry", "Type"), "Service");
  EXPECT_EQ(Value(dolphin, "Desktop Entry", "MimeType"), "image/jpeg;image/png;");
  EXPECT_EQ(Value(dolphin, "Desktop Entry", "Actions"), "open;");
  EXPECT_EQ(Value(dolphin, "Desktop Action open", "Name"), "Open with Quorvane Shows");
  std::vector<std::u16string> args;
  // Two layers come off in order: key-file escapes first, then Exec quoting. The other way round,
  // the backslashes of the first layer would be taken for quoting.
  ASSERT_TRUE(ParseExecValue(FromUtf8(UnescapeKeyValue(Value(dolphin, "Desktop Action open", "Exec"))), &args));
  EXPECT_EQ(args, (std::vector<std::u16string>{FromUtf8(program_), u"%F"}));

  EXPECT_EQ(Value(nemo, "Nemo Action", "Selection"), "notnone");
  EXPECT_EQ(Value(nemo, "Nemo Action", "Mimetypes"), "image/jpeg;image/png;");
  EXPECT_EQ(Value(nemo, "Nemo Action", "Extensions"), "jpg;png;");
  EXPECT_EQ(Value(nemo, "Nemo Action", "Quote"), "double");
  // Nemo puts each path in double quotes at %F and splits the line like a shell.
  std::string exec = UnescapeKeyValue(Value(nemo, "Nemo Action", "Exec"));
  size_t f = exec.find("%F");
  ASSERT_NE(f, std::string::npos);
  // Stands in for Nemo by replacing the two characters %F with a quoted path that holds a blank;
  // the shell must then see exactly two words, program and file.
  exec.replace(f, 2, "\"/p/a b.jpg\"");
  std::string out;
  ASSERT_EQ(Run({"sh", "-c", "set -- " + exec + "; for a; do printf '[%s]\\n' \"$a\"; done"}, &out), 0);
  EXPECT_EQ(out, "[" + program_ + "]\n[/p/a b.jpg]\n");

  // Thunar's Send To entry and Caja's action: the same program and files.
  const std::string thunar = data_ + "/Thunar/sendto/QuorvaneShows.desktop";
  const std::string caja = data_ + "/file-manager/actions/QuorvaneShows.desktop";
  EXPECT_EQ(FileManagerActionPath(FileManager::Thunar, action_), thunar);
  EXPECT_EQ(FileManagerActionPath(FileManager::Caja, action_), caja);
  EXPECT_EQ(Value(thunar, "Desktop Entry", "Type"), "Application");
  EXPECT_EQ(Value(thunar, "Desktop Entry", "Name"), "Open with Quorvane Shows");
  EXPECT_EQ(Value(thunar, "Desktop Entry", "MimeType"), "image/jpeg;image/png;");
  EXPECT_EQ(Value(caja, "Desktop Entry", "Type"), "Action");
  EXPECT_EQ(Value(caja, "Desktop Entry", "Profiles"), "open;");
  EXPECT_EQ(Value(caja, "X-Action-Profile open", "MimeTypes"), "image/jpeg;image/png;");
  // The group differs: Caja keeps Exec in its profile, Thunar in the main entry.
  for (const auto& [file, group] : {std::make_pair(thunar, "Desktop Entry"), std::make_pair(caja, "X-Action-Profile open")}) {
    std::vector<std::u16string> words;
    ASSERT_TRUE(ParseExecValue(FromUtf8(UnescapeKeyValue(Value(file, group, "Exec"))), &words)) << file;
    EXPECT_EQ(words, (std::vector<std::u16string>{FromUtf8(program_), u"%F"})) << file;
  }

  EXPECT_TRUE(AnyFileManagerActionExists(u"QuorvaneShows"));
  for (FileManager fm : {FileManager::Dolphin, FileManager::Nemo, FileManager::Nautilus, FileManager::Thunar,
                         FileManager::Caja})
    EXPECT_TRUE(FileManagerActionExists(fm, u"QuorvaneShows"));
  ASSERT_TRUE(RemoveFileManagerActions(u"QuorvaneShows"));
  EXPECT_FALSE(Exists(dolphin));
  EXPECT_FALSE(Exists(nemo));
  EXPECT_FALSE(Exists(nautilus));
  EXPECT_FALSE(Exists(thunar));
  EXPECT_FALSE(Exists(caja));
  EXPECT_FALSE(AnyFileManagerActionExists(u"QuorvaneShows"));
  EXPECT_TRUE(RemoveFileManagerActions(u"QuorvaneShows"));
}

TEST_F(ActionsTest, NautilusScriptPassesSelectedPathsVerbatim) {
  ASSERT_TRUE(WriteFileManagerAction(FileManager::Nautilus, action_));
  // A blank, a command substitution, a wildcard, both kinds of quote, and a backslash with ; and
  // |: each has a meaning to the shell that the script must not act on. If the substitution ran,
  // it would leave the file pwned behind.
  std::vector<std::string> paths = {"/pics/a b.jpg", "/pics/$(touch " + root_ + "/pwned).png",
                                    "/pics/*", "/pics/it's \"q\".jpg", "/pics/back\\slash;x|y"};
  std::string list;
  // Nautilus passes the selection as one path per line, with a line break after the last too.
  for (const auto& p : paths) list += p + "\n";
  SetEnv("NAUTILUS_SCRIPT_SELECTED_FILE_PATHS", list);
  ASSERT_EQ(Run({data_ + "/nautilus/scripts/Open with Quorvane Shows"}), 0);
  std::string want;
  for (const auto& p : paths) want += "[" + p + "]\n";
  EXPECT_EQ(Read(root_ + "/args"), want);
  EXPECT_FALSE(Exists(root_ + "/pwned"));
}

TEST_F(ActionsTest, NautilusScriptFollowsTheLabelAndSparesForeignScripts) {
  ASSERT_TRUE(WriteFileManagerAction(FileManager::Nautilus, action_));
  action_.name = u"Mit Quorvane Shows öffnen";
  // The label is the script's file name, so a new label means a new file; the one written earlier
  // for the same id has to go.
  ASSERT_TRUE(WriteFileManagerAction(FileManager::Nautilus, action_));
  EXPECT_FALSE(Exists(data_ + "/nautilus/scripts/Open with Quorvane Shows"));
  EXPECT_TRUE(Exists(data_ + "/nautilus/scripts/Mit Quorvane Shows öffnen"));
  EXPECT_TRUE(FileManagerActionExists(FileManager::Nautilus, u"QuorvaneShows"));

  std::string foreign = data_ + "/nautilus/scripts/Resize";
  Write(foreign, "#!/bin/sh\necho mine\n", 0755);
  action_.name = u"Resize";
  // A script of that name already exists and is not ours, so the write is refused and its text
  // stays as it was.
  EXPECT_FALSE(WriteFileManagerAction(FileManager::Nautilus, action_));
  EXPECT_EQ(Read(foreign), "#!/bin/sh\necho mine\n");
  ASSERT_TRUE(RemoveFileManagerAction(FileManager::Nautilus, u"QuorvaneShows"));
  EXPECT_FALSE(FileManagerActionExists(FileManager::Nautilus, u"QuorvaneShows"));
  EXPECT_TRUE(Exists(foreign));
}

TEST_F(ActionsTest, RefusesWhatAFileManagerCannotTake) {
  FileManagerAction a = action_;
  a.exec = {u"/p/100%"};
  EXPECT_FALSE(WriteFileManagerAction(FileManager::Nemo, a));  // Nemo has no "%%"
  a = action_;
  a.mimeTypes.clear();
  // The extensions are still set here, so they do not make up for missing MIME types in Dolphin;
  // Nemo is tried once both lists are empty.
  EXPECT_FALSE(WriteFileManagerAction(FileManager::Dolphin, a));
  a.extensions.clear();
  EXPECT_FALSE(WriteFileManagerAction(FileManager::Nemo, a));
  a = action_;
  // An id of dots alone leaves no usable file name.
  a.id = u"..";
  EXPECT_FALSE(WriteFileManagerActions(a));
  a = action_;
  a.exec.clear();
  EXPECT_FALSE(WriteFileManagerActions(a));
  EXPECT_FALSE(AnyFileManagerActionExists(u"QuorvaneShows"));
}
