// The real QuorvaneRecordX64 on a private 1920 x 1080 X display with openbox,
// started as the start page starts it (no arguments, waited for) and driven
// with xdotool: the region picked by dragging, the hot keys, a tone from the
// sound server recorded beside the screen, the marks dragged during the
// recording, GIF output with a Shift hot key, and closing mid-recording.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstring>

#include "foundation/cfg.h"
#include "testsupport/x_session.h"

namespace {

using testsupport::XSession;

QString ProgramPath() { return qEnvironmentVariable("QV_BIN_DIR") + "/QuorvaneRecordX64"; }
const QString kTitle = QStringLiteral("Screen Record Record(F6) Pause(F7) Stop(F8)");

// How long a GIF plays, from gifsicle's info.
double GifSeconds(const QString& info) {
  double total = 0;
  auto it = QRegularExpression("delay (\\d+)\\.(\\d+)s").globalMatch(info);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    const int hundredths = m.captured(1).toInt() * 100 + m.captured(2).leftJustified(2, '0').toInt();
    total += hundredths / 100.0;
  }
  return total;
}

QString Output(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// 20 s of a 1 kHz tone, 44.1 kHz stereo, as a WAV file.
bool WriteTone(const QString& path) {
  const int rate = 44100, seconds = 20;
  QByteArray pcm;
  pcm.resize(rate * seconds * 4);
  auto* s = reinterpret_cast<int16_t*>(pcm.data());
  for (int i = 0; i < rate * seconds; ++i) s[2 * i] = s[2 * i + 1] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 1000 * i / rate));
  QByteArray h("RIFF");
  auto u32 = [&](uint32_t v) { h.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { h.append(reinterpret_cast<const char*>(&v), 2); };
  u32(36 + pcm.size());
  h.append("WAVEfmt ");
  u32(16); u16(1); u16(2); u32(rate); u32(rate * 4); u16(4); u16(16);
  h.append("data");
  u32(pcm.size());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(h + pcm) == h.size() + pcm.size();
}

class RecorderProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    for (const char* sub : {"config", "data", "cache", "run", "bin"}) QDir().mkpath(home.path() + "/" + sub);
    QFile::setPermissions(home.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The file manager the recorder opens: it notes what it was asked to show.
    QFile open(home.path() + "/bin/xdg-open");
    ASSERT_TRUE(open.open(QIODevice::WriteOnly));
    open.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1/opened'\n").arg(home.path()).toUtf8());
    open.close();
    open.setPermissions(open.permissions() | QFileDevice::ExeOwner);
    // The test reads and writes the program's settings store.
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    bool up = false;
    for (int attempt = 0; attempt < 2 && !up; ++attempt) {
      xs = std::make_unique<XSession>();
      up = xs->Start("1920x1080") && xs->StartWindowManager();
    }
    ASSERT_TRUE(up);
  }

  QProcess* Launch(const QString& lang = QString()) {
    QProcessEnvironment env;
    if (!lang.isEmpty()) env.insert("LANG", lang);
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("XDG_CACHE_HOME", home.path() + "/cache");
    env.insert("XDG_RUNTIME_DIR", home.path() + "/run");
    env.insert("PATH", home.path() + "/bin:" + qEnvironmentVariable("PATH"));
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qv-no-bus");
    return xs->StartProgram(ProgramPath(), {}, env);
  }
  // The dialog's window when it is shown.
  QString Dialog(QProcess* p) {
    for (const QString& id : xs->Xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(p->processId()), "--name", "Screen Record"}))
      return id;
    return QString();
  }
  QRect Geometry(const QString& id) {
    const QString info = xs->Run("xwininfo", {"-id", id});
    auto num = [&](const char* key) { return QRegularExpression(QString(key) + ":\\s+(-?\\d+)").match(info).captured(1).toInt(); };
    return QRect(num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"), num("Height"));
  }
  // The centre of a button of the dialog by its place in the row (45 pixels apart).
  void ClickButton(const QString& dlg, int slot) {
    const QRect g = Geometry(dlg);
    xs->Xdotool({"mousemove", QString::number(g.x() + slot * 45 + 22), QString::number(g.y() + 21), "click", "1"});
  }
  bool PickerShown(QProcess* p) {
    return !xs->Xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(p->processId()), "--name", "^Title$"}).isEmpty();
  }
  QStringList Recordings(const QString& ext) {
    return QDir(home.path() + "/Videos/Quorvane Record").entryList({"*." + ext}, QDir::Files, QDir::Name);
  }
  QString Opened() {
    QFile f(home.path() + "/opened");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  bool Ends(QProcess* p, int* code) {
    if (!p->waitForFinished(30000)) return false;
    *code = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    return true;
  }
  void Key(const QString& k) { xs->Xdotool({"key", k}); }

  QTemporaryDir home;
  std::unique_ptr<XSession> xs;
};

