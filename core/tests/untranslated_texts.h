// Finds texts a window shows untranslated: the window's texts (labels,
// buttons, actions and their menus, tooltips, titles, tabs, list and table
// items, combo rows) that are still exactly one of the keys of English.keys,
// while the test language is loaded.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTabBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>

namespace langtest {

inline QSet<QString> Keys() {
  QFile f(qEnvironmentVariable("QV_BIN_DIR") + QStringLiteral("/Language/English.keys"));
  QSet<QString> keys;
  if (!f.open(QIODevice::ReadOnly)) return keys;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (!line.isEmpty()) keys.insert(QString::fromUtf8(line));
  return keys;
}

inline void AddActionTexts(QAction* a, QStringList& out, QSet<QMenu*>& seen) {
  out << a->text() << a->toolTip();
  if (QMenu* m = a->menu()) {
    if (seen.contains(m)) return;
    seen.insert(m);
    out << m->title();
    for (QAction* sub : m->actions()) AddActionTexts(sub, out, seen);
  }
}

// Every text the widget and its children show.
inline QStringList WidgetTexts(QWidget* root) {
  QStringList out;
  QSet<QMenu*> seen;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    out << w->windowTitle() << w->toolTip();
    for (QAction* a : w->actions()) AddActionTexts(a, out, seen);
    if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) out << g->title();
    if (auto* e = qobject_cast<QLineEdit*>(w)) out << e->placeholderText();
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    if (auto* t = qobject_cast<QTabBar*>(w))
      for (int i = 0; i < t->count(); ++i) out << t->tabText(i) << t->tabToolTip(i);
    if (auto* l = qobject_cast<QListWidget*>(w))
      for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    if (auto* t = qobject_cast<QTableWidget*>(w))
      for (int i = 0; i < t->columnCount(); ++i)
        if (t->horizontalHeaderItem(i)) out << t->horizontalHeaderItem(i)->text();
    if (auto* t = qobject_cast<QTreeWidget*>(w))
      for (int i = 0; i < t->columnCount(); ++i) out << t->headerItem()->text(i);
  }
  return out;
}

// The texts shown that are still a key as it stands (with or without a
// shortcut mark or a shortcut after a tab).
inline QStringList Untranslated(const QStringList& texts, const QSet<QString>& keys) {
  QStringList found;
  for (QString t : texts) {
    t = t.section(QLatin1Char('\t'), 0, 0);
    QString plain = t;
    plain.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
    if (!t.isEmpty() && (keys.contains(t) || keys.contains(plain)) && !found.contains(t)) found << t;
  }
  return found;
}

}  // namespace langtest
