/*
 * Shows a path as a row of crumb buttons, each followed by an arrow button, and lets the user
 * change it by crumb, drop-down or typing. These choices meet in OnSelectionChanged, which has
 * SelectPath check the path with the source and rebuild the row, and then emits the signal.
 * crumbs_, buttons_ and arrows_ are refilled together in Rebuild and share one index. The in-place
 * editor lies over the row, and a non-null edit_ is what marks editing.
 */
#include "platform/ui/breadcrumb.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

#include "platform/ui/ui_text.h"

namespace qv {

QStringList CFileSystemBreadcrumbSource::GetSubFolders(const QString& path) {
  QDir dir(path);
  QStringList out;
  const QStringList names =
      dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
  // Full, cleaned paths have the same form as those of SplitPath, which BuildSubFolderMenu relies
  // on when it compares the two.
  for (const QString& n : names) out << QDir::cleanPath(dir.absoluteFilePath(n));
  return out;
}

QString CFileSystemBreadcrumbSource::GetDisplayName(const QString& path) {
  // The root has no file name, so fileName() would leave its crumb without text.
  if (path == QLatin1String("/")) return UiTr(QStringLiteral("Computer"));
  return QFileInfo(path).fileName();
}

bool CFileSystemBreadcrumbSource::IsValidPath(const QString& path) {
  // A relative path would be looked up from the process's current directory, so it is refused
  // before the disk is asked.
  return !path.isEmpty() && QDir::isAbsolutePath(path) && QFileInfo(path).isDir();
}

CBreadcrumb::CBreadcrumb(QWidget* parent) : QWidget(parent) {
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(2, 1, 2, 1);
  row_->setSpacing(0);
  // Crumbs are inserted in front of this stretch, which stays last and keeps them packed at the
  // start of the row.
  row_->addStretch(1);
  setMinimumHeight(24);
  setCursor(Qt::IBeamCursor);
}

CBreadcrumb::~CBreadcrumb() = default;

void CBreadcrumb::SetSource(IBreadcrumbSource* source) {
  // path_ is kept and drawn through the new source without asking it whether the path is valid.
  source_ = source;
  Rebuild();
}

QStringList CBreadcrumb::SplitPath(const QString& path) {
  // "/a/b" gives "/", "/a", "/a/b"; both separators are taken.
  QString p = QDir::cleanPath(QDir::fromNativeSeparators(path));
  QStringList out;
  if (p.isEmpty()) return out;
  if (p.startsWith('/')) out << QStringLiteral("/");
  QString acc;
  for (const QString& part : p.split('/', Qt::SkipEmptyParts)) {
    // A path without a leading slash starts with its bare first part: "a/b" gives "a", "a/b".
    acc = acc.isEmpty() && !p.startsWith('/') ? part : acc + '/' + part;
    out << acc;
  }
  return out;
}

bool CBreadcrumb::SelectPath(const QString& path) {
  if (!source_) return false;
  QString p = QDir::cleanPath(QDir::fromNativeSeparators(path));
  if (!source_->IsValidPath(p)) return false;
  path_ = p;
  Rebuild();
  return true;
}

void CBreadcrumb::Rebuild() {
  // Out of the row and hidden at once: a modal loop (a message box right
  // after a refresh) never runs the deferred deletes, and the old crumbs
  // would show beside the new ones until it ends.
  for (std::vector<QToolButton*>* list : {&buttons_, &arrows_})
    for (QToolButton* b : *list) {
      row_->removeWidget(b);
      b->hide();
      // Deferred because a crumb's own click can lead here, and the button must outlive the signal
      // it is sending.
      b->deleteLater();
    }
  buttons_.clear();
  arrows_.clear();
  // Without a source the list stays empty, so the loop below can use source_ unchecked.
  crumbs_ = source_ ? source_->GetCrumbs(path_) : QStringList();
  if (source_ && crumbs_.isEmpty()) crumbs_ = SplitPath(path_);
  for (int i = 0; i < crumbs_.size(); ++i) {
    auto* b = new QToolButton(this);
    b->setAutoRaise(true);
    b->setCursor(Qt::ArrowCursor);
    b->setText(source_->GetDisplayName(crumbs_[i]));
    // A copy for the lambda, since the click replaces crumbs_ while the handler is still running.
    const QString target = crumbs_[i];
    connect(b, &QToolButton::clicked, this, [this, target] { OnSelectionChanged(target); });
    auto* arrow = new QToolButton(this);
    arrow->setAutoRaise(true);
    arrow->setCursor(Qt::ArrowCursor);
    arrow->setText(QStringLiteral("›"));
    connect(arrow, &QToolButton::clicked, this, [this, i, arrow] {
      if (QMenu* m = BuildSubFolderMenu(i)) m->popup(arrow->mapToGlobal(QPoint(0, arrow->height())));
    });
    // Crumb i takes layout slots 2i and 2i + 1, so crumb 1 sits in slots 2 and 3.
    row_->insertWidget(2 * i, b);
    row_->insertWidget(2 * i + 1, arrow);
    buttons_.push_back(b);
    arrows_.push_back(arrow);
  }
}

QToolButton* CBreadcrumb::GetCrumbButton(int index) const {
  return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[index] : nullptr;
}

QMenu* CBreadcrumb::BuildSubFolderMenu(int index) {
  if (!source_ || index < 0 || index >= crumbs_.size()) return nullptr;
  // One menu serves all the arrows; each call empties and refills the menu returned by the call
  // before.
  if (!menu_) menu_ = new QMenu(this);
  menu_->clear();
  // With "/a/b" selected, the menu of "/a" marks "/a/b". The last crumb has no next one, so next
  // stays empty.
  const QString next = index + 1 < crumbs_.size() ? crumbs_[index + 1] : QString();
  for (const QString& sub : source_->GetSubFolders(crumbs_[index])) {
    QAction* a = menu_->addAction(source_->GetDisplayName(sub));
    a->setData(sub);
    // The folder the path goes on through is marked.
    if (sub == next) {
      QFont f = a->font();
      f.setBold(true);
      a->setFont(f);
    }
    connect(a, &QAction::triggered, this, [this, sub] { OnSelectionChanged(sub); });
  }
  return menu_;
}

void CBreadcrumb::OnSelectionChanged(const QString& path) {
  if (!SelectPath(path)) return;
  // Reports path_, the cleaned form, rather than the argument. A refused path leaves the bar
  // unchanged and sends no signal.
  emit selectionChanged(path_);
}

void CBreadcrumb::mousePressEvent(QMouseEvent* e) {
  // Crumbs take their own clicks; what reaches here is the empty space.
  if (e->button() == Qt::LeftButton && !edit_) CreateInplaceEdit();
}

void CBreadcrumb::CreateInplaceEdit() {
  if (edit_) return;
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QString::number(kBreadcrumbEditId));
  edit_->setGeometry(rect());
  edit_->setText(path_);
  edit_->selectAll();
  edit_->installEventFilter(this);
  edit_->show();
  edit_->setFocus();
}

