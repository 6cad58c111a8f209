// The scripted test host: installs itself for its lifetime.
#include "support/scripted_host.h"

#include "base/message_style.h"
#include "items/list_format.h"

namespace scrivan::test {

// Keeps what setHost returns so that the destructor can put it back. Hosts whose lifetimes overlap
// must therefore end in the reverse order of their construction, or a host already gone could be
// installed again.
ScriptedHost::ScriptedHost() { previous_ = setHost(this); }
ScriptedHost::~ScriptedHost() { setHost(previous_); }

int ScriptedHost::runMessageDialog(const MessageRequest& request) {
    // Recorded before the callbacks run, so they can already see this message through lastText().
    // A message raised from within a callback is recorded after it, but takes its queued answer
    // first.
    messages.push_back(request);
    if (whileMessageOpen)
        whileMessageOpen(request);
    if (onMessage)
        if (std::optional<int> answer = onMessage(request))
            return *answer;
    // Reached only when onMessage is unset or gave no button, so an answer from the callback
    // leaves the queue untouched.
    if (answers_.empty())
        return defaultButtonOf(request.style);
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void ScriptedHost::systemMessageBox(const std::string& caption, const std::string& text, int style) {
    systemBoxes.push_back({style, text, caption, 0});
}

bool ScriptedHost::openWithDesktop(const std::string& pathOrUrl) {
    opened.push_back(pathOrUrl);
    return openSucceeds;
}

// Counts nested calls: the count is back at 0 once every switch on has been matched by a switch
// off.
void ScriptedHost::setWaitCursor(bool on) { waitCount += on ? 1 : -1; }

FileChoice ScriptedHost::chooseFile(const FileDialogRequest& request) {
    fileDialogs.push_back(request);
    if (onFileDialog)
        if (std::optional<FileChoice> choice = onFileDialog(request))
            return std::move(*choice);
    // An empty queue answers with a default FileChoice, which stands for a cancelled dialog.
    if (fileChoices_.empty())
        return {};
    FileChoice choice = std::move(fileChoices_.front());
    fileChoices_.pop_front();
    return choice;
}

bool ScriptedHost::showHelp(const std::string& helpFile, const std::string& keyword) {
    helpCalls.push_back({helpFile, keyword});
    return helpSucceeds;
}

void ScriptedHost::showSplash(const SplashRequest& request) {
    splashShows.push_back(request);
    splashOpen = true;
}

bool ScriptedHost::closeSplash(int waitMs, bool takeInput) {
    splashCloses.push_back({waitMs, takeInput});
    splashOpen = false;
    // Returns at once without waiting waitMs. The press is reported only to a caller that takes
    // input.
    return takeInput && pressDuringSplash;
}

bool ScriptedHost::cancelRequested() {
    // Counting comes first, so the first poll is number 1 and a cancelOnPoll of 0 never matches.
    // With cancelOnPoll 2 the answers run false, true, false; with cancelFromPoll 2 they run
    // false, true, true.
    ++cancelPolls;
    return cancelPolls == cancelOnPoll || (cancelFromPoll > 0 && cancelPolls >= cancelFromPoll);
}

void ScriptedHost::processPendingEvents() {
    ++pendingEventRuns;
    if (onPendingEvents)
        onPendingEvents();
}

std::optional<std::vector<int>> ScriptedHost::chooseItems(const ChooseItemsRequest& request) {
    chooseRequests.push_back(request);
    if (chosenItems_.empty())
        return std::nullopt;
    ChosenItems answer = std::move(chosenItems_.front());
    chosenItems_.pop_front();
    // A queued cancel uses up its place, so later answers still meet the dialogs they were meant
    // for. An empty list of marks is a different answer: accepted with nothing chosen.
    if (answer.cancel)
        return std::nullopt;
    return std::optional<std::vector<int>>(std::move(answer.marked));
}

int ScriptedHost::getItemRef(const ItemRefRequest& request) {
    itemRefRequests.push_back(request);
    if (itemRefs_.empty())
        return -1;
    int index = itemRefs_.front();
    itemRefs_.pop_front();
    return index;
}

int ScriptedHost::setValue(const SetValueRequest& request) {
    setValueRequests.push_back(request);
    if (setValues_.empty())
        return -1;
    int index = setValues_.front();
    setValues_.pop_front();
    return index;
}

bool ScriptedHost::runSatisfyCategory(SatisfyCategoryDialog& dialog) {
    // Leaves before anything is recorded, so the queued presses remain for a later dialog.
    if (!satisfyDialogAvailable)
        return false;
    // Asked again after each press, since a press may end the dialog; presses then left over stay
    // queued for the next one.
    while (!dialog.ended()) {
        SatisfyView view{dialog.title(), dialog.countLine(), dialog.rows(), {}};
        for (int row = 0; row < static_cast<int>(view.rows.size()); ++row) {
            std::string line;
            // A row without an item still adds an empty line, which keeps lines and rows matched
            // by index. Columns "Rope" and "2" become "Rope|2"; no bar is written while the line
            // is still empty, so empty leading columns leave no trace.
            if (ListItem* item = dialog.shownItem(row))
                for (const ListColumn& column :
                     formatListLine(item->sheet, nullptr, item, itemRowFormat(item, false), 0, 1000, 1))
                    line += (line.empty() ? "" : "|") + column.text;
            view.lines.push_back(line);
        }
        satisfyViews.push_back(std::move(view));
        // The view is stored before this check, so what the dialog showed last is recorded even
        // when no press is left. Closing here keeps a dry queue from looping forever.
        if (satisfyPresses_.empty()) {
            dialog.close();
            break;
        }
        SatisfyPress press = satisfyPresses_.front();
        satisfyPresses_.pop_front();
        if (press.close)
            dialog.close();
        else
            dialog.add(press.row);
    }
    return true;
}

}  // namespace scrivan::test
