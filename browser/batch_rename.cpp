/*
 * Turns a pattern of bracketed tokens into a new path for one source file at a time, without
 * renaming anything itself. Once the pattern, formats and start number are set, BeginRun has to be
 * called before the first BuildNewName, because it sets the counter and the run's date and time
 * texts. BuildNewName then replaces the tokens one kind after another, advances the counter and
 * fits the result to the file name limit. The counter is plain shared state, so names depend on
 * the order of the calls.
 */
#include "browser/batch_rename.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "browser/quorvane_shows_app.h"
#include "core/nrcore.h"
#include "kxuilib/lists/exif_info.h"

CBatchRenameMethod gBatchRenameMethod;

namespace {

const WCHAR kSection[] = u"BatchRename";
// The longest file name the file systems take, in bytes of UTF-8.
constexpr int kMaxNameBytes = 255;
// Counted in UTF-16 units. A longer name is refused, while one below this but above the byte limit
// is cut to fit.
constexpr int kMaxNameChars = 1023;

bool IsTrimChar(QChar c) { return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || QStringLiteral("-_ .").contains(c); }

// Only ASCII letters are folded; others, as in a translated token, must match exactly. The length
// check keeps the loop inside a.
bool EqualsNoCaseAZ(const QString& a, int at, const QString& b) {
  if (at + b.size() > a.size()) return false;
  for (int i = 0; i < b.size(); ++i) {
    QChar x = a[at + i], y = b[i];
    if (x.unicode() < 128) x = x.toLower();
    if (y.unicode() < 128) y = y.toLower();
    if (x != y) return false;
  }
  return true;
}

}  // namespace

int StrReplaceNoCase(QString& text, const QString& what, const QString& with) {
  if (what.isEmpty()) return 0;
  if (what.size() == with.size() && EqualsNoCaseAZ(what, 0, with)) return 0;
  int n = 0;
  for (int i = 0; i + what.size() <= text.size();) {
    if (EqualsNoCaseAZ(text, i, what)) {
      text.replace(i, what.size(), with);
      // Skips the inserted text, so it is not searched again: replacing "a" by "aa" in "aaa" makes
      // 3 replacements and ends, where stepping back into it would never end.
      i += with.size();
      ++n;
    } else {
      ++i;
    }
  }
  return n;
}

