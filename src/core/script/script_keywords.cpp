// The script keyword table and its lookup.
#include "script/script_keywords.h"

#include <array>

namespace scrivan {
namespace {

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
    int code = lookupKeyword(word, Keywords.data(), ScriptKeywordCount);
    return code == NotAKeyword ? ScWord : code;
}

const char* scriptKeywordName(int code) {
    for (const KeywordEntry& entry : Keywords)
        if (entry.code == code)
            return entry.name;
    return nullptr;
}

}  // namespace scrivan
