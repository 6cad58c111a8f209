// The print driver: every printed page of the program goes through printSheet, which prints a
// sheet through a text filter (1047), through a print template followed by its details (1056), a
// data sheet as a listing (1070), a text window (1077) or a sheet's details alone (1078): the Print
// dialog (or the remembered printer straight away), the progress dialog, cancel after a page, and
// the printer chosen remembered. Sheets print with their associated files once each; filters that
// name an output extension are handed to the program that opens such files.
#pragma once

#include <cstdint>
#include <string>

#include "print/print_template.h"
#include "sheet/page_setup.h"

class QWidget;

namespace scrivan {

struct FileInfo;
struct Filter;

enum PrintCommand : int {
    PrintThroughFilter = 1047,
    PrintThroughTemplate = 1056,
    PrintDataSheet = 1070,
    PrintTextWindow = 1077,
    PrintDetails = 1078,
};

// True on success, also when the user cancelled. `ask` shows the Print dialog; for 1047 a given
// filter and output print as they are; for 1056 a given template is printed (and not freed). For
// 1077 `textWindow` is the window whose text prints.
bool printSheet(QWidget* owner, FileInfo* sheet, int command, const PageSetup* setup, Filter* filter,
                const std::string* output, bool ask, const std::string* name, PrintTemplate* tmpl,
                QWidget* textWindow = nullptr);
// Notes an open sheet by its id; stillOpen() tells, after work that let events run, whether that
// sheet is still open (a sheet's id is never given again). A sheet that was not open (a record of
// the caller's own) stays.
class OpenSheetWatch {
public:
    explicit OpenSheetWatch(const FileInfo* sheet);
    bool stillOpen() const;

private:
    const FileInfo* sheet_;
    int32_t id_ = 0;
    bool open_ = false;
};

// printSheet with the Print dialog; then, after a print that did not fail and with
// "PrintAssociatedFiles" on, each associated file (followed through their own) printed once, while
// the sheet is still open.
bool printWithAssociatedFiles(QWidget* owner, FileInfo* sheet, int command, const PageSetup* setup);
// The second half of that: with "PrintAssociatedFiles" on, each associated file of a sheet just
// printed (followed through their own) printed once, on the printer that print took.
bool printAssociatedFiles(QWidget* owner, FileInfo* sheet, int command, const PageSetup* setup);
// False when the filter names no extension (the output prints here); true otherwise, whatever
// happened: the output was handed to the program for that extension (a print then names the file
// and the program), or a message says why not (also when no program takes such files).
bool printThroughApplication(QWidget* owner, const std::string& verb, const Filter& filter, const std::string& output);
// A name "qrN.ext" in the folder that no file has yet, created exclusively; false when none was
// free in 100 tries.
bool makeTempFileName(const std::string& folder, std::string& path, const std::string& extension);

}  // namespace scrivan
