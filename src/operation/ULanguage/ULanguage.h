#pragma once
// TranslateForm: replaces the designed captions of a window's components from the
// language file, looked up by component name. Interface thread only.

#include <vector>

#include <QString>

#include "LangFile.h"

class QObject;
class QTranslator;
class QWidget;

// One translatable text of a window: the caption of a label, check box, push button,
// radio button, speed button, group box, radio group or menu item (key name + ".Caption"),
// the hint of a tool-bar button (name + ".Hint"), and the short text under a tool-bar
// button's picture (name + ".Caption").
struct TranslationSlot {
    enum class Kind { Caption, Hint };
    QObject* component = nullptr;
    Kind kind = Kind::Caption;
    QString key;

    QString text() const;
    void setText(const QString& text) const;
};

// A component whose object name is not its name in the language file (a menu item that is
// also its action, named after the action) carries the name in this property.
inline constexpr const char* kComponentNameProperty = "componentName";

// Every translatable text of `form` and its children, in creation order. Components
// without a name and Qt's own parts ("qt_" names) have none.
std::vector<TranslationSlot> TranslationSlots(QWidget* form);

// A key the file lacks leaves the designed text; a key with an empty value blanks it.
void TranslateForm(const LangFile& lang, QWidget* form);
// With the "Chinese" file when `chinese`, else the "English" one; a missing file changes
// nothing and reports nothing.
void TranslateForm(bool chinese, QWidget* form);

// Loads Qt's own words (message-box buttons, file, page and print dialogs) for Chinese into
// `words` and installs it; false (nothing installed) for English or without Qt's Chinese
// catalogue. `words` must outlive its use.
bool InstallQtWords(QTranslator& words, bool chinese);
