// Finds texts a window shows untranslated: the window's texts (labels,
// buttons, actions and their menus, tooltips, titles, tabs, list and table
// items, combo rows) that are still exactly one of the keys of English.keys,
// while the test language is loaded.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTabBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>

#include "core/nrcore.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/tile_page.h"
#include "platform/ui/toolbar.h"

namespace langtest {

#ifdef QV_PSEUDO_LANGUAGE
// The test language in place of the chosen one (qv_uses_test_language gives its path).
inline bool LoadTestLanguage() { return gMultiLanguage.Lib().LoadTranslations(u"" QV_PSEUDO_LANGUAGE); }
#endif

// Back to the built-in English texts.
inline void UnloadLanguage() { gMultiLanguage.Lib().m_mapTrans.RemoveAll(); }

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

// The title and entries of a menu and its sub-menus, those in seen left out.
inline QStringList MenuTexts(QMenu* m, QSet<QMenu*>& seen) {
  QStringList out;
  if (!m || seen.contains(m)) return out;
  seen.insert(m);
  out << m->title();
  for (QAction* a : m->actions()) AddActionTexts(a, out, seen);
  return out;
}

inline QStringList MenuTexts(QMenu* m) {
  QSet<QMenu*> seen;
  return MenuTexts(m, seen);
}

// Every text the widget and its children show.
inline QStringList WidgetTexts(QWidget* root) {
  QStringList out;
  QSet<QMenu*> seen;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  // A document window's system menu is Qt's, translated by Qt's own translation.
  QSet<QAction*> qtOwn;
  for (QMdiSubWindow* sub : root->findChildren<QMdiSubWindow*>())
    if (QMenu* m = sub->systemMenu()) {
      seen.insert(m);
      for (QAction* a : m->actions()) qtOwn.insert(a);
    }
  for (QWidget* w : widgets) {
    out << w->windowTitle() << w->toolTip();
    for (QAction* a : w->actions())
      if (!qtOwn.contains(a)) AddActionTexts(a, out, seen);
    if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      // Qt's standard buttons take Qt's own translation, which has no test language.
      auto* box = qobject_cast<QDialogButtonBox*>(b->parentWidget());
      if (!box || box->standardButton(b) == QDialogButtonBox::NoButton) out << b->text();
    }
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
    if (auto* p = qobject_cast<qv::CTilePage*>(w)) {
      out << p->GetCaption();
      for (int i = 0; i < p->GetTileCount(); ++i) out << p->GetTile(i)->m_strName << p->GetTile(i)->m_strText;
    }
    if (auto* b = dynamic_cast<qv::CToolBar*>(w))
      for (int i = 0; i < b->GetCount(); ++i) out << b->GetButtonText(i);
    if (auto* t = qobject_cast<QTreeWidget*>(w))
      for (int i = 0; i < t->columnCount(); ++i) out << t->headerItem()->text(i);
  }
  return out;
}

// Every text of the window plus those of every menu the application holds
// (context menus live apart from the windows that pop them).
inline QStringList WindowAndMenuTexts(QWidget* root) {
  QStringList out = WidgetTexts(root);
  QSet<QMenu*> seen;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* m = qobject_cast<QMenu*>(w))
      if (!qobject_cast<QMdiSubWindow*>(m->parentWidget())) out << MenuTexts(m, seen);
  return out;
}

// The tooltips the frame gives the buttons of the toolbars under root when
// the pointer rests on them.
inline QStringList ToolbarTips(qv::CFrameWnd* frame, QWidget* root) {
  QStringList out;
  QList<QToolBar*> bars = root->findChildren<QToolBar*>();
  if (auto* b = qobject_cast<QToolBar*>(root)) bars.prepend(b);
  for (QToolBar* q : bars)
    if (auto* b = dynamic_cast<qv::CToolBar*>(q))
      for (int i = 0; i < b->GetCount(); ++i)
      if (UINT id = b->GetItemID(i)) out << frame->GetCommandToolTip(id);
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
