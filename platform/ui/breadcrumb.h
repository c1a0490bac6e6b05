// A path bar: one crumb per folder of the path, each with a drop-down of its
// sub-folders; a click on the empty space turns the bar into an edit field.
// Folders come from a source the owner supplies.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QLineEdit;
class QMenu;
class QToolButton;

namespace qv {

class IBreadcrumbSource {
 public:
  virtual ~IBreadcrumbSource() = default;
  // The folders directly inside path, as full paths, in display order.
  virtual QStringList GetSubFolders(const QString& path) = 0;
  // The crumb's text for path.
  virtual QString GetDisplayName(const QString& path) = 0;
  // Whether a typed path can be entered.
  virtual bool IsValidPath(const QString& path) = 0;
  // The crumbs of path from the root down; empty lets the bar split it at "/".
  virtual QStringList GetCrumbs(const QString& path) { return QStringList(); }
};

// Folders of the file system, names sorted without case, hidden ones left out.
class CFileSystemBreadcrumbSource : public IBreadcrumbSource {
 public:
  QStringList GetSubFolders(const QString& path) override;
  QString GetDisplayName(const QString& path) override;
  bool IsValidPath(const QString& path) override;
};

constexpr unsigned kBreadcrumbEditId = 4097;

class CBreadcrumb : public QWidget {
  Q_OBJECT
 public:
  explicit CBreadcrumb(QWidget* parent = nullptr);
  ~CBreadcrumb() override;

  // The source stays the owner's; null shows no crumbs.
  void SetSource(IBreadcrumbSource* source);
  // Shows path without reporting a selection. False for a path the source refuses.
  bool SelectPath(const QString& path);
  QString GetSelectedPath() const { return path_; }

  // The crumbs' paths from the root down.
  QStringList GetCrumbPaths() const { return crumbs_; }
  QToolButton* GetCrumbButton(int index) const;
  // The drop-down of crumb index, filled from the source when it opens.
  QMenu* BuildSubFolderMenu(int index);

  // The in-place editor, made when the empty space is clicked.
  QLineEdit* GetInplaceEdit() const { return edit_; }
  bool IsEditing() const { return edit_ != nullptr; }
  virtual void CreateInplaceEdit();
  virtual void DestroyInplaceEdit();

 signals:
  // The user chose path (a crumb, a drop-down entry or a typed path).
  void selectionChanged(const QString& path);

 protected:
  // The user's choice; the base selects it and reports it.
  virtual void OnSelectionChanged(const QString& path);
  // Enter in the editor: a valid path is chosen and the editor closes;
  // another one keeps the editor open.
  virtual bool OnReturnKey();
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Rebuild();
  static QStringList SplitPath(const QString& path);

  IBreadcrumbSource* source_ = nullptr;
  QString path_;
  QStringList crumbs_;
  std::vector<QToolButton*> buttons_;
  std::vector<QToolButton*> arrows_;
  QHBoxLayout* row_;
  QLineEdit* edit_ = nullptr;
  QMenu* menu_ = nullptr;
};

}  // namespace qv
