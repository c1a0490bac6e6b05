/*
 * Turns a LOGFONTW into a QFont. WordArtFont gets its family from MatchFamily, which asks
 * fontconfig and keeps answers in a mutex-guarded cache shared by all callers. Weight follows the
 * requested name, since the matched family may lack "Black".
 */
#include "kxuilib/wordart/wordart_font.h"

#include <fontconfig/fontconfig.h>

#include <QHash>
#include <mutex>

namespace {

// The face fontconfig would draw for a family name ("Arial Black" becomes
// an installed free face); the name itself stays in the record.
QString MatchFamily(const QString& face) {
  static std::mutex mutex;
  static QHash<QString, QString> cache;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(face);
  if (it != cache.end()) return *it;
  QString result = face;
  if (FcInit()) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.toUtf8().constData()));
    // FcFontMatch expects a pattern that both substitutions have already been applied to.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pat, &res)) {
      FcChar8* family = nullptr;
      // The string belongs to match, so it is copied before match is destroyed.
      if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
        result = QString::fromUtf8(reinterpret_cast<const char*>(family));
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
  }
  // A failed lookup is stored too, as the face itself, and is not retried.
  cache.insert(face, result);
  return result;
}

// With Normal 50 and Black 87, weight 700 gives 50 + 300 * 37 / 500 = 72.
int QtWeight(LONG w, bool black) {
  if (black) return QFont::Black;
  if (w <= 0) return QFont::Normal;
  if (w <= 400) return static_cast<int>(w * QFont::Normal / 400);
  return std::min(99, static_cast<int>(QFont::Normal + (w - 400) * (QFont::Black - QFont::Normal) / 500));
}

}  // namespace

QFont WordArtFont(const LOGFONTW& lf) {
  const QString face = QString::fromUtf16(lf.lfFaceName);
  QFont f(MatchFamily(face.isEmpty() ? QStringLiteral("Sans") : face));
  // Either sign of lfHeight gives the same size; zero becomes 1, as Qt rejects sizes below that.
  f.setPixelSize(std::max<LONG>(1, lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight));
  // A "Black" face is a weight on the free faces.
  f.setWeight(QtWeight(lf.lfWeight, face.contains(QLatin1String("Black"), Qt::CaseInsensitive)));
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}
