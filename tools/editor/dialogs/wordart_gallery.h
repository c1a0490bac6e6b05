// The word-art styles of Data/Editor/WordArt/WordArt.xml and the worker that
// draws their gallery thumbnails. The worker draws copies into QImages and
// hands each over on the window thread by signal (index, picture); it never
// touches a widget.
#pragma once

#include <QImage>
#include <QObject>

#include <atomic>
#include <string>
#include <vector>

#include "kxuilib/lists/work_runner.h"
#include "kxuilib/wordart/wordartinfo.h"

// Numbers and colours as the file writes them: leading sign and digits (else
// 0), a decimal number, and AARRGGBB in hexadecimal (else transparent black).
int WordArtInt(const std::u16string& s);
double WordArtDouble(const std::u16string& s);
QColor WordArtColor(const std::u16string& s);

// The styles in file order; a style without an element keeps the value of
// the style before it. Empty for a missing or foreign file.
std::vector<CWordArtInfo> LoadWordArtFile(const WCHAR* path);
// Where the suite keeps the file.
TStringW WordArtFilePath();

// The thumbnail of one style: its "A" in the thumbnail font, fitted into
// w x h on white inside a grey frame.
QImage DrawWordArtThumbnail(const CWordArtInfo& style, const LOGFONTW& font, int w, int h);
// The thumbnail font: Arial Black (through the font map), height -60.
LOGFONTW WordArtThumbnailFont();

class CWordArtThumbnailer : public QObject {
  Q_OBJECT
 public:
  // Stops a run, then draws every style on a new worker.
  void Start(std::vector<CWordArtInfo> styles, int w, int h);
  // Sets the stop request and joins the worker (no messages pumped).
  void Stop() { m_runner.Stop(); }
  bool IsRunning() const { return m_runner.IsRunning(); }

 signals:
  void thumbnailReady(int index, QImage picture);

 private:
  qvwork::CWorkRunner m_runner;
};
