// Die Roller opens the one die roller; Name Finder runs over the active window, and a name the
// user pastes goes into that window's field (the notes and the details windows always take one, at
// their caret; a dialog window when the focus is in a field that can be typed in).
#include "gui/windows/media_commands.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "gui/media/die_roller.h"
#include "gui/media/names_dialog.h"
#include "gui/platform/command_registry.h"
#include "gui/windows/details_window.h"
#include "gui/windows/dialog_window.h"
#include "gui/windows/notes_window.h"

namespace scrivan {
namespace {

bool focusTakesText(const QWidget* window) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !window->isAncestorOf(focus))
        return false;
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return !line->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return !plain->isReadOnly();
    return false;
}

bool nameFinderCommand(const CommandContext& context) {
    auto* child = qobject_cast<MdiChild*>(context.window);
    // The notes and the details are one edit each, which their Paste reaches wherever the focus is.
    bool mayPaste = qobject_cast<NotesWindow*>(child) || qobject_cast<DetailsWindow*>(child) ||
                    (qobject_cast<DialogChild*>(child) && focusTakesText(child));
    QWidget* owner = context.window ? context.window : context.frame;
    if (runNamesFinder(owner, mayPaste) == 1 && mayPaste && child && !child->isDestroyed())
        child->onCommand(CmdPaste);
    return true;
}

}  // namespace

void installMediaCommands() {
    installDieRoller();
    registerCommand(CmdDieRoller, {[](const CommandContext&) {
                                       showDieRoller();
                                       return true;
                                   },
                                   {}, false});
    registerCommand(CmdNameFinder, {nameFinderCommand, {}, false});
}

}  // namespace scrivan
