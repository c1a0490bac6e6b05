// Number edits and their spin buttons. The edit refuses input that cannot
// become a number in its range; only the user's changes are reported.
#pragma once

#include <QLineEdit>
#include <QValidator>
#include <QWidget>

#include "platform/ui/msg_wnd.h"

// Acceptable inside [min, max] with at most `decimals` places; Intermediate
// while a prefix can still grow into the range; Invalid otherwise.
class CQVNumValidator : public QValidator {
 public:
  CQVNumValidator(QObject* parent, double minVal, double maxVal, int decimals)
      : QValidator(parent), min_(minVal), max_(maxVal), decimals_(decimals) {}
  void Set(double minVal, double maxVal, int decimals) {
    min_ = minVal;
    max_ = maxVal;
    decimals_ = decimals;
  }
  State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;

 private:
  double min_, max_;
  int decimals_;
};

class CQVNumEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit CQVNumEdit(QWidget* parent = nullptr);

  void SetMinMax(double minVal, double maxVal);
  void SetDecimalPlaces(int places);
  double GetMin() const { return min_; }
  double GetMax() const { return max_; }
  int GetDecimalPlaces() const { return decimals_; }
  BOOL IsWindowTextEmpty() const { return text().trimmed().isEmpty(); }
  // The shown number clamped to the range; 0 on an empty edit.
  double GetValue() const;
  // Shows value clamped and rounded to the places; reports nothing.
  void SetValue(double value);
  // The owner receives msg (0xC00 by default) after each user change that
  // leaves an acceptable number.
  void SetNotifyOwner(qv::CMsgWnd* owner, UINT msg = 0xC00) {
    owner_ = owner;
    notifyMsg_ = msg;
  }

 signals:
  void valueEdited(double value);

 private:
  void OnEdited();
  CQVNumValidator* validator_;
  double min_ = -1e9;
  double max_ = 1e9;
  int decimals_ = 0;
  qv::CMsgWnd* owner_ = nullptr;
  UINT notifyMsg_ = 0xC00;
};

// Up and down buttons that step a number edit. Given a buddy, they become
// part of it: a child at the edit's right edge, kept there as it resizes.
class CQVNumSpinCtrl : public QWidget {
  Q_OBJECT
 public:
  explicit CQVNumSpinCtrl(QWidget* parent = nullptr);

  void SetBuddy(CQVNumEdit* edit);
  CQVNumEdit* GetBuddy() const { return buddy_; }
  // Sets the buddy's range and places too.
  void SetRangeAndDelta(double minVal, double maxVal, double delta, int decimals = 0);
  // One step up (+1) or down (-1), as a click does.
  void Step(int direction);

 signals:
  void valueStepped(double value);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  static constexpr int kWidth = 16;
  void PlaceInBuddy();
  CQVNumEdit* buddy_ = nullptr;
  double delta_ = 1;
};
