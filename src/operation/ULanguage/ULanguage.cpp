/*
 * Applies language-file captions to a form. TranslationSlots walks the form's children and names
 * each by its alias property or object name. It records one slot per caption, or per hint, with
 * the key Name.Caption or Name.Hint. TranslateForm looks up each key and writes any text found
 * through the slot's setText; text reads the current value back. InstallQtWords adds Qt's own
 * Chinese translations.
 */
#include "ULanguage.h"

#include <QAction>
#include <QCoreApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QVariant>
#include <QWidget>

namespace {

// Separators and actions not attached to any menu get no caption slot.
bool isMenuItem(const QAction* action)
{
    if (action->isSeparator())
        return false;
    for (const QObject* o : action->associatedObjects())
        if (qobject_cast<const QMenu*>(o))
            return true;
    return false;
}

bool onToolBar(const QToolButton* button) { return qobject_cast<const QToolBar*>(button->parentWidget()); }

}  // namespace

QString TranslationSlot::text() const
{
    QObject* c = component;
    if (kind == Kind::Hint)
        return static_cast<QWidget*>(c)->toolTip();
    // A toolbar button with an action shows the action's icon text, so this check must come before
    // the generic button case.
    if (auto* b = qobject_cast<QToolButton*>(c); b && onToolBar(b) && b->defaultAction())
        return b->defaultAction()->iconText();
    if (auto* a = qobject_cast<QAction*>(c))
        return a->text();
    if (auto* m = qobject_cast<QMenu*>(c))
        return m->title();
    if (auto* g = qobject_cast<QGroupBox*>(c))
        return g->title();
    if (auto* l = qobject_cast<QLabel*>(c))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(c))
        return b->text();
    return {};
}

void TranslationSlot::setText(const QString& text) const
{
    QObject* c = component;
    // Hint slots are made only for toolbar buttons, which makes the cast valid. The action's hint
    // is set as well, because the button takes its hint from the action again.
    if (kind == Kind::Hint) {
        auto* b = static_cast<QToolButton*>(c);
        // The button takes its action's hint again whenever the action changes.
        if (QAction* a = b->defaultAction())
            a->setToolTip(text);
        b->setToolTip(text);
        return;
    }
    if (auto* b = qobject_cast<QToolButton*>(c); b && onToolBar(b) && b->defaultAction()) {
        b->defaultAction()->setIconText(text);
        return;
    }
    if (auto* a = qobject_cast<QAction*>(c))
        a->setText(text);
    else if (auto* m = qobject_cast<QMenu*>(c))
        m->setTitle(text);
    else if (auto* g = qobject_cast<QGroupBox*>(c))
        g->setTitle(text);
    else if (auto* l = qobject_cast<QLabel*>(c))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(c))
        b->setText(text);
}

std::vector<TranslationSlot> TranslationSlots(QWidget* form)
{
    std::vector<TranslationSlot> found;
    if (!form)
        return found;
    using Kind = TranslationSlot::Kind;
    const QList<QObject*> components = form->findChildren<QObject*>();
    for (QObject* c : components) {
        const QVariant alias = c->property(kComponentNameProperty);
        // The alias property overrides the object name. Unnamed objects and Qt's internal qt_
        // children are skipped.
        const QString name = alias.isValid() ? alias.toString() : c->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        const QString caption = name + QLatin1String(".Caption");
        if (auto* a = qobject_cast<QAction*>(c)) {
            if (isMenuItem(a))
                found.push_back({c, Kind::Caption, caption});
        } else if (auto* b = qobject_cast<QToolButton*>(c); b && onToolBar(b)) {
            found.push_back({c, Kind::Hint, name + QLatin1String(".Hint")});
            found.push_back({c, Kind::Caption, caption});
        } else if (qobject_cast<QMenu*>(c) || qobject_cast<QGroupBox*>(c) || qobject_cast<QLabel*>(c) ||
                   qobject_cast<QPushButton*>(c) || qobject_cast<QCheckBox*>(c) || qobject_cast<QRadioButton*>(c) ||
                   qobject_cast<QToolButton*>(c)) {
            found.push_back({c, Kind::Caption, caption});
        }
    }
    return found;
}

void TranslateForm(const LangFile& lang, QWidget* form)
{
    // Without a loaded file the form is left as built. Keys missing from the file leave their
    // captions unchanged.
    if (!lang.loaded())
        return;
    for (const TranslationSlot& slot : TranslationSlots(form))
        if (const auto text = lang.text(slot.key.toStdString()))
            slot.setText(QString::fromStdString(*text));
}

void TranslateForm(bool chinese, QWidget* form) { TranslateForm(LangFile::forLanguage(chinese), form); }

bool InstallQtWords(QTranslator& words, bool chinese)
{
    // Only Chinese loads anything; English or a failed load returns false and installs nothing.
    if (!chinese || !words.load("qtbase_zh_CN", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&words);
}
