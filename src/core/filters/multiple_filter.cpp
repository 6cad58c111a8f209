// The multiple-filtering run: the filter loaded once, the files sorted by its sort expression, each
// sheet opened without a window and filtered by the mode, the game system's "currentFile" counting
// the files done; and the settings of the dialog.
#include "filters/multiple_filter.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/text.h"
#include "files/paths.h"
#include "filters/filter_file.h"
#include "filters/filter_run.h"
#include "filters/filter_sinks.h"
#include "filters/output_files.h"
#include "filters/rtf_output.h"
#include "formula/expression.h"
#include "formula/symbol_table.h"
#include "formula/values.h"
#include "gamesystem/game_systems.h"
#include "sheet/records.h"
#include "sheet/sheet_reader.h"

namespace scrivan {
namespace {

using OpenSheet = std::unique_ptr<FileInfo, void (*)(FileInfo*)>;

// Returns false so that a host method can show the message and report failure in one statement.
bool notImplemented() {
    showMessage("Command not implemented");
    return false;
}

// Shared by all hosts; a null function pointer means that this kind of printing is not installed.
MultipleFilterPrinting thePrinting;

// One file of the run with its sort value.
struct RunFile {
    // The position in the caller's list, kept through sorting so that the result can be marked
    // under the right entry.
    size_t index = 0;
    std::string path;
    // With number 0 this is also the sort value of a sheet that could not be opened: it sorts as
    // the integer 0.
    int32_t type = TypeInteger;
    // Holds integer and float sort values alike; a double takes any int32_t or float exactly, so
    // sortValue gets the same value back.
    double number = 0;
    std::string text;
};

// For a string the value points into file.text without a copy, so it must not outlive the file or
// a change of its text.
TypedValue sortValue(const RunFile& file) {
    if (file.type == TypeString) {
        TypedValue value;
        value.type = TypeString;
        value.s = const_cast<char*>(file.text.c_str());
        return value;
    }
    return file.type == TypeFloat ? floatValue(static_cast<float>(file.number))
                                  : integerValue(static_cast<int32_t>(file.number));
}

// What a sheet's step tells the loop.
enum class Step { Processed, Skipped, Stop };

// The sinks as they were before a file's run, so that a failed run leaves nothing of its own.
struct SinkMark {
    size_t count = 0;
    std::vector<size_t> lengths;
};

SinkMark markSinks(const FilterSinkList& sinks) {
    SinkMark mark{sinks.sinks.size(), {}};
    for (const auto& sink : sinks.sinks)
        mark.lengths.push_back(sink->text.size());
    return mark;
}

// Expects that the run since the mark only added sinks at the end of the list and text at the end
// of sinks. With one sink of 100 bytes at the mark, a run that adds 40 bytes and a second sink is
// undone by cutting the list to 1 and the text to 100.
void rollBack(FilterSinkList& sinks, const SinkMark& mark) {
    sinks.sinks.resize(mark.count);
    for (size_t i = 0; i < mark.count; ++i)
        sinks.sinks[i]->text.resize(mark.lengths[i]);
}

size_t sinkBytes(const FilterSinkList& sinks) {
    size_t total = 0;
    for (const auto& sink : sinks.sinks)
        total += sink->text.size();
    return total;
}

// Only Yes goes on; No and Cancel both end the run at the callers.
bool askToContinue(const char* caption, const std::string& text) {
    return showMessageBox(caption, MsgYesNoCancel | MsgIconWarning, "%s", text.c_str()) == ResultYes;
}

// One object serves one run. Options, files and host are held by reference and must outlive it.
// The filter, the gathered sinks and the saved program state live here from loadTheFilter and
// prepareOutput until finish uses them and puts things back.
class MultipleFilterRun {
public:
    MultipleFilterRun(const MultipleFilterOptions& options, const std::vector<std::string>& files, MultipleFilterHost& host)
        : options_(options), files_(files), host_(host) {
        result_.processed.assign(files.size(), false);
    }

