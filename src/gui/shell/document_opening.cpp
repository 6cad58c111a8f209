// Opening documents by kind, sheet windows, recent files, drops and the command line.
#include "gui/shell/document_opening.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QProcess>
#include <QTimer>

#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/string_table.h"
#include "base/text.h"
#include "files/command_line.h"
#include "files/files.h"
#include "files/help_files.h"
#include "files/path_parts.h"
#include "files/paths.h"
#include "files/recent_files.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "gui/dialogs/select_item_dialog.h"
#include "gui/platform/idle_requests.h"
#include "gui/platform/run_dialog.h"
#include "gui/print/print_driver.h"
#include "gui/shell/data_sheet_commands.h"
#include "gui/shell/external_converters.h"
#include "gui/windows/details_window.h"
#include "gui/windows/sheet_window.h"
#include "gui/windows/list_window.h"
#include "gui/windows/sheet_windows.h"
#include "gui/windows/print_template_window.h"
#include "gui/windows/text_file_window.h"
#include "script/converters.h"
#include "script/script_runs.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// The program's own extensions: a file of unknown content that carries one opens as text.
bool hasOwnExtension(const std::string& path) {
    // The extensions stand without their dot and are compared without regard to case, so
    // "Hero.CHR" matches "chr".
    static const char* const own[] = {"cds", "chr", "cnv", "cst", "flt", "mds", "mdt",
                                      "pref", "prt", "rules", "scp", "script", "sct"};
    std::string name = splitFileName(path, MaxPathChars + 1).value_or(path);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    // Only what follows the last dot counts: "hero.old.chr" gives "chr". A name that ends in its
    // dot gives an empty extension, which matches none of the list.
    std::string_view extension = std::string_view(name).substr(dot + 1);
    for (const char* candidate : own)
        if (equalsNoCase(extension, candidate))
            return true;
    return false;
}

// The editor of the settings; "notepad.exe" counts as none.
std::string configuredEditor() {
    auto key = openProgramKey();
    std::string editor = readSetting(key.get(), setting::Editor, 128);
    return equalsNoCase(editor, "notepad.exe") ? std::string() : editor;
}

// With an editor configured the file goes to a separate process: the result is true but there is
// no window, so made stays as the caller set it. Callers must not take a true result to mean that
// made is filled.
bool openAsText(const std::string& path, MdiChild** made) {
    std::string editor = configuredEditor();
    if (!editor.empty()) {
        if (!startEditor(editor, path))
            return false;
        // Reached only once the editor has started, so a file it could not be started on is not
        // added here.
        recentFiles().add(path);
        return true;
    }
    TextFileWindow* window = openTextFileWindow(path, splitFileName(path, MaxPathChars + 1).value_or(path));
    if (window && made)
        *made = window;
    return window != nullptr;
}

bool openSheetDocument(const std::string& path, const std::string& displayName, int kind, MdiChild** made) {
    // Checked before anything is read, so that an unreadable file is reported under the name the
    // user knows and no sheet is allocated for it.
    if (!QFileInfo(QString::fromStdString(path)).isReadable()) {
        showMessageId(MsgIconWarning, StrCantOpenSheet, displayName.c_str());
        return false;
    }
    SheetWindow* window = openSheetWindow(path, displayName, false, kind);
    if (!window)
        return false;
    // The main window stands by now. The sheet's other windows follow from the open flags it
    // carries.
    reopenSheetWindows(window->sheet());
    // openSheetWindow cleared the mark before it ran the sheet's script. It is cleared again here
    // so that nothing the script or the reopened windows did leaves a sheet just opened counted as
    // changed.
    markModified(window->sheet(), 0);
    // Raised last, because the windows reopened above came after the main one.
    raiseChildWindow(window);
    if (made)
        *made = window;
    return true;
}

// A data sheet opened as a document is loaded into its game system, replacing one of its name.
bool openDataSheetDocument(const std::string& path) {
    bool loaded = loadDataSheet(path, fileNamePart(path)) != 0;
    dataSheetsChanged();
    return loaded;
}

