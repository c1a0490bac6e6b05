// The four tables of standard photo sizes of the print dialog: filling the
// size box and applying its current row.
#include <QComboBox>
#include <QIcon>
#include <iterator>

#include "core/dialog_util.h"
#include "core/print/rzprintdialog.h"
#include "foundation/sysfunc.h"

using namespace coreui;

namespace {

// Photo sizes are held as static rows, each with a kind, optional texts, a unit and two lengths.
// FillTable turns one table into the texts of m_CBSizePrint, and ApplyRow later reads the box's
// index back as an index into the same table, so rows and box items must stay in step. ApplyRow
// only sets the unit, the photo size, the stretch flag and the copies. In this dialog's handlers
// PortraitLandscapeSize follows it and derives orientation, resolution and cell pixels from that
// size.
enum RowKind { kFixed, kAutomatic, kFullExtent, kStretch };
// The values are those of m_nUnit and are passed to ChangeUnit as they are; it ignores numbers
// other than 1 and 2.
constexpr int kCm = 1, kInch = 2;

// Names and units are translated when shown; size texts never are. A '"' in
// a size text stands for inches (the CN one-inch photo is 2.5 x 3.5 cm).
struct PrintSizeRow {
  // Decides in ApplyRow where the size comes from; for kinds other than kFixed the unit, width and
  // height below are not read.
  RowKind kind;
  // Null when the size text alone labels the row; RowText then starts from an empty text.
  const char16_t* name;
  // Must be set for kFixed rows, as RowText appends it without a null check; other kinds leave it
  // null.
  const char16_t* size;
  int unit;
  // In the row's own unit, given for an upright photo; PortraitLandscapeSize swaps width and
  // height for landscape.
  double width;
  double height;
};

// The only table with Full Extent and Stretch. Row 0 is Automatic here and in the other tables,
// which matters because choosing another table resets the size index to 0.
const PrintSizeRow kCommon[] = {
    {kAutomatic, u"Automatic", nullptr, kCm, 0, 0},
    {kFullExtent, u"Full Extent", nullptr, kCm, 0, 0},
    {kStretch, u"Stretch", nullptr, kCm, 0, 0},
    {kFixed, nullptr, u"2.5 \u00D7 3 ", kCm, 2.5, 3},
    {kFixed, nullptr, u"3 \u00D7 4 ", kCm, 3, 4},
    {kFixed, nullptr, u"3.5 \u00D7 4.5 ", kCm, 3.5, 4.5},
    {kFixed, nullptr, u"4 \u00D7 5 ", kCm, 4, 5},
    {kFixed, nullptr, u"5 \u00D7 5 ", kCm, 5, 5},
    {kFixed, nullptr, u"5 \u00D7 7 ", kCm, 5, 7},
    {kFixed, u"Wallet", u" 5.6 \u00D7 8.6 ", kCm, 5.6, 8.6},
    {kFixed, u"Pocket", u" s 5.2 \u00D7 7 ", kCm, 5.2, 7},
    {kFixed, u"Pocket", u" m 5.2 \u00D7 7.6 ", kCm, 5.2, 7.6},
    {kFixed, u"Pocket", u" b 6 \u00D7 9 ", kCm, 6, 9},
    {kFixed, nullptr, u"3 \u00D7 4 ", kInch, 3, 4},
    {kFixed, nullptr, u"3 \u00D7 5 ", kInch, 3, 5},
    {kFixed, nullptr, u"4 \u00D7 6 ", kInch, 4, 6},
    {kFixed, nullptr, u"5 \u00D7 7 ", kInch, 5, 7},
    {kFixed, nullptr, u"8 \u00D7 10 ", kInch, 8, 10},
    {kFixed, nullptr, u"D3 9.5 \u00D7 12.7 ", kCm, 9.5, 12.7},
    {kFixed, nullptr, u"D4 10.2 \u00D7 13.6 ", kCm, 10.2, 13.6},
};

// Several rows share one size under different names, such as the three travel and identity rows of
// 3.3 × 4.8; they print alike and differ only in the text shown.
const PrintSizeRow kCN[] = {
    {kAutomatic, u"Automatic", nullptr, kCm, 0, 0},
    {kFixed, nullptr, u"1\" 2.5 \u00D7 3.5 ", kCm, 2.5, 3.5},
    {kFixed, nullptr, u"2\" 3.5 \u00D7 5.0 ", kCm, 3.5, 5.0},
    {kFixed, nullptr, u"5\" 8.89 \u00D7 12.7 ", kCm, 8.89, 12.7},
    {kFixed, nullptr, u"6\" 10.16 \u00D7 15.24 ", kCm, 10.16, 15.24},
    {kFixed, nullptr, u"7\" 12.7 \u00D7 17.78 ", kCm, 12.7, 17.78},
    {kFixed, nullptr, u"8\" 15.2 \u00D7 20.3 ", kCm, 15.2, 20.3},
    {kFixed, nullptr, u"10\" 20.3 \u00D7 25.4 ", kCm, 20.3, 25.4},
    {kFixed, nullptr, u"12\" 25.4 \u00D7 30.48 ", kCm, 25.4, 30.48},
    {kFixed, u"Black White small", u" 1\" 2.2 \u00D7 3.2 ", kCm, 2.2, 3.2},
    {kFixed, u"Color small", u" 1\" 2.7 \u00D7 3.8 ", kCm, 2.7, 3.8},
    {kFixed, u"Color big", u" 1\" 4.0 \u00D7 5.5 ", kCm, 4.0, 5.5},
    {kFixed, u"Small", u" 2\" 3.3 \u00D7 4.8 ", kCm, 3.3, 4.8},
    {kFixed, u"Big", u" 2\" 3.5 \u00D7 4.5 ", kCm, 3.5, 4.5},
    {kFixed, u"ID card", u" 2.6 \u00D7 3.2 ", kCm, 2.6, 3.2},
    {kFixed, u"Driver's license", u" 2.2 \u00D7 3.2 ", kCm, 2.2, 3.2},
    {kFixed, u"Car photo", u" 6 \u00D7 9.1 ", kCm, 6, 9.1},
    {kFixed, u"ID photo", u" 3.3 \u00D7 4.8 ", kCm, 3.3, 4.8},
    {kFixed, u"Passport", u" 3.3 \u00D7 4.8 ", kCm, 3.3, 4.8},
    {kFixed, u"Hong Kong-Macau laissez-passer", u" 3.3 \u00D7 4.8 ", kCm, 3.3, 4.8},
    {kFixed, u"American visa", u" 5.0 \u00D7 5.0 ", kCm, 5.0, 5.0},
    {kFixed, u"Japanese visa", u" 4.5 \u00D7 4.5 ", kCm, 4.5, 4.5},
    {kFixed, u"Thailand visa", u" 3.5 \u00D7 4.5 ", kCm, 3.5, 4.5},
};

const PrintSizeRow kJapan[] = {
    {kAutomatic, u"Automatic", nullptr, kCm, 0, 0},
    {kFixed, nullptr, u"E 8.25 \u00D7 12 ", kCm, 8.25, 12},
    {kFixed, nullptr, u"L 8.9 \u00D7 12.7 ", kCm, 8.9, 12.7},
    {kFixed, nullptr, u"PC 10 \u00D7 14.8 ", kCm, 10, 14.8},
    {kFixed, nullptr, u"KG 10.2 \u00D7 15.2 ", kCm, 10.2, 15.2},
    {kFixed, nullptr, u"2L 12.7 \u00D7 17.8 ", kCm, 12.7, 17.8},
    {kFixed, nullptr, u"8P 15.2 \u00D7 20.3 ", kCm, 15.2, 20.3},
    {kFixed, nullptr, u"6P 20.3 \u00D7 25.4 ", kCm, 20.3, 25.4},
    {kFixed, nullptr, u"6PW 20.3 \u00D7 30.5 ", kCm, 20.3, 30.5},
    {kFixed, nullptr, u"4P 25.4 \u00D7 30.5 ", kCm, 25.4, 30.5},
    {kFixed, nullptr, u"4PW 25.4 \u00D7 38.1 ", kCm, 25.4, 38.1},
};

// The unit of the Automatic row plays no part: ApplyRow switches to centimetres for that kind in
// any table, then the fixed rows bring inches back.
const PrintSizeRow kUS[] = {
    {kAutomatic, u"Automatic", nullptr, kCm, 0, 0},
    {kFixed, nullptr, u"2R 2.5 \u00D7 3.5 ", kInch, 2.5, 3.5},
    {kFixed, nullptr, u"3R 3.5 \u00D7 5 ", kInch, 3.5, 5},
    {kFixed, nullptr, u"4R 4 \u00D7 6 ", kInch, 4, 6},
    {kFixed, nullptr, u"5R 5 \u00D7 7 ", kInch, 5, 7},
    {kFixed, nullptr, u"6R 6 \u00D7 8 ", kInch, 6, 8},
    {kFixed, nullptr, u"8R 8 \u00D7 10 ", kInch, 8, 10},
    {kFixed, nullptr, u"S8R 8 \u00D7 12 ", kInch, 8, 12},
    {kFixed, nullptr, u"10R 10 \u00D7 12 ", kInch, 10, 12},
    {kFixed, nullptr, u"S10R 10 \u00D7 15 ", kInch, 10, 15},
    {kFixed, nullptr, u"11R 11 \u00D7 14 ", kInch, 11, 14},
    {kFixed, nullptr, u"S11R 11 \u00D7 17 ", kInch, 11, 17},
    {kFixed, nullptr, u"12R 12 \u00D7 15 ", kInch, 12, 15},
    {kFixed, nullptr, u"S12R 12 \u00D7 18 ", kInch, 12, 18},
    {kFixed, nullptr, u"4D 4.5 \u00D7 6 ", kInch, 4.5, 6},
};

struct Table {
  const PrintSizeRow* rows;
  int count;
};

// The numbers follow the order in which ChangeLanguage fills m_CBCode. Any other number, such as
// the -1 of a box without a selection, gives null rows, which both callers treat as nothing to do.
Table TableOf(int table) {
  switch (table) {
    case 0: return {kCommon, static_cast<int>(std::size(kCommon))};
    case 1: return {kCN, static_cast<int>(std::size(kCN))};
    case 2: return {kJapan, static_cast<int>(std::size(kJapan))};
    case 3: return {kUS, static_cast<int>(std::size(kUS))};
    default: return {nullptr, 0};
  }
}

// Translated name, size text, translated unit: the parts carry their own spaces.
TStringW RowText(const PrintSizeRow& row) {
  TStringW text;
  // For example "Wallet", then " 5.6 × 8.6 ", then "cm" gives "Wallet 5.6 × 8.6 cm"; without the
  // spaces in the size text the parts would run together.
  if (row.name) text = gMultiLanguage.TranslateString(row.name);
  if (row.kind == kFixed) {
    text += row.size;
    text += gMultiLanguage.TranslateString(row.unit == kInch ? u"inches" : u"cm");
  }
  return text;
}

}  // namespace

