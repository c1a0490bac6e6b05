/*
 * Moves the texts of open widgets from one language to another by way of the translation keys. A
 * Relabeller first builds a reverse map from the library passed in, then Widget hands each text it
 * finds to Set, which asks Relabel for the new wording and calls the setter only on a change. The
 * caller must therefore pass the library as it was before the switch, while gMultiLanguage already
 * holds the new one. The sets of menus and actions last as long as one Relabeller, that is, one
 * call of an entry function.
 */
#include "core/relabel_texts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTabBar>
#include <QToolButton>
#include <QVariant>

#include "core/nrcore.h"
#include "platform/ui/tile_page.h"

namespace {

class Relabeller {
 public:
  explicit Relabeller(const CLangLib& before) {
    const CLangLib::TranslationMap& map = before.m_mapTrans;
    for (TMapIter it = map.GetFirst(); it != map.End(); it.Next()) {
      const QString shown = QString::fromUtf16(CLangLib::TranslationMap::Value(it).c_str());
      // When two keys share one translation, the first one met in the map wins, so both texts
      // later take the new wording of that key.
      if (!keyOf_.contains(shown)) keyOf_.insert(shown, QString::fromUtf16(CLangLib::TranslationMap::Key(it).c_str()));
    }
  }

  // The text in the language now loaded; the text itself when it is no
  // translation. A shortcut after a tab and a trailing "..." stay as they are.
  QString Relabel(const QString& text) const {
    if (text.isEmpty()) return text;
    QString body = text.section(QLatin1Char('\t'), 0, 0);
    const QString tail = text.mid(body.size());
    QString dots;
    // The whole body is tried first, so an entry that has the dots in its own text wins. Otherwise
    // "Speichern...\tStrg+S" is split into "Speichern", "..." and the tab with the shortcut; only
    // the first part is translated and the rest is put back behind it.
    if (!Known(body) && body.endsWith(QLatin1String("...")) && Known(body.chopped(3))) {
      body.chop(3);
      dots = QStringLiteral("...");
    }
    if (!Known(body)) return text;
    // A known body that is missing from the map is itself a key, hence the default value.
    const QString key = keyOf_.value(body, body);
    return QString::fromUtf16(gMultiLanguage.TranslateString(reinterpret_cast<const WCHAR*>(key.utf16()))) + dots +
           tail;
  }

  void Widget(QWidget* w) {
    Set(w->windowTitle(), [w](const QString& t) { w->setWindowTitle(t); });
    Set(w->toolTip(), [w](const QString& t) { w->setToolTip(t); });
    for (QAction* a : w->actions()) Action(a);
    if (auto* l = qobject_cast<QLabel*>(w)) Set(l->text(), [l](const QString& t) { l->setText(t); });
    if (auto* b = qobject_cast<QAbstractButton*>(w)) Set(b->text(), [b](const QString& t) { b->setText(t); });
    if (auto* g = qobject_cast<QGroupBox*>(w)) Set(g->title(), [g](const QString& t) { g->setTitle(t); });
    if (auto* e = qobject_cast<QLineEdit*>(w))
      Set(e->placeholderText(), [e](const QString& t) { e->setPlaceholderText(t); });
    if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable())
      for (int i = 0; i < c->count(); ++i) Set(c->itemText(i), [c, i](const QString& t) { c->setItemText(i, t); });
    if (auto* tabs = qobject_cast<QTabBar*>(w))
      for (int i = 0; i < tabs->count(); ++i) {
        Set(tabs->tabText(i), [tabs, i](const QString& t) { tabs->setTabText(i, t); });
        Set(tabs->tabToolTip(i), [tabs, i](const QString& t) { tabs->setTabToolTip(i, t); });
      }
    if (auto* m = qobject_cast<QMenu*>(w)) Menu(m);
    // The text a toolbar keeps for a button it draws itself.
    const QVariant kept = w->property("qvButtonText");
    if (kept.isValid())
      Set(kept.toString(), [w](const QString& t) {
        // Changing a dynamic property does not repaint the widget, so update() has to follow.
        w->setProperty("qvButtonText", t);
        w->update();
      });
    if (auto* p = qobject_cast<qv::CTilePage*>(w)) {
      Set(p->GetCaption(), [p](const QString& t) { p->SetCaption(t, p->GetCaptionColor()); });
      for (int i = 0; i < p->GetTileCount(); ++i) {
        qv::CTile* tile = p->GetTile(i);
        // The tile fields are written directly; the page shows them after the single update()
        // below.
        Set(tile->m_strName, [tile](const QString& t) { tile->m_strName = t; });
        Set(tile->m_strText, [tile](const QString& t) { tile->m_strText = t; });
      }
      p->update();
    }
  }

 private:
  bool Known(const QString& text) const {
    return keyOf_.contains(text) || gMultiLanguage.Lib().Translate(reinterpret_cast<const WCHAR*>(text.utf16()), false);
  }

  template <typename Fn>
  void Set(const QString& text, Fn set) const {
    const QString now = Relabel(text);
    if (now != text) set(now);
  }

  void Menu(QMenu* m) {
    // Marked before its actions are walked, so a menu reached again, through an action or as a
    // child widget, is not run through twice.
    if (menus_.contains(m)) return;
    menus_.insert(m);
    Set(m->title(), [m](const QString& t) { m->setTitle(t); });
    for (QAction* a : m->actions()) Action(a);
  }

  void Action(QAction* a) {
    if (actions_.contains(a)) return;
    actions_.insert(a);
    // A tooltip Qt makes from the text follows the text by itself.
    const QString tip = a->toolTip();
    // Worked out before setText, because a tooltip made from the text changes along with it. With
    // the text "&Open" and the tip "Open" the two match, and the tip is left to Qt.
    const bool ownTip = tip != QString(a->text()).remove(QLatin1Char('&'));
    Set(a->text(), [a](const QString& t) { a->setText(t); });
    if (ownTip) Set(tip, [a](const QString& t) { a->setToolTip(t); });
    if (QMenu* m = a->menu()) Menu(m);
  }

  QHash<QString, QString> keyOf_;
  QSet<QMenu*> menus_;
  QSet<QAction*> actions_;
};

}  // namespace

void RelabelWidgetTexts(QWidget* root, const CLangLib& before) {
  if (!root) return;
  Relabeller r(before);
  r.Widget(root);
  for (QWidget* w : root->findChildren<QWidget*>()) r.Widget(w);
}

void RelabelAllWindows(const CLangLib& before) {
  // One Relabeller serves all windows: the reverse map is built once, and an action shared by
  // several windows is handled once.
  Relabeller r(before);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    r.Widget(top);
    for (QWidget* w : top->findChildren<QWidget*>()) r.Widget(w);
  }
}
