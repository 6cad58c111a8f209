// The accelerator filter.
#include "gui/shell/accelerator_filter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <utility>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "gui/platform/dialog_object.h"
#include "gui/platform/help_viewer.h"
#include "gui/platform/mnemonics.h"
#include "gui/platform/shell_state.h"
#include "gui/shell/accelerator_tables.h"
#include "gui/shell/frame_furniture.h"
#include "gui/shell/frame_window.h"
#include "gui/shell/shortcuts_panel.h"
#include "gui/windows/mdi_child.h"
#include "gui/windows/script_menu_entries.h"

namespace scrivan {
namespace {

// Watches the whole application's events and decides who gets a key before the widget does. A
// press is tried as help (outside the frame), as a context menu key, as an Alt letter, and then,
// inside the frame only, against the key tables, the window switching, the panel key and the
// active modeless dialog; the first taker ends it by returning true. The shortcut override that
// precedes a press is only claimed here, and the command runs on the press itself. The current
// table and the active modeless dialog are read from shellState at each key.
QKeyCombination combinationOf(const QKeyEvent& key) {
    // Other modifier bits, such as the keypad's, would make the comparison with a table row fail.
    // Alt with the keypad's Enter thus becomes Alt+Return, which the main table lists.
    Qt::KeyboardModifiers modifiers = key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    int code = key.key() == Qt::Key_Enter ? Qt::Key_Return : key.key();
    return QKeyCombination(modifiers, static_cast<Qt::Key>(code));
}

bool isMultiLineEdit(const QWidget* widget) {
    return qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget);
}

}  // namespace

AcceleratorFilter::AcceleratorFilter(FrameWindow* frame) : frame_(frame) {
    qApp->installEventFilter(this);
}

AcceleratorFilter::~AcceleratorFilter() { qApp->removeEventFilter(this); }

bool AcceleratorFilter::eventFilter(QObject* watched, QEvent* event) {
    // Only an event from the window system counts: the one contextMenuKey sends itself is not
    // spontaneous and so leaves the flag alone. The event still goes on to its widget, as the type
    // test below returns false.
    if (event->type() == QEvent::ContextMenu && event->spontaneous() &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard)
        menuKeyShownMenu_ = true;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    // Key events also pass through the window objects that are not widgets; this test keeps them
    // out and makes the cast below valid.
    if (!watched->isWidgetType() || !frame_)
        return false;
    auto* target = static_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    // This comes before the inFrame test, so that F1 works inside modal dialogs too. In the frame,
    // F1 is left to the tables, which give it different commands.
    if (event->type() == QEvent::KeyPress && target->window() != frame_ && helpKey(target, *key))
        return true;
    if (event->type() == QEvent::KeyPress && contextMenuKey(target, *key))
        return true;
    // An open popup or the menu bar handles its own letters, so no letter is looked up for them.
    QChar letter = QApplication::activePopupWidget() || qobject_cast<QMenuBar*>(target) ? QChar() : mnemonicLetter(*key);
    bool inFrame = !QApplication::activeModalWidget() && !QApplication::activePopupWidget() && target->window() == frame_;
    if (event->type() == QEvent::ShortcutOverride) {
        // A key of the tables is the program's, and a letter of the window's own controls is
        // theirs: no widget shortcut (the menu bar's) takes it first.
        if ((inFrame && tableCommand(*key) != 0) || (!letter.isNull() && windowHasMnemonic(target, letter))) {
            // Accepting the override makes Qt deliver the key as an ordinary press instead of
            // firing a shortcut, and that press comes back through this filter.
            event->accept();
            return true;
        }
        return false;
    }
    // A key press travels on to the parents when nobody took it; it is tried once, where it starts.
    if (!startsHere(target))
        return false;
    if (!letter.isNull()) {
        // The table goes first, so in the frame a listed Alt key wins over a control with the same
        // letter.
        if (inFrame && tableKey(*key))
            return true;
        runWindowMnemonic(target, letter);
        // A letter that nothing takes is not text: the field keeps what it holds.
        return true;
    }
    if (!inFrame)
        return false;
    return handleKey(target, *key);
}

bool AcceleratorFilter::startsHere(QWidget* target) const {
    // The focus of the key's window (which is the application's focus while the window is active).
    QWidget* focus = target->window()->focusWidget();
    return focus ? target == focus : target == target->window();
}

int AcceleratorFilter::tableCommand(const QKeyEvent& key) const {
    int id = findAccelerator(shellState().currentTable, combinationOf(key));
    // The sheet's script keys are asked only when the table has no row for the key, so a script
    // cannot replace a table key.
    if (id == 0)
        if (MdiChild* child = frame_->activeChild())
            id = scriptKeyCommand(child->sheet(), combinationOf(key));
    return id;
}

bool AcceleratorFilter::tableKey(const QKeyEvent& key) {
    int id = tableCommand(key);
    if (id == 0)
        return false;
    // A grey command's key does nothing, and no widget gets it either.
    if (frame_->commandState(id).enabled)
        frame_->onCommand(id);
    return true;
}

bool AcceleratorFilter::handleKey(QWidget* target, const QKeyEvent& key) {
    // The order matters: a table row hides the later meanings of its key. With the main table, F6
    // alone is a command, while Ctrl+F6 and Alt+F6 have no row there and can reach mdiKey and
    // paneKey, unless a script has them.
    if (tableKey(key))
        return true;
    if (mdiKey(key) || paneKey(target, key))
        return true;
    return modelessDialogKey(target, key);
}

