// The program's start and end: the settings read at start (the frame's place, the source
// directory, the current game system and folder, the recent files), the frame with its
// accelerators, the core wired to the source directory with the data sheets loaded behind their
// splash, the command line; and at the end the settings written back and everything released.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QRect>

class QIcon;
class QWidget;

namespace scrivan {

class FrameWindow;

// The frame's place from "screenPos" (none: the system chooses) and "maximized".
struct FramePlacement {
    bool stored = false;
    QRect rect;
    bool maximized = false;
};
// "screenPos" as stored, corrected into the screen: an x below 0 or beyond the screen's width
// less 40 becomes 0, a y below 0 or beyond its height less 60 becomes 0.
FramePlacement readFramePlacement(const QSize& screen);

// The source directory when the settings name none: the packed sample when the program runs from
// its build tree, the installed sample beside an installed program, else the program directory.
std::string defaultSourceDirectory(const std::string& programDirectory);
// The settings a fresh machine needs to find the sample's data sheets, from the sample's seed
// ("sample.ini" in the source directory); settings already present stay as they are.
void seedSampleSettings(const std::string& sourceDirectory);

struct StartOptions {
    std::string programDirectory;
    std::vector<std::string> arguments;  // the command line without the program's name
    // Told the frame as soon as it exists (the host centres its messages and splash over it).
    std::function<void(QWidget*)> frameCreated;
    // Serve the execute strings of later starts (the program does; tests do not).
    bool executeService = false;
};

// Everything up to the message loop. The frame is shown; the caller owns it.
std::unique_ptr<FrameWindow> startShell(const StartOptions& options);
// What the frame's end does: the die roller and any other window without a parent closed, settings
// written, recent files saved, game systems, skins, catalogue and listed files released, and the
// end of the program's event loop posted.
void shutDownShell(FrameWindow& frame);

// The program's event loop, the top-level one: it ends when the frame closes (shutDownShell posts
// the end), whatever window is left. Its status.
int runProgramLoop();

// The program's icon (our own drawing, in three sizes).
QIcon programIcon();

// The whole program: start, loop, end.
int runScrivan(int argc, char** argv);

}  // namespace scrivan
