// Alt+letters that two entries share: in one window (its visible buttons, labelled controls, group
// boxes and tabs), in one menu, or in one popup of a menu table; and a label's letter that no
// control takes. The command sweep checks every
// dialog and menu a command opens, the dialog letters test those opened from inside a dialog.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QTabBar>
#include <QWidget>
#include <span>

#include "gui/shell/menu_tables.h"

namespace scrivan::test {

// The letter a text carries ("Move &Up" carries U), empty for none.
inline QString mnemonicOf(const QString& text) { return QKeySequence::mnemonic(text).toString(); }

// The entries that are meant to share a letter, and why.
struct SharedOnPurpose {
    const char* first;
    const char* second;
    const char* why;
};
// Each pair's letters are given, both, by the program's description of its window.
inline constexpr SharedOnPurpose kSharedOnPurpose[] = {
    {"&Paste", "&Paragraph...", "the details' context menu"},
    {"&Primary Attributes:", "&Paste", "the Name Finder (a second Alt+P reaches Paste)"},
    {"S&how Rule Lines", "&Help", "Preferences"},
    {"&Open File...", "C&opy", "the option list's context menu"},
};

inline bool sharedOnPurpose(const QStringList& texts) {
    for (const SharedOnPurpose& pair : kSharedOnPurpose)
        if (texts.size() == 2 && texts.contains(QString::fromLatin1(pair.first)) &&
            texts.contains(QString::fromLatin1(pair.second)))
            return true;
    return false;
}

// "U: &Unload, Move &Up" for each letter that more than one of the texts carries.
inline QStringList sharedLetters(const QStringList& texts) {
    QMap<QString, QStringList> byLetter;
    for (const QString& text : texts)
        if (QString letter = mnemonicOf(text); !letter.isEmpty())
            byLetter[letter] << text;
    QStringList shared;
    for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it)
        if (it->size() > 1 && !sharedOnPurpose(*it))
            shared << QStringLiteral("%1: %2").arg(it.key(), it->join(QStringLiteral(", ")));
    return shared;
}

// A control of a dialog that the window shows within itself (the toolkit's font chooser): its letters
// are that dialog's.
inline bool insideOtherDialog(const QWidget* widget, const QWidget* window) {
    for (const QWidget* at = widget->parentWidget(); at && at != window; at = at->parentWidget())
        if (qobject_cast<const QDialog*>(at))
            return true;
    return false;
}

// The texts of the window's own controls that an Alt+letter reaches, as they show now.
inline QStringList windowLetterTexts(QWidget* window) {
    QStringList texts;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->window() != window || insideOtherDialog(widget, window))
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
            texts << label->text();
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            texts << group->title();
        else if (auto* bar = qobject_cast<QTabBar*>(widget))
            for (int tab = 0; tab < bar->count(); ++tab)
                if (bar->isTabVisible(tab))
                    texts << bar->tabText(tab);
    }
    return texts;
}

inline QStringList menuLetterTexts(const QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isVisible())
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
    return texts;
}

// Letters shared in the window (a dialog or a popup menu). Left out: the windows and menus whose
// texts come from the game system's data or a script (a sheet's windows, the Data menu, a script's
// dialogs), which are their author's, and the toolkit's own dialogs (a file or colour chooser).
inline QStringList letterClashesOf(QWidget* window) {
    // The Data menu's letters are the game system's (each list's and dialog's menu character).
    if (auto* menu = qobject_cast<QMenu*>(window))
        return menu->title() == QLatin1String(DataMenuText) ? QStringList() : sharedLetters(menuLetterTexts(menu));
    // A window whose class is QDialog itself is the program's (built in place, or of a class that
    // declares no meta-object of its own); the toolkit's dialogs have classes of their own.
    QByteArray className(window->metaObject()->className());
    if (!qobject_cast<QDialog*>(window) || window->inherits("scrivan::ScriptDialogWindow") ||
        !(className.startsWith("scrivan::") || className == "QDialog"))
        return {};
    QStringList clashes = sharedLetters(windowLetterTexts(window));
    // A label's letter reaches nothing without a control to take it, and the label shows its "&".
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible() && label->window() == window && !insideOtherDialog(label, window) && !label->buddy() &&
            label->textFormat() != Qt::RichText && !mnemonicOf(label->text()).isEmpty())
            clashes << QStringLiteral("%1: \"%2\" takes no control").arg(mnemonicOf(label->text()), label->text());
    return clashes;
}

// Letters shared in a popup of a menu table (each popup and the bar on their own).
inline QStringList tableLetterClashes(std::span<const MenuEntry> table) {
    QStringList clashes;
    std::vector<QStringList> open{{}};  // the bar's entries, then each popup being read
    std::vector<QString> names{QStringLiteral("bar")};
    for (const MenuEntry& entry : table) {
        switch (entry.kind) {
        case MenuEntryKind::Popup:
            open.back() << QString::fromLatin1(entry.text);
            open.push_back({});
            names.push_back(QString::fromLatin1(entry.text));
            break;
        case MenuEntryKind::Command: open.back() << QString::fromLatin1(entry.text).section(QLatin1Char('\t'), 0, 0); break;
        case MenuEntryKind::PopupEnd:
            for (const QString& shared : sharedLetters(open.back()))
                clashes << names.back() + QStringLiteral(": ") + shared;
            open.pop_back();
            names.pop_back();
            break;
        case MenuEntryKind::Separator: break;
        }
    }
    for (const QString& shared : sharedLetters(open.front()))
        clashes << QStringLiteral("bar: ") + shared;
    return clashes;
}

}  // namespace scrivan::test
