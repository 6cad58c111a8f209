// The sheet writer: every field that the reader fills, written with the keyword that fills it, in
// an order the reader accepts, skipping fields left as the reader would leave them without one.
#include "sheet/sheet_writer.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <span>

#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/text.h"
#include "files/files.h"
#include "files/paths.h"
#include "format/block_container.h"
#include "format/file_tokenizer.h"
#include "format/keyword_table.h"
#include "sheet/game_system_records.h"
#include "sheet/sheet_read_support.h"

namespace scrivan {
namespace {

// Turns a sheet record into the token stream of a stored sheet and saves it. SheetWriter walks the
// record from the header keywords down to the menu order and sends each token to one
// StoredFileWriter, in text or binary form. A problem does not stop the walk: the first message is
// kept and write() reports failure at its end, so the payload may be used only after write()
// returned true. Saving builds all the bytes in memory before it touches a file, and changes the
// sheet's flags only once the file is stored.
bool isZero(float value) { return std::bit_cast<uint32_t>(value) == 0; }

// The option keywords of an editable variable, which its name must not be taken for.
constexpr int32_t EditVarOptionCodes[] = {KwNoborder, KwCheckexp, KwCheckmsg, KwDefault,
                                          KwForceconst, KwFormat,   KwFormula};

// Serves a single write: the output, the first error and the depth build up in the members and are
// not reset. The sheet is held by reference, so it must outlive the writer and stay unchanged
// during the write.
class SheetWriter {
public:
    SheetWriter(const FileInfo& sheet, TokenForm form) : sheet_(sheet), out_(form) {}

    bool write();
    const std::string& payload() const { return out_.payload(); }
    // A message of the writer's own goes before the token stream's error, which is used only when
    // the writer itself had nothing to report.
    const std::string& error() const { return error_.empty() ? out_.errorString() : error_; }

private:
    // ---- tokens
    void line() { out_.endLine(); }
    void keyword(int32_t code) { out_.writeKeyword(code); }
    void text(std::string_view value, std::string_view what);
    void string(std::string_view value) { out_.writeString(value); }
    void int16(int32_t value) { out_.writeInt16(static_cast<int16_t>(value)); }
    void int32(int32_t value) { out_.writeInt32(value); }
    void real(float value) { out_.writeFloat(value); }
    // A keyword and its text on one line, when the text is not empty.
    void textLine(int32_t code, std::string_view value);
    void stringLine(int32_t code, std::string_view value);
    void flagLine(int32_t code, bool on);
    void int16Line(int32_t code, int32_t value);
    // A name read in a keyword position: in the text form a name spelled like a keyword that the
    // position accepts would be taken for it.
    void keywordPositionName(std::string_view name, std::span<const int32_t> clashes, std::string_view what);
    // Starts a block whose contents are indented one step deeper. The caller ends the previous
    // line first, and each open() needs its close(), because depth_ is shared by all nested
    // sections.
    void open(int32_t code) {
        keyword(code);
        out_.setIndent(++depth_);
    }
    // The indent drops before the new line is started, so the closing KwEnd stands at the depth of
    // the keyword that opened the block.
    void close() {
        out_.setIndent(--depth_);
        line();
        keyword(KwEnd);
    }
    // Keeps the first message only, as later ones are often of less use. Callers carry on writing
    // after it, and the recorded message is what makes write() return false.
    void fail(std::string message) {
        if (error_.empty())
            error_ = std::move(message);
    }

    // ---- sections
    void writeHeaderKeywords();
    void writeInfo();
    void writeNameList(int32_t code, const std::vector<std::string>& names);
    void writeDefinitions();
    bool definitionIsOwn(const Definition& definition) const;
    void writeDialog(const DialogWindow& dialog);
    void writeFontList(const DialogWindow& dialog);
    void writeField(const DialogField& field);
    void writeFieldKind(const DialogField& field);
    void writeList(const ListWindow& list);
    void writeAltFormats(const AltFormatArray& formats);
    void writeItem(const ListItem& item);
    void writeItemFlags(const ListItem& item);
    void writeOption(const ItemOption& option);
    void writeMenuOrder();

