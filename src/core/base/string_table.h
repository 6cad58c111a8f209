// The program's string table: message texts, captions and names addressed by number.
#pragma once

#include <string>

namespace scrivan {

// Ids of the strings that code refers to by name.
enum StringId : int {
    StrSheetFilter = 0,            // the Save dialog's types of a character sheet
    StrSheetExtension = 6,         // "chr", the default extension of sheets
    StrExpressionError = 15,       // "Expression error: %s (%s)"
    StrEditedWrongType = 16,       // "Internal error: edited wrong type (%d)"
    StrCantCreateSheet = 18,       // "Unable to create character sheet %s."
    StrCantOpenSheet = 21,         // "Can't open character sheet %s."
    StrRenameTemporaryFile = 22,   // "Unable to rename temporary file %s to %s."
    StrCantOpenClipboard = 24,     // "Can't open clipboard"
    StrSaveChanges = 25,           // "File '%s' has been changed.\n\nSave Changes?"
    StrCantOpenFilter = 27,        // "Can't open filter %s"
    StrNoDialogs = 32,             // a sheet without dialogs cannot be opened
    StrInsufficientMemory = 33,    // "Insufficient memory."
    StrOpenSheetTitle = 36,        // "Open Character Sheet"
    StrSaveSheetTitle = 42,        // "Save Character Sheet"
    StrOpenFilter = 44,            // the Open dialog's types: every file kind of the program
    StrWindowTitle = 45,           // the frame window's title
    StrProductWord = 48,           // the short product word, also the main settings section
    StrPressF1 = 59,               // "Press F1 for help."
    StrUseCopyFilter = 261,        // "Use Copy Filter for %s", the filter chooser's title
    StrUsePrintTemplate = 262,     // "Use Print Template for %s", the template chooser's title
    StrWebPageNotFound = 274,      // the message when a web page or document cannot be opened
    StrVersion = 512,              // the version text
    StrOnlineSupportPage = 515,    // the online-support page, below the source directory
    StrAlignmentLeft = 7,          // "Left", then "Right", "Centered", "Justified" (8 to 10)
    StrPrintProgress = 11,         // "'%s' on %s on %s": document, printer and port of a print
    StrCouldNotPrint = 12,         // "Could not print %s"
    StrTemplateLevelDiffers = 267, // a sheet and a print template of different levels: go on?
};

// The string of an id, or the empty text when the table has none.
std::string loadString(int id);
// True when the table holds the id.
bool hasString(int id);

}  // namespace scrivan