    MultipleFilterResult run() {
        if (!loadTheFilter() || !prepareOutput())
            return result_;
        result_.ran = true;
        std::vector<RunFile> order = runFiles();
        // Template printing loads no filter, so there is no sort expression and the files keep the
        // list's order.
        if (options_.mode != MultiPrintTemplate && filter_.sortExpression)
            sortFiles(order);
        for (RunFile& file : order) {
            // Asked between two files, so a file already begun is finished and its output kept.
            if (host_.stopRequested()) {
                result_.stopped = stopAsked_ = true;
                break;
            }
            host_.showStatus(formatText("Processing %s...", fileNamePart(file.path).c_str()));
            // Entered before the step runs, so a file that is then skipped or stops the run is
            // listed here too, while its processed flag stays false.
            result_.order.push_back(file.path);
            Step step = processFile(file);
            if (step == Step::Processed) {
                result_.processed[file.index] = true;
                ++processedCount_;
            }
            // Leaves the loop but not the run: finish still delivers what the earlier files
            // gathered and restores the program's state.
            if (step == Step::Stop) {
                result_.stopped = true;
                break;
            }
        }
        finish();
        return result_;
    }

private:
    // The option or the filter itself can ask for the same page, so the answer holds only once the
    // filter is loaded.
    bool printsSamePage() const { return options_.mode == MultiPrintFilter && (options_.samePage || filter_.samePage); }

    bool loadTheFilter() {
        if (options_.mode == MultiPrintTemplate)
            return true;
        if (options_.filterName.empty() || !loadFilter(nullptr, sourceFilePath(options_.filterName), filter_, true))
            return false;
        filterLoaded_ = true;
        return true;
    }

    bool prepareOutput() {
        // Read before a mode changes the folder, so that finish can put the old one back.
        previousFolder_ = filterOutputFolder();
        switch (options_.mode) {
        case MultiSingleFile:
            if (options_.outputPath.empty()) {
                showMessage("You must specify the name of the output file.");
                return false;
            }
            // Tested before the first sheet is opened, so that an output path that cannot be
            // written is found before the work is done.
            if (!host_.canWriteOutput(options_.outputPath, options_.append)) {
                showMessage("Error creating filter output file %s", options_.outputPath.c_str());
                return false;
            }
            setFilterOutputFolder(getDirectoryPart(options_.outputPath));
            return true;
        case MultiPerFile:
            if (options_.extension.empty()) {
                showMessage("You must specify an extension.");
                return false;
            }
            return true;
        // The dialog's choice replaces the stored setting for the length of the run. The old value
        // goes into askForFilters_ first; that it is set there tells finish to write it back.
        case MultiPrintTemplate: {
            auto key = openProgramKey();
            askForFilters_ = readSetting(key.get(), setting::AskForFilters);
            writeSetting(key.get(), setting::AskForFilters, options_.askForTemplate ? 1 : 0);
            return true;
        }
        default:
            setFilterOutputFolder(getTempFolder());
            return true;
        }
    }

    // An empty path is reported and left out, but its place still counts: of "a", "", "c" the
    // entries get index 0 and 2, and entry 1 stays unprocessed.
    std::vector<RunFile> runFiles() {
        std::vector<RunFile> order;
        for (size_t i = 0; i < files_.size(); ++i) {
            if (files_[i].empty()) {
                showMessage("Internal error: Missing file path.");
                continue;
            }
            RunFile file;
            file.index = i;
            file.path = files_[i];
            order.push_back(std::move(file));
        }
        return order;
    }

    // Opens each sheet once just to evaluate the sort expression with its symbol table and keeps
    // the value in the RunFile. The sheet is closed at the end of each pass, and processFile opens
    // it anew.
    void sortFiles(std::vector<RunFile>& order) {
        host_.showStatus("Sorting...");
        for (RunFile& file : order) {
            OpenSheet sheet = loadSheetFile(locateFile(file.path));
            if (!sheet)
                continue;
            TypedValue value;
            // One failing evaluation gives up sorting altogether: the order stays that of the
            // list, and the run goes on with it.
            if (parseExp(sheet->symbolTable, *filter_.sortExpression, &value) != 0) {
                reportExpressionError(*filter_.sortExpression);
                return;
            }
            file.type = value.type;
            if (value.type == TypeString)
                file.text = textOf(value);
            else
                file.number = value.type == TypeFloat ? value.f : value.i;
        }
        bool descending = filter_.sortOrder != 0;
        // Descending order tests for greater instead of negating the ascending test, so equal
        // values compare false both ways, as the sort requires, and keep their order in the list.
        // Values 3, 1, 3 in descending order give the first 3, the second 3, then 1.
        std::stable_sort(order.begin(), order.end(), [&](const RunFile& a, const RunFile& b) {
            int order = compareValues(sortValue(a), sortValue(b));
            return descending ? order > 0 : order < 0;
        });
    }