    const FileInfo& sheet_;
    StoredFileWriter out_;
    std::string error_;
    int depth_ = 0;
};

// Bytes are compared before characters are counted: a UTF-8 text never has more characters than
// bytes, so short texts skip the count. A text of 6,000 bytes made of two-byte characters has
// 3,000 characters and passes. A text that is too long is still written, but the recorded failure
// keeps the result from being used.
void SheetWriter::text(std::string_view value, std::string_view what) {
    // The text form reads texts through one buffer of 4,999 characters.
    if (out_.form() == TokenForm::Text && value.size() > static_cast<size_t>(MaxAllocTextChars) &&
        utf8Length(value) > static_cast<size_t>(MaxAllocTextChars))
        fail(formatText("%.*s holds %zu characters; the text form stores at most %d (the binary form stores more)",
                        static_cast<int>(what.size()), what.data(), utf8Length(value), MaxAllocTextChars));
    out_.writeString(value);
}

// An empty text leaves out the keyword too. The keyword's name goes into the message for a text
// that is too long; the fallback is needed because a string_view must not be made from a null
// pointer.
void SheetWriter::textLine(int32_t code, std::string_view value) {
    if (value.empty())
        return;
    line();
    keyword(code);
    const char* name = keywordName(code);
    text(value, name ? name : "a text");
}

// Like textLine but without the check of the text form's length limit, so it suits the short names
// and prompts it is called with, not free text.
void SheetWriter::stringLine(int32_t code, std::string_view value) {
    if (value.empty())
        return;
    line();
    keyword(code);
    string(value);
}

void SheetWriter::flagLine(int32_t code, bool on) {
    if (!on)
        return;
    line();
    keyword(code);
}

// Leaves out 0 along with its keyword, so it fits only values for which 0 means the same as no
// entry. Where a 0 must be stored, as for KwIntotal, the keyword and number are written directly.
void SheetWriter::int16Line(int32_t code, int32_t value) {
    if (value == 0)
        return;
    line();
    keyword(code);
    int16(value);
}

// Only the keywords listed in `clashes` matter: in a file list the name "end" would close the
// list, while another keyword's name is harmless there. The binary form skips the test, which is
// why the message points to it.
void SheetWriter::keywordPositionName(std::string_view name, std::span<const int32_t> clashes, std::string_view what) {
    if (out_.form() == TokenForm::Text) {
        int code = lookupStoredKeyword(name);
        for (int32_t clash : clashes)
            if (code == clash)
                fail(formatText("the %.*s name \"%.*s\" reads back as a keyword in the text form; save in the binary form",
                                static_cast<int>(what.size()), what.data(), static_cast<int>(name.size()), name.data()));
    }
    text(name, what);
}

// ---- top level

bool SheetWriter::write() {
    string(CharacterSheetHeader);
    writeHeaderKeywords();
    writeInfo();
    std::vector<std::string> names;
    for (const DataFileRef* ref = sheet_.dataFiles; ref; ref = ref->next)
        names.push_back(ref->name);
    writeNameList(KwDatafile, names);
    // Replaces the data file names in the vector, so the two lists do not run together.
    names.assign(sheet_.associatedFiles.begin(), sheet_.associatedFiles.end());
    writeNameList(KwAssocfiles, names);
    writeDefinitions();
    // Bounded by the array size as well as the count, so a count beyond MaxSheetDialogs cannot
    // lead past the array; the lists below do the same.
    for (int i = 0; i < sheet_.dialogCount && i < MaxSheetDialogs; ++i)
        writeDialog(sheet_.dialogs[static_cast<size_t>(i)]);
    for (int i = 0; i < sheet_.listCount && i < MaxSheetLists; ++i) {
        line();
        open(KwList);
        writeList(sheet_.lists[static_cast<size_t>(i)]);
        close();
    }
    writeMenuOrder();
    line();
    keyword(KwEnd);
    line();
    // Both sources of failure are tested: the messages recorded by fail() and the errors the token
    // stream noticed itself.
    return error_.empty() && !out_.hasError();
}

// The keywords that getFileKind reads come first, so a file list finds them at once.
void SheetWriter::writeHeaderKeywords() {
    line();
    keyword(KwVersion);
    int16(SheetFormatVersion);
    line();
    // The game system and the level are written even when empty or 0, unlike the entries after
    // them, which appear only when set.
    keyword(KwGamesystem);
    string(sheet_.gameSystemName.view());
    line();
    keyword(KwLevel);
    int16(sheet_.level);
    stringLine(KwSheettype, sheet_.sheetType.view());
    textLine(KwDescription, sheet_.description);
    textLine(KwCopyright, sheet_.copyright);
    stringLine(KwHelp, sheet_.help.view());
    stringLine(KwChargenScript, sheet_.generationScript.view());
    stringLine(KwChargenTemplate, sheet_.generationTemplate.view());
    stringLine(KwFilter, sheet_.filter.view());
    stringLine(KwPtemplate, sheet_.printTemplate.view());
    stringLine(KwTemplate, sheet_.templateName.view());
    textLine(KwTotalcostformula, sheet_.totalCostFormula);
    textLine(KwScript, sheet_.loadScript);
    textLine(KwShortcuts, sheet_.shortcuts);
    int16Line(KwRounding, sheet_.rounding);
    int16Line(KwMaxAttempts, sheet_.maxAttempts);
    // Written by hand because int16Line would cut this 32-bit number to 16 bits.
    if (sheet_.nextAutoId != 0) {
        line();
        keyword(KwAutoid);
        int32(sheet_.nextAutoId);
    }
}

void SheetWriter::writeInfo() {
    line();
    open(KwInfo);
    // Written even when empty: a sheet read with an empty stamp keeps it (reading without one stamps
    // the record).
    line();
    keyword(KwCreated);
    string(sheet_.created.view());
    if (!sheet_.notes.empty()) {
        // Notes have a limit of their own, MaxNotesTextChars, and their own output call, so text()
        // with its smaller check is not used here.
        if (out_.form() == TokenForm::Text && utf8Length(sheet_.notes) > static_cast<size_t>(MaxNotesTextChars))
            fail(formatText("the notes hold more than %d characters, which the text form cannot store; save in the "
                            "binary form",
                            MaxNotesTextChars));
        line();
        keyword(KwNotes);
        out_.writeNotesText(sheet_.notes);
    }
    const Placement& notes = sheet_.notesPlacement;
    // An unset notes window is position 0, 0 with size -1, -1, and only that exact combination is
    // left out. A size of 0, 0 is therefore stored.
    if (!(notes.x == 0 && notes.y == 0 && notes.width == -1 && notes.height == -1)) {
        line();
        keyword(KwNotesloc);
        // The four numbers carry no names, so their order is part of the format: size first and
        // position second, here and for KwRtloc. A list's KwLoc uses the other order, x and y
        // before width and height.
        int16(notes.width), int16(notes.height), int16(notes.x), int16(notes.y);
    }
    const Placement& details = sheet_.detailsPlacement;
    // One keyword carries the placement and the selection, so a single value other than 0 causes
    // all six numbers to be written.
    if (details.x || details.y || details.width || details.height || sheet_.detailsSelection[0] ||
        sheet_.detailsSelection[1]) {
        line();
        keyword(KwRtloc);
        int16(details.width), int16(details.height), int16(details.x), int16(details.y);
        int32(sheet_.detailsSelection[0]), int32(sheet_.detailsSelection[1]);
    }
    if (!sheet_.details.empty()) {
        line();
        keyword(KwRichtext);
        out_.writeRichText(sheet_.details);
    }
    flagLine(KwConstcost, sheet_.flags2 & SheetConstCost);
    flagLine(KwRunchargen, sheet_.flags & SheetRunCharGen);
    flagLine(KwNotesopen, sheet_.flags & SheetNotesOpen);
    flagLine(KwRtopen, sheet_.flags & SheetDetailsOpen);
    close();
}

// An empty list writes no block at all. Each name stands where the closing KwEnd could also come,
// hence the clash test against that one keyword.
void SheetWriter::writeNameList(int32_t code, const std::vector<std::string>& names) {
    if (names.empty())
        return;
    constexpr int32_t EndClash[] = {KwEnd};
    line();
    open(code);
    for (const std::string& name : names) {
        line();
        keywordPositionName(name, EndClash, "file");
    }
    close();
}

// A definition the sheet made itself or a script added. A copy of a data sheet's definition that
// nothing changed is that data sheet's, whether or not the data sheet is loaded now (a failed
// reload or an unload leaves the copies in the sheet): it comes back from it when the sheet is read.
bool SheetWriter::definitionIsOwn(const Definition& definition) const {
    return definition.dataSheetTag == 0 || (definition.flags & DefinitionScriptAdded);
}

void SheetWriter::writeDefinitions() {
    bool any = false;
    for (const Definition* definition = sheet_.definitions; definition; definition = definition->next) {
        if (!definitionIsOwn(*definition))
            continue;
        // The block is opened at the first definition that qualifies, so a sheet holding only
        // unchanged copies from data sheets gets no empty define section.
        if (!any) {
            line();
            open(KwDefine);
            any = true;
        }
        line();
        keyword(definition->kind);
        text(definition->name, "a definition's name");
        text(definition->text, "a definition");
        // The mark follows on the definition's own line. For a copy that came from a data sheet
        // this flag is the sole reason it is written.
        if (definition->flags & DefinitionScriptAdded)
            keyword(KwScriptadded);
    }
    if (any)
        close();
}

// ---- dialogs

void SheetWriter::writeDialog(const DialogWindow& dialog) {
    line();
    open(KwDialog);
    string(dialog.name.view());
    int16(dialog.clientSize.width), int16(dialog.clientSize.height);
    flagLine(KwOpen, dialog.flags & DialogOpen);
    if (dialog.placement.x || dialog.placement.y) {
        line();
        keyword(KwLoc);
        int16(dialog.placement.x), int16(dialog.placement.y);
    }
    // Face and size share one keyword, so either of them causes both to be written: size 10
    // without a face gives an empty string and 10.
    if (!dialog.fontFace.empty() || dialog.fontSize) {
        line();
        keyword(KwFont);
        string(dialog.fontFace.view());
        int16(dialog.fontSize);
    }
    int16Line(KwCharset, dialog.charset);
    int16Line(KwPitch, dialog.pitch);
    if (dialog.fontColor) {
        line();
        keyword(KwFontcolor);
        int32(dialog.fontColor);
    }
    writeFontList(dialog);
    stringLine(KwMenuchar, dialog.menuChar.view());
    textLine(KwHelp, dialog.help);
    textLine(KwCheckexp, dialog.checkExpression);
    textLine(KwCheckmsg, dialog.checkMessage);
    textLine(KwDefcheckexp, dialog.defaultCheckExpression);
    textLine(KwDefcheckmsg, dialog.defaultCheckMessage);
    textLine(KwSkin, dialog.skin);
    // The flag decides here and not the color, so an own background of color 0 is stored too. A
    // font color of 0, in contrast, counts as unset.
    if (dialog.flags & DialogOwnBackground) {
        line();
        keyword(KwBgcolor);
        int32(dialog.backgroundColor);
    }
    for (const DialogField* field = dialog.fields; field; field = field->next)
        writeField(*field);
    close();
}

void SheetWriter::writeFontList(const DialogWindow& dialog) {
    if (dialog.fontList.empty())
        return;
    // int16() casts without a check, so 32768 fonts would be stored as a count of -32768; the
    // largest count that fits is 32767.
    if (dialog.fontList.size() > 0x7FFF)
        fail("a dialog has more fonts than a file can count");
    line();
    open(KwFontlist);
    int16(static_cast<int32_t>(dialog.fontList.size()));
    // Each font is a small block on one line, closed by its own KwEnd, so the optional charset,
    // pitch and color can be left out. The face and the size are always there.
    for (const DialogFont& font : dialog.fontList) {
        line();
        keyword(KwFont);
        string(font.face.view());
        int16(font.size);
        if (font.charset)
            keyword(KwCharset), int16(font.charset);
        if (font.pitch)
            keyword(KwPitch), int16(font.pitch);
        if (font.color)
            keyword(KwFontcolor), int32(font.color);
        keyword(KwEnd);
    }
    close();
}

// Tells whether the field needs the "begin" form, the only one with room for the shared options.
// It has to agree with the block part of writeField: an option written there but not tested here
// would be lost when it is the only one set. The border flag of an editable variable and the
// script of a button do not count, because writeFieldKind writes them. A button with just a script
// thus has no block, while a checkbox with just a script has one.
bool fieldHasBlock(const DialogField& field) {
    int32_t blockFlags = FieldTransparent | FieldOwnBackground | (field.kind == FieldEditVar ? 0 : FieldNoBorder);
    return (field.flags & blockFlags) || field.fontIndex || !field.fontExpression.empty() ||
           (field.kind != FieldButton && !field.script.empty());
}

void SheetWriter::writeField(const DialogField& field) {
    bool block = fieldHasBlock(field);
    line();
    if (block)
        keyword(KwBegin);
    keyword(field.kind);
    // List and picture fields have their name in the place where other kinds have their text.
    // Kinds that store both write the name later, in writeFieldKind.
    bool named = field.kind == FieldList || field.kind == FieldPicture;
    text(named ? field.name : field.text, "a dialog field's text");
    int16(field.placement.x), int16(field.placement.y), int16(field.placement.width), int16(field.placement.height);
    // The alignment is stored as a keyword code. A value that is none of the three is written as
    // AlignLeft, so that a valid keyword always stands in this position.
    if (field.kind == FieldText || field.kind == FieldFormula) {
        bool known = field.alignment == AlignLeft || field.alignment == AlignRight || field.alignment == AlignCenter;
        keyword(known ? field.alignment : AlignLeft);
    }
    // The indent is raised by hand because KwBegin and the kind share one line, which open() does
    // not provide for. With a block, close() lowers it again and writes KwEnd; without one, the
    // else branch below lowers it and writes no end.
    out_.setIndent(++depth_);
    writeFieldKind(field);
    if (block) {
        if (field.kind != FieldEditVar)
            flagLine(KwNoborder, field.flags & FieldNoBorder);
        if (field.kind != FieldButton)
            textLine(KwScript, field.script);
        int16Line(KwFontindex, field.fontIndex);
        flagLine(KwTransparent, field.flags & FieldTransparent);
        if (field.flags & FieldOwnBackground) {
            line();
            keyword(KwBgcolor);
            int32(field.backgroundColor);
        }
        textLine(KwFontexp, field.fontExpression);
        close();
    } else {
        out_.setIndent(--depth_);
    }
}

void SheetWriter::writeFieldKind(const DialogField& field) {
    switch (field.kind) {
    case FieldFormula:
    case FieldEditText: text(field.name, "a dialog field's name"); break;
    case FieldBitmap:
        text(field.name, "a dialog field's name");
        // The count comes ahead of the names and must fit 16 bits, as with a dialog's font list.
        if (field.bitmapNames.size() > 0x7FFF)
            fail("a bitmap field has more bitmaps than a file can count");
        int16(static_cast<int32_t>(field.bitmapNames.size()));
        for (const std::string& name : field.bitmapNames)
            text(name, "a bitmap name");
        break;
    case FieldComboBox: {
        // An optional KwSort may stand before the name. When it has been written, the name can be
        // anything; without it, a combo box named "sort" would read back as sorted and lose its
        // name, so only then is the clash tested.
        constexpr int32_t SortClash[] = {KwSort};
        if (field.flags & FieldSorted)
            keyword(KwSort);
        keywordPositionName(field.name, (field.flags & FieldSorted) ? std::span<const int32_t>() : SortClash,
                            "combo box");
        text(field.comboEntries, "a combo box's entries");
        break;
    }
    case FieldList:
        line();
        open(KwList);
        if (field.list) {
            writeList(*field.list);
        } else {
            // A field without a list still gets a full list section, made from a default
            // ListWindow, so the field has the same shape in the file either way.
            ListWindow empty;
            writeList(empty);
        }
        close();
        break;
    case FieldButton:
        // These four texts are told apart by position alone, so empty ones are written as well.
        text(field.name, "a dialog field's name");
        text(field.script, "a button's script");
        text(field.upImageName, "a button's image");
        text(field.downImageName, "a button's image");
        break;
    case FieldEditVar:
        // The options come before the name, and the name ends them. The border flag is therefore
        // one of the options here and not part of the field's block, and the name must not be
        // spelled like any of these keywords.
        flagLine(KwNoborder, field.flags & FieldNoBorder);
        textLine(KwCheckexp, field.checkExpression);
        textLine(KwCheckmsg, field.checkMessage);
        textLine(KwDefault, field.defaultText);
        flagLine(KwForceconst, field.flags & FieldForceConst);
        textLine(KwFormat, field.format);
        textLine(KwFormula, field.formula);
        line();
        keywordPositionName(field.name, EditVarOptionCodes, "editable variable");
        break;
    case FieldCheckbox:
        text(field.name, "a dialog field's name");
        int16(field.checkState);
        break;
    case FieldPicture:
        // The size goes first, then the picture's raw bytes, which are passed on as a view without
        // a copy.
        int32(field.picture.rawSize());
        out_.writeBytes(std::string_view(reinterpret_cast<const char*>(field.picture.raw.data()), field.picture.raw.size()));
        break;
    default: break;
    }
}

// ---- lists

void SheetWriter::writeAltFormats(const AltFormatArray& formats) {
    // Name, header and format are written for each entry even when empty, since only their order
    // tells them apart.
    for (int i = 0; i < formats.count(); ++i) {
        const AltFormat* format = formats.at(i);
        line();
        keyword(KwAltformat);
        text(format->name, "an alternate format's name");
        text(format->header, "an alternate format's header");
        text(format->format, "an alternate format");
    }
}

// The list's keywords, then its items; the caller has written "list" and writes its "end".
void SheetWriter::writeList(const ListWindow& list) {
    string(list.name.view());
    flagLine(KwOpen, list.flags & ListOpen);
    stringLine(KwCatname, list.category.view());
    int16Line(KwMaxitems, list.maxItems);
    stringLine(KwMenuchar, list.menuChar.view());
    // Compared with the default prompt and not with an empty one: a prompt the user emptied is
    // stored as an empty string, where leaving it out would bring the default back.
    if (list.totalPrompt.view() != DefaultTotalPrompt) {
        line();
        keyword(KwListprompt);
        string(list.totalPrompt.view());
    }
    stringLine(KwCostprompt, list.costPrompt.view());
    stringLine(KwLevelprompt, list.levelPrompt.view());
    if (!list.fontFace.empty() || list.fontSize) {
        line();
        keyword(KwFont);
        string(list.fontFace.view());
        int16(list.fontSize);
    }
    int16Line(KwCharset, list.charset);
    int16Line(KwPitch, list.pitch);
    if (list.fontColor) {
        line();
        keyword(KwFontcolor);
        int32(list.fontColor);
    }
    const Placement& at = list.placement;
    if (at.x || at.y || at.width || at.height) {
        line();
        keyword(KwLoc);
        int16(at.x), int16(at.y), int16(at.width), int16(at.height);
    }
    textLine(KwCheckexp, list.checkExpression);
    textLine(KwCheckmsg, list.checkMessage);
    textLine(KwDefcheckmsg, list.defaultCheckMessage);
    textLine(KwListheader, list.header);
    textLine(KwFormat, list.displayFormat);
    textLine(KwHelp, list.help);
    writeAltFormats(list.altFormats);
    int16Line(KwEditdlg, static_cast<int32_t>(bitField(static_cast<uint32_t>(list.flags), ListEditDialogShift, 3)));
    // The total itself is computed again on reading; it is stored beside its variable only.
    if (!list.totalVariableName.empty()) {
        line();
        keyword(KwVar);
        string(list.totalVariableName.view());
        real(list.total);
    }
    for (const ListItem* item = list.items; item; item = item->next)
        writeItem(*item);
}

// Writes the item's fields, then calls itself for the children of a sublist. An item has no KwEnd
// of its own: it ends at the next keyword that belongs to the enclosing reader, so the indent is
// moved by hand and not through open() and close().
void SheetWriter::writeItem(const ListItem& item) {
    // Also bounds the recursion. The item and everything below it are left out, but the recorded
    // failure means such a shortened sheet is not saved.
    if (item.depth > MaxSublistDepth) {
        fail(formatText("sublists are nested deeper than %d levels", MaxSublistDepth));
        return;
    }
    line();
    keyword(item.isSublist() ? KwSublist : KwItem);
    if (item.isSublist()) {
        // A longer name would come back cut short.
        if (utf8Length(item.name) > static_cast<size_t>(MaxSublistNameChars))
            fail(formatText("the name of the sublist \"%s...\" is longer than %d characters",
                            utf8Cut(item.name, 40).c_str(), MaxSublistNameChars));
        // A sublist's name is checked against its own limit in both forms, so string() is used
        // here and not text().
        string(item.name);
    } else {
        text(item.name, "an item's name");
    }
    out_.setIndent(++depth_);
    textLine(KwCat, item.category);
    textLine(KwAdj, item.adjustments);
    textLine(KwClass, item.itemClass);
    // isZero compares bits, so a cost of -0.0 counts as set and is written.
    if (!isZero(item.cost)) {
        line();
        keyword(KwCost);
        real(item.cost);
    }
    // The total goes with any cost that is set, even when the total itself is 0: cost 5 with total
    // 0 stores both numbers, and cost 0 with total 3 stores the total alone.
    if (!isZero(item.cost) || !isZero(item.totalCost)) {
        line();
        keyword(KwTotalcost);
        real(item.totalCost);
    }
    textLine(KwLevel, item.levelText);
    textLine(KwNotes, item.notes);
    textLine(KwFormula, item.formula);
    writeAltFormats(item.altFormats);
    textLine(KwScript, item.script);
    textLine(KwOriginal, item.original);
    textLine(KwOrigcat, item.originalCategory);
    textLine(KwFormat, item.format);
    textLine(KwLookuparray, item.lookupArray);
    textLine(KwSformat, item.shortFormat);
    textLine(KwVarname, item.variableName);
    textLine(KwAutoitems, item.autoItems);
    textLine(KwAlias, item.alias);
    textLine(KwPrereq, item.requirements);
    textLine(KwCheckexp, item.checkExpression);
    textLine(KwCheckmsg, item.checkMessage);
    textLine(KwDefault, item.defaultText);
    textLine(KwDefFormula, item.defaultFormula);
    textLine(KwTotalcostformula, item.totalCostFormula);
    stringLine(KwDsid, item.dataSheetId.view());
    if (item.size.width || item.size.height) {
        line();
        keyword(KwSize);
        int16(item.size.width), int16(item.size.height);
    }
    if (item.autoId) {
        line();
        keyword(KwAutoid);
        int32(item.autoId);
    }
    if (item.autoParentId) {
        line();
        keyword(KwAutoparent);
        int32(item.autoParentId);
    }
    writeItemFlags(item);
    if (item.options) {
        line();
        open(KwOpt);
        for (const ItemOption* option = item.options; option; option = option->next)
            writeOption(*option);
        close();
    }
    // A sublist without children gets no KwMemlist section. Children are written in chain order,
    // each one through the depth test at the top.
    if (item.isSublist() && item.children) {
        line();
        open(KwMemlist);
        for (const ListItem* child = item.children; child; child = child->next)
            writeItem(*child);
        close();
    }
    out_.setIndent(--depth_);
}

// One row per on/off keyword of an item. `second` selects flags2 instead of flags, so it must name
// the word that `bit` belongs to; otherwise an unrelated flag with the same bit would be written.
struct FlagKeyword {
    int32_t code;
    bool second;
    uint32_t bit;
};

// The keywords come out in the order of the rows. A new plain flag needs just a row here; flags
// that carry a number are handled in writeItemFlags.
constexpr FlagKeyword ItemFlagKeywords[] = {
    {KwAutochargecost, false, ItemAutoChargeCost}, {KwKeepcost, false, ItemKeepCost},
    {KwInheritopts, false, ItemInheritOpts},       {KwUniquevar, false, ItemUniqueVar},
    {KwDontmarkauto, false, ItemDontMarkAuto},     {KwAddaslist, false, ItemAddAsList},
    {KwAutoadded, false, ItemAutoAdded},           {KwGeneric, false, ItemGeneric},
    {KwSetlistcost, false, ItemSetListCost},       {KwChildcostsseparate, false, ItemChildCostsSeparate},
    {KwNoautodup, true, ItemNoAutoDup},            {KwDeleteauto, true, ItemDeleteAuto},
    {KwAddwholelist, true, ItemAddWholeList},      {KwDupexpected, true, ItemDupExpected},
    {KwDefbased, true, ItemDefBased},              {KwDefbaseable, true, ItemDefBaseable},
    {KwNoviolation, true, ItemNoViolation},        {KwCheckoninsert, true, ItemCheckOnInsert},
    {KwUsedefvarname, true, ItemUseDefVarName},    {KwSee, true, ItemSee},
};

void SheetWriter::writeItemFlags(const ListItem& item) {
    // These numbers are packed into the flag words; the priority is in flags2 and the others are
    // in flags. A value of 0 writes nothing.
    int16Line(KwPriority, static_cast<int32_t>(bitField(item.flags2, ItemPriorityShift, 4)));
    int16Line(KwRand, static_cast<int32_t>(bitField(item.flags, ItemRandShift, 9)));
    int16Line(KwEditdlg, static_cast<int32_t>(bitField(item.flags, ItemEditDialogShift, 3)));
    int16Line(KwSort, static_cast<int32_t>(bitField(item.flags, ItemSortShift, 4)));
    // This keyword carries a number, so a set flag is written as the keyword and 1, not by
    // flagLine.
    int16Line(KwUsedefault, (item.flags & ItemUseDefault) ? 1 : 0);
    // The sense is turned round: the flag says the item is not in the total, the keyword says
    // whether it is. The exception is stored as 0, and an item that counts writes nothing.
    if (item.flags & ItemNotInTotal) {
        line();
        keyword(KwIntotal);
        int16(0);
    }
    flagLine(KwOpen, item.isSublist() && (item.flags & ItemOpen));
    for (const FlagKeyword& flag : ItemFlagKeywords)
        flagLine(flag.code, ((flag.second ? item.flags2 : item.flags) & flag.bit) != 0);
}

// The kind decides the layout: three-string kinds write name, text and value in a row, the others
// write name and value and put their text under KwExp inside a block. Text alone thus makes a
// block necessary for the second group only.
void SheetWriter::writeOption(const ItemOption& option) {
    bool three = isThreeStringOption(option.kind);
    // Has to cover each field written after the early return below. One that is missing here would
    // be dropped whenever nothing else calls for a block.
    bool block = option.flags != 0 || !option.category.empty() || !option.checkExpression.empty() ||
                 (!three && !option.text.empty()) || !option.itemRef.empty() || !option.itemRefCategory.empty() ||
                 !option.displayExpression.empty() || !option.alias.empty() || !option.qualifier.empty();
    line();
    if (block)
        keyword(KwBegin);
    keyword(option.kind);
    text(option.name, "an option's name");
    if (three) {
        text(option.text, "an option's text");
        if (utf8Length(option.value) > static_cast<size_t>(MaxOptionValueChars))
            fail(formatText("the value of option %s is longer than %d characters", option.name.c_str(),
                            MaxOptionValueChars));
    }
    text(option.value, "an option's value");
    if (!block)
        return;
    out_.setIndent(++depth_);
    textLine(KwCat, option.category);
    textLine(KwCheckexp, option.checkExpression);
    if (!three)
        textLine(KwExp, option.text);
    textLine(KwItemref, option.itemRef);
    textLine(KwItemrefcat, option.itemRefCategory);
    textLine(KwDispexp, option.displayExpression);
    textLine(KwAlias, option.alias);
    textLine(KwQual, option.qualifier);
    int16Line(KwEditdlg, static_cast<int32_t>(bitField(static_cast<uint32_t>(option.flags), OptionEditDialogShift, 3)));
    flagLine(KwNoprint, option.flags & OptionNoPrint);
    flagLine(KwNoedit, option.flags & OptionNoEdit);
    flagLine(KwKeepold, option.flags & OptionKeepOld);
    flagLine(KwUsemsg, option.flags & OptionUseMsg);
    close();
}

// Always written, so that an order the user made (or an empty one) comes back as it was.
void SheetWriter::writeMenuOrder() {
    // The count is clamped to 0 through MaxWindowMenuEntries before it is stored, because it
    // announces how many pairs follow: a count of 2 is followed by four numbers, kind and index of
    // each entry.
    int count = std::min<int>(sheet_.windowMenuCount, MaxWindowMenuEntries);
    if (count < 0)
        count = 0;
    line();
    keyword(KwMenuposition);
    int16(count);
    for (int i = 0; i < count; ++i)
        int16(sheet_.windowMenu[static_cast<size_t>(i)].kind), int16(sheet_.windowMenu[static_cast<size_t>(i)].index);
}

}  // namespace

// Gives the token stream before it is packed into blocks. `error` may be null; it is set only on
// failure, when the result is empty.
std::optional<std::string> writeSheetPayload(const FileInfo& sheet, TokenForm form, std::string* error) {
    SheetWriter writer(sheet, form);
    if (!writer.write()) {
        if (error)
            *error = writer.error();
        return std::nullopt;
    }
    return writer.payload();
}

std::optional<std::vector<uint8_t>> writeSheetBytes(const FileInfo& sheet, TokenForm form, std::string* error) {
    SheetWriter writer(sheet, form);
    if (!writer.write()) {
        if (error)
            *error = writer.error();
        return std::nullopt;
    }
    return packBlocks(writer.payload());  // straight from the writer: no copy of the payload
}

namespace {

// A sheet read from a file without its closing "end" may lack what was cut off the file: before the
// first save replaces it, the file is copied to its backup even while "MakeBackups" is off (when it
// is on, the save makes the same copy). False after a message.
bool keepOldFile(std::string_view path) {
    std::filesystem::path target = locateFile(path);
    std::filesystem::path backup = toFsPath(backupNameOf(fromFsPath(target)));
    std::error_code error;
    // Nothing needs copying when the save makes its own backup, when no regular file is there yet,
    // or when the backup's name is the file itself. The error_code forms are used so that a file
    // system problem does not throw.
    if (settingOn(setting::MakeBackups) || !std::filesystem::is_regular_file(target, error) ||
        equalsNoCase(fromFsPath(backup), fromFsPath(target)))
        return true;
    // An older backup is replaced. If the copy fails, the caller gives up the save and the cut-off
    // file stays as it is.
    if (!std::filesystem::copy_file(target, backup, std::filesystem::copy_options::overwrite_existing, error)) {
        showMessageBox("Save Error", MsgIconError, "The file %s cannot be kept as the backup %s: %s.",
                       fromFsPath(target).c_str(), fromFsPath(backup).c_str(), error.message().c_str());
        return false;
    }
    return true;
}

}  // namespace

TokenForm sheetSaveForm() { return settingOn(setting::Binary) ? TokenForm::Binary : TokenForm::Text; }

bool saveSheet(FileInfo& sheet, std::string_view path, TokenForm form) {
    // The hook is optional and gets the sheet for changing, so it has to run before the bytes are
    // made for its changes to be stored.
    if (void (*name)(FileInfo&) = sheetReadHooks().nameDataSheets)
        name(sheet);
    std::string error;
    std::optional<std::vector<uint8_t>> bytes = writeSheetBytes(sheet, form, &error);
    // Nothing on disk has been touched yet, so a sheet that cannot be written leaves the old file
    // intact.
    if (!bytes) {
        showMessageBox("Save Error", MsgIconError, "The character sheet %s cannot be saved: %s.", sheet.name.c_str(),
                       error.c_str());
        return false;
    }
    // Done after the bytes exist and before the file is replaced, so the backup is made only for a
    // save that can go ahead.
    if ((sheet.flags2 & SheetReadWithoutEnd) && !keepOldFile(path))
        return false;
    if (!saveFileWithBackup(path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())))
        return false;
    // Reached only after the file is stored; a failed save leaves the sheet modified and still
    // marked as read without its end. The modified flag is cleared directly because setModified
    // with a plain change would also empty the undo stack.
    sheet.flags2 &= ~SheetReadWithoutEnd;
    sheet.flags &= ~SheetModified;
    // The flag records the form just written, which may differ from the form the sheet was read
    // in.
    if (form == TokenForm::Binary)
        sheet.flags |= SheetBinary;
    else
        sheet.flags &= ~SheetBinary;
    return true;
}

bool saveSheet(FileInfo& sheet, std::string_view path) { return saveSheet(sheet, path, sheetSaveForm()); }

}  // namespace scrivan
