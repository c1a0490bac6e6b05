/*
 * Builds the dialogs' file-type lists as bar-separated texts and runs Qt's open and save dialogs
 * on them. The Get functions put the rows together from translated descriptions; ParseFilter cuts
 * such a text into rows again, for Qt's name filters, for a row's patterns and for matching the
 * chosen type. Rows count from 1 in text order, so the order of the Add calls, the numbers in
 * GetSaveFilterIndex and the index given to ShowSaveFileDialog have to agree.
 */
#include "tools/shell/file_filters.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <memory>

#include "core/nrcore.h"
#include "platform/ui/dialog.h"

namespace {

TStringW Tr(const WCHAR* text) { return TStringW(gMultiLanguage.TranslateString(text)); }

void AddRow(TStringW& out, const TStringW& description, const WCHAR* patterns) {
  out += description;
  out += u"|";
  out += patterns;
  out += u"|";
}

// name + "Files" + " (patterns)".
void AddTypeRow(TStringW& out, const WCHAR* name, const WCHAR* patterns) {
  // No blank is added after the name, so the names passed here bring their own: "BMP " becomes
  // "BMP Files (*.bmp;*.dib;*.rle)" in English.
  TStringW d(name);
  d += Tr(u"Files");
  d += u" (";
  d += patterns;
  d += u")";
  AddRow(out, d, patterns);
}

// "JPG" + blank + "files" + " (*.jpg)".
void AddSaveRow(TStringW& out, const WCHAR* name, const WCHAR* pattern) {
  TStringW d(name);
  d += u" ";
  d += Tr(u"files");
  d += u" (";
  d += pattern;
  d += u")";
  AddRow(out, d, pattern);
}

// Has to be the last call on a text: the second closing bar ends the whole list, and ParseFilter
// stops there.
void AddAllFiles(TStringW& out) {
  out += Tr(u"All Files");
  out += u" (*.*)|*.*||";
}

QString Q(const WCHAR* s) { return QString::fromUtf16(s ? s : u""); }

struct FilterRow {
  QString description;
  QStringList patterns;
};

// "A|*.a|B|*.b||" splits into A, *.a, B, *.b and two empty parts; the empty pair ends the list,
// leaving two rows. A last part without a partner is dropped, and a null or empty text gives no
// rows.
std::vector<FilterRow> ParseFilter(const WCHAR* filter) {
  std::vector<FilterRow> rows;
  const QStringList parts = Q(filter).split(QLatin1Char('|'));
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty() && parts[i + 1].isEmpty()) break;
    rows.push_back({parts[i], parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)});
  }
  return rows;
}

// "*.jpg" → "*.[jJ][pP][gG]"; "*.*" → "*".
QString AnyCasePattern(const QString& pattern) {
  // As a wildcard "*.*" needs a dot in the name, so files without an extension would be left out.
  if (pattern == QLatin1String("*.*")) return QStringLiteral("*");
  QString out;
  for (QChar c : pattern) {
    // Digits and letters without case stay bare: "*.3fr" becomes "*.3[fF][rR]".
    if (c.isLetter() && c.toLower() != c.toUpper())
      out += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
    else
      out += c;
  }
  return out;
}

}  // namespace

