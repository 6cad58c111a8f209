// Mnemonics of a window's controls.
#include "gui/platform/mnemonics.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <algorithm>
#include <vector>

namespace scrivan {
namespace {

// The letter after the text's "&" (a doubled "&&" is a plain ampersand), folded; null without one.
QChar letterOf(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toCaseFolded();
    }
    return QChar();
}

// One control an Alt+letter reaches: a button, a label with a buddy, a group box, a tab of a bar.
struct Reach {
    QWidget* control;
    int tab = -1;       // the tab of a tab bar
    int position = 0;   // in the window's focus chain
};

bool shown(const QWidget* widget) { return widget->isVisible() && widget->isEnabled(); }

// The widget whose controls the key may reach: the window; in a window that holds MDI children
// (the frame), the child that holds the focus, or nothing outside one (the menu bar's then).
QWidget* scopeOf(QWidget* target) {
    QWidget* window = target->window();
    QWidget* focus = window->focusWidget();
    QWidget* from = focus ? focus : target;
    for (QWidget* at = from; at && at != window; at = at->parentWidget())
        if (qobject_cast<QMdiSubWindow*>(at))
            return at;
    return window->findChild<QMdiArea*>() ? nullptr : window;
}

// The controls of the scope that carry the letter, in the order of the focus chain; focusAt gets
// the chain position of the window's focus (-1 without one).
std::vector<Reach> controlsWith(QWidget* scope, QChar letter, int* focusAt = nullptr) {
    std::vector<Reach> found;
    QWidget* window = scope->window();
    QWidget* focus = window->focusWidget();
    if (focusAt)
        *focusAt = -1;
    auto inScope = [&](QWidget* widget) {
        return widget->window() == window && (scope == window || scope->isAncestorOf(widget));
    };
    QWidget* at = window;
    int position = 0;
    const int limit = 100000;  // the chain is a ring; this only bounds a broken one
    do {
        if (at == focus && focusAt)
            *focusAt = position;
        if (inScope(at) && shown(at)) {
            if (auto* button = qobject_cast<QAbstractButton*>(at); button && letterOf(button->text()) == letter) {
                found.push_back({button, -1, position});
            } else if (auto* label = qobject_cast<QLabel*>(at)) {
                if (label->buddy() && shown(label->buddy()) && letterOf(label->text()) == letter)
                    found.push_back({label, -1, position});
            } else if (auto* group = qobject_cast<QGroupBox*>(at); group && letterOf(group->title()) == letter) {
                found.push_back({group, -1, position});
            } else if (auto* bar = qobject_cast<QTabBar*>(at)) {
                for (int tab = 0; tab < bar->count(); ++tab)
                    if (bar->isTabEnabled(tab) && bar->isTabVisible(tab) && letterOf(bar->tabText(tab)) == letter)
                        found.push_back({bar, tab, position});
            }
        }
        at = at->nextInFocusChain();
    } while (at && at != window && ++position < limit);
    return found;
}

// The widget that has the focus when the control was reached last.
QWidget* focusTargetOf(const Reach& reach) {
    if (auto* label = qobject_cast<QLabel*>(reach.control))
        return label->buddy();
    return reach.control;
}

bool isCurrent(const Reach& reach, QWidget* focus) {
    if (!focus)
        return false;
    if (auto* bar = qobject_cast<QTabBar*>(reach.control))
        return bar->currentIndex() == reach.tab;
    QWidget* target = focusTargetOf(reach);
    return target == focus || (qobject_cast<QGroupBox*>(target) && target->isAncestorOf(focus));
}

void focusFirstInside(QWidget* group) {
    for (QWidget* at = group->nextInFocusChain(); at && at != group; at = at->nextInFocusChain()) {
        if (!group->isAncestorOf(at))
            continue;
        if (shown(at) && (at->focusPolicy() & Qt::TabFocus)) {
            at->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
}

// What the control does when its letter is typed.
void reach(const Reach& reach) {
    if (auto* button = qobject_cast<QAbstractButton*>(reach.control)) {
        QPointer<QAbstractButton> guard(button);
        if (button->focusPolicy() != Qt::NoFocus)
            button->setFocus(Qt::ShortcutFocusReason);
        if (guard)
            button->click();
    } else if (auto* label = qobject_cast<QLabel*>(reach.control)) {
        label->buddy()->setFocus(Qt::ShortcutFocusReason);
    } else if (auto* group = qobject_cast<QGroupBox*>(reach.control)) {
        if (group->isCheckable())
            group->setChecked(!group->isChecked());
        focusFirstInside(group);
    } else if (auto* bar = qobject_cast<QTabBar*>(reach.control)) {
        bar->setCurrentIndex(reach.tab);
        bar->setFocus(Qt::ShortcutFocusReason);
    }
}

}  // namespace

QChar mnemonicLetter(const QKeyEvent& key) {
#ifdef Q_OS_MACOS
    // There the key is Option, which types letters of its own, and controls carry no letters.
    Q_UNUSED(key);
    return QChar();
#else
    Qt::KeyboardModifiers modifiers = key.modifiers();
    if (!(modifiers & Qt::AltModifier) || (modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
        return QChar();
    // The key's own letter: with Alt held the text may be empty or another character.
    int code = key.key();
    if (code > Qt::Key_Space && code <= Qt::Key_AsciiTilde)
        return QChar(code).toCaseFolded();
    QString text = key.text();
    return text.size() == 1 && text[0].isPrint() ? text[0].toCaseFolded() : QChar();
#endif
}

bool windowHasMnemonic(QWidget* target, QChar letter) {
    QWidget* scope = target && !letter.isNull() ? scopeOf(target) : nullptr;
    return scope && !controlsWith(scope, letter).empty();
}

bool runWindowMnemonic(QWidget* target, QChar letter) {
    QWidget* scope = target && !letter.isNull() ? scopeOf(target) : nullptr;
    if (!scope)
        return false;
    int focusAt = -1;
    std::vector<Reach> found = controlsWith(scope, letter, &focusAt);
    if (found.empty())
        return false;
    // From the control after the one reached last (the focus); with none of them focused, the first
    // after the focus in the chain; round to the start.
    QWidget* focus = scope->window()->focusWidget();
    auto current = std::find_if(found.begin(), found.end(), [&](const Reach& r) { return isCurrent(r, focus); });
    auto after = std::find_if(found.begin(), found.end(), [&](const Reach& r) { return r.position > focusAt; });
    size_t next = current != found.end() ? (static_cast<size_t>(current - found.begin()) + 1) % found.size()
                  : after != found.end() ? static_cast<size_t>(after - found.begin())
                                         : 0;
    reach(found[next]);
    return true;
}

}  // namespace scrivan
