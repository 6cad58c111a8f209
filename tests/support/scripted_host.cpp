// The scripted test host: installs itself for its lifetime.
#include "support/scripted_host.h"

#include "foundation/message_style.h"

namespace scrivan::test {

ScriptedHost::ScriptedHost() { previous_ = setHost(this); }
ScriptedHost::~ScriptedHost() { setHost(previous_); }

int ScriptedHost::runMessageDialog(const MessageRequest& request) {
    messages.push_back(request);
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

void ScriptedHost::setWaitCursor(bool on) { waitCount += on ? 1 : -1; }

FileChoice ScriptedHost::chooseFile(const FileDialogRequest& request) {
    fileDialogs.push_back(request);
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
    return takeInput && pressDuringSplash;
}

void ScriptedHost::processPendingEvents() {
    ++pendingEventRuns;
    if (onPendingEvents)
        onPendingEvents();
}

}  // namespace scrivan::test