TStringW GetOpenPictureFilter() {
  TStringW out;
  // A new format goes into this row and into the table below. SVG, DXF and .QNpage have no row of
  // their own, so they show only under this row and All Files.
  AddRow(out, Tr(u"All Supported Picture Files"),
         u"*.qvd;*.QNimage;*.QNpage;*.bmp;*.dib;*.rle;*.gif;*.ico;*.heic;*.cur;*.jbg;*.jp2;*.j2k;*.jpc;*.j2c;"
         u"*.jpg;*.jpe;*.jpeg;*.mng;*.jng;*.png;*.pcx;*.pgx;*.pnm;*.pgm;*.ppm;*.psd;*.ras;*.nef;*.crw;*.cr2;"
         u"*.mrw;*.raf;*.erf;*.3fr;*.dcr;*.raw;*.rw2;*.dng;*.pef;*.x3f;*.arw;*.sr2;*.mef;*.orf;*.ska;*.svg;"
         u"*.dxf;*.tga;*.tif;*.tiff;*.wbm;*.wbmp;*.webp;*.wmf;*.emf");
  static const struct {
    const WCHAR* name;
    const WCHAR* patterns;
  } kTypes[] = {
      {u"QVD ", u"*.qvd;*.QNimage"},
      {u"BMP ", u"*.bmp;*.dib;*.rle"},
      {u"GIF ", u"*.gif"},
      {u"ICO ", u"*.ico;*.cur"},
      {u"Heic ", u"*.heic"},
      {u"JBG ", u"*.jbg"},
      {u"JP2 ", u"*.jp2;*.j2k"},
      {u"JPC ", u"*.jpc;*.j2c"},
      {u"JPG ", u"*.jpg;*.jpe;*.jpeg"},
      {u"MNG ", u"*.mng;*.jng;*.png"},
      {u"PCX ", u"*.pcx"},
      {u"PGX ", u"*.pgx"},
      {u"PNM ", u"*.pnm;*.pgm;*.ppm"},
      {u"PSD ", u"*.psd"},
      {u"RAS ", u"*.ras"},
      {u"RAW ",
       u"*.nef;*.crw;*.cr2;*.mrw;*.raf;*.erf;*.3fr;*.dcr;*.raw;*.rw2;*.dng;*.pef;*.x3f;*.arw;*.sr2;*.mef;*.orf"},
      {u"SKA ", u"*.ska"},
      {u"TGA ", u"*.tga"},
      {u"TIF ", u"*.tif;*.tiff"},
      {u"WBM ", u"*.wbm;*.wbmp"},
      {u"WEBP ", u"*.webp"},
      {u"WMF EMF ", u"*.wmf;*.emf"},
  };
  for (const auto& t : kTypes) AddTypeRow(out, t.name, t.patterns);
  AddAllFiles(out);
  return out;
}

TStringW GetOpenPngWebpFilter() {
  TStringW out;
  AddRow(out, Tr(u"All Supported Picture Files"), u"*.mng;*.jng;*.png;*.webp");
  TStringW mng(u"MNG ");
  mng += Tr(u"Files");
  AddRow(out, mng, u"*.mng;*.jng;*.png");
  TStringW webp(u"WEBP ");
  webp += Tr(u"Files");
  AddRow(out, webp, u"*.webp");
  out += Tr(u"All Files");
  out += u"|*.*||";
  return out;
}

namespace {

void AddProjectRow(TStringW& out) {
  TStringW d = Tr(u"Quorvane Tools");
  d += u" (*.QNimage)";
  AddRow(out, d, u"*.QNimage");
}

}  // namespace

// The numbers in GetSaveFilterIndex follow this order; a row moved or inserted here must be
// changed there too. Each row has a single pattern, from which ShowSaveFileDialog takes the
// default suffix.
TStringW GetSavePictureFilter() {
  TStringW out;
  AddProjectRow(out);
  AddSaveRow(out, u"JPG", u"*.jpg");
  AddSaveRow(out, u"WebP", u"*.webp");
  AddSaveRow(out, u"PNG", u"*.png");
  AddSaveRow(out, u"BMP", u"*.bmp");
  AddSaveRow(out, u"GIF", u"*.gif");
  AddSaveRow(out, u"ICO", u"*.ico");
  AddSaveRow(out, u"TGA", u"*.tga");
  out += u"|";
  return out;
}

// The numbers of GetSaveFilterIndex do not fit this list: it gives 4 for a .png path, which is the
// WebP row here, while PNG is row 5.
TStringW GetSavePageFilter() {
  TStringW out;
  TStringW d = Tr(u"Quorvane Page Document");
  d += u" (*.QNpage)";
  AddRow(out, d, u"*.QNpage");
  AddProjectRow(out);
  AddSaveRow(out, u"JPG", u"*.jpg");
  AddSaveRow(out, u"WebP", u"*.webp");
  AddSaveRow(out, u"PNG", u"*.png");
  AddSaveRow(out, u"BMP", u"*.bmp");
  AddSaveRow(out, u"TGA", u"*.tga");
  out += u"|";
  return out;
}