// "/p": the opened sheet printed through its print template. A data sheet opens into its game
// system, not into a window: it is loaded again keeping its record, whose listing prints in the
// data sheet's own page setup.
void printCommandLineFile(QWidget* frame, MdiChild* made, bool opened, const std::string& path,
                          const std::string& shown) {
    // made is null when the file went to a data sheet, a converter or an outside editor, or failed
    // to open. Those cases go on to the check of the kind below.
    if (FileInfo* sheet = made ? made->sheet() : nullptr) {
        printWithAssociatedFiles(made, sheet, PrintThroughTemplate, nullptr);
        return;
    }
    // openDocument tells only whether it succeeded, so the kind is found again here. A file that
    // did not open is given FileCannotOpen and ends at the message.
    int kind = opened ? getFileKind(fromFsPath(locateFile(path)), nullptr, 0, nullptr) : FileCannotOpen;
    if (kind == FileDataSheet || kind == FileMacroDataSheet) {
        // dataSheet owns the record for the length of this block. The print call gets pointers to
        // it and to its pageInfo, so the record has to outlive that call.
        if (auto dataSheet = loadDataSheetRecord(path, fileNamePart(path))) {
            printWithAssociatedFiles(frame, dataSheet.get(), PrintDataSheet, &dataSheet->pageInfo);
            return;
        }
    }
    showMessage("Cannot print file %s", shown.c_str());
}

}  // namespace

// The editor setting is taken whole as the program, and the path is passed as one argument, so
// spaces in the path do not split it. True means that the process started, not that it could open
// the file.
bool startEditor(const std::string& editor, const std::string& path) {
    if (QProcess::startDetached(QString::fromStdString(editor), {QString::fromStdString(path)}))
        return true;
    showMessage("Unable to start editor on file %s", path.c_str());
    return false;
}

SheetWindow* openSheetWindow(const std::string& path, const std::string& displayName, bool newSheet, int kind) {
    // The limit is in characters, not bytes: a path of exactly MaxPathChars passes even where
    // accented letters make its UTF-8 form longer.
    if (utf8Length(displayName) > MaxPathChars || utf8Length(path) > MaxPathChars) {
        showMessage("Names too long");
        return nullptr;
    }
    // Until the window takes it over, the sheet belongs to this pointer, and each early return
    // below releases it through discardOpenSheet.
    OwnedSheet sheet(new FileInfo, discardOpenSheet);
    showBusyCursor(true);
    int read = readSheetFile(*sheet, locateFile(path));
    showBusyCursor(false);
    if (!read)
        return nullptr;
    // dialogs[0] is the main window's dialog and is read further down without another check, so a
    // sheet with none must stop here.
    if (sheet->dialogCount == 0) {
        showMessageId(MsgIconWarning, StrNoDialogs);
        return nullptr;
    }
    sheet->kind = kind;
    sheet->name = displayName;
    if (newSheet) {
        // A new sheet keeps its display name but no path, so it is not tied to the file it was
        // read from.
        sheet->path = "";
        sheet->flags |= SheetNew;
    } else {
        sheet->path = path;
        sheet->flags &= ~SheetNew;
    }
    if (!sheet->gameSystemName.empty())
        setCurrentGameSystem(sheet->gameSystemName.view());
    // Select Item belongs to the sheet in front until now: an item chosen there after would go
    // into a sheet that is no longer the one in front (File > New and Open, Convert, Generate
    // Character, a converter's file, a sheet opened again, one opened from an item's option).
    letGoOfSelectItem();
    // The window owns the sheet from here on and the local pointer is empty: use window->sheet()
    // below this line.
    auto* window = new SheetWindow(std::move(sheet));
    if (!window->built()) {
        window->destroyWindow();
        return nullptr;
    }
    const DialogWindow& main = window->sheet()->dialogs[0];
    // A stored position of 0, 0 counts as none and is passed as x = -1. One coordinate other than
    // zero is enough to keep it: 0, 40 is passed as it is.
    bool placed = main.placement.x != 0 || main.placement.y != 0;
    placeChildWindow(window, placed ? main.placement.x : -1, main.placement.y);
    // Cleared before the script starts, so a change marked while the script sets up remains marked
    // unless the caller clears it, as openSheetDocument does.
    markModified(window->sheet(), 0);
    initSheetScript(window->sheet());
    window->widget()->setFocus();
    return window;
}

