// A source-picture tool for the tests: cells (empty or holding a file) with a
// current cell, or frames only when it has no cells; every call is counted.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

#include "tools/shell/source_pages.h"

class CFakeSourceTarget : public ISourcePictureTarget {
 public:
  explicit CFakeSourceTarget(bool cells = true) : hasCells(cells) {}

  bool hasCells;
  std::vector<QString> cells;  // empty string: an empty cell
  int current = -1;
  int modified = 0, asked = 0, prepared = 0, finished = 0, appended = 0;
  int lastAdded = -1;
  QStringList frames;  // files added as new pages or frames, in order
  std::vector<QSize> sizes;  // the loaded pictures' sizes

  void AskPictureSize() override { ++asked; }
  void MarkSourceModified() override { modified = 1; }
  void PrepareAddFiles() override {
    ++prepared;
    if (!hasCells) return;
    for (int i = int(cells.size()) - 1; i >= 0; --i)
      if (cells[size_t(i)].isEmpty()) cells.erase(cells.begin() + i);
  }
  bool AddSourceFile(const TStringW& path) override {
    const QString p = QString::fromUtf16(path.c_str());
    QImage img(p);
    if (img.isNull()) return false;
    frames << p;
    sizes.push_back(img.size());
    if (hasCells) cells.push_back(p);
    return true;
  }
  void FinishAddFiles(int added) override {
    ++finished;
    lastAdded = added;
  }
  int GetCurrentCell() override { return hasCells ? current : -1; }
  bool CellHasPicture(int cell) override { return cell >= 0 && cell < int(cells.size()) && !cells[size_t(cell)].isEmpty(); }
  int FirstEmptyCell() override {
    if (!hasCells) return -1;
    for (size_t i = 0; i < cells.size(); ++i)
      if (cells[i].isEmpty()) return int(i);
    return -1;
  }
  bool FillCell(int cell, const TStringW& path) override {
    const QString p = QString::fromUtf16(path.c_str());
    if (cell < 0 || cell >= int(cells.size()) || QImage(p).isNull()) return false;
    cells[size_t(cell)] = p;
    current = cell;
    return true;
  }
  void FinishItemAppend() override { ++appended; }
};