int GetSaveFilterIndex(const WCHAR* path) {
  if (!path) return 0;
  // The extension of the file-name part only.
  const WCHAR* name = path;
  // Both separators count, so a dot in a folder name is not taken for an extension: "/a.b/pic"
  // leaves "pic" and the result is 0.
  for (const WCHAR* p = path; *p; ++p) {
    if (*p == u'/' || *p == u'\\') name = p + 1;
  }
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = name; *p; ++p) {
    if (*p == u'.') dot = p;
  }
  if (!dot) return 0;
  const WCHAR* ext = dot + 1;
  static const struct {
    const WCHAR* ext;
    int index;
  } kRows[] = {{u"qvd", 1}, {u"QNimage", 1}, {u"bmp", 5}, {u"gif", 6}, {u"jpg", 2}, {u"jpeg", 2},
               {u"png", 4}, {u"mng", 4},     {u"jng", 4}, {u"ico", 7}, {u"tga", 8}, {u"webp", 3}};
  auto fold = [](WCHAR c) -> WCHAR { return c >= u'A' && c <= u'Z' ? WCHAR(c + 32) : c; };
  for (const auto& r : kRows) {
    // The listed extension must be the start of the file's ("pngx" is PNG).
    const WCHAR* a = r.ext;
    const WCHAR* b = ext;
    while (*a && *b && fold(*a) == fold(*b)) ++a, ++b;
    // A match needs the listed extension used up to its end, so the file's may be longer but not
    // shorter: "jpe" fits neither jpg nor jpeg and gives 0, as does the empty extension of "pic.".
    if (!*a) return r.index;
  }
  return 0;
}

// Gives one entry per row in the same order, so entry i belongs to row i + 1; ShowSaveFileDialog
// relies on this.
QStringList ToQtNameFilters(const WCHAR* filter) {
  QStringList out;
  for (const FilterRow& row : ParseFilter(filter)) {
    QStringList pats;
    for (const QString& p : row.patterns) pats << AnyCasePattern(p);
    out << row.description + QStringLiteral(" (") + pats.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return out;
}

QStringList FilterRowPatterns(const WCHAR* filter, int row) {
  std::vector<FilterRow> rows = ParseFilter(filter);
  if (row < 1 || row > static_cast<int>(rows.size())) return {};
  // These are the patterns as written, without the case brackets, so a plain suffix can be cut
  // from them.
  return rows[row - 1].patterns;
}

namespace {

// The detail list shows every column whole: size, type and date as wide as
// their texts, the name taking what is left.
void FitDetailColumns(QFileDialog* dlg) {
  // Finds the list inside Qt's own dialog by its object name, so the dialog must be the non-native
  // one. When it is not found, the dialog keeps its size.
  auto* tree = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!tree || !tree->header() || tree->header()->count() < 4) return;
  QHeaderView* header = tree->header();
  const QFontMetrics fm(tree->font());
  // Day, month, hour and minute have two digits each, so the column is measured with a long form
  // of the date.
  const QString date = QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
  const int pad = 3 * fm.averageCharWidth() + tree->style()->pixelMetric(QStyle::PM_HeaderMargin) * 2;
  const int widths[] = {fm.horizontalAdvance(QStringLiteral("999.9 MiB")), fm.horizontalAdvance(QStringLiteral("webp File")),
                        fm.horizontalAdvance(date)};
  // A stretched last section would take its width from the free space and not from resizeSection
  // below.
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int c = 1; c <= 3; ++c) {
    const int title = fm.horizontalAdvance(header->model() ? header->model()->headerData(c, Qt::Horizontal).toString() : QString());
    header->setSectionResizeMode(c, QHeaderView::Interactive);
    header->resizeSection(c, std::max(widths[c - 1], title) + pad);
  }
  // Room for a name beside the three.
  const QSize want(std::max(dlg->width(), 820), std::max(dlg->height(), 480));
  // Stays within nine tenths of the usable screen: on 800 by 600 the limit is 720 by 540, so a
  // wanted 820 by 480 becomes 720 by 480.
  if (const QScreen* s = dlg->screen()) dlg->resize(want.boundedTo(s->availableGeometry().size() * 9 / 10));
  else dlg->resize(want);
}

