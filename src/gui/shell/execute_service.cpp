// The execute-string service of the frame.
#include "gui/shell/execute_service.h"

#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "base/messages.h"
#include "base/text.h"
#include "files/command_line.h"
#include "files/execute_string.h"
#include "files/files.h"
#include "files/path_parts.h"
#include "files/paths.h"
#include "gui/platform/command_ids.h"
#include "gui/platform/idle_requests.h"
#include "gui/platform/local_server.h"
#include "gui/shell/document_opening.h"
#include "gui/shell/frame_window.h"
#include "gui/windows/mdi_child.h"
#include "gui/windows/sheet_windows.h"
#include "script/converters.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// FilePrint: a character sheet or template prints through its print template, a sheet of kind 6
// with its own filter; other windows do nothing.
void printActive(FrameWindow* frame, MdiChild* child) {
    if (!child || !child->sheet())
        return;
    int kind = child->sheet()->kind;
    // The command prints the active window: the one aimed at, made active again if need be.
    if (child != frame->activeChild())
        raiseChildWindow(child);
    if (kind == FileCharacterSheet || kind == FileCharacterTemplate)
        frame->onCommand(CmdPrintThroughTemplate);
    else if (kind == 6)
        frame->onCommand(CmdPrintWithFilter);
}

}  // namespace

bool executeOpenFile(FrameWindow* frame, const std::string& path) {
    std::string shown = path;
    if (std::optional<std::string> folder = splitDirectory(path, MaxPathChars + 1)) {
        changeDirectory(*folder);
        shown = splitFileName(path, MaxPathChars + 1).value_or(path);
    }
    // A converter's input is converted; the request counts as failed all the same, as the open
    // dispatcher answers for a conversion.
    if (findConverter(path)) {
        openDocument(frame, path, shown, nullptr, false);
        return false;
    }
    if (!isOwnDocumentKind(path)) {
        showMessage("The file '%s' is not a recognized file type.", shown.c_str());
        return false;
    }
    return openDocument(frame, path, shown, nullptr, false);
}

namespace {

// Why a file handed over is refused before anything of it runs, if that can be known now.
enum class Refusal { None, NoPath, TooLong, CannotOpen, NotOwnKind };

Refusal refusalOf(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1)
        return Refusal::NoPath;
    const std::string& path = arguments.front();
    if (utf8Length(path) >= MaxExecutePathChars)
        return Refusal::TooLong;
    // A converter's input is converted (and answers that it failed) however it goes.
    if (findConverter(path))
        return Refusal::None;
    if (getFileKind(fromFsPath(locateFile(path)), nullptr, 0, nullptr) == FileCannotOpen)
        return Refusal::CannotOpen;
    return isOwnDocumentKind(path) ? Refusal::None : Refusal::NotOwnKind;
}

// Says what opening the file would have said: the file's folder becomes the current folder, as
// for an open, and the message names the file.
void tellRefusal(const std::string& path, Refusal refusal) {
    if (refusal == Refusal::TooLong) {
        // As File > Open says of a path longer than a path may be.
        showMessage("Names too long");
        return;
    }
    std::string shown = path;
    if (std::optional<std::string> folder = splitDirectory(path, MaxPathChars + 1)) {
        changeDirectory(*folder);
        shown = splitFileName(path, MaxPathChars + 1).value_or(path);
    }
    if (refusal == Refusal::CannotOpen)
        reportFileNotOpened(path, shown);
    else if (refusal == Refusal::NotOwnKind)
        showMessage("The file '%s' is not a recognized file type.", shown.c_str());
}

// The window that FilePrint and FileClose act on: the active one; for a request that waited, the
// window active when it came (until a file of the string opens), and none once that window has gone.
struct Aim {
    bool kept = false;
    QPointer<MdiChild> child;
};

