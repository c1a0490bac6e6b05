// CCustomEditListBox: a list of texts (file paths) with the buttons New,
// Delete, Up and Down above it. Delete, Up and Down work on the list; New
// (button 0) is for the owner to answer in OnClickButton.
#pragma once

#include <QStringList>
#include <QWidget>

class QListWidget;
class QToolButton;

class CCustomEditListBox : public QWidget {
  Q_OBJECT
 public:
  enum Button { kNew = 0, kDelete = 1, kUp = 2, kDown = 3 };
  explicit CCustomEditListBox(QWidget* parent = nullptr);

  void SetCaption(const QString& text);
  int GetCount() const;
  QString GetItemText(int index) const;
  QStringList GetItems() const;
  void AddItem(const QString& text);
  void RemoveAll();
  int GetSelItem() const;
  void SelectItem(int index);
  QToolButton* GetButton(Button b) const { return buttons_[b]; }
  QListWidget* GetList() const { return list_; }

  // The owner's answer to a button; the base does Delete, Up and Down.
  virtual void OnClickButton(int index);

 signals:
  void changed();

 private:
  QListWidget* list_;
  QToolButton* buttons_[4];
  class QLabel* caption_;
};
