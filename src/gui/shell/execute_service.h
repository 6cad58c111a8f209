// The frame's side of the execute-string service: the local server started with the frame, the
// four commands it runs (FileOpen for the program's own kinds of file and the converters' inputs),
// and the second start of the program, which forwards its files to the running one.
#pragma once

#include <QString>
#include <functional>
#include <vector>
#include <memory>
#include <string>

#include "gui/platform/local_server.h"

namespace scrivan {

class FrameWindow;
struct CommandLine;

// Runs a request of the service at the frame (an execute string, or a second start's hand-over of
// one path) and answers it through the reply, once: true when the whole of it was processed. A
// request whose first file is refused (missing, unreadable, of no kind of the program's, its path
// too long) is answered at once and its message shown once the program is free. Any other request
// that must wait (a question or a dialog stands, a command or script holds a sheet) runs once
// nothing holds it and is answered then; it runs only while its answer is still wanted, so that a
// program ending meanwhile drops it unanswered and its start opens the files itself.
void runFrameRequest(FrameWindow* frame, const std::string& text, const ExecuteReply& reply);
// The same with nobody to answer: true when the whole string was processed or waits to run.
bool runFrameExecuteString(FrameWindow* frame, const std::string& text);
// The service's runner for the frame's requests.
ExecuteRunner frameRequestRunner(FrameWindow* frame);
// FileOpen: its folder becomes the current folder and the file opens as File > Open would open it;
// a converter's input is converted but answers false; a file of no kind of the program's is
// refused ("The file '%s' is not a recognized file type.").
bool executeOpenFile(FrameWindow* frame, const std::string& path);

// Starts the service for the frame; null when another program of this user already serves.
std::unique_ptr<ExecuteServer> startExecuteService(FrameWindow* frame);

// How a start settled with the program already running, if any.
struct StartClaim {
    bool serves = false;       // this start holds the service's name: it is the program
    bool handedOver = false;   // its files went to the running program, and this start is to end
    bool acknowledged = true;  // the running program took every file handed over
    // The files this start opens itself: when it serves, those the running program did not take.
    std::vector<std::string> ownFiles;
};

// A start settles who opens its files. It tries to claim the name (a claim left by a program that
// ended is taken over) and serves if it can; otherwise, with files (and without "/d" or "/p"), it
// hands them to the program holding the name, one request per file, whatever the path holds. A
// program that holds the name but does not listen yet is tried again after a pause, a bounded
// number of times; one that goes before answering (or drops the request unrun as it ends) leaves
// its claim to be taken again, from the start, and the files it did not take open here. With
// neither a claim nor a hand-over the start runs on its own.
// claim takes the name; pause waits a little before the next try.
StartClaim claimOrHandOver(const CommandLine& line, const std::function<bool()>& claim,
                           const QString& serverName = executeServerName(),
                           const std::function<void()>& pause = {});

// How many times a start tries before it runs on its own.
inline constexpr int HandOverTries = 100;

}  // namespace scrivan
