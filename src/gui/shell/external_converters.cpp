// The Convert driver, File > Convert and the runs of external converter programs.
#include "gui/shell/external_converters.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryFile>

#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/string_table.h"
#include "files/path_parts.h"
#include "files/recent_files.h"
#include "files/paths.h"
#include "gui/dialogs/conversion_template_dialog.h"
#include "gui/dialogs/progress_windows.h"
#include "gui/platform/command_registry.h"
#include "gui/shell/document_opening.h"
#include "gui/windows/dialog_surface.h"
#include "gui/windows/list_views.h"
#include "gui/windows/sheet_commands.h"
#include "gui/windows/sheet_window.h"
#include "gui/windows/sheet_windows.h"
#include "script/converters.h"
#include "script/script_runs.h"
#include "script/sheet_conversion.h"
#include "sheet/records.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// Converts a sheet into a new sheet window made from a template, and brings in another program's
// file by way of an external converter. runConverter gives the converter two temporary files, one
// for its output and one for its error text, reads the output into a sheet it holds itself, and
// passes that sheet to convertSheet. convertSheet opens the template, fills the new sheet by
// script or plain copy, and returns its window. The menu command enters at convertSheet directly,
// with the sheet of its context as the source. Failure comes back as false or null.
constexpr const char* ConversionError = "Conversion Error";

// Text that comes from outside belongs in detail, with "%s" as the format, so that a percent sign
// in it is not read as a format directive.
void conversionError(const char* format, const std::string& detail = std::string()) {
    showMessageBox(ConversionError, MsgIconWarning, format, detail.c_str());
}

// Runs the script, or without one copies what carries over as it is.
bool fillConvertedSheet(FileInfo* source, FileInfo* destination, const std::string& scriptName) {
    if (!scriptName.empty())
        return runConversionScript(source, destination, scriptName, true, nullptr, 1) != 0;
    // The copies take the destination first, while the script run above takes the source first.
    // The first copy that fails stops the rest, and convertSheet then discards the half-filled
    // window.
    return copySheetData(destination, source) && copyAllDialogs(destination, source) &&
           copyAllLists(destination, source);
}

// Read at each conversion: a changed setting holds from the next one.
int conversionWaitMilliseconds() {
    auto key = openProgramKey();
    int seconds = readSetting(key.get(), setting::ConversionWait);
    // Zero or a negative setting falls back to the default, so the wait is not cut to nothing; a
    // setting of 30 gives 30000 ms.
    return (seconds > 0 ? seconds : setting::ConversionWait.defaultValue) * 1000;
}

// A file created exclusively in the temporary folder, closed so that the converter can write it,
// and removed when the run ends.
bool makeTemporary(QTemporaryFile& file, const char* prefix) {
    QString folder = QString::fromStdString(getTempFolder());
    // Qt replaces the six X's with characters that make the name unique. The final name is known
    // only after open, so fileName must be asked for after this function succeeds.
    file.setFileTemplate(QDir(folder).filePath(QString::fromLatin1(prefix) + QStringLiteral("XXXXXX")));
    if (!file.open())
        return false;
    file.close();
    return true;
}

// The first line of the error file, at most 255 bytes; empty when it cannot be read.
std::string firstErrorLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::string();
    // Trimming drops the line ending. A blank first line thus comes back empty, and runProgram
    // shows its general message instead.
    QByteArray line = file.readLine(256).trimmed();
    return line.toStdString();
}

// Starts the program and waits for it; false after the message of its failure.
bool runProgram(const Converter& converter, const std::string& path, const QString& output, const QString& errors) {
    QString program = QFileInfo(QString::fromStdString(converterProgramPath(converter))).absoluteFilePath();
    QProcess process;
    process.setProgram(program);
    // The order is what a converter program relies on: input file, output file, error file. Each
    // is passed as one argument, so a path with spaces needs no quotes.
    process.setArguments({QString::fromStdString(path), output, errors});
    // With the null device on all three streams, a converter that reads its input meets the end at
    // once, and its console output goes nowhere. Its error text is taken from the error file
    // alone.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::NotOpen);
    if (!process.waitForStarted()) {
        showMessageBox(ConversionError, MsgIconWarning, "Unable to start conversion application, %s\r\n%s",
                       converter.application.c_str(), process.errorString().toStdString().c_str());
        return false;
    }
    // This blocks the calling thread until the program ends or the time is up.
    if (!process.waitForFinished(conversionWaitMilliseconds())) {
        process.kill();
        // The kill takes effect a little later; the short wait lets the process go before the
        // caller's temporary files are removed.
        process.waitForFinished(1000);
        conversionError("The conversion utility, %s, is not responding in a timely fashion.", converter.application);
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::string line = firstErrorLine(errors);
        conversionError("%s", line.empty() ? "An error occurred converting the character sheet." : line);
        return false;
    }
    return true;
}

