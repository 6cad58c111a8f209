// The script keyword table and its lookup.
#include "script/script_keywords.h"

#include <array>
#include <cstring>
#include <utility>

namespace scrivan {
namespace {

// Translates between script words and token codes through one table ordered by name. Looking up a
// word folds it to lower case, picks the range of entries sharing its first letter and searches
// that range by halves; looking up a code scans the table from the start. Both the ranges and the
// search depend on the order, so a new entry must go in its alphabetical place, in lower case,
// with ScriptKeywordCount raised to match.
constexpr std::array<KeywordEntry, ScriptKeywordCount> Keywords{{
    {ScAdd, "add"},
    {ScAddAutoItems, "addautoitems"},
    {ScAppendProgress, "appendprogress"},
    {ScArray, "array"},
    {ScButton, "button"},
    {ScCall, "call"},
    {ScCategory, "category"},
    {ScCheckAllReq, "checkallreq"},
    {ScCheckbox, "checkbox"},
    {ScCheckReq, "checkreq"},
    {ScCloseProgress, "closeprogress"},
    {ScCloseSublist, "closesublist"},
    {ScCombobox, "combobox"},
    {ScConvLevels, "convlevels"},
    {ScCopyAll, "copyall"},
    {ScCopyDialog, "copydialog"},
    {ScCopyItem, "copyitem"},
    {ScCopyList, "copylist"},
    {ScCopyNotes, "copynotes"},
    {ScCopyOption, "copyoption"},
    {ScCopyright, "copyright"},
    {ScDatasheet, "datasheet"},
    {ScDefault, "default"},
    {ScDefButton, "defbutton"},
    {ScDeleteItem, "deleteitem"},
    {ScDestination, "destination"},
    {ScDialog, "dialog"},
    {ScDieRoller, "dieroller"},
    {ScDropdown, "dropdown"},
    {ScEditCombo, "editcombo"},
    {ScEditItem, "edititem"},
    {ScEditText, "edittext"},
    {ScElse, "else"},
    {ScElseIf, "elseif"},
    {ScEnd, "end"},
    {ScEndFor, "endfor"},
    {ScEndForeach, "endforeach"},
    {ScEndIf, "endif"},
    {ScEndItem, "enditem"},
    {ScEndList, "endlist"},
    {ScEndOptions, "endoptions"},
    {ScEndSubmenu, "endsubmenu"},
    {ScEndWhile, "endwhile"},
    {ScError, "error"},
    {ScExclude, "exclude"},
    {ScExec, "exec"},
    {ScExit, "exit"},
    {ScError, "fail"},
    {ScFor, "for"},
    {ScForeach, "foreach"},
    {ScFunc, "func"},
    {ScGameSystem, "gamesystem"},
    {ScGetFileName, "getfilename"},
    {ScIf, "if"},
    {ScInclude, "include"},
    {ScInsertItem, "insertitem"},
    {ScItem, "item"},
    {ScKeyword, "keyword"},
    {ScList, "list"},
    {ScListbox, "listbox"},
    {ScMatchbox, "matchbox"},
    {ScMatchlist, "matchlist"},
    {ScMenuItem, "menuitem"},
    {ScNotes, "notes"},
    {ScNumber, "number"},
    {ScOpenSublist, "opensublist"},
    {ScOpenWindow, "openwindow"},
    {ScOption, "option"},
    {ScOptions, "options"},
    {ScPauseProgress, "pauseprogress"},
    {ScPictureLibrary, "picturelibrary"},
    {ScPurgeDatasheet, "purgedatasheet"},
    {ScPurgeDatasheetItems, "purgedatasheetitems"},
    {ScReturn, "return"},
    {ScSameName, "samename"},
    {ScScriptMode, "scriptmode"},
    {ScSelectItem, "selectitem"},
    {ScSet, "set"},
    {ScShowAllReq, "showallreq"},
    {ScShowProgress, "showprogress"},
    {ScShowReq, "showreq"},
    {ScSkip, "skip"},
    {ScSortList, "sortlist"},
    {ScSub, "sub"},
    {ScSubmenu, "submenu"},
    {ScText, "text"},
    {ScTitle, "title"},
    {ScTreeList, "treelist"},
    {ScUnconverted, "unconverted"},
    {ScVar, "var"},
    {ScWarn, "warn"},
    {ScWarn, "warning"},
    {ScWhile, "while"},
}};

}  // namespace

std::span<const KeywordEntry> scriptKeywords() { return Keywords; }

int scriptKeywordCode(std::string_view word) {
    // Keywords are ASCII letters only: any other word is no keyword, without a search.
    constexpr size_t LongestKeyword = 19;
    // The limit is the length of purgedatasheetitems, and it also keeps the copy below within its
    // buffer. A longer keyword in the table would never be found unless the limit grows with it.
    if (word.empty() || word.size() > LongestKeyword)
        return ScWord;
    char lower[LongestKeyword + 1];
    for (size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        // Folds by ASCII range, so the result does not depend on the locale. A digit, an
        // underscore or a byte of a UTF-8 sequence makes the word a plain one at once.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c < 'a' || c > 'z')
            return ScWord;
        lower[i] = c;
    }
    // strcmp needs the terminator, which a string_view does not supply.
    lower[word.size()] = '\0';
    // The search runs among the keywords of the same first letter.
    static const std::array<std::pair<int, int>, 26> byLetter = [] {
        std::array<std::pair<int, int>, 26> ranges{};
        // The range 0 to -1 is empty: for a letter that begins no keyword, such as j, the search
        // loop never runs.
        ranges.fill({0, -1});
        for (int i = 0; i < ScriptKeywordCount; ++i) {
            auto& range = ranges[static_cast<size_t>(Keywords[static_cast<size_t>(i)].name[0] - 'a')];
            // The first entry of a letter sets the start, and each later one moves the end. The
            // letter a gets 0 to 3, from add to array.
            if (range.second < range.first)
                range.first = i;
            range.second = i;
        }
        return ranges;
    }();
    int low = byLetter[static_cast<size_t>(lower[0] - 'a')].first;
    int high = byLetter[static_cast<size_t>(lower[0] - 'a')].second;
    // For Dialog the range is 21 to 28: the middle, 24, is deleteitem, which sorts earlier, so low
    // becomes 25; the next middle, 26, is dialog and gives ScDialog.
    while (low <= high) {
        int middle = (low + high) / 2;
        int order = std::strcmp(lower, Keywords[static_cast<size_t>(middle)].name);
        if (order == 0)
            return Keywords[static_cast<size_t>(middle)].code;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return ScWord;
}

// Scans in table order because the codes do not rise with the names. A shared code gives its
// earlier spelling, so 99 gives warn even when the script said warning.
const char* scriptKeywordName(int code) {
    for (const KeywordEntry& entry : Keywords)
        if (entry.code == code)
            return entry.name;
    return nullptr;
}

}  // namespace scrivan