// The caller owns the dialog and has to delete it. The native dialog is switched off before
// FitDetailColumns, which needs Qt's own widgets to exist.
QFileDialog* MakeDialog(QWidget* parent, const QString& title, const WCHAR* filter, const QString& folder) {
  auto* dlg = new QFileDialog(parent, title, folder);
  dlg->setOption(QFileDialog::DontUseNativeDialog, true);
  // Only the descriptions show; the patterns behind them match any case.
  dlg->setOption(QFileDialog::HideNameFilterDetails, true);
  dlg->setNameFilters(ToQtNameFilters(filter));
  FitDetailColumns(dlg);
  return dlg;
}

}  // namespace

bool ShowOpenFileDialog(QWidget* parent, const QString& title, const WCHAR* filter, const QString& folder,
                        bool multiple, QStringList* paths) {
  std::unique_ptr<QFileDialog> dlg(MakeDialog(parent, title, filter, folder));
  dlg->setAcceptMode(QFileDialog::AcceptOpen);
  dlg->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  if (qv::RunModal(dlg.get()) != QDialog::Accepted) return false;
  QStringList chosen = dlg->selectedFiles();
  if (chosen.isEmpty()) return false;
  if (paths) *paths = chosen;
  return true;
}

bool ShowSaveFileDialog(QWidget* parent, const QString& title, const WCHAR* filter, const QString& folder,
                        const QString& fileName, int filterIndex, QString* path, int* chosenIndex) {
  std::unique_ptr<QFileDialog> dlg(MakeDialog(parent, title, filter, folder));
  dlg->setAcceptMode(QFileDialog::AcceptSave);
  dlg->setFileMode(QFileDialog::AnyFile);
  const QStringList names = dlg->nameFilters();
  const TStringW filterText(filter);
  // A number outside the list, such as the 0 of GetSaveFilterIndex for an unknown extension,
  // starts on row 1.
  int row = filterIndex >= 1 && filterIndex <= names.size() ? filterIndex : 1;
  // A name typed without extension gets the chosen type's (before the
  // dialog asks about overwriting).
  auto useRow = [&dlg, &row, filterText](int r) {
    row = r;
    QStringList pats = FilterRowPatterns(filterText.c_str(), r);
    QString first = pats.isEmpty() ? QString() : pats.first();
    dlg->setDefaultSuffix(first.startsWith(QLatin1String("*.")) && first != QLatin1String("*.*") ? first.mid(2)
                                                                                                 : QString());
  };
  // The dialog names a type by its whole filter or, with the details
  // hidden, by its description.
  QStringList descriptions;
  for (const FilterRow& r : ParseFilter(filter)) descriptions << r.description;
  // Counts from 1; a name found in neither list gives -1 + 1 = 0, which both uses below take as
  // "keep the row". Trimming removes the blank left between the description and the hidden
  // bracket.
  auto rowOf = [names, descriptions](const QString& name) {
    int i = names.indexOf(name);
    return (i >= 0 ? i : descriptions.indexOf(name.trimmed())) + 1;
  };
  QObject::connect(dlg.get(), &QFileDialog::filterSelected, dlg.get(), [&useRow, rowOf](const QString& name) {
    if (int r = rowOf(name)) useRow(r);
  });
  if (!names.isEmpty()) dlg->selectNameFilter(names[row - 1]);
  // Selecting a filter from code does not emit filterSelected, so the first suffix has to be set
  // here.
  useRow(row);
  if (!fileName.isEmpty()) dlg->selectFile(fileName);
  if (qv::RunModal(dlg.get()) != QDialog::Accepted) return false;
  QStringList chosen = dlg->selectedFiles();
  if (chosen.isEmpty()) return false;
  if (int r = rowOf(dlg->selectedNameFilter())) row = r;
  if (path) *path = chosen.first();
  if (chosenIndex) *chosenIndex = row;
  return true;
}