bool AcceleratorFilter::contextMenuKey(QWidget* target, const QKeyEvent& key) {
    Qt::KeyboardModifiers modifiers = key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    bool menuKey = key.key() == Qt::Key_Menu && modifiers == Qt::NoModifier;
    bool shiftF10 = key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier;
    if ((!menuKey && !shiftF10) || QApplication::activePopupWidget() || !startsHere(target))
        return false;
    // Some window systems send the menu key's context menu themselves, before the key.
    if (menuKey && std::exchange(menuKeyShownMenu_, false))
        return true;
    QWidget* focus = target->window()->focusWidget() ? target->window()->focusWidget() : target;
    QRect caret = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The menu opens at the text caret when the widget reports one inside its visible area,
    // otherwise at the widget's centre.
    QPoint at = caret.isValid() && focus->rect().contains(caret.center()) ? caret.center() : focus->rect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at), key.modifiers());
    QApplication::sendEvent(focus, &menu);
    return true;
}

bool AcceleratorFilter::helpKey(QWidget* target, const QKeyEvent& key) {
    if (key.key() != Qt::Key_F1 || (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // A key press goes to the parents too: it is taken once, where it starts.
    QWidget* window = target->window();
    QWidget* focus = QApplication::focusWidget();
    // When the focus lies in another window or nowhere, the key is taken at whichever widget
    // received it.
    if (focus && focus->window() == window && target != focus)
        return false;
    bool shift = key.modifiers() & Qt::ShiftModifier;
    int command = shift ? 98 : 99;
    if (auto* dialog = qobject_cast<DialogObject*>(window)) {
        dialog->dispatchCommand(command);
        return true;
    }
    if (auto* commands = dynamic_cast<DialogCommands*>(window)) {
        commands->dialogCommand(command);
        return true;
    }
    // Any other dialog or message box knows no 98: Shift+F1 there does nothing.
    if (shift && qobject_cast<QDialog*>(window))
        return true;
    // A window that is neither kind of dialog object gets its Help button pressed, wherever the
    // button sits among its descendants. A hidden or disabled one is passed over.
    for (auto* button : window->findChildren<QAbstractButton*>())
        if (button->property("ctlId").toInt() == 99 && button->isVisible() && button->isEnabled()) {
            button->click();
            return true;
        }
    // Context 0 means none: the key is then left to the widget.
    if (int context = namedHelpContext(target)) {
        openProgramHelp(context);
        return true;
    }
    return false;
}

bool AcceleratorFilter::mdiKey(const QKeyEvent& key) {
    bool ctrl = key.modifiers() & Qt::ControlModifier;
    bool shift = key.modifiers() & Qt::ShiftModifier;
    bool next = ctrl && (key.key() == Qt::Key_F6 || key.key() == Qt::Key_Tab);
    // Qt reports Shift+Tab as Backtab. Ctrl+Shift+F6 sets both flags, and previous decides the
    // direction below.
    bool previous = ctrl && (key.key() == Qt::Key_Backtab || (shift && key.key() == Qt::Key_F6));
    if (!next && !previous)
        return false;
    // The windows in the order they were opened (the area itself keeps them in the order of
    // activation, for what becomes active when one closes).
    QMdiArea* area = frame_->mdiArea();
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* window : area->subWindowList(QMdiArea::CreationOrder))
        if (!window->isHidden())
            shown.append(window);
    // The key is eaten even with no window to switch to.
    if (shown.isEmpty())
        return true;
    qsizetype count = shown.size();
    qsizetype at = shown.indexOf(area->activeSubWindow());
    // Adding count - 1 steps back without going negative. With three windows, previous from 0
    // gives (0 + 2) % 3 = 2 and next from 2 gives 3 % 3 = 0. With no active window among those
    // shown, next takes the first and previous the last.
    qsizetype to = at < 0 ? (previous ? count - 1 : 0) : (at + (previous ? count - 1 : 1)) % count;
    area->setActiveSubWindow(shown[to]);
    return true;
}

bool AcceleratorFilter::paneKey(QWidget* target, const QKeyEvent& key) {
    if (key.key() != Qt::Key_F6 || (key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) !=
                                       Qt::AltModifier)
        return false;
    FrameFurniture* furniture = frame_->furniture();
    ShortcutPanel* panel = furniture ? furniture->shortcutPanel() : nullptr;
    if (!panel || !panel->isVisible())
        return true;
    if (panel->isAncestorOf(target))
        panel->leave();
    else
        panel->enter();
    return true;
}

bool AcceleratorFilter::modelessDialogKey(QWidget* target, const QKeyEvent& key) {
    auto* dialog = qobject_cast<MdiChild*>(shellState().activeModelessDialog.data());
    if (!dialog || dialog->isDestroyed() || !dialog->isAncestorOf(target))
        return false;
    // Shift is let through, so Shift+Enter and Shift+Esc act like the plain keys.
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (key.key() == Qt::Key_Escape) {
        dialog->onCommand(2);
        return true;
    }
    // Both Enter codes are tested because this is the raw key, not one reduced by combinationOf. A
    // multi-line field keeps Enter for its own use.
    if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && !isMultiLineEdit(target)) {
        dialog->onCommand(1);
        return true;
    }
    return false;
}

}  // namespace scrivan