    // The game system's "currentFile": the number of files that produced output so far.
    void setCurrentFile(int count, bool asFormula) {
        GameSystem* system = findGameSystem(filter_.gameSystem);
        SymbolTable* table = system ? system->sheet.symbolTable : nullptr;
        if (!table)
            return;
        Symbol* symbol = findSymbol(table, "currentFile");
        // The variable is defined on first use and then looked up again to get its symbol; without
        // a game system, a table or a symbol the method does nothing.
        if (!symbol) {
            defineVariable(table, "currentFile", "0");
            symbol = findSymbol(table, "currentFile");
        }
        if (!symbol)
            return;
        if (asFormula)
            setVariableFormula(table, symbol, "0");
        else
            setVariableValue(table, symbol, integerValue(count));
    }

    // A filter that names no game system fits any sheet; otherwise the names are compared without
    // case.
    bool sameGameSystem(const FileInfo& sheet) const {
        return filter_.gameSystem.empty() || equalsNoCase(sheet.gameSystemName.view(), filter_.gameSystem);
    }

    // Opens the sheet for this step alone and hands it to the mode's method. A sheet that cannot
    // be loaded stops the run rather than being skipped.
    Step processFile(const RunFile& file) {
        OpenSheet sheet = loadSheetFile(locateFile(file.path));
        if (!sheet)
            return Step::Stop;
        std::string name = fileNamePart(file.path);
        // Set before the filter runs, so its expressions see the count of files finished earlier.
        // If the first of three files is processed and the second skipped, they see 0, 1 and 1.
        setCurrentFile(processedCount_, false);
        switch (options_.mode) {
        case MultiSingleFile:
        case MultiClipboard:
            return filterIntoSinks(*sheet, name, options_.mode == MultiSingleFile,
                                   "Incompatible File",
                                   "The file " + name + " is incompatible with the selected filter.\r\n");
        case MultiPerFile:
            return filterToSheetFile(*sheet, file.path, name);
        // On the same page the text is gathered like the clipboard's and printed by finish;
        // otherwise control falls through and each sheet is printed by itself.
        case MultiPrintFilter:
            if (printsSamePage())
                return filterIntoSinks(*sheet, name, false, "Game System Mismatch",
                                       "The file " + name + " does not use the same game system as the filter (" +
                                           filter_.gameSystem + ").\r\n");
            [[fallthrough]];
        default:
            return host_.printSheetFile(*sheet, options_.mode == MultiPrintTemplate,
                                        options_.mode == MultiPrintTemplate ? nullptr : &filter_)
                       ? Step::Processed
                       : Step::Stop;
        }
    }

    // Adds the sheet's output to the sinks shared by the whole run; nothing leaves the program
    // until finish joins them.
    Step filterIntoSinks(FileInfo& sheet, const std::string& name, bool dropFormatting, const char* mismatchCaption,
                         const std::string& mismatch) {
        if (!sameGameSystem(sheet))
            return askToContinue(mismatchCaption, mismatch + "Do you wish to continue processing other files?")
                       ? Step::Skipped
                       : Step::Stop;
        // Both the mark and the byte count must be taken before the filter runs: the first undoes
        // a failed run, the second shows whether a successful one wrote anything.
        SinkMark mark = markSinks(sinks_);
        size_t before = sinkBytes(sinks_);
        if (!runFilterWithSinks(&sheet, filter_, sinks_, dropFormatting)) {
            rollBack(sinks_, mark);
            return askErrors(name);
        }
        // A run without errors that added no text counts as skipped, so the file stays unprocessed
        // and does not raise "currentFile".
        return sinkBytes(sinks_) > before ? Step::Processed : Step::Skipped;
    }

    Step askErrors(const std::string& name) {
        return askToContinue("Errors Occurred", "Errors occurred while processing " + name +
                                                    ".\r\nDo you wish to continue processing other files?")
                   ? Step::Skipped
                   : Step::Stop;
    }

