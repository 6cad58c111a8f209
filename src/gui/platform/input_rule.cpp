// The user-input rule while a script runs or a data sheet is read.
#include "gui/platform/input_rule.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <memory>

#include "base/hold_notice.h"
#include "gamesystem/data_sheet_reader.h"
#include "gui/platform/command_ids.h"
#include "gui/platform/idle_requests.h"
#include "script/run_state.h"

namespace scrivan {
namespace {

// Drops the user's mouse, key, wheel and drag events while a script runs or a data sheet is read,
// when the shell's hook says the target widget could reach what is held. One filter object on the
// application does this, and a notice hook tells the same object when the held work may have
// changed, so that it can pass real changes to the shell. Apart from window closes, only the event
// types listed here can be refused, so painting and timers go on.
bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::Wheel: case QEvent::ContextMenu:
    case QEvent::DragEnter: case QEvent::DragMove: case QEvent::Drop: case QEvent::ShortcutOverride:
        return true;
    default: return false;
    }
}

class InputRule;
// The notice hook is a plain static function, so it finds its object here; this holds one rule at
// a time.
InputRule* announcedTo = nullptr;

class InputRule final : public QObject {
public:
    explicit InputRule(InputRuleHooks hooks) : hooks_(std::move(hooks)), shown_(heldWork()) {
        qApp->installEventFilter(this);
        announcedTo = this;
        previousHook_ = setHoldNoticeHook(&InputRule::holdNotice);
    }
    ~InputRule() override {
        setHoldNoticeHook(previousHook_);
        announcedTo = nullptr;
        // The static owner can outlive the application at program exit, when qApp is already null.
        if (qApp)
            qApp->removeEventFilter(this);
    }

    bool refuses(QWidget* target) const {
        HeldWork work = heldWork();
        return work != HeldWork::None && target && hooks_.refuses && hooks_.refuses(target, work);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window system's close waits as a request does (idle_requests.h), for every window.
        if (event->type() == QEvent::Close && event->spontaneous() && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            if (window->isWindow() && !windowCloseMayRun(window)) {
                // The ignore tells Qt that the window stays open, and returning true keeps the
                // event from the window's own close handler.
                event->ignore();
                return true;
            }
            return false;
        }
        if (!isUserInput(event->type()))
            return false;
        if (!watched->isWidgetType() || !refuses(static_cast<QWidget*>(watched)))
            return false;
        // Taken here, a key triggers no shortcut either.
        if (event->type() == QEvent::ShortcutOverride)
            event->accept();
        return true;
    }

private:
    // Each start and end of held work is announced where it happens (a read nested in another or in
    // a script too): the shell hears every change as it comes, however soon another follows.
    static void holdNotice() {
        if (announcedTo)
            announcedTo->holdChanged();
    }
    void holdChanged() {
        HeldWork now = heldWork();
        // A read inside a script is told as DataSheetRead, then as Script when it ends; a read
        // inside a read changes nothing and is not told.
        if (now == shown_)
            return;
        // Stored before the hook runs, so a notice raised inside the hook is compared with the new
        // state.
        shown_ = now;
        if (hooks_.holdChanged)
            hooks_.holdChanged(now);
    }

    InputRuleHooks hooks_;
    HeldWork shown_;
    HoldNoticeHook previousHook_ = nullptr;
};

std::unique_ptr<InputRule>& rule() {
    static std::unique_ptr<InputRule> installed;
    return installed;
}

}  // namespace

HeldWork heldWork() {
    // The read is asked first, so one started by a script hides the script until it ends.
    if (dataSheetReadInProgress())
        return HeldWork::DataSheetRead;
    return isScriptRunning() ? HeldWork::Script : HeldWork::None;
}

QString heldWorkReason(HeldWork work) {
    switch (work) {
    case HeldWork::Script:
        return QStringLiteral("A script is running: its sheets' windows and most commands wait until it ends.");
    case HeldWork::DataSheetRead:
        return QStringLiteral("A data sheet is being read: the windows and most commands wait until it is done.");
    default: return QString();
    }
}

bool commandStaysOpen(int id) {
    switch (id) {
    case CmdHelpContents: case CmdAbout: case CmdHelp: case CmdGameSystemInfo: case CmdGameSystemContents:
    case CmdGameSystemTutorial: case CmdHelpKeyword: case CmdOnlineSupport: case CmdShowTipsWindow:
    case CmdShortcuts: case CmdButtonBar: case CmdStatusBar: case CmdCascade: case CmdArrangeIcons:
    case CmdPackWindows: case CmdOverlapWindows:
        return true;
    // Every id from CmdMdiWindow0 up stays open, so a command that touches records needs a lower
    // id.
    default: return id >= CmdMdiWindow0;
    }
}

void installInputRule(InputRuleHooks hooks) {
    // The old rule must go before the new one is built: its destructor clears announcedTo and puts
    // the earlier notice hook back, which would undo the new rule's setup.
    rule().reset();
    if (hooks.refuses && qobject_cast<QApplication*>(QCoreApplication::instance()))
        rule() = std::make_unique<InputRule>(std::move(hooks));
}

void removeInputRule() { rule().reset(); }

}  // namespace scrivan