TEST_F(RecorderProgram, ARegionWithSoundByHotKeysThenGifAndClosingMidRecording) {
  ASSERT_TRUE(QFileInfo(ProgramPath()).isExecutable());
  const bool sound = !Output("pactl", {"info"}).isEmpty();
  const QString tone = home.path() + "/tone.wav";
  ASSERT_TRUE(WriteTone(tone));
  QProcess play;
  if (sound) play.start("paplay", {"--device=qv_null", tone});

  QProcess* p = Launch();
  ASSERT_TRUE(p);
  QString dlg;
  ASSERT_TRUE(XSession::WaitFor([&] { return !(dlg = Dialog(p)).isEmpty(); }, 30000));
  EXPECT_EQ(xs->Run("xdotool", {"getwindowname", dlg}).trimmed(), kTitle);

  // The region: a drag from (100, 100) to (300, 200); Escape and a plain click keep it.
  ClickButton(dlg, 0);
  ASSERT_TRUE(XSession::WaitFor([&] { return PickerShown(p); }));
  xs->Xdotool({"mousemove", "100", "100", "mousedown", "1", "mousemove", "200", "150", "mousemove", "300", "200"});
  xs->Xdotool({"mouseup", "1"});
  ASSERT_TRUE(XSession::WaitFor([&] { return !PickerShown(p); }));
  ClickButton(dlg, 0);
  ASSERT_TRUE(XSession::WaitFor([&] { return PickerShown(p); }));
  Key("Escape");
  ASSERT_TRUE(XSession::WaitFor([&] { return !PickerShown(p); }));
  ClickButton(dlg, 0);
  ASSERT_TRUE(XSession::WaitFor([&] { return PickerShown(p); }));
  xs->Xdotool({"mousemove", "900", "700", "click", "1"});
  ASSERT_TRUE(XSession::WaitFor([&] { return !PickerShown(p); }));

  // F6 records and hides the dialog; the marks are dragged 600 to the right
  // onto a green window; F7 pauses and continues; F8 stops and shows it.
  QProcess green;
  green.setProcessEnvironment(xs->Env());
  green.start("display", {"-geometry", "+700+100", "-title", "qvgreen", "-size", "200x100", "xc:#00ff00"});
  ASSERT_TRUE(XSession::WaitFor([&] { return !xs->Xdotool({"search", "--onlyvisible", "--name", "qvgreen"}).isEmpty(); }));
  Key("F6");
  ASSERT_TRUE(XSession::WaitFor([&] { return Dialog(p).isEmpty(); }));
  ASSERT_TRUE(XSession::WaitFor([&] {
    return !xs->Xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(p->processId()), "--name",
                         "^Recording"}).isEmpty();
  }));
  QThread::msleep(1000);
  xs->Xdotool({"mousemove", "95", "95", "mousedown", "1", "mousemove", "400", "95", "mousemove", "695", "95"});
  xs->Xdotool({"mouseup", "1"});
  QThread::msleep(800);
  Key("F7");
  QThread::msleep(700);
  Key("F7");
  QThread::msleep(1000);
  Key("F8");
  ASSERT_TRUE(XSession::WaitFor([&] { return !(dlg = Dialog(p)).isEmpty(); }));
  ASSERT_TRUE(XSession::WaitFor([&] { return !Opened().isEmpty(); }, 30000));
  const QStringList avis = Recordings("avi");
  ASSERT_EQ(avis.size(), 1);
  const QString avi = home.path() + "/Videos/Quorvane Record/" + avis[0];
  EXPECT_TRUE(Opened().contains("/Videos/Quorvane")) << Opened().toStdString();

  const QString v = Output("ffprobe", {"-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                                    "stream=codec_name,codec_tag_string,width,height,nb_read_packets,r_frame_rate",
                                    "-of", "default=nw=1", avi});
  EXPECT_TRUE(v.contains("codec_name=mpeg4")) << v.toStdString();
  EXPECT_TRUE(v.contains("codec_tag_string=XVID")) << v.toStdString();
  EXPECT_TRUE(v.contains("width=200\n")) << v.toStdString();
  EXPECT_TRUE(v.contains("height=100\n")) << v.toStdString();
  const int frames = QRegularExpression("nb_read_packets=(\\d+)").match(v).captured(1).toInt();
  const QRegularExpressionMatch rate = QRegularExpression("r_frame_rate=(\\d+)/(\\d+)").match(v);
  ASSERT_TRUE(rate.hasMatch());
  const double videoSeconds = frames * rate.captured(2).toDouble() / rate.captured(1).toDouble();
  EXPECT_GT(videoSeconds, 2.0);
  const QString a = Output("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_name",
                                    "-of", "default=nw=1", avi});
  EXPECT_TRUE(a.contains("codec_name=pcm_s16le")) << a.toStdString();
  QProcess pcm;
  pcm.start("ffmpeg", {"-nostdin", "-v", "error", "-i", avi, "-map", "0:a", "-ac", "1", "-f", "s16le", "-"});
  ASSERT_TRUE(pcm.waitForFinished(60000));
  const QByteArray samples = pcm.readAllStandardOutput();
  const double audioSeconds = samples.size() / 2 / 44100.0;
  EXPECT_NEAR(audioSeconds, videoSeconds, 0.05);
  if (sound) {
    double sum = 0;
    const auto* s = reinterpret_cast<const int16_t*>(samples.constData());
    for (int i = 0; i < samples.size() / 2; ++i) sum += double(s[i]) * s[i];
    EXPECT_GT(std::sqrt(sum / std::max(1, samples.size() / 2)), 1000.0) << "the tone is missing";
  }
  // What was recorded moved from the weave of the root onto the green window.
  const QString frameDir = home.path() + "/frames";
  QDir().mkpath(frameDir);
  Output("ffmpeg", {"-nostdin", "-v", "error", "-i", avi, frameDir + "/%04d.png"});
  const QStringList pngs = QDir(frameDir).entryList({"*.png"}, QDir::Files, QDir::Name);
  ASSERT_GT(pngs.size(), 10);
  const QColor first = QImage(frameDir + "/" + pngs.first()).pixelColor(100, 50);
  const QColor last = QImage(frameDir + "/" + pngs.last()).pixelColor(100, 50);
  EXPECT_FALSE(first.green() > 200 && first.red() < 60) << first.name().toStdString();
  EXPECT_TRUE(last.green() > 200 && last.red() < 60 && last.blue() < 60) << last.name().toStdString();
  green.terminate();
  green.waitForFinished(3000);

  // Closing the dialog ends the program with 0. The keys go through the
  // server's test input, never sent to the window, so none stays pressed.
  xs->Xdotool({"windowactivate", "--sync", dlg});
  xs->Xdotool({"key", "alt+F4"});
  int code = -1;
  ASSERT_TRUE(Ends(p, &code));
  EXPECT_EQ(code, 0);

  // GIF at 15 fps with Shift+F6 as the record key, stored before the start.
  CCfg cfg;
  cfg.SetSubKey(u"Nortaven\\Quorvane\\QuorvaneRecord");
  cfg.SetInt(u"System", u"GIF", 1);
  cfg.SetInt(u"System", u"RecordHotkey", 0x10075);
  cfg.SetString(u"Video", u"FrameRate", u"15.0 fps");
  p = Launch();
  ASSERT_TRUE(p);
  ASSERT_TRUE(XSession::WaitFor([&] { return !(dlg = Dialog(p)).isEmpty(); }, 30000));
  EXPECT_EQ(xs->Run("xdotool", {"getwindowname", dlg}).trimmed(),
            QStringLiteral("Screen Record Record(Shift+F6) Pause(F7) Stop(F8)"));
  Key("F6");  // no longer the record key
  QThread::msleep(500);
  EXPECT_FALSE(Dialog(p).isEmpty());
  Key("shift+F6");
  ASSERT_TRUE(XSession::WaitFor([&] { return Dialog(p).isEmpty(); }));
  QThread::msleep(2000);
  Key("F8");
  ASSERT_TRUE(XSession::WaitFor([&] { return !(dlg = Dialog(p)).isEmpty(); }));
  ASSERT_TRUE(XSession::WaitFor([&] { return Recordings("gif").size() == 1; }, 30000));
  const QString gif = home.path() + "/Videos/Quorvane Record/" + Recordings("gif")[0];
  ASSERT_TRUE(XSession::WaitFor([&] { return Opened().count('\n') >= 2; }, 30000));
  const QString info = Output("gifsicle", {"--info", gif});
  const int images = QRegularExpression("(\\d+) images").match(info).captured(1).toInt();
  EXPECT_GE(images, 3) << info.toStdString();
  // Delays in whole hundredths that keep to the real time (6, 7, 7, ... at
  // 15 fps; a frame grabbed late on a busy machine stays on for the periods
  // it covers), played for ever.
  QStringList delays;
  for (auto it = QRegularExpression("delay (\\d+\\.\\d\\d)s").globalMatch(info); it.hasNext();) delays << it.next().captured(1);
  ASSERT_EQ(delays.size(), images) << info.toStdString();
  for (const QString& d : delays) EXPECT_GE(d.toDouble(), 0.06) << info.toStdString();
  EXPECT_GE(GifSeconds(info), 0.5) << info.toStdString();
  EXPECT_TRUE(info.contains("loop forever")) << info.toStdString();
  // A new start records the whole screen again.
  EXPECT_TRUE(info.contains("1920x1080")) << info.toStdString();

  // The Record button minimises; closing the dialog mid-recording completes the file.
  ClickButton(dlg, 1);
  ASSERT_TRUE(XSession::WaitFor([&] { return Dialog(p).isEmpty(); }));
  QThread::msleep(2000);
  xs->Xdotool({"windowactivate", "--sync", dlg});
  ASSERT_TRUE(XSession::WaitFor([&] { return !Dialog(p).isEmpty(); }));
  xs->Xdotool({"key", "alt+F4"});
  ASSERT_TRUE(Ends(p, &code));
  EXPECT_EQ(code, 0);
  ASSERT_EQ(Recordings("gif").size(), 2u);
  const QString second = Output("gifsicle", {"--info", home.path() + "/Videos/Quorvane Record/" + Recordings("gif")[1]});
  EXPECT_GE(GifSeconds(second), 0.3) << second.toStdString();
  if (sound) {
    play.kill();
    play.waitForFinished(3000);
  }
}