    // Unlike filterIntoSinks, this finishes the output here: the filter runs for this sheet alone
    // and its text is written beside the sheet before the next one is opened.
    Step filterToSheetFile(FileInfo& sheet, const std::string& path, const std::string& name) {
        if (!sameGameSystem(sheet))
            return askToContinue("Incompatible File", "The file " + name +
                                                          " is incompatible with the selected filter.\r\nDo you "
                                                          "wish to continue processing other files?")
                       ? Step::Skipped
                       : Step::Stop;
        // Set anew for each sheet and before its run, since the sheets may lie in different
        // folders.
        setFilterOutputFolder(getDirectoryPart(path));
        std::optional<std::string> output = runFilter(&sheet, filter_, true);
        // No value means that the filter failed, and the user is asked; an empty text means that
        // it ran without output, and the sheet is skipped silently with no file made.
        if (!output)
            return askErrors(name);
        if (output->empty())
            return Step::Skipped;
        std::string target = perFileOutputPath(path, options_.extension);
        // Both paths are resolved and compared without case before anything is written. A sheet
        // "Hero.TXT" with the extension "txt" gives "Hero.txt", which counts as the same file and
        // stops the run.
        if (equalsNoCase(fromFsPath(locateFile(target)), fromFsPath(locateFile(path)))) {
            showMessage("Filtered file (%s) would overwrite original. Use a different extension.", target.c_str());
            return Step::Stop;
        }
        switch (writeOutputFile(target, filterOutputAsWritten(filter_, target, std::move(*output)), false)) {
        case OutputWrite::Written: return Step::Processed;
        case OutputWrite::ShortWrite:
            showMessage("An error occurred writing the filtered file");
            return Step::Stop;
        default:
            showMessage("Unable to create filter output file: %s", target.c_str());
            return Step::Stop;
        }
    }

    // Runs after the loop however it ended. The order matters: "currentFile" is reset and the
    // output delivered while the filter and the sinks still exist, and only then are these freed
    // and the output folder restored.
    void finish() {
        host_.showStatus("");
        setCurrentFile(0, true);
        if (askForFilters_) {
            auto key = openProgramKey();
            writeSetting(key.get(), setting::AskForFilters, *askForFilters_);
        }
        // Text gathered before a stop is delivered as well. The one-file-per-sheet mode and the
        // printing of single sheets take none of these branches, as their output left during the
        // loop.
        if (printsSamePage())
            host_.printFilterOutput(filter_, formatText("%s filter output", options_.filterName.c_str()),
                                    joinSinks(sinks_), options_.preview);
        else if (options_.mode == MultiClipboard)
            host_.putOnClipboard(filter_, joinSinks(sinks_));
        else if (options_.mode == MultiSingleFile &&
                 !host_.writeOutput(options_.outputPath, options_.append,
                                    filterOutputAsWritten(filter_, options_.outputPath, joinSinks(sinks_))))
            showMessage("An error occurred writing the filtered file.");
        freeSinks(sinks_);
        // In template mode no filter was loaded, so there is none to free.
        if (filterLoaded_)
            freeFilter(filter_);
        setFilterOutputFolder(previousFolder_);
        // A step that stopped the loop left the rest of the files unprocessed, which the note says;
        // a stop the user asked for needs none.
        bool everyFile = std::all_of(result_.processed.begin(), result_.processed.end(), [](bool done) { return done; });
        // Skipped files count here too, among them those without output and those with an empty
        // path.
        if (!stopAsked_ && !everyFile)
            showMessageBox("Note", MsgIconInformation, "Some character sheets were not processed.");
    }

