// CBatchRenameMethod: builds new file names from a pattern of tokens
// ([File Name], [Number], [Date], [Time], [MD5 Unique ID], in the user's
// language) for the batch rename; gBatchRenameMethod is the one engine.
#pragma once

#include <QSet>
#include <QString>

#include <cstdint>
#include <mutex>

class CBatchRenameMethod {
 public:
  virtual ~CBatchRenameMethod() = default;
  virtual void LoadSetting();
  virtual void SaveSetting();

  // The counter at the start number; the run's current date and time.
  void BeginRun();
  // The new full path of source; false (output empty) with the reason when
  // no name can be made.
  bool BuildNewName(const QString& source, QString& output, QString* reason = nullptr);
  // Leading and trailing digits, "-", "_", blanks and dots removed; a title
  // made only of them stays.
  static bool TrimTitle(QString& title);
  static QString Token(const char16_t* english);

  // File names this run has given (the rename callback's).
  QSet<QString> m_setGiven;
  QString m_strPattern;
  QString m_strDelimiter;
  QString m_strCurDate;
  QString m_strCurTime;
  QString m_strRemove;
  QString m_strDateFormat = QStringLiteral("%Y-%m-%d");
  QString m_strTimeFormat = QStringLiteral("%H-%M-%S");
  bool m_bIgnoreDateTimeChar = true;
  int m_nDateType = 0;  // 0 photo date, 1 file date, 2 current date
  int m_nPatternIndex = 0;
  int m_nDelimiterIndex = 0;
  int m_nDateIndex = 0;
  int m_nTimeIndex = 0;
  int m_nStartNumber = 0;
  int m_nNumberFormat = 0;  // "%d", "%02d", "%03d", "%04d"
  int m_nCounter = 0;
};

extern CBatchRenameMethod gBatchRenameMethod;

// Replaces every occurrence of what (A-Z without case) in text, left to right.
int StrReplaceNoCase(QString& text, const QString& what, const QString& with);
// text formatted by a strftime-like format of %Y %m %d %H %M %S.
QString FormatRenameTime(const QString& format, int64_t secsUtc);