// "Auto" follows the desktop's language: a Japanese desktop gets the Japanese texts.
TEST_F(RecorderProgram, AutoLanguageFollowsTheDesktop) {
  QProcess* p = Launch(QStringLiteral("ja_JP.UTF-8"));
  ASSERT_TRUE(p);
  QString name;
  ASSERT_TRUE(XSession::WaitFor([&] {
    for (const QString& id : xs->Xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(p->processId()), "--name", "F6"}))
      name = xs->Run("xdotool", {"getwindowname", id}).trimmed();
    return !name.isEmpty();
  }, 30000));
  // The window manager's name may reach xdotool in another encoding: the English texts must be gone.
  EXPECT_FALSE(name.contains(QStringLiteral("Screen Record"))) << name.toStdString();
  EXPECT_FALSE(name.contains(QStringLiteral("Pause"))) << name.toStdString();
  EXPECT_TRUE(name.contains(QStringLiteral("(F7)"))) << name.toStdString();
  p->kill();
  p->waitForFinished(10000);
}

TEST(RecorderProgramStart, WithoutADisplayItSaysSoAndFails) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  p.setProcessEnvironment(env);
  p.start(ProgramPath(), QStringList());
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_NE(p.exitCode(), 0);
  EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("X display"));
}

}  // namespace
