// Handing a document to the program the desktop associates with it, to open or to print, as the
// print driver and the auxiliary-files dialog do: the program is looked up first (none: the caller
// says so), then asked with the verb. Tests replace the runner to see what would be started.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace scrivan {

// Why the file is not handed to another program, or empty when it may be: its name must be of a
// document kind (documentKindRefusal), and its contents, where the platform tells their type,
// must not be a program, a script or a desktop launcher whatever the name says.
QString documentRefusal(const QString& path);

// What opens or prints the file ("open" or "print"): a program's name, or nothing when there is none.
std::optional<QString> findAssociatedProgram(const QString& path, const QString& verb);
using ProgramFinder = std::function<std::optional<QString>(const QString& path, const QString& verb)>;
ProgramFinder setProgramFinder(ProgramFinder finder);

// Starts the program on the file with the verb in the working folder; 0 when it started, else the
// failure code that the message shows.
using ShellRunner = std::function<int(const QString& program, const QString& verb, const QString& path,
                                      const QString& workingFolder)>;
ShellRunner setShellRunner(ShellRunner runner);
int shellExecute(const QString& program, const QString& verb, const QString& path, const QString& workingFolder);

}  // namespace scrivan