void runFrameRequestAt(FrameWindow* frame, const std::string& text, const ExecuteReply& reply, Aim aim) {
    std::optional<std::vector<ExecuteGroup>> groups = parseServiceRequest(text);
    if (!groups) {
        reply(false);
        return;
    }
    // A request whose first file is refused has no effect but its message: it is answered at once,
    // before the message, so that its start ends whether the user reads the message now or later.
    if (!groups->empty() && equalsNoCase(groups->front().command, "FileOpen")) {
        const std::vector<std::string>& arguments = groups->front().arguments;
        if (Refusal refusal = refusalOf(arguments); refusal != Refusal::None) {
            reply(false);
            if (refusal == Refusal::NoPath)
                return;
            std::string path = arguments.front();
            runWhenIdle(frame, [path, refusal] { tellRefusal(path, refusal); });
            return;
        }
    }
    // Inside a question or while a command or script holds a sheet, the request waits: run now it
    // could close the window or free the sheet that the command asking is still using. It is
    // answered once it has run; it runs only while its answer is still wanted, so a program that
    // ends meanwhile drops it unanswered and its start opens the files itself.
    if (requestsMustWait()) {
        if (!aim.kept)
            aim = Aim{true, frame->activeChild()};
        runWhenIdle(frame, [frame, text, reply, aim] {
            if (reply.awaited())
                runFrameRequestAt(frame, text, reply, aim);
        });
        return;
    }
    // A file the string opens is the active window from then on, for the groups after it.
    auto aimed = std::make_shared<Aim>(std::move(aim));
    auto target = [frame, aimed]() -> MdiChild* {
        if (!aimed->kept)
            return frame->activeChild();
        MdiChild* child = aimed->child;
        return child && !child->isDestroyed() ? child : nullptr;
    };
    ExecuteActions actions;
    actions.openFile = [frame, aimed](const std::string& path) {
        bool opened = executeOpenFile(frame, path);
        aimed->kept = false;
        return opened;
    };
    // As File > Open says of a path longer than a path may be.
    actions.pathTooLong = [](const std::string&) { showMessage("Names too long"); };
    actions.printActive = [frame, target] { printActive(frame, target()); };
    // Closing waits for the rest of the string (and for any question that string raised).
    actions.exitProgram = [frame] {
        QTimer::singleShot(0, frame, [frame] { runWhenIdle(frame, [frame] { frame->close(); }); });
    };
    actions.closeActive = [target] {
        if (MdiChild* child = target())
            QTimer::singleShot(0, child, [child] { runWhenIdle(child, [child] { child->closeIfAgreed(); }); });
    };
    reply(runServiceRequest(text, actions));
}

}  // namespace

void runFrameRequest(FrameWindow* frame, const std::string& text, const ExecuteReply& reply) {
    runFrameRequestAt(frame, text, reply, Aim{});
}

bool runFrameExecuteString(FrameWindow* frame, const std::string& text) {
    auto answer = std::make_shared<std::optional<bool>>();
    runFrameRequest(frame, text, ExecuteReply([answer](bool done) { *answer = done; }, {}, {}));
    return answer->value_or(true);
}

ExecuteRunner frameRequestRunner(FrameWindow* frame) {
    return [frame](const std::string& text, const ExecuteReply& reply) { runFrameRequest(frame, text, reply); };
}

std::unique_ptr<ExecuteServer> startExecuteService(FrameWindow* frame) {
    auto server = std::make_unique<ExecuteServer>(frameRequestRunner(frame));
    if (!server->listen())
        return nullptr;
    return server;
}

StartClaim claimOrHandOver(const CommandLine& line, const std::function<bool()>& claim, const QString& serverName,
                           const std::function<void()>& pause) {
    StartClaim result;
    bool forward = !line.files.empty() && !line.openNothing && !line.print;
    if (!forward) {
        result.ownFiles = line.files;
        result.serves = claim();
        return result;
    }
    // Relative to this start's folder, not the running program's, even for a name that is missing.
    for (const std::string& file : line.files)
        result.ownFiles.push_back(QFileInfo(QString::fromStdString(file)).absoluteFilePath().toStdString());
    // Each file in a request of its own: one that is refused or converted (a failure for the
    // request) does not keep the files after it from opening.
    size_t next = 0;
    for (int tries = 0; tries < HandOverTries; ++tries) {
        if (claim()) {
            result.serves = true;
            result.ownFiles.erase(result.ownFiles.begin(), result.ownFiles.begin() + static_cast<std::ptrdiff_t>(next));
            result.handedOver = false;
            return result;
        }
        bool retry = false;
        while (next < result.ownFiles.size() && !retry) {
            Delivery delivery = deliverExecuteString(handOverRequest(result.ownFiles[next]), 5000, serverName);
            if (delivery == Delivery::NoServer || delivery == Delivery::Lost) {
                retry = true;
                break;
            }
            result.acknowledged = result.acknowledged && delivery == Delivery::Acknowledged;
            result.handedOver = true;
            ++next;
        }
        if (!retry) {
            result.ownFiles.clear();
            return result;
        }
        // The name's holder lives but does not listen yet, or went: wait a little and try again.
        if (pause)
            pause();
        else
            QThread::msleep(50);
    }
    // A holder that never listens: the files not handed over are opened here rather than lost.
    result.ownFiles.erase(result.ownFiles.begin(), result.ownFiles.begin() + static_cast<std::ptrdiff_t>(next));
    result.handedOver = false;
    return result;
}

}  // namespace scrivan