QString FormatRenameTime(const QString& format, int64_t secsUtc) {
  // The caller has already added the zone offset, so formatting as UTC keeps the time from being
  // shifted twice.
  const QDateTime t = QDateTime::fromSecsSinceEpoch(secsUtc, Qt::UTC);
  QString out;
  for (int i = 0; i < format.size(); ++i) {
    if (format[i] != QLatin1Char('%') || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    // An unknown letter stands for itself, so "%%" gives "%"; a lone "%" at the end is copied by
    // the branch above.
    const QChar c = format[++i];
    // Qt's letters are the reverse of the format's: %m is the month, "MM" in Qt, and %M the
    // minutes, "mm".
    if (c == QLatin1Char('Y')) out += t.toString(QStringLiteral("yyyy"));
    else if (c == QLatin1Char('m')) out += t.toString(QStringLiteral("MM"));
    else if (c == QLatin1Char('d')) out += t.toString(QStringLiteral("dd"));
    else if (c == QLatin1Char('H')) out += t.toString(QStringLiteral("HH"));
    else if (c == QLatin1Char('M')) out += t.toString(QStringLiteral("mm"));
    else if (c == QLatin1Char('S')) out += t.toString(QStringLiteral("ss"));
    else out += c;
  }
  return out;
}

// The text is translated, so a pattern matches only when its tokens were made in the current
// language.
QString CBatchRenameMethod::Token(const char16_t* english) { return QStringLiteral("[%1]").arg(ShowsTr(english)); }

void CBatchRenameMethod::LoadSetting() {
  m_nDateType = theCfg.GetInt(kSection, u"DateType", 0);
  // The key's spelling has to match the one in SaveSetting, or the stored choice is lost.
  m_nPatternIndex = theCfg.GetInt(kSection, u"FilnameIndex", 0);
  m_nDelimiterIndex = theCfg.GetInt(kSection, u"DelimiterIndex", 0);
  m_nDateIndex = theCfg.GetInt(kSection, u"DateIndex", 0);
  m_nTimeIndex = theCfg.GetInt(kSection, u"TimeIndex", 0);
  m_nNumberFormat = std::clamp(theCfg.GetInt(kSection, u"NumberFormat", 1), 0, 3);
  m_bIgnoreDateTimeChar = theCfg.GetInt(kSection, u"IgnoreDateTimeChar", 0) != 0;
}

void CBatchRenameMethod::SaveSetting() {
  // Negative values become 0 in the members too, not just in the settings. The start number is
  // corrected here but not stored.
  for (int* v : {&m_nDateType, &m_nPatternIndex, &m_nDelimiterIndex, &m_nDateIndex, &m_nTimeIndex, &m_nStartNumber})
    *v = std::max(0, *v);
  theCfg.SetInt(kSection, u"DateType", m_nDateType);
  theCfg.SetInt(kSection, u"FilnameIndex", m_nPatternIndex);
  theCfg.SetInt(kSection, u"DelimiterIndex", m_nDelimiterIndex);
  theCfg.SetInt(kSection, u"DateIndex", m_nDateIndex);
  theCfg.SetInt(kSection, u"TimeIndex", m_nTimeIndex);
  theCfg.SetInt(kSection, u"NumberFormat", m_nNumberFormat);
  theCfg.SetInt(kSection, u"IgnoreDateTimeChar", m_bIgnoreDateTimeChar ? 1 : 0);
}

void CBatchRenameMethod::BeginRun() {
  m_nCounter = m_nStartNumber;
  // Local wall time written as if UTC, as the photo dates are.
  const QDateTime now = QDateTime::currentDateTime();
  // At 14:00 in a zone two hours ahead, the clock counts 12:00 UTC; adding 7200 seconds makes the
  // UTC formatting print 14:00.
  const int64_t secs = now.toSecsSinceEpoch() + now.offsetFromUtc();
  m_strCurDate = FormatRenameTime(m_strDateFormat, secs);
  m_strCurTime = FormatRenameTime(m_strTimeFormat, secs);
}

bool CBatchRenameMethod::TrimTitle(QString& title) {
  QString t = title.left(259);
  if (t.isEmpty()) return false;
  int a = 0, b = t.size() - 1;
  while (a <= b && IsTrimChar(t[a])) ++a;
  // From here on a non-trim character is known to exist, so the loop from the end needs no bound.
  // "2024_beach_01" becomes "beach".
  if (a > b) return false;
  while (IsTrimChar(t[b])) --b;
  title = t.mid(a, b - a + 1);
  return true;
}

bool CBatchRenameMethod::BuildNewName(const QString& source, QString& output, QString* reason) {
  output.clear();
  const int slash = source.lastIndexOf(QLatin1Char('/'));
  const QString fileName = slash >= 0 ? source.mid(slash + 1) : source;
  QString folder = slash >= 0 ? source.left(slash) : QString();
  while (folder.endsWith(QLatin1Char('/')) && folder.size() > 1) folder.chop(1);
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  QString title = dot >= 0 ? fileName.left(dot) : fileName;
  const QString ext = dot >= 0 ? fileName.mid(dot + 1) : QString();

  QString name = m_strPattern;
  // With the box ticked, the digits and separators of a camera's name go.
  if (m_bIgnoreDateTimeChar) TrimTitle(title);
  // Each inserted value brings its delimiter along. With "_", title "beach", counter 7 and number
  // format 2, "[File Name][Number]" becomes "beach_007_", and the last delimiter is dropped near
  // the end.
  StrReplaceNoCase(name, Token(u"File Name"), title + m_strDelimiter);
  const int width = std::clamp(m_nNumberFormat, 0, 3) + 1;
  const QString number =
      (width > 1 ? QStringLiteral("%1").arg(m_nCounter, width, 10, QLatin1Char('0')) : QString::number(m_nCounter)) +
      m_strDelimiter;
  // Advances on every call, so a file that fails further down has still used its number.
  ++m_nCounter;
  StrReplaceNoCase(name, Token(u"Number"), number);
  // Runs after the title and number are in but before the date, time and digest, so it can shorten
  // the former and leaves the latter whole.
  if (!m_strRemove.isEmpty()) StrReplaceNoCase(name, m_strRemove, QString());

  // The run's own date and time stand in when the file or photo date cannot be found.
  QString date = m_strCurDate, time = m_strCurTime;
  int64_t when = 0;
  bool found = false;
  if (m_nDateType == 1) {
    const QFileInfo fi(source);
    if (fi.exists()) {
      const QDateTime m = fi.lastModified();
      when = m.toSecsSinceEpoch() + m.offsetFromUtc();
      found = true;
    }
  } else if (m_nDateType != 2) {
    found = GetPhotoDateEx(source.toStdU16String().c_str(), when);
  }
  if (found) {
    date = FormatRenameTime(m_strDateFormat, when);
    time = FormatRenameTime(m_strTimeFormat, when);
  }
  StrReplaceNoCase(name, Token(u"Date"), date + m_strDelimiter);
  StrReplaceNoCase(name, Token(u"Time"), time + m_strDelimiter);

  const QString md5Token = Token(u"MD5 Unique ID");
  // The digest needs the whole file read, so this is done only when the token is present.
  if (name.contains(md5Token)) {
    QString digest;
    QFile f(source);
    if (f.open(QIODevice::ReadOnly) && f.size() > 0) {
      QCryptographicHash h(QCryptographicHash::Md5);
      h.addData(&f);
      digest = QString::fromLatin1(h.result().toHex().toUpper());
    }
    if (digest.isEmpty()) {
      // This bare name gets a fixed text in place of the digest, so a name can be built with no
      // file behind it.
      if (source != QLatin1String("MyPicture.jpg")) {
        if (reason) *reason = ShowsTr(u"not read");
        return false;
      }
      digest = QStringLiteral("XXXX_MD5_STRING_XXXX");
    }
    name.replace(md5Token, digest);
  }
  if (!name.isEmpty() && !m_strDelimiter.isEmpty() && name.endsWith(m_strDelimiter[0])) name.chop(1);
  // A name cannot hold a folder separator.
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  if (name.size() > kMaxNameChars) {
    if (reason) *reason = ShowsTr(u"the new name is too long");
    return false;
  }
  // Cut to what a file name may hold, whole characters only.
  const int extBytes = ext.isEmpty() ? 0 : ext.toUtf8().size() + 1;
  // The extension is kept whole and the title gives way. "jpg" with its dot takes 4 bytes and
  // leaves 251, so a title of three-byte characters is cut to 83 of them, 249 bytes.
  if (extBytes >= kMaxNameBytes) {
    if (reason) *reason = ShowsTr(u"no room for the new name");
    return false;
  }
  while (name.toUtf8().size() + extBytes > kMaxNameBytes) name.chop(name.size() > 1 && QChar(name.back()).isLowSurrogate() ? 2 : 1);
  if (name.isEmpty() && ext.isEmpty()) {
    if (reason) *reason = ShowsTr(u"the new name is empty");
    return false;
  }
  const QString newName = ext.isEmpty() ? name : name + QLatin1Char('.') + ext;
  // A file in the root has an empty folder but a slash, so "/a.jpg" keeps its leading slash; a
  // source without a slash gives a bare name.
  output = folder.isEmpty() && slash < 0 ? newName : folder + QLatin1Char('/') + newName;
  return true;
}
