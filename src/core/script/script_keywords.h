// The script language's token codes and its keyword table: every keyword with its code and the
// statement it begins, searched without case. The statement dispatcher switches on these codes.
#pragma once

#include <span>
#include <string_view>

#include "format/keyword_table.h"

namespace scrivan {

enum ScriptCode : int {
    ScAdd = 0,                  // add an item to a destination list
    ScAddAutoItems = 1,         // add automatic items to the last added item
    ScAppendProgress = 2,       // append a line to the progress window
    ScArray = 3,                // declare an array
    ScButton = 4,               // dialog control
    ScCall = 5,                 // call a subroutine
    ScCategory = 6,             // list member by category
    ScCheckAllReq = 7,          // test all requirements into a variable
    ScCheckbox = 8,             // dialog control
    ScCheckReq = 9,             // test one item's requirements into a variable
    ScCloseProgress = 10,       // progress window (same as pauseprogress)
    ScCloseSublist = 11,        // close a sublist in its list window
    ScCombobox = 12,            // dialog control
    ScComma = 13,               // ","
    ScConvLevels = 14,          // header statement; skipped in the body
    ScCopyAll = 15,             // copy a whole sheet
    ScCopyDialog = 16,          // copy a dialog's values
    ScCopyItem = 17,            // copy the current item
    ScCopyList = 18,            // copy a list
    ScCopyNotes = 19,           // copy item notes
    ScCopyOption = 20,          // copy an option
    ScCopyright = 21,           // its one following token is read and ignored
    ScDatasheet = 22,           // load data sheets
    ScDefault = 23,             // default member of a list or options block
    ScDefButton = 24,           // dialog default button
    ScDeleteItem = 25,          // delete an added item
    ScDestination = 26,         // destination list of a list block
    ScDialog = 27,              // run a script-defined dialog
    ScDieRoller = 28,           // roll dice into a variable
    ScEndOfText = 29,           // the end of the script text
    ScDropdown = 30,            // dialog control
    ScEditCombo = 31,           // dialog control
    ScEditItem = 32,            // edit the last added item
    ScEditText = 33,            // dialog control
    ScElse = 34,                // if block
    ScElseIf = 35,              // if block
    ScEnd = 36,                 // ends a member, a dialog or a "~" section; alone it does nothing
    ScEndFor = 37,              // ends for
    ScEndForeach = 38,          // ends foreach
    ScEndIf = 39,               // ends if
    ScEndItem = 40,             // ends item
    ScEndList = 41,             // ends list
    ScEndOptions = 42,          // ends options
    ScEndSubmenu = 43,          // ends submenu
    ScEndWhile = 44,            // ends while
    ScExec = 45,                // continue in another script file
    ScEquals = 46,              // "="
    ScExclude = 47,             // mark the last added item excluded
    ScExit = 48,                // end the run
    ScError = 49,               // error message box ("error" and "fail")
    ScFor = 50,                 // counted loop
    ScForeach = 51,             // loop over a list's items
    ScFunc = 52,                // declare a formula procedure
    ScGameSystem = 53,          // header statement
    ScGetFileName = 54,         // file dialog into a variable
    ScIf = 55,                  // conditional block
    ScInclude = 56,             // run another file's statements
    ScInsertItem = 57,          // open item selection for a list
    ScItem = 58,                // block on one item of a list
    ScKeyword = 59,             // help keyword of a dialog
    ScOpenBrace = 60,           // "{"
    ScList = 61,                // block over a source list's items
    ScListbox = 62,             // dialog control
    ScOpenParen = 63,           // "("
    ScMatchbox = 64,            // dialog control
    ScMatchlist = 65,           // dialog control
    ScMenuItem = 66,            // header statement
    ScNotes = 67,               // set the sheet's notes
    ScNumber = 68,              // dialog control
    ScOpenSublist = 69,         // open a sublist in its list window
    ScOpenWindow = 70,          // open a dialog or list window
    ScOption = 71,              // add or set an option of an item
    ScOptions = 72,             // block over the current item's options
    ScPauseProgress = 73,       // pause with the progress window
    ScPictureLibrary = 74,      // open the picture library
    ScPurgeDatasheet = 75,      // unload data sheets
    ScPurgeDatasheetItems = 76, // remove data sheets' contents
    ScCloseBrace = 77,          // "}"
    ScReturn = 78,              // end a subroutine with a value
    ScCloseParen = 79,          // ")"
    ScSameName = 80,            // list member by same name
    ScScriptMode = 81,          // run-level switch
    ScSemicolon = 82,           // ";"
    ScShowProgress = 83,        // show the progress window
    ScShowReq = 84,             // requirement dialog of one item
    ScSelectItem = 85,          // select a row of a list window
    ScSet = 86,                 // set an item field
    ScShowAllReq = 87,          // requirement check dialog of the sheet
    ScSkip = 88,                // skip member of a list block
    ScSortList = 89,            // sort a list
    ScWord = 90,                // a word that is no keyword, or a quoted string
    ScSub = 91,                 // define a subroutine
    ScSubmenu = 92,             // header statement; skipped in the body
    ScText = 93,                // dialog text line
    ScTilde = 94,               // "~"
    ScTitle = 95,               // header statement
    ScTreeList = 96,            // dialog control
    ScUnconverted = 97,         // report unconverted items
    ScVar = 98,                 // declare a variable
    ScWarn = 99,                // warning message box ("warn" and "warning")
    ScWhile = 100,              // conditional loop
};

// The keyword table, sorted by name without case: 93 entries; "error" and "fail" share a code, as
// do "warn" and "warning".
std::span<const KeywordEntry> scriptKeywords();
constexpr int ScriptKeywordCount = 93;

// The code of a word: its keyword's, or ScWord when it is none.
int scriptKeywordCode(std::string_view word);
// The first keyword of a code ("error" for 49), or null for a code that no keyword has.
const char* scriptKeywordName(int code);

}  // namespace scrivan
