// The readers of the dialog, list, item and option sections of stored sheets and data sheets: they
// turn the keywords into DialogWindow, DialogField, ListWindow, ListItem and ItemOption records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "format/keyword_table.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_records.h"

namespace scrivan {

// Return code of readDialogField for a field that failed (the unfinished field is discarded).
constexpr int FieldReadFailed = -3;
// Return code of readAltFormat for a format that could not be read.
constexpr int AltFormatReadFailed = -7;

// An item chain being built: items are appended at its end in constant time, and a sublist is
// found by name (without case) through an index made on the first search, so that merging the
// sublists of a long master list stays in proportion to its length.
struct ItemChain {
    explicit ItemChain(ListItem*& head);

    ListItem*& head;
    ListItem* tail = nullptr;
    int32_t count = 0;

    void append(ListItem* item);
    // The first sublist of the chain with that name, or null.
    ListItem* findSublist(std::string_view name);

private:
    void indexSublist(ListItem* item);
    std::unordered_map<std::string, ListItem*> sublists_;
    bool indexed_ = false;
};

// Where an item read goes: its parent sublist (null at the top), its list (null in master lists),
// its depth, the chain it joins, whether equal sublist names merge (master lists), and the tag of
// the data sheet it comes from (0 for a sheet's own items).
struct ItemPlace {
    ListItem* parent = nullptr;
    ListWindow* list = nullptr;
    int32_t depth = 0;
    bool merge = false;
    int32_t dataSheetTag = 0;
};

// While a data sheet's text is read through the macro processor: the file that defines the macro
// of that name (empty: the data sheet itself) and the line its body starts on, so that an item a
// macro writes can be placed there. False for a name not known.
struct MacroSourceLookup {
    const void* data = nullptr;
    bool (*find)(const void* data, std::string_view macro, std::string& file, int& line) = nullptr;
};
// Sets the look-up of the read starting (an empty one at its end); the one before comes back.
MacroSourceLookup setMacroSourceLookup(MacroSourceLookup lookup);

// Reads one dialog section ("dialog" has been read) into the record's next dialog; the dialog
// count is raised first. The items of its list fields get the data-sheet tag, as those of the
// sheet's lists do. 1, or 0 after its message ("Error reading dialog definition %s (%s)").
int readDialogWindow(FileInfo& sheet, int32_t dataSheetTag);
// Reads one field whose first keyword has been read and appends it to the dialog's fields.
// 0, or FieldReadFailed after its message (which names the word read with the keyword).
int readDialogField(FileInfo& sheet, DialogWindow& dialog, int keyword, int32_t dataSheetTag,
                    const std::string& first = {});

// Reads one list section ("list" has been read; its name comes first) into the list record.
// 1, or 0 after its message.
int readListWindow(FileInfo& sheet, ListWindow& list, int32_t dataSheetTag);

// Reads one item or sublist whose first keyword is in `keyword` (after any "comment" entries) and
// appends it to the chain; comments followed by "end" or the end of the file read no item. On return `keyword` (and `word`, for a word that is no keyword) holds
// what ended the item: the next keyword for the enclosing reader, KwEnd, or ReadEnd at the end of
// the file. 1, or 0 after its message.
int readItem(FileInfo& sheet, int& keyword, std::string& word, const ItemPlace& place, ItemChain& chain);

// Fills an option whose first keyword ("begin" or its kind) has been read (`word`: the word read
// there, for the message when it is no option kind). 1, or 0 after its message.
int readOption(FileInfo& sheet, int keyword, ItemOption& option, int32_t dataSheetTag,
               const std::string& word = std::string());

// Reads name, header and format into the format and appends it to the array. 0, or AltFormatReadFailed.
int readAltFormat(AltFormat& format, FileInfo& sheet, AltFormatArray& array);
// Makes an alternate format, reads it and shows "Unable to altformat at line %d" when it fails. 1 or 0.
int readAltFormatKeyword(FileInfo& sheet, AltFormatArray& array);

// True for the codes that readKeyword gives for a word in a keyword position (text: NotAKeyword,
// binary: 0); the word is then in the reader's word buffer.
constexpr bool isWordToken(int code) { return code == NotAKeyword || code == 0; }
// The text of what a keyword read gave: the word as the text form wrote it, or, from the binary form,
// the keyword's name.
std::string tokenText(int code, const std::string& word);

}  // namespace scrivan
