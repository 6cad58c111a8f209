// The user's side of the rule for nested loops: while a script runs or a data sheet is read, the
// user's input reaches nothing that could free what that work holds, in whatever loop the work
// waits (a script's event pump, its wait for Select Item, a paused progress window, a read's pump
// or splash wait). One application-wide filter, installed with the shell, refuses it, so every loop
// is covered without a filter of its own; the frame's commands stay grey but those that touch no
// record, and the status bar says why. Requests have their rule in idle_requests.h; the same filter
// holds the window system's closes of top-level windows to it (`windowCloseMayRun`).
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace scrivan {

enum class HeldWork { None, Script, DataSheetRead };

// What holds records now: a data-sheet read (also one a script started), else a script run.
HeldWork heldWork();
// Why the frame's windows and commands wait, for the status bar.
QString heldWorkReason(HeldWork work);
// The commands that touch no record (help, the bars and the panel, the windows' arrangement): they
// stay open while work holds.
bool commandStaysOpen(int id);

// How the shell applies the rule: whether input to a widget could reach what the work holds, and
// what to show when the work starts or stops holding (HeldWork::None, or another hold as a read in a
// script ends). The second is called where the work starts or stops, inside its call: it may grey
// and post, but ask no handler about records, run no command and free nothing.
struct InputRuleHooks {
    std::function<bool(QWidget* target, HeldWork work)> refuses;
    std::function<void(HeldWork work)> holdChanged;
};
// Installs the filter with the shell's hooks (again: replaces them); null hooks remove it.
void installInputRule(InputRuleHooks hooks);
void removeInputRule();

}  // namespace scrivan