void reopenSheetWindows(FileInfo* sheet) {
    if (!sheet)
        return;
    // Starts at 1 because dialog 0 is the main window, which openSheetWindow has made already.
    for (int i = 1; i < sheet->dialogCount; ++i)
        if (sheet->dialogs[static_cast<size_t>(i)].flags & DialogOpen)
            openDialogWindow(sheet, i);
    if (sheet->flags & SheetNotesOpen)
        openNotesWindow(sheet);
    if (sheet->flags & SheetDetailsOpen)
        openDetailsWindow(sheet);
    for (int i = 0; i < sheet->listCount; ++i)
        if (sheet->lists[static_cast<size_t>(i)].flags & ListOpen)
            openListWindow(sheet, i);
}

bool openDocument(QWidget* asking, const std::string& path, const std::string& displayName, MdiChild** made,
                  bool asText) {
    // Cleared first, so that a failure, a converter or a data sheet leaves the caller a null it
    // can test.
    if (made)
        *made = nullptr;
    // A converter is looked for by the path before the content is examined, and takes the file
    // over entirely. Opening as text skips both this and the detection of the kind.
    if (const Converter* converter = asText ? nullptr : findConverter(path))
        return runConverter(asking, path, *converter);
    showBusyCursor(true);
    int kind = asText ? FileIncludeOrText : getFileKind(fromFsPath(locateFile(path)), nullptr, 0, nullptr);
    // Content that is not recognised is decided by the extension: "house.rules" opens as text,
    // while "house.xyz" is offered to the desktop first and opens as text only if that fails.
    if (kind == FileNotRecognised && hasOwnExtension(path))
        kind = FileIncludeOrText;
    bool opened = false;
    // The cases break rather than return, so that each path reaches the call that ends the busy
    // cursor.
    switch (kind) {
    case FileCannotOpen:
        reportFileNotOpened(path, displayName);
        break;
    case FileNotRecognised:
        opened = host().openWithDesktop(path) || openAsText(path, made);
        break;
    case FileIncludeOrText:
    case FileTextFilter:
    case FileConversionScript: opened = openAsText(path, made); break;
    case FileCharacterSheet:
    case FileCharacterTemplate: opened = openSheetDocument(path, displayName, kind, made); break;
    case FileMacroDataSheet:
    case FileDataSheet: opened = openDataSheetDocument(path); break;
    case FilePrintTemplate:
        if (PrintTemplateWindow* window = openPrintTemplateFile(path, displayName)) {
            opened = true;
            if (made)
                *made = window;
        }
        break;
    default:
        showMessage("The file '%s' is not a recognized file type.", displayName.c_str());
        break;
    }
    showBusyCursor(false);
    return opened;
}

// FileCannotOpen differs from FileNotRecognised, so a file that cannot be opened counts as the
// program's own too. openDocument has a report for that case.
bool isOwnDocumentKind(const std::string& path) {
    int kind = getFileKind(fromFsPath(locateFile(path)), nullptr, 0, nullptr);
    return kind != FileNotRecognised || hasOwnExtension(path);
}

