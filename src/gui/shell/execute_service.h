// The frame's side of the execute-string service: the local server started with the frame, the
// four commands it runs (FileOpen for the program's own kinds of file and the converters' inputs),
// and the second start of the program, which forwards its files to the running one.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "gui/platform/local_server.h"

namespace scrivan {

class FrameWindow;
struct CommandLine;

// Runs an execute string at the frame; true when the whole string was processed.
bool runFrameExecuteString(FrameWindow* frame, const std::string& text);
// FileOpen: its folder becomes the current folder and the file opens as File > Open would open it;
// a converter's input is converted but answers false; a file of no kind of the program's is
// refused ("The file '%s' is not a recognized file type.").
bool executeOpenFile(FrameWindow* frame, const std::string& path);

// Starts the service for the frame; null when another program of this user already serves.
std::unique_ptr<ExecuteServer> startExecuteService(FrameWindow* frame);

// A start with files (and without "/d" or "/p") hands them to the running program, one request
// per file: true when a running program took them, and this start is to end.
bool forwardToRunningProgram(const CommandLine& line, const QString& serverName = executeServerName());

}  // namespace scrivan