void CBreadcrumb::DestroyInplaceEdit() {
  if (!edit_) return;
  QLineEdit* e = edit_;
  // Cleared before hide(), which can take the focus away: with edit_ null and the filter removed,
  // that does not start another close. The delete is deferred because the call can come from the
  // editor's own key event.
  edit_ = nullptr;
  e->removeEventFilter(this);
  e->hide();
  e->deleteLater();
}

bool CBreadcrumb::OnReturnKey() {
  if (!edit_) return false;
  const QString typed = edit_->text().trimmed();
  // SelectPath checks again, but by then the editor would be gone and the typed text lost.
  if (!source_ || !source_->IsValidPath(QDir::cleanPath(QDir::fromNativeSeparators(typed)))) return false;
  DestroyInplaceEdit();
  OnSelectionChanged(typed);
  return true;
}

bool CBreadcrumb::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        OnReturnKey();
        // Consumed even when the path was refused, so Enter does not travel on to the editor or
        // its parents.
        return true;
      }
      if (key->key() == Qt::Key_Escape) {
        DestroyInplaceEdit();
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      QLineEdit* leaving = edit_;
      // Closing waits until the focus event has been delivered. leaving is only compared, not
      // dereferenced, so it does no harm if the editor was closed in the meantime.
      QTimer::singleShot(0, this, [this, leaving] {
        if (edit_ == leaving) DestroyInplaceEdit();
      });
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CBreadcrumb::resizeEvent(QResizeEvent*) {
  // The editor is not in the layout, so its size has to follow the bar by hand.
  if (edit_) edit_->setGeometry(rect());
}

}  // namespace qv
