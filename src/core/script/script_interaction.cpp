// The installed script interaction, its defaults, and the user progress window's state.
#include "script/script_interaction.h"

#include "script/run_state.h"
#include "script/script_dialog.h"

namespace scrivan {
namespace {

// Keeps the one interaction that script statements talk to and the one progress state they share.
// Requests go through the installed pointer, which is never null because clearing it selects the
// default object. Opening the progress window asks the interaction first and publishes the state
// only on success; closing tells the interaction, then resets the state.
ScriptInteraction defaultInteraction;
ScriptInteraction* installed = &defaultInteraction;
UserProgress progress;

}  // namespace

int ScriptInteraction::runDialog(ScriptDialog& dialog) {
    DialogPress press = pressScriptDialogButton(dialog, DialogCancelId);
    return press.ended ? press.result : 0;
}

ScriptInteraction& scriptInteraction() { return *installed; }

ScriptInteraction* setScriptInteraction(ScriptInteraction* interaction) {
    ScriptInteraction* previous = installed;
    installed = interaction ? interaction : &defaultInteraction;
    // The default is reported as null, so passing the result back later restores whatever was
    // installed before.
    return previous == &defaultInteraction ? nullptr : previous;
}

UserProgress& userProgress() { return progress; }

bool userProgressOpen() { return progress.open; }

int createUserProgress(const std::string& name) {
    if (progress.open)
        return 1;
    UserProgress fresh;
    fresh.open = true;
    if (!scriptInteraction().showProgress(fresh)) {
        scriptError("Unable to create progress window %s", name.c_str());
        return 0;
    }
    progress = fresh;
    // A cancel left from an earlier progress window must not count against the new one.
    runState().progressCanceled = false;
    return 1;
}

void closeUserProgress() {
    if (!progress.open)
        return;
    scriptInteraction().closeProgress();
    progress = UserProgress();
}

std::string notAvailableMessage(const char* what) {
    return std::string("The ") + what + " is not available in this program yet.";
}

}  // namespace scrivan