    const MultipleFilterOptions& options_;
    const std::vector<std::string>& files_;
    MultipleFilterHost& host_;
    MultipleFilterResult result_;
    bool stopAsked_ = false;  // the loop ended at the user's stop request
    // Stays as constructed in template mode, where its game system and sort expression are not
    // filled from a file.
    Filter filter_;
    bool filterLoaded_ = false;
    // Gathers the output of successive files in the single file, clipboard and same page modes.
    FilterSinkList sinks_;
    // Counts the files that produced output, not the files tried; it is the value given to
    // "currentFile".
    int processedCount_ = 0;
    std::string previousFolder_;
    // Holds a value only while a template run has the stored setting replaced.
    std::optional<long> askForFilters_;
};

}  // namespace

// The append flag is ignored here: the path is tested the same way for both kinds of writing.
bool MultipleFilterHost::canWriteOutput(const std::string& path, bool) { return outputFileWritable(path); }

// A short write counts as a failure just as a file that cannot be created does.
bool MultipleFilterHost::writeOutput(const std::string& path, bool append, std::string_view text) {
    return writeOutputFile(path, text, append) == OutputWrite::Written;
}

bool MultipleFilterHost::putOnClipboard(const Filter&, std::string) { return notImplemented(); }

// Returns the printing that was installed before, so a caller can put it back later.
MultipleFilterPrinting setMultipleFilterPrinting(const MultipleFilterPrinting& printing) {
    MultipleFilterPrinting previous = thePrinting;
    thePrinting = printing;
    return previous;
}

// The run takes false as a step that stops, so without installed printing it ends at the first
// sheet.
bool MultipleFilterHost::printSheetFile(FileInfo& sheet, bool throughTemplate, Filter* filter) {
    if (!thePrinting.printSheetFile)
        return notImplemented();
    return thePrinting.printSheetFile(sheet, throughTemplate, filter);
}

bool MultipleFilterHost::printFilterOutput(const Filter& filter, std::string_view title, std::string text,
                                           bool preview) {
    if (!thePrinting.printFilterOutput)
        return notImplemented();
    return thePrinting.printFilterOutput(filter, title, std::move(text), preview);
}

// The run object is a temporary, so each job starts with empty sinks and a count of 0, and the
// references it holds stay valid until run returns.
MultipleFilterResult runMultipleFilterJob(const MultipleFilterOptions& options, const std::vector<std::string>& files,
                                          MultipleFilterHost& host) {
    return MultipleFilterRun(options, files, host).run();
}

// Asks for the same things that loadTheFilter and prepareOutput insist on; printing through a
// template needs files and nothing more.
bool multipleFilterRunnable(const MultipleFilterOptions& options, int fileCount, bool filterSelected) {
    if (fileCount < 1)
        return false;
    switch (options.mode) {
    case MultiSingleFile: return !options.outputPath.empty() && filterSelected;
    case MultiPerFile: return !options.extension.empty() && filterSelected;
    case MultiPrintTemplate: return true;
    default: return filterSelected;
    }
}

// The last dot counts only when it lies in the file name. "C:\s\hero.sav" with "txt" gives
// "C:\s\hero.txt"; in "C:\a.b\hero" the dot at 4 lies before the name at 7, so the path is kept
// whole and becomes "C:\a.b\hero.txt".
std::string perFileOutputPath(const std::string& sheetPath, const std::string& extension) {
    std::string dotted = extension.starts_with('.') ? extension : "." + extension;
    size_t nameStart = sheetPath.find_last_of("/\\");
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t dot = sheetPath.rfind('.');
    std::string stem = dot == std::string::npos || dot < nameStart ? sheetPath : sheetPath.substr(0, dot);
    return stem + dotted;
}

MultipleFilterSettings readMultipleFilterSettings() {
    auto key = openProgramKey();
    MultipleFilterSettings settings;
    settings.type = static_cast<int>(readSetting(key.get(), setting::MultiFilterType));
    settings.samePage = readSetting(key.get(), setting::MultiFilterSamePage) != 0;
    // The setting for printing associated files is passed as the default for including them, so it
    // decides while the latter has no stored value.
    long associated = readSetting(key.get(), setting::PrintAssociatedFiles);
    settings.includeAssociatedFiles =
        readRegistryInt(key.get(), setting::IncludeAssociatedFiles.section, setting::IncludeAssociatedFiles.name,
                        associated) != 0;
    settings.extension = readSetting(key.get(), setting::MultiFilterExtension);
    settings.filterName = readSetting(key.get(), setting::MultiFilterFilterName);
    settings.gameSystem = readSetting(key.get(), setting::MultiFilterGameSystem);
    settings.preview = readRegistryInt(key.get(), setting::MainSection, "MultiFilterPreview", 0) != 0;
    return settings;
}

// Writes the settings that readMultipleFilterSettings reads, except the one for printing
// associated files, which serves there as a default and is left as it is.
void writeMultipleFilterSettings(const MultipleFilterSettings& settings) {
    auto key = openProgramKey();
    writeSetting(key.get(), setting::MultiFilterType, settings.type);
    writeSetting(key.get(), setting::MultiFilterSamePage, settings.samePage ? 1 : 0);
    writeSetting(key.get(), setting::IncludeAssociatedFiles, settings.includeAssociatedFiles ? 1 : 0);
    writeSetting(key.get(), setting::MultiFilterExtension, settings.extension);
    writeSetting(key.get(), setting::MultiFilterFilterName, settings.filterName);
    writeSetting(key.get(), setting::MultiFilterGameSystem, settings.gameSystem);
    writeRegistryInt(key.get(), setting::MainSection, "MultiFilterPreview", settings.preview ? 1 : 0);
}

}  // namespace scrivan
