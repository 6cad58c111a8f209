// The frame's side of the execute-string service: the local server started with the frame, the
// four commands it runs (FileOpen only for the program's own kinds of file), and the second start
// of the program, which forwards its files to the running one.
#pragma once

#include <memory>
#include <string>

namespace scrivan {

class ExecuteServer;
class FrameWindow;
struct CommandLine;

// Runs an execute string at the frame; true when the whole string was processed.
bool runFrameExecuteString(FrameWindow* frame, const std::string& text);
// FileOpen: its folder becomes the current folder and the file opens as File > Open would open it;
// a file of no kind of the program's is refused ("The file '%s' is not a recognized file type.").
bool executeOpenFile(FrameWindow* frame, const std::string& path);

// Starts the service for the frame; null when another program of this user already serves.
std::unique_ptr<ExecuteServer> startExecuteService(FrameWindow* frame);

// A start with files (and without "/d" or "/p") hands them to the running program: true when a
// running program took them all, and this start is to end.
bool forwardToRunningProgram(const CommandLine& line);

}  // namespace scrivan
