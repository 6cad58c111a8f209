// A host for tests: records every message and answers from a queue.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/host.h"

namespace scrivan::test {

class ScriptedHost final : public Host {
public:
    ScriptedHost();
    ~ScriptedHost() override;

    // Answers for the next messages, in order; when the queue is empty a message gets its default button.
    void queueAnswer(int button) { answers_.push_back(button); }
    // When set, each message asks it first (it may run an event loop while the question is open, as
    // a real message box does); a button answers the message, none leaves it to the queue.
    std::function<std::optional<int>(const MessageRequest&)> onMessage;
    // When set, each file dialog asks it first; a choice answers the dialog, none leaves it to the queue.
    std::function<std::optional<FileChoice>(const FileDialogRequest&)> onFileDialog;

    int runMessageDialog(const MessageRequest& request) override;
    void systemMessageBox(const std::string& caption, const std::string& text, int style) override;
    bool openWithDesktop(const std::string& pathOrUrl) override;
    void setWaitCursor(bool on) override;
    void beep() override { ++beeps; }
    FileChoice chooseFile(const FileDialogRequest& request) override;
    // The next folder queued (queueFolderChoice); none, as a cancel, when the queue is empty.
    std::optional<std::string> chooseFolder(const std::string&, const std::string&) override {
        if (folderChoices_.empty())
            return std::nullopt;
        std::string folder = std::move(folderChoices_.front());
        folderChoices_.pop_front();
        return folder;
    }
    bool showHelp(const std::string& helpFile, const std::string& keyword) override;
    void showSplash(const SplashRequest& request) override;
    bool closeSplash(int waitMs, bool takeInput) override;
    void processPendingEvents() override;
    bool cancelRequested() override;
    std::optional<std::vector<int>> chooseItems(const ChooseItemsRequest& request) override;
    int getItemRef(const ItemRefRequest& request) override;
    int setValue(const SetValueRequest& request) override;
    bool runSatisfyCategory(SatisfyCategoryDialog& dialog) override;

    // Answers for the next file dialogs, in order; when the queue is empty a dialog is cancelled.
    void queueFileChoice(FileChoice choice) { fileChoices_.push_back(std::move(choice)); }
    void queueFolderChoice(std::string folder) { folderChoices_.push_back(std::move(folder)); }

    struct HelpCall {
        std::string file;
        std::string keyword;
    };

    std::vector<MessageRequest> messages;   // every message dialog, in order
    std::vector<MessageRequest> systemBoxes;
    std::vector<std::string> opened;        // what openWithDesktop was asked to open
    bool openSucceeds = true;
    int waitCount = 0;
    int beeps = 0;
    std::vector<FileDialogRequest> fileDialogs;  // every file dialog, in order
    std::vector<HelpCall> helpCalls;             // every showHelp, in order
    bool helpSucceeds = true;

    struct SplashClose {
        int waitMs;
        bool takeInput;
    };
    std::vector<SplashRequest> splashShows;   // every showSplash, in order
    std::vector<SplashClose> splashCloses;    // every closeSplash, in order
    bool splashOpen = false;
    bool pressDuringSplash = false;           // closeSplash answers that a key or mouse press ended it
    int pendingEventRuns = 0;
    // The cancel poll answers true on its call number cancelOnPoll (from 1), false on every other;
    // 0: never. cancelPolls counts the calls.
    int cancelOnPoll = 0;
    // From this call number on (from 1) every poll answers true, as a key held down or the tool's
    // time limit does; 0: never.
    int cancelFromPoll = 0;
    int cancelPolls = 0;
    std::function<void()> onPendingEvents;    // what a dispatched event does (a command, for example)
    // What happens while a message stands, before its answer (a request arriving as the box runs
    // its event loop, for example).
    std::function<void(const MessageRequest&)> whileMessageOpen;

    // Answers of the item dialogs, in order; when a queue is empty the dialog is cancelled.
    void queueChosenItems(std::vector<int> marked) { chosenItems_.push_back({false, std::move(marked)}); }
    void queueChooseCancel() { chosenItems_.push_back({true, {}}); }
    void queueItemRef(int index) { itemRefs_.push_back(index); }
    void queueSetValue(int index) { setValues_.push_back(index); }
    // Presses in the satisfy-category dialog, in order: Add on a row, or Close. When the queue runs
    // dry the dialog is closed.
    struct SatisfyPress {
        bool close = false;
        int row = 0;
    };
    void queueSatisfyAdd(int row) { satisfyPresses_.push_back({false, row}); }
    void queueSatisfyClose() { satisfyPresses_.push_back({true, 0}); }
    bool satisfyDialogAvailable = true;  // false: runSatisfyCategory answers that it cannot be shown

    std::vector<ChooseItemsRequest> chooseRequests;
    std::vector<ItemRefRequest> itemRefRequests;
    std::vector<SetValueRequest> setValueRequests;
    struct SatisfyView {
        std::string title;
        std::string countLine;
        std::vector<std::string> rows;
        // Each row as the list draws it: its columns' texts joined by "|".
        std::vector<std::string> lines;
    };
    std::vector<SatisfyView> satisfyViews;  // what the dialog showed before each press

    // The text of the last message, or "" when none.
    std::string lastText() const { return messages.empty() ? std::string() : messages.back().text; }

private:
    std::deque<int> answers_;
    std::deque<FileChoice> fileChoices_;
    std::deque<std::string> folderChoices_;
    struct ChosenItems {
        bool cancel = false;
        std::vector<int> marked;
    };
    std::deque<ChosenItems> chosenItems_;
    std::deque<int> itemRefs_;
    std::deque<int> setValues_;
    std::deque<SatisfyPress> satisfyPresses_;
    Host* previous_ = nullptr;
};

}  // namespace scrivan::test