bool fileOpenCommand(QWidget* frame) {
    FileDialogRequest request;
    request.title = loadString(StrOpenSheetTitle);
    std::vector<std::string> parts;
    // The strings come in pairs of description and pattern. An odd one at the end is dropped: five
    // strings give two filters.
    if (loadFilterString(StrOpenFilter, parts))
        for (size_t i = 0; i + 1 < parts.size(); i += 2)
            request.filters.push_back({parts[i], parts[i + 1]});
    // Added to the same list after the program's own filters, so filterIndex below counts through
    // both.
    for (const Converter& converter : converters())
        request.filters.push_back({converter.description, converter.extension});
    // The dialog starts in the current game system's folder under Examples if there is one,
    // otherwise in Examples, and otherwise request.folder is left unset.
    std::string examples = joinPath(sourceDirectory(), "Examples");
    std::string system = joinPath(examples, currentGameSystem());
    if (!currentGameSystem().empty() && QFileInfo(QString::fromStdString(fromFsPath(locateFile(system)))).isDir())
        request.folder = fromFsPath(locateFile(system));
    else if (QFileInfo(QString::fromStdString(fromFsPath(locateFile(examples)))).isDir())
        request.folder = fromFsPath(locateFile(examples));
    request.mustExist = true;
    request.helpContext = 138;
    currentHelpContext = 138;
    FileChoice choice;
    int error = 0;
    if (!runOpenDialog(request, choice, error) || choice.paths.empty()) {
        // No choice with an error of 0 ends quietly. Only another value is reported.
        if (error != 0)
            showMessage("Can't get file name (error %ld)", static_cast<long>(error));
        return false;
    }
    const std::string& path = choice.paths.front();
    std::string shown = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    // The text filter is known by its description alone, so the filter string must keep "Text
    // File" exactly for this choice to force opening as text.
    bool asText = choice.filterIndex >= 0 && static_cast<size_t>(choice.filterIndex) < request.filters.size() &&
                  request.filters[static_cast<size_t>(choice.filterIndex)].description == "Text File";
    return openDocument(frame, path, shown, nullptr, asText);
}

// An index outside the list is ignored. The path is copied out before opening, because openAsText
// can add to this same list while the file is being opened.
void openRecentFile(int index) {
    RecentFiles& files = recentFiles();
    if (index < 0 || index >= files.count())
        return;
    // The stored path whole: opening it says "Names too long" where it is longer than a path may be.
    std::string path = files.at(index);
    std::string shown = splitFileName(path, MaxPathChars + 1).value_or(path);
    openDocument(nullptr, path, shown, nullptr, false);
}

// The files open one after another, and one that fails does not stop those behind it.
void openDroppedFiles(const QStringList& paths) {
    for (const QString& dropped : paths) {
        std::string path = QDir::toNativeSeparators(dropped).toStdString();
        std::string shown = QFileInfo(dropped).fileName().toStdString();
        openDocument(nullptr, path, shown, nullptr, false);
    }
}

void openCommandLineFiles(const CommandLine& line, QWidget* frame, const QString& folder) {
    if (line.openNothing)
        return;
    for (const std::string& file : line.files) {
        // Names are resolved against the folder given, not the current directory, which changes
        // below with each file. With "a/one.chr" and "two.chr", the second is still looked for in
        // the folder itself and not in "a".
        QFileInfo info(QDir(folder), QString::fromStdString(file));
        if (!info.exists()) {
            showMessage("Character sheet %s does not exist", file.c_str());
            continue;
        }
        std::string path = QDir::toNativeSeparators(info.absoluteFilePath()).toStdString();
        changeDirectory(QDir::toNativeSeparators(info.absolutePath()).toStdString());
        MdiChild* made = nullptr;
        bool opened = openDocument(frame, path, info.fileName().toStdString(), &made, false);
        if (line.print)
            printCommandLineFile(frame, made, opened, path, info.fileName().toStdString());
    }
    // The close waits for the event loop and then for runWhenIdle, so it does not happen inside
    // this call. It follows even if a file could not be printed. With frame as the timer's
    // context, nothing runs if the frame is gone by then.
    if (line.print && frame)
        QTimer::singleShot(0, frame, [frame] { runWhenIdle(frame, [frame] { frame->close(); }); });
}

}  // namespace scrivan
