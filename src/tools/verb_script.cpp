// scrivan-tool script [--source DIR] [--sheet FILE | --template FILE] [--into TEMPLATE] [--answers FILE]
// [--save OUT] SCRIPT: runs a script file headless as the program's script-file runner does, on a sheet, on
// a new sheet made from a template, or on an empty sheet; a sheet's load script runs first, as when the
// program opens it. With --into the script is a conversion: it runs from the sheet into a new sheet made
// from the template, which is the one saved, and the unconverted items are reported. Every message,
// question and dialog is printed on stdout, one
// line each: kind, caption, text and the answer given (tab-separated, line breaks written \r and \n);
// the answers come from the answers file, one a line, in order. Exit status 1 when the run failed.
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/host.h"
#include "base/message_style.h"
#include "core_services.h"
#include "files/paths.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "base/text.h"
#include "script/dialog_answers.h"
#include "script/game_system_preferences.h"
#include "script/script_dialog.h"
#include "script/script_interaction.h"
#include "script/script_runs.h"
#include "sheet/records.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"
#include "tool_verbs.h"

namespace scrivan::tool {
namespace {

constexpr const char* Usage =
    "usage: scrivan-tool script [--source DIR] [--sheet FILE | --template FILE] [--into TEMPLATE] [--answers FILE] "
    "[--save OUT] SCRIPT\n";

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

// Prints every call and answers from the queue; an empty queue gives the default answer.
class AnsweringHost final : public Host, public ScriptInteraction {
public:
    AnsweringHost(std::deque<std::string> answers, Host& outer) : answers_(std::move(answers)), outer_(outer) {}

    // The tool's own cancel poll: its time limit ends a run that takes too long.
    bool cancelRequested() override { return outer_.cancelRequested(); }

