// Documents opened and printed by their programs: the desktop opens them, the system's print
// command prints them. The file is always one argument, never part of a command line.
#include "gui/platform/shell_execute.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "print/auxiliary_files.h"

namespace scrivan {
namespace {

// Decides whether a document may be handed on, finds what handles it and starts that. A caller
// asks documentRefusal first, then findAssociatedProgram, then passes the name found to
// shellExecute, which does not repeat the earlier checks. The lookup and the start each go to an
// installed replacement when there is one, and to the system functions here otherwise. Both
// replacements live in function statics, so they are shared by the whole program.
ShellRunner& runner() {
    static ShellRunner installed;
    return installed;
}

ProgramFinder& finder() {
    static ProgramFinder installed;
    return installed;
}

// The system's print command, which takes documents of the common kinds.
std::optional<QString> printCommand() {
    // The first command found wins, so lpr is used only where lp is absent.
    for (const char* name : {"lp", "lpr"}) {
        QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return std::nullopt;
}

// The desktop's opener: on Linux the desktop's own program, elsewhere the shell itself.
std::optional<QString> desktopOpener(const QString& path) {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    Q_UNUSED(path);
    // Only a name to show that an opener exists; runWithSystem does not use the program when
    // opening.
    return QStringLiteral("desktop");
#else
    QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // The default type is Qt's answer for a file it cannot classify; such a file counts as having
    // no program.
    if (opener.isEmpty() || !type.isValid() || type.isDefault())
        return std::nullopt;
    return opener;
#endif
}

int runWithSystem(const QString& program, const QString& verb, const QString& path, const QString& workingFolder) {
    // The path is a separate list element, so spaces or quotes in it are not parsed. 0 means the
    // command was started, not that the page was printed.
    if (verb == QLatin1String("print"))
        return QProcess::startDetached(program, {path}, workingFolder) ? 0 : 2;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())) ? 0 : 2;
}

// Types whose files run rather than show.
bool runsAsProgram(const QMimeType& type) {
    static const char* const Runnable[] = {"application/x-executable",    "application/x-sharedlib",
                                           "application/x-shellscript",   "application/x-desktop",
                                           "application/x-ms-dos-executable", "application/x-msdownload",
                                           "application/x-msi",           "application/x-ms-shortcut",
                                           "application/java-archive",    "text/x-python",
                                           "application/x-perl",          "application/x-ruby"};
    // inherits() also matches types derived from a listed one, so variants need no entry of their
    // own.
    for (const char* runnable : Runnable)
        if (type.inherits(QLatin1String(runnable)))
            return true;
    return false;
}

}  // namespace

QString documentRefusal(const QString& path) {
    QFileInfo file(path);
    std::string byName = documentKindRefusal(file.fileName().toStdString());
    if (!byName.empty())
        return QString::fromStdString(byName);
    QMimeDatabase types;
    // The type is judged by name and then by contents, and either can refuse. A shell script
    // renamed notes.txt passes the first round as plain text, but its "#!/bin/sh" line gives it
    // away in the second.
    for (QMimeDatabase::MatchMode mode : {QMimeDatabase::MatchExtension, QMimeDatabase::MatchContent}) {
        QMimeType type = types.mimeTypeForFile(file, mode);
        if (type.isValid() && runsAsProgram(type))
            return QStringLiteral("its contents are of a kind that runs as a program (%1)").arg(type.name());
    }
    return QString();
}

ProgramFinder setProgramFinder(ProgramFinder replacement) {
    // The old finder is handed back so that the caller can reinstall it; an empty one brings back
    // the system lookup.
    ProgramFinder previous = std::move(finder());
    finder() = std::move(replacement);
    return previous;
}

std::optional<QString> findAssociatedProgram(const QString& path, const QString& verb) {
    if (finder())
        return finder()(path, verb);
    return verb == QLatin1String("print") ? printCommand() : desktopOpener(path);
}

ShellRunner setShellRunner(ShellRunner replacement) {
    ShellRunner previous = std::move(runner());
    runner() = std::move(replacement);
    return previous;
}

int shellExecute(const QString& program, const QString& verb, const QString& path, const QString& workingFolder) {
    if (runner())
        return runner()(program, verb, path, workingFolder);
    return runWithSystem(program, verb, path, workingFolder);
}

}  // namespace scrivan
