// Multiple-file filtering: one filter run over many sheet files that are not open, in the order the
// filter's sort expression gives, into one file, one file per sheet, the clipboard or the printer;
// and the settings of the dialog that starts it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "filters/filter_record.h"

namespace scrivan {

struct FileInfo;

// The output modes, by the ids of their radio buttons.
enum MultiFilterType : int {
    MultiSingleFile = 200,
    MultiPerFile = 201,
    MultiPrintTemplate = 202,
    MultiPrintFilter = 203,
    MultiClipboard = 204,
};

struct MultipleFilterOptions {
    int mode = MultiSingleFile;
    std::string filterName;  // a file of the source directory
    std::string outputPath;  // single file
    bool append = false;     // single file: "Append to This File"
    std::string extension;   // one file per sheet
    bool askForTemplate = false;  // print through template
    bool samePage = false;        // print through filter: "Print on Same Page"
    bool preview = false;
};

// The printing of the print modes, installed by the desktop's printing: one sheet through a
// template (or through the loaded filter), and the joined text of "Print on Same Page" as one
// document named title, previewed first when asked.
struct MultipleFilterPrinting {
    bool (*printSheetFile)(FileInfo& sheet, bool throughTemplate, Filter* filter) = nullptr;
    bool (*printFilterOutput)(const Filter& filter, std::string_view title, std::string text, bool preview) = nullptr;
};
MultipleFilterPrinting setMultipleFilterPrinting(const MultipleFilterPrinting& printing);

// What the dialog (or the tool) does for the run: status, stop requests, and the outputs that
// need the desktop. The defaults write files and print through the installed printing; the
// clipboard, and the printer while no printing is installed, say that they are not there
// ("Command not implemented").
class MultipleFilterHost {
public:
    virtual ~MultipleFilterHost() = default;
    // The status line ("Sorting...", "Processing NAME...", empty at the end).
    virtual void showStatus(std::string_view text) {}
    // Handles waiting events; true when the user asked the run to stop after the current file.
    virtual bool stopRequested() { return false; }
    // Single file: whether the output file can be written (before the run), then its text (after).
    virtual bool canWriteOutput(const std::string& path, bool append);
    virtual bool writeOutput(const std::string& path, bool append, std::string_view text);
    // The clipboard mode's joined text, placed by the filter's clipboard format.
    virtual bool putOnClipboard(const Filter& filter, std::string text);
    // Printing one sheet (through a template, or through the loaded filter) and the joined text
    // of "Print on Same Page" as one document named title (with the preview first when asked).
    virtual bool printSheetFile(FileInfo& sheet, bool throughTemplate, Filter* filter);
    virtual bool printFilterOutput(const Filter& filter, std::string_view title, std::string text, bool preview);
};

struct MultipleFilterResult {
    bool ran = false;               // false when the run could not start (its message shown)
    bool stopped = false;           // a stop request or a step that stops (a refusal, an answer, a failure) ended the loop
    std::vector<bool> processed;    // per file of the list: it produced output (it leaves the list)
    std::vector<std::string> order; // the files in the order they were processed
};

// Runs the filter over the files (full paths, in the dialog's order).
MultipleFilterResult runMultipleFilterJob(const MultipleFilterOptions& options, const std::vector<std::string>& files,
                                          MultipleFilterHost& host);

// Whether Run may be pressed: files and, by mode, an output file, an extension or a filter.
bool multipleFilterRunnable(const MultipleFilterOptions& options, int fileCount, bool filterSelected);

// The output path of a sheet in the one-file-per-sheet mode: the sheet's path with the extension
// replaced (a dot supplied when the extension has none).
std::string perFileOutputPath(const std::string& sheetPath, const std::string& extension);

// The dialog's settings in the program's main section.
struct MultipleFilterSettings {
    int type = MultiSingleFile;
    bool samePage = false;
    bool includeAssociatedFiles = true;
    std::string extension;
    std::string filterName;
    std::string gameSystem;  // empty: the current game system
    bool preview = false;
};
MultipleFilterSettings readMultipleFilterSettings();
void writeMultipleFilterSettings(const MultipleFilterSettings& settings);

}  // namespace scrivan
