/*
 * Checks the icon vocabulary, the table parser, the resources linked into this program and the
 * command-line tool. The drawing tests render icons in memory and judge them by counting inked
 * pixels or sampling single ones, so they need no stored reference pictures. The resource test
 * reads pictures through ":/bitmap" paths and depends on the tables built into this program and
 * its library. The last test starts the tool as a separate process on tables it writes to a
 * temporary folder. The fixture creates one shared offscreen application before the first test
 * body runs.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <set>

#include "platform/icons/icon_table.h"
#include "platform/icons/line_icons.h"

namespace {

// QGuiApplication keeps references to argc and argv, so both are static and outlive this call.
// There can be only one application object per process; it is built on the first call, reused
// afterwards and deliberately not deleted.
QGuiApplication* App() {
  static int argc = 1;
  static char name[] = "icons_test";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  return app;
}

class LineIcons : public ::testing::Test {
 protected:
  LineIcons() { App(); }
};

// Counts pixels with alpha above 24, so the faintest antialiased edges do not count as ink. A null
// rectangle means the whole image; others are clipped to it, so pixel() is not asked for a point
// outside.
int Inked(const QImage& img, const QRect& r = QRect()) {
  const QRect in = r.isNull() ? img.rect() : (r & img.rect());
  int n = 0;
  for (int y = in.top(); y <= in.bottom(); ++y)
    for (int x = in.left(); x <= in.right(); ++x) n += qAlpha(img.pixel(x, y)) > 24;
  return n;
}

TEST_F(LineIcons, EveryNameDrawsItsOwnPictureInsideItsBox) {
  const QStringList names = qv::LineIconNames();
  ASSERT_GT(names.size(), 150);
  std::map<QByteArray, QString> drawnBy;  // picture -> what it draws
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QImage img = qv::RenderLineIcon(name, QSize(24, 24));
    ASSERT_FALSE(img.isNull());
    EXPECT_TRUE(qv::IsLineIconPicture(img));
    EXPECT_GT(Inked(img), 20);
    // Not a blot over the whole square.
    EXPECT_LT(Inked(img), 24 * 24 * 9 / 10);
    // The same picture at 16 and 48 pixels: scaled, not cut.
    EXPECT_GT(Inked(qv::RenderLineIcon(name, QSize(16, 16))), 10);
    const QImage big = qv::RenderLineIcon(name, QSize(48, 48));
    // The first and last pixel rows of the 48-pixel picture must stay empty, which shows that the
    // drawing is not cut off there.
    EXPECT_EQ(Inked(big, QRect(0, 0, 48, 1)) + Inked(big, QRect(0, 47, 48, 1)), 0) << "touches the top or bottom";
    // QByteArray copies the pixels, so the map key stays valid after the image is gone.
    const QByteArray bits(reinterpret_cast<const char*>(big.constBits()), big.sizeInBytes());
    // Two names draw one picture only when one is an alias of the other.
    const QString target = qv::LineIconTarget(name);
    // emplace keeps the first entry when the key exists, so a repeated picture is compared with
    // the target of the name that drew it first. An alias and its target resolve to the same
    // string and pass.
    auto [it, fresh] = drawnBy.emplace(bits, target);
    if (!fresh) {
      EXPECT_EQ(it->second, target) << "draws the same as " << it->second.toStdString();
    }
  }
  EXPECT_EQ(qv::LineIconTarget("save-as"), "save+edit");
  EXPECT_FALSE(qv::HasLineIcon("no-such-icon"));
  EXPECT_FALSE(qv::HasLineIcon("folder+no-such-badge"));
  EXPECT_FALSE(qv::HasLineIcon("save-as+add"));  // one badge at most
  EXPECT_TRUE(qv::HasLineIcon("folder+add"));
  EXPECT_TRUE(qv::RenderLineIcon("no-such-icon", QSize(16, 16)).isNull());
}

TEST_F(LineIcons, BadgesClearTheirCornerAndSkinsTurnTheInk) {
  const QImage plain = qv::RenderLineIcon("folder", QSize(48, 48));
  const QImage badged = qv::RenderLineIcon("folder+add", QSize(48, 48));
  // Top left is the folder's; the lower right corner is the badge's green disc.
  EXPECT_EQ(plain.copy(0, 0, 24, 24), badged.copy(0, 0, 24, 24));
  // The point (31, 31) lies in the lower right quarter, which starts at 24, outside the part
  // compared above.
  const QColor disc = badged.pixelColor(31, 31);
  EXPECT_GT(disc.green(), disc.red() + 50);

  const qv::LineIconStyle light;
  QImage ink = qv::RenderLineIcon("close", QSize(24, 24));
  const QImage dark = qv::ToDarkInk(ink);
  const QColor before = ink.pixelColor(6, 6), after = dark.pixelColor(6, 6);
  EXPECT_LT(qGray(before.rgb()), 100);
  EXPECT_GT(qGray(after.rgb()), 180);
  // Only the colour may turn; a changed alpha would alter the shape of antialiased edges.
  EXPECT_EQ(before.alpha(), after.alpha());
  // Accents keep their colour.
  QImage rec = qv::RenderLineIcon("record", QSize(24, 24));
  EXPECT_EQ(qv::ToDarkInk(rec).pixelColor(12, 12), rec.pixelColor(12, 12));
  // Disabled: grey and faint.
  const QColor off = qv::ToDisabled(rec).pixelColor(12, 12);
  EXPECT_EQ(off.red(), off.green());
  EXPECT_LT(off.alpha(), rec.pixelColor(12, 12).alpha() / 2);
}

TEST_F(LineIcons, TablesNameTheirMistakesByLine) {
  struct Case {
    const char* text;
    const char* error;  // empty: accepted
  } cases[] = {
      {"# only a comment\n\n442 16 new open # trailing\n", ""},
      {"442 16 new\n442 24 open\n", "t.txt:2: id 442 is given twice"},
      {"442 16 nwe\n", "t.txt:1: no icon named \"nwe\""},
      {"442 7 new\n", "t.txt:1: \"7\" is not a size"},
      {"442 16x300 new\n", "t.txt:1: \"16x300\" is not a size"},
      {"442 16\n", "t.txt:1: id 442 needs a size and at least one icon"},
      {"4:2 16 new\n", "t.txt:1: \"4:2\" is not an id"},
      {"442 16 new tint=red\n", "t.txt:1: unknown option \"tint=red\""},
      {"442 16 new states=NX\n", "t.txt:1: \"states=NX\": states are letters"},
      {"442 16 states=NH\n", "t.txt:1: id 442 has no icon"},
  };
  // Each expected error is a prefix of the message, so the parser may add detail after it. An
  // empty string marks a table that must be accepted.
  for (const Case& c : cases) {
    std::vector<qv::IconTableRow> rows;
    QString error;
    const bool ok = qv::ParseIconTable(c.text, "t.txt", rows, error);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ok, !*c.error);
    if (*c.error) {
      EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
      EXPECT_TRUE(rows.empty());
    }
  }
  std::vector<qv::IconTableRow> rows;
  QString error;
  ASSERT_TRUE(qv::ParseIconTable("442 16 new - save\n171 54x55 play states=NHPD\n", "t", rows, error));
  // The size is asserted because the lines below index into rows.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].icons, (QStringList{"new", "-", "save"}));
  EXPECT_EQ(rows[1].size, QSize(54, 55));
  EXPECT_EQ(rows[1].states, "NHPD");
}

TEST_F(LineIcons, ProgramsFindTheirPicturesWhereToolbarsLook) {
  // From this program's table: a strip with an empty slot, its large form twice the size.
  QImage strip(":/bitmap/442.png"), large(":/bitmap/442@2x.png");
  // Four slots of 16 pixels make 64; the third, starting at x = 32, is the empty one checked
  // below.
  ASSERT_EQ(strip.size(), QSize(64, 16));
  ASSERT_EQ(large.size(), QSize(128, 32));
  EXPECT_TRUE(qv::IsLineIconPicture(strip));
  EXPECT_GT(Inked(strip, QRect(0, 0, 16, 16)), 10);
  EXPECT_EQ(Inked(strip, QRect(32, 0, 16, 16)), 0);  // "-"
  EXPECT_GT(Inked(strip, QRect(48, 0, 16, 16)), 10);
  EXPECT_EQ(QImage(":/bitmap/417.png").size(), QSize(16, 16));
  // 54 by 55 doubled: the size need not be square.
  EXPECT_EQ(QImage(":/bitmap/wide@2x.png").size(), QSize(108, 110));
  // A flat button's strip: normal, hot, pressed, disabled, each its own look.
  QImage states(":/bitmap/171.png");
  ASSERT_EQ(states.size(), QSize(96, 24));
  std::vector<QImage> looks;
  // Cuts the 96-pixel strip into four pictures of 24 pixels, starting at x = 0, 24, 48 and 72.
  for (int i = 0; i < 4; ++i) looks.push_back(states.copy(i * 24, 0, 24, 24));
  EXPECT_NE(looks[0], looks[1]);
  EXPECT_NE(looks[0], looks[2]);
  EXPECT_LT(qAlpha(looks[3].pixel(12, 12)), qAlpha(looks[0].pixel(12, 12)));
  // A tool's static library brings its table too, though the program calls none of its code.
  EXPECT_EQ(QImage(":/bitmap/700.png").size(), QSize(24, 24));
  EXPECT_EQ(QImage(":/bitmap/700@2x.png").size(), QSize(48, 48));
}

TEST_F(LineIcons, TheToolRefusesABadTableAndWritesAGoodOne) {
  // The path of the tool comes from the environment, so the test must be started with QV_ICON_TOOL
  // set.
  const QString tool = qEnvironmentVariable("QV_ICON_TOOL");
  ASSERT_FALSE(tool.isEmpty());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Writes the table, runs the tool on it and returns its exit code with its error output. The
  // file is closed before the start, because the tool would otherwise miss bytes still in the
  // buffer.
  auto run = [&](const QByteArray& table) {
    QFile f(dir.filePath("icons.txt"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(table);
    f.close();
    QProcess p;
    p.start(tool, {f.fileName(), dir.filePath("out"), "/bitmap", "demo"});
    p.waitForFinished(20000);
    return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardError()));
  };
  auto [bad, message] = run("442 16 new\n443 16 seve\n");
  EXPECT_NE(bad, 0);
  EXPECT_TRUE(message.contains("icons.txt:2: no icon named \"seve\"")) << message.toStdString();
  // This holds only because the bad table runs first; both runs share the same output folder.
  EXPECT_FALSE(QFile::exists(dir.filePath("out/demo.qrc")));
  auto [good, none] = run("442 16 new save\n");
  EXPECT_EQ(good, 0) << none.toStdString();
  QFile qrc(dir.filePath("out/demo.qrc"));
  ASSERT_TRUE(qrc.open(QIODevice::ReadOnly));
  const QByteArray list = qrc.readAll();
  EXPECT_TRUE(list.contains("<qresource prefix=\"/bitmap\">"));
  EXPECT_TRUE(list.contains("<file>442.png</file>"));
  EXPECT_TRUE(list.contains("<file>442@2x.png</file>"));
  // Two icons of 16 pixels side by side give a strip of 32 by 16.
  EXPECT_EQ(QImage(dir.filePath("out/442.png")).size(), QSize(32, 16));
}

}  // namespace