// The converted sheet takes the place of the file it came from: its folder and name with ".chr".
void nameAfterSource(FileInfo* sheet, const std::string& path) {
    QFileInfo source(QString::fromStdString(path));
    // Only the last extension is replaced: "Bob.old.dat" becomes "Bob.old.chr".
    QString name = source.completeBaseName() + QStringLiteral(".chr");
    sheet->path = QDir(source.absolutePath()).filePath(name).toStdString();
    sheet->name = name.toStdString();
    sheet->flags &= ~SheetNew;
    markConvertedSheet(sheet);
    retitleSheetWindows(sheet);
}

}  // namespace

SheetWindow* convertSheet(QWidget* owner, FileInfo* source, std::string templateName, std::string scriptName) {
    if (!source)
        return nullptr;
    // Only a missing template name brings up the dialog. An empty script name beside a given
    // template is valid and means a plain copy.
    if (templateName.empty()) {
        ConversionChoice choice{source->templateName.str(), scriptName, source->level};
        if (!chooseConversionTemplate(owner, choice))
            return nullptr;
        templateName = choice.templateName;
        scriptName = choice.scriptName;
    }
    std::string located = fromFsPath(locateFile(joinPath(sourceDirectory(), templateName)));
    if (!QFileInfo(QString::fromStdString(located)).isFile()) {
        showMessageId(MsgIconWarning, StrCantOpenSheet, templateName.c_str());
        return nullptr;
    }
    SheetWindow* window = openSheetWindow(located, makeUntitledName(), true, FileCharacterSheet);
    if (!window)
        return nullptr;
    bool filled = false;
    {
        // The block ends the progress window before the result is acted on, whether the fill
        // worked or not.
        GenerationProgressWindow progress(owner, QStringLiteral("Converting character sheet..."));
        progress.show();
        filled = fillConvertedSheet(source, window->sheet(), scriptName);
    }
    if (!filled) {
        window->destroyWindow();
        return nullptr;
    }
    markModified(window->sheet(), 1);
    // The window was made from the template before the run filled the sheet: it shows the sheet now.
    showSheetFieldValues(window->sheet());
    refreshSheetListViews(window->sheet());
    reopenSheetWindows(window->sheet());
    return window;
}

bool runConverter(QWidget* owner, const std::string& path, const Converter& converter) {
    QTemporaryFile output;
    QTemporaryFile errors;
    // Both files are removed as these objects go out of scope, on the early returns too.
    if (!makeTemporary(output, "qr") || !makeTemporary(errors, "er"))
        return false;
    if (!runProgram(converter, path, output.fileName(), errors.fileName()))
        return false;
    std::string outputPath = output.fileName().toStdString();
    int kind = getFileKind(outputPath, nullptr, 0, nullptr);
    if (kind != FileCharacterSheet && kind != FileCharacterTemplate) {
        conversionError("The external character sheet converter produced an unrecognizable file format.\r\n"
                        "This character sheet cannot be opened.");
        return false;
    }
    // The sheet read here is only lent to convertSheet and is discarded on return; what stays open
    // is the new sheet.
    OwnedSheet read(new FileInfo, discardOpenSheet);
    if (!readSheetFile(*read, toFsPath(outputPath))) {
        showMessageId(MsgIconWarning, StrCantOpenSheet, outputPath.c_str());
        return false;
    }
    read->path = outputPath;
    read->name = QFileInfo(output.fileName()).fileName().toStdString();
    // The converter's own template goes before the one the file names. If both are empty,
    // convertSheet asks the user.
    std::string templateName = converter.templateName.empty() ? read->templateName.str() : converter.templateName;
    SheetWindow* window = convertSheet(owner, read.get(), templateName.substr(0, 64), converter.script);
    if (!window)
        return false;
    // The recent list gets the file the user chose, not the temporary output, and only once the
    // conversion has worked.
    recentFiles().add(path);
    nameAfterSource(window->sheet(), path);
    return true;
}

void installConvertCommands() {
    // Empty names make convertSheet ask for both. The command counts as handled even when the user
    // cancels.
    registerCommand(CmdConvert, {[](const CommandContext& context) {
                                     convertSheet(context.frame, context.sheet, std::string(), std::string());
                                     return true;
                                 },
                                 {}, true});
}

}  // namespace scrivan