// Refills the size box. Its change handler may run during the refill: the first item put into an
// empty box becomes current, and ApplyRow then stores index 0 in m_nSizeIndex.
void CRZPrintDialog::FillTable(int table) {
  const Table t = TableOf(table);
  if (!t.rows) return;
  m_CBSizePrint->clear();
  for (int i = 0; i < t.count; ++i)
    m_CBSizePrint->insertItem(m_CBSizePrint->count(), QIcon(), Q(RowText(t.rows[i]).c_str()), QVariant());
  // Selects what m_nSizeIndex holds by now, after any change made to it by the handler during the
  // refill.
  m_CBSizePrint->setCurrentIndex(m_nSizeIndex);
}

// Takes the index from the box itself, so m_nSizeIndex is stored even when it is -1; in that case
// the size, unit and copies stay as they were.
void CRZPrintDialog::ApplyRow(int table) {
  m_nSizeIndex = m_CBSizePrint->currentIndex();
  // Cleared before the row is looked at, so moving from Stretch to another row of this table ends
  // stretching; the kStretch case sets it again.
  if (table == 0) m_nStretch = 0;
  const Table t = TableOf(table);
  if (!t.rows || m_nSizeIndex < 0 || m_nSizeIndex >= t.count) return;
  const PrintSizeRow& row = t.rows[m_nSizeIndex];
  switch (row.kind) {
    case kAutomatic:
      // InitDialog computed the automatic size in centimetres, so the unit has to be centimetres
      // before that size is taken over.
      ChangeUnit(kCm, false);
      m_CBPixels->setCurrentIndex(0);
      m_dWidth = m_dAutoWidth;
      m_dHeight = m_dAutoHeight;
      break;
    case kFixed:
      // The unit first, so that the unit box converts no photo size.
      ChangeUnit(row.unit, false);
      // ChangeUnit has already set m_nUnit, so the unit box's handler finds nothing left to
      // convert.
      m_CBPixels->setCurrentIndex(row.unit == kInch ? 1 : 0);
      m_dWidth = row.width;
      m_dHeight = row.height;
      break;
    case kStretch:
      // Same size as Full Extent; only the flag differs, which makes PrepareForCell keep the whole
      // picture and distort it instead of cutting it to the cell's shape.
      m_nStretch = 1;
      [[fallthrough]];
    case kFullExtent:
      // Moving the box from inches to centimetres converts the paper size through its handler, so
      // this must come before the paper size is read below.
      m_CBPixels->setCurrentIndex(0);
      m_dWidth = RoundDecimal(m_dPaperWidth, 2);
      m_dHeight = RoundDecimal(m_dPaperHeight, 2);
      break;
  }
  // A new size starts with one copy; the orientation handlers save the number before calling this
  // and put it back afterwards.
  m_nCopies = 1;
}

// The four Set functions fill the box and the four Get functions apply its current row, each bound
// to one table whatever m_nCodeTable says.
void CRZPrintDialog::SetOLDPrintSizesCombo() { FillTable(0); }
void CRZPrintDialog::SetCNPrintSizesCombo() { FillTable(1); }
void CRZPrintDialog::SetJAPPrintSizesCombo() { FillTable(2); }
void CRZPrintDialog::SetUSPrintSizesCombo() { FillTable(3); }
void CRZPrintDialog::GetOLDPrintSizesCombo() { ApplyRow(0); }
void CRZPrintDialog::GetCNPrintSizesCombo() { ApplyRow(1); }
void CRZPrintDialog::GetJAPPrintSizesCombo() { ApplyRow(2); }
void CRZPrintDialog::GetUSPrintSizesCombo() { ApplyRow(3); }