    int runMessageDialog(const MessageRequest& request) override {
        std::optional<std::string> answer = next();
        int button = defaultButtonOf(request.style);
        if (answer) {
            try {
                button = std::stoi(*answer);
            } catch (...) {
                std::fprintf(stderr, "scrivan-tool script: answer '%s' is not a button; the default is pressed\n",
                             answer->c_str());
            }
        }
        print("message", request.caption, request.text, std::to_string(button) + (answer ? "" : " (default)"));
        return button;
    }
    void systemMessageBox(const std::string& caption, const std::string& text, int) override {
        print("system-message", caption, text, "");
    }
    bool openWithDesktop(const std::string& pathOrUrl) override {
        print("open", "", pathOrUrl, "no desktop");
        return false;
    }
    // The wait cursor and the splash ask nothing of the user: they are not printed.
    void setWaitCursor(bool) override {}
    FileChoice chooseFile(const FileDialogRequest& request) override {
        std::optional<std::string> answer = next();
        FileChoice choice;
        if (answer && !answer->empty())
            choice.paths.push_back(*answer);
        print(request.kind == FileDialogKind::Open ? "open-file" : "save-file", request.title, request.fileName,
              answer ? *answer : "(cancel)");
        return choice;
    }
    bool showHelp(const std::string& helpFile, const std::string& keyword) override {
        print("help", helpFile, keyword, "no help viewer");
        return false;
    }
    std::optional<std::vector<int>> chooseItems(const ChooseItemsRequest& request) override {
        std::optional<std::string> answer = next();
        print("choose-items", request.title, request.prompt, answer ? *answer : "(cancel)");
        if (!answer)
            return std::nullopt;
        std::vector<int> marked;
        for (size_t start = 0; start <= answer->size();) {
            size_t comma = answer->find(',', start);
            std::string part = answer->substr(start, comma - start);
            int index = indexOf(request.choices, part);
            if (index >= 0)
                marked.push_back(index);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        return marked;
    }
    int getItemRef(const ItemRefRequest& request) override { return pick("item-ref", request.title, request.items); }

    // The script dialogs and windows: an answer line each (see answerScriptDialog); with none, a
    // dialog is ended with OK and a window request is done.
    int runDialog(ScriptDialog& dialog) override {
        std::optional<std::string> answer = next();
        print("dialog", dialog.title, describeScriptDialog(dialog), answer ? *answer : "ok (default)");
        return answerScriptDialog(dialog, answer ? *answer : "ok");
    }
    bool showProgress(const UserProgress& progress) override {
        print("progress", progress.title, progress.text, "");
        return true;
    }
    bool pauseProgress(const UserProgress& progress) override {
        std::optional<std::string> answer = next();
        bool cancelled = answer && equalsNoCase(*answer, "cancel");
        print("pause-progress", progress.title, progress.text, cancelled ? "cancel" : answer ? *answer : "continue (default)");
        return cancelled;
    }
    void closeProgress() override { print("close-progress", "", "", ""); }
    void showGenerationProgress(bool show, const std::string& text) override {}
    WindowAnswer openDialogWindow(FileInfo* sheet, int dialogIndex) override {
        return window("open-window", sheet->dialogs[static_cast<size_t>(dialogIndex)].name.str());
    }
    WindowAnswer openListWindow(FileInfo*, ListWindow* list) override { return window("open-window", list->name.str()); }
    // The tool has no windows: every list counts as shown in one.
    WindowAnswer raiseListWindow(FileInfo*, ListWindow* list) override { return window("open-window", list->name.str()); }
    void notesChanged(FileInfo* sheet) override { print("notes", sheet->name.str(), sheet->notes, ""); }
    WindowAnswer insertItem(FileInfo*, ListWindow* list, const std::string& category) override {
        return window("insert-item", list->name.str() + (category.empty() ? "" : ":" + category));
    }
    WindowAnswer editItem(FileInfo*, ListWindow*, ListItem* item) override { return window("edit-item", item->name); }
    WindowAnswer showRequirements(FileInfo*, ListWindow*, ListItem* item) override {
        return window("show-requirements", item->name);
    }
    WindowAnswer showAllRequirements(FileInfo* sheet) override { return window("check-requirements", sheet->name.str()); }
    int setValue(const SetValueRequest& request) override { return pick("set-value", request.prompt, request.values); }

private:
    // A window answer: "ok" (the default) done, "cancel" cancelled, "none" not available.
    WindowAnswer window(const char* kind, const std::string& name) {
        // Opening a window asks nothing of the user: it takes no answer.
        if (std::string_view(kind) == "open-window") {
            print(kind, "", name, "");
            return WindowAnswer::Done;
        }
        std::optional<std::string> answer = next();
        WindowAnswer result = !answer || equalsNoCase(*answer, "ok") ? WindowAnswer::Done
                              : equalsNoCase(*answer, "none")       ? WindowAnswer::NotAvailable
                                                                    : WindowAnswer::Cancelled;
        print(kind, "", name, answer ? *answer : "ok (default)");
        return result;
    }
    std::optional<std::string> next() {
        if (answers_.empty())
            return std::nullopt;
        std::string answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    // An answer names a choice by its text, or by its number from 0.
    static int indexOf(const std::vector<std::string>& choices, const std::string& answer) {
        for (size_t i = 0; i < choices.size(); ++i)
            if (choices[i] == answer)
                return static_cast<int>(i);
        try {
            size_t used = 0;
            int index = std::stoi(answer, &used);
            if (used == answer.size() && index >= 0 && index < static_cast<int>(choices.size()))
                return index;
        } catch (...) {
        }
        return -1;
    }
    int pick(const char* kind, const std::string& caption, const std::vector<std::string>& choices) {
        std::optional<std::string> answer = next();
        int index = answer ? indexOf(choices, *answer) : -1;
        print(kind, caption, "", index >= 0 ? choices[static_cast<size_t>(index)] : "(cancel)");
        return index;
    }
    static void print(const char* kind, const std::string& caption, const std::string& text,
                      const std::string& answer) {
        std::printf("%s\t%s\t%s\t%s\n", kind, escaped(caption).c_str(), escaped(text).c_str(), escaped(answer).c_str());
        std::fflush(stdout);
    }

    std::deque<std::string> answers_;
    Host& outer_;
};

struct Options {
    std::string source;
    std::string sheet;
    std::string templateFile;
    std::string answers;
    std::string save;
    std::string into;
    std::string script;
};

bool parseOptions(const std::vector<std::string>& args, Options& options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string* slot = arg == "--source"     ? &options.source
                            : arg == "--sheet"    ? &options.sheet
                            : arg == "--template" ? &options.templateFile
                            : arg == "--answers"  ? &options.answers
                            : arg == "--save"     ? &options.save
                            : arg == "--into"     ? &options.into
                                                  : nullptr;
        if (slot && i + 1 < args.size())
            *slot = args[++i];
        else if (!slot && !arg.starts_with("--") && options.script.empty())
            options.script = arg;
        else
            return false;
    }
    return !options.script.empty() && (options.sheet.empty() || options.templateFile.empty());
}

std::optional<std::deque<std::string>> readAnswers(const std::string& path) {
    std::deque<std::string> answers;
    if (path.empty())
        return answers;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        answers.push_back(line);
    }
    return answers;
}

using SheetPointer = std::unique_ptr<FileInfo, void (*)(FileInfo*)>;

SheetPointer emptySheet() {
    SheetPointer empty(new FileInfo, freeSheet);
    if (!initFileInfo(*empty))
        return SheetPointer(nullptr, freeSheet);
    empty->kind = FileCharacterSheet;
    empty->name = "Untitled";
    return empty;
}

// The sheet the script runs on: read from a file, or an empty one.
SheetPointer openSheet(const Options& options) {
    const std::string& file = options.sheet.empty() ? options.templateFile : options.sheet;
    if (!file.empty())
        return loadSheetFile(file);
    return emptySheet();
}

int runScript(const std::vector<std::string>& args) {
    Options options;
    if (!parseOptions(args, options)) {
        std::fputs(Usage, stderr);
        return ExitUsage;
    }
    std::optional<std::deque<std::string>> answers = readAnswers(options.answers);
    if (!answers) {
        std::fprintf(stderr, "scrivan-tool script: '%s' could not be read\n", options.answers.c_str());
        return 1;
    }
    // Without a source directory the script's own folder serves, and names are taken from there.
    std::string scriptName = options.script;
    if (options.source.empty()) {
        size_t slash = scriptName.find_last_of("/\\");
        options.source = slash == std::string::npos ? "." : scriptName.substr(0, slash);
        scriptName = fileNamePart(scriptName);
    }
    AnsweringHost answering(std::move(*answers), host());
    Host* previous = setHost(&answering);
    ScriptInteraction* previousInteraction = setScriptInteraction(&answering);
    setSourceDirectory(options.source);
    installGameSystemHooks();
    installCoreServices();
    scanGameSystemPreferences();  // as at the program's start: the scripts see the declared parameters
    int status = 1;
    {
        SheetPointer sheet = openSheet(options);
        if (!sheet) {
            std::fprintf(stderr, "scrivan-tool script: the sheet could not be read\n");
        } else {
            int isOnNew = options.templateFile.empty() ? 0 : 1;
            if (isOnNew)
                sheet->flags |= SheetNew;
            // As the program opens a sheet: its load script runs first (a failure leaves the sheet open).
            initSheetScript(sheet.get());
            SheetPointer converted = options.into.empty() ? SheetPointer(nullptr, freeSheet) : loadSheetFile(options.into);
            if (!options.into.empty() && !converted) {
                std::fprintf(stderr, "scrivan-tool script: the template '%s' could not be read\n", options.into.c_str());
            } else if (converted) {
                converted->flags |= SheetNew;
                initSheetScript(converted.get());
                // A sheet converted reports what stayed unconverted; a generation from a template does not,
                // as Generate Character does not.
                bool report = !options.sheet.empty();
                status = runConversionScript(sheet.get(), converted.get(), scriptName, report, nullptr, 1) ? 0 : 1;
                sheet = std::move(converted);
            } else {
                status = runScriptFile(sheet.get(), scriptName, isOnNew) ? 0 : 1;
            }
            if (!options.save.empty() && !saveSheet(*sheet, options.save)) {
                std::fprintf(stderr, "scrivan-tool script: '%s' could not be written\n", options.save.c_str());
                status = 1;
            }
        }
    }
    freeAllGameSystems();
    setScriptInteraction(previousInteraction);
    setHost(previous);
    return status;
}

const ToolVerbRegistrar registrar{
    "script",
    "script [--source DIR] [--sheet FILE | --template FILE] [--into TEMPLATE] [--answers FILE] [--save OUT] SCRIPT   "
    "run a script file (with --into a conversion into a new sheet of the template), printing every message and "
    "dialog and its answer",
    runScript};

}  // namespace
}  // namespace scrivan::tool
