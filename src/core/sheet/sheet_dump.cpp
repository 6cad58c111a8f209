// The canonical dump of a sheet's stored fields.
#include "sheet/sheet_dump.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "formula/value_conversion.h"

namespace scrivan {
namespace {

// The bits of each flag word that files store.
constexpr uint32_t StoredSheetFlags = SheetRunCharGen | SheetNotesOpen | SheetDetailsOpen;
constexpr uint32_t StoredSheetFlags2 = SheetConstCost;
// The mask 7u keeps a three-bit number, 0 to 7, which starts at bit ListEditDialogShift. The shift
// here must match the one used where the number is packed, or the dump would cut it.
constexpr uint32_t StoredListFlags = ListOpen | ListDefined | (7u << ListEditDialogShift);
// This mask names what to leave out, unlike the others, which name what to keep. A new item flag
// therefore shows in the dumps at once unless it is excluded here, while a new bit in any other
// word stays hidden until its mask lists it.
constexpr uint32_t StoredItemFlags = ~(ItemApplyingLevel | (1u << 4) | (1u << 5));
// Besides the single flags this keeps the four-bit priority, 0 to 15, starting at bit
// ItemPriorityShift.
constexpr uint32_t StoredItemFlags2 = ItemAddWholeList | ItemDeleteAuto | ItemNoAutoDup | ItemUseDefVarName |
                                      ItemDefBased | ItemDefBaseable | ItemNoViolation | ItemDupExpected | ItemSee |
                                      (15u << ItemPriorityShift) | ItemCheckOnInsert;
// The three bits from OptionEditDialogShift up hold a number rather than flags, so they are kept
// or dropped together.
constexpr uint32_t StoredOptionFlags = OptionNoPrint | OptionNoEdit | OptionKeepOld | OptionUseMsg |
                                       (7u << OptionEditDialogShift);
constexpr uint32_t StoredDialogFlags = DialogOpen | DialogDefined | DialogOwnBackground;
constexpr uint32_t StoredFieldFlags = FieldForceConst | FieldSorted | FieldNoBorder | FieldTransparent |
                                      FieldOwnBackground;

// Collects the dump in one growing string. Each public writer adds exactly one line: start puts
// the path and separator, then the writer adds its value and the newline. Nothing is reordered
// later, so the order of the calls is the order of the lines.
class Dump {
public:
    std::string out;

    // Writes a quoted value that always stays on one line. Quotes, backslashes and control
    // characters are escaped, so a text with a line break cannot look like two fields. An empty
    // text gives a pair of quotes, which keeps its line in place.
    void text(const std::string& path, std::string_view value) {
        start(path);
        out.push_back('"');
        // The bytes must be read as unsigned. Where char is signed, a UTF-8 byte such as 0xC3
        // would be negative, pass the test for less than 0x20 and be escaped; as unsigned it is
        // copied unchanged.
        for (unsigned char c : value) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char hex[8];
                    // Two digits are written even for small codes: byte 7 becomes \x07. That is
                    // four characters and the terminator, which fits the eight of the buffer.
                    std::snprintf(hex, sizeof hex, "\\x%02X", c);
                    out += hex;
                } else {
                    out.push_back(static_cast<char>(c));
                }
            }
        }
        out += "\"\n";
    }
    void integer(const std::string& path, long long value) {
        start(path);
        out += std::to_string(value);
        out.push_back('\n');
    }
    void real(const std::string& path, float value) {
        start(path);
        char digits[32];
        // Called without a format, to_chars picks the shortest digits that read back as the same
        // float, whatever the locale. The value must stay a float: 0.1f gives 0.1, but widened to
        // double it would give 0.10000000149011612. The buffer is larger than any such text, and
        // no terminator is written, so the end comes from result.ptr.
        auto result = std::to_chars(digits, digits + sizeof digits, value);
        out.append(digits, result.ptr);
        out.push_back('\n');
    }
    // Bits outside the mask are cleared before printing, so run-time state cannot make two dumps
    // of the same sheet differ. For example, value 0x13 with mask 0x03 prints 0x00000003. The
    // eight digits keep the width the same for every word.
    void flags(const std::string& path, uint32_t value, uint32_t mask) {
        start(path);
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", value & mask);
        out += hex;
        out.push_back('\n');
    }
    // Stands for binary data by its length and a 64-bit hash, so a changed byte shows without the
    // data being printed. Each byte is mixed in by xor first and multiplied after, which is what
    // makes it FNV-1a, and the unsigned product wraps at 64 bits by design. Empty data prints 0
    // bytes and the starting value of the hash.
    void bytes(const std::string& path, const std::vector<uint8_t>& value) {
        uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
        for (uint8_t byte : value)
            hash = (hash ^ byte) * 0x100000001B3ull;
        start(path);
        char line[64];
        // The longest line is 20 digits of count, 14 characters of text, 16 of hash and a newline,
        // 51 in all, so 64 is enough with the terminator.
        std::snprintf(line, sizeof line, "%zu bytes, fnv1a %016llX\n", value.size(), static_cast<unsigned long long>(hash));
        out += line;
    }

private:
    // Opens a line and leaves it unfinished. The caller must add the value and the newline before
    // the next start, or two fields run together.
    void start(const std::string& path) {
        out += path;
        out += ": ";
    }
};

// Builds the path of one element, counted from zero: at("list[0]", "item", 2) gives
// list[0].item[2]. The nested dumps use the result as their own prefix, so every line carries its
// full path.
std::string at(const std::string& prefix, const char* name, size_t index) {
    return prefix + "." + name + "[" + std::to_string(index) + "]";
}

void dumpPlacement(Dump& d, const std::string& p, const Placement& placement) {
    d.integer(p + ".x", placement.x);
    d.integer(p + ".y", placement.y);
    d.integer(p + ".width", placement.width);
    d.integer(p + ".height", placement.height);
}

// Shared by items and lists. The count comes first and is written even when it is 0, so an owner
// without alternative formats still has a line to compare.
void dumpAltFormats(Dump& d, const std::string& p, const AltFormatArray& formats) {
    d.integer(p + ".altformats", formats.count());
    for (int i = 0; i < formats.count(); ++i) {
        std::string q = at(p, "altformat", static_cast<size_t>(i));
        d.text(q + ".name", formats.at(i)->name);
        d.text(q + ".header", formats.at(i)->header);
        d.text(q + ".format", formats.at(i)->format);
    }
}

// Writes one option and does not follow its next pointer; the loop in dumpItem walks the chain.
// Following it here too would print the later options more than once.
void dumpOption(Dump& d, const std::string& p, const ItemOption& option) {
    d.integer(p + ".kind", option.kind);
    d.integer(p + ".tag", option.dataSheetTag);
    d.flags(p + ".flags", static_cast<uint32_t>(option.flags), StoredOptionFlags);
    d.text(p + ".name", option.name);
    d.text(p + ".text", option.text);
    d.text(p + ".value", option.value);
    d.text(p + ".checkexp", option.checkExpression);
    d.text(p + ".itemref", option.itemRef);
    d.text(p + ".itemrefcat", option.itemRefCategory);
    d.text(p + ".dispexp", option.displayExpression);
    d.text(p + ".alias", option.alias);
    d.text(p + ".cat", option.category);
    d.text(p + ".qual", option.qualifier);
}

// Writes an item, its options and then its children by calling itself, so a grandchild gets a path
// such as list[0].item[1].child[0].child[2]. The recursion goes as deep as the tree, while
// siblings are walked by a loop in the caller. The chains must end in null and must not lead back
// to themselves, or the dump never ends.
void dumpItem(Dump& d, const std::string& p, const ListItem& item) {
    d.integer(p + ".kind", item.kind);
    d.text(p + ".name", item.name);
    d.integer(p + ".position", item.position);
    d.integer(p + ".depth", item.depth);
    d.integer(p + ".tag", item.dataSheetTag);
    d.flags(p + ".flags", item.flags, StoredItemFlags);
    d.flags(p + ".flags2", item.flags2, StoredItemFlags2);
    d.integer(p + ".size.width", item.size.width);
    d.integer(p + ".size.height", item.size.height);
    d.text(p + ".dsid", item.dataSheetId.view());
    // Pairs the name of each plain text with a pointer into the item, so no text is copied. The
    // order of the table is the order of the lines: moving an entry changes every dump, and a new
    // text member shows only once it is added here.
    const std::pair<const char*, const std::string*> texts[] = {
        {"original", &item.original},     {"origcat", &item.originalCategory}, {"cat", &item.category},
        {"class", &item.itemClass},       {"lookuparray", &item.lookupArray},  {"script", &item.script},
        {"format", &item.format},         {"sformat", &item.shortFormat},      {"varname", &item.variableName},
        {"checkexp", &item.checkExpression}, {"checkmsg", &item.checkMessage}, {"level", &item.levelText},
        {"default", &item.defaultText},   {"defFormula", &item.defaultFormula}, {"formula", &item.formula},
        {"totalcostformula", &item.totalCostFormula}, {"notes", &item.notes},  {"adj", &item.adjustments},
        {"prereq", &item.requirements},   {"autoitems", &item.autoItems},      {"alias", &item.alias},
    };
    for (const auto& [name, value] : texts)
        d.text(p + "." + name, *value);
    // The text the level was entered as is already written under .level, so a difference in
    // evaluation alone shows up in this line.
    d.text(p + ".value", valueToText(item.level));  // the computed level
    d.real(p + ".cost", item.cost);
    d.real(p + ".totalcost", item.totalCost);
    d.integer(p + ".autoid", item.autoId);
    d.integer(p + ".autoparent", item.autoParentId);
    dumpAltFormats(d, p, item.altFormats);
    // The index numbers the options and ends as their count. The chain keeps no count that is read
    // here, so the total comes after the elements: with two options, option[0] and option[1] are
    // followed by .options: 2, and with none by .options: 0.
    size_t index = 0;
    for (const ItemOption* option = item.options; option; option = option->next)
        dumpOption(d, at(p, "option", index++), *option);
    d.integer(p + ".options", static_cast<long long>(index));
    // The counter must go back to zero before it is used again, or the first child would be
    // numbered after the last option.
    index = 0;
    for (const ListItem* child = item.children; child; child = child->next)
        dumpItem(d, at(p, "child", index++), *child);
    d.integer(p + ".children", static_cast<long long>(index));
}

// Used both for the lists of the sheet and for a list held by a dialog field. Only the prefix
// differs, as in list[0] and dialog[0].field[3].list, so the same list gives the same lines after
// it.
void dumpList(Dump& d, const std::string& p, const ListWindow& list) {
    d.text(p + ".name", list.name.view());
    d.flags(p + ".flags", static_cast<uint32_t>(list.flags), StoredListFlags);
    d.text(p + ".help", list.help);
    d.text(p + ".costprompt", list.costPrompt.view());
    d.text(p + ".levelprompt", list.levelPrompt.view());
    d.text(p + ".listheader", list.header);
    d.text(p + ".listprompt", list.totalPrompt.view());
    d.text(p + ".menuchar", list.menuChar.view());
    d.text(p + ".catname", list.category.view());
    d.text(p + ".font.face", list.fontFace.view());
    d.integer(p + ".font.size", list.fontSize);
    d.integer(p + ".charset", list.charset);
    d.integer(p + ".pitch", list.pitch);
    d.integer(p + ".fontcolor", list.fontColor);
    dumpPlacement(d, p + ".loc", list.placement);
    d.text(p + ".var.name", list.totalVariableName.view());
    d.real(p + ".var.value", list.total);
    d.integer(p + ".maxitems", list.maxItems);
    d.text(p + ".checkexp", list.checkExpression);
    d.text(p + ".checkmsg", list.checkMessage);
    d.text(p + ".defcheckmsg", list.defaultCheckMessage);
    d.text(p + ".format", list.displayFormat);
    dumpAltFormats(d, p, list.altFormats);
    size_t index = 0;
    // Only the top-level items are chained here. Their descendants are written by dumpItem and are
    // not part of the count under .items.
    for (const ListItem* item = list.items; item; item = item->next)
        dumpItem(d, at(p, "item", index++), *item);
    d.integer(p + ".items", static_cast<long long>(index));
}

// Writes the members common to all kinds first and then those that belong to the kind of the
// field. The kind is the first line, so a reader of the dump knows which lines to expect at the
// end.
void dumpField(Dump& d, const std::string& p, const DialogField& field) {
    d.integer(p + ".kind", field.kind);
    d.integer(p + ".index", field.index);
    d.integer(p + ".alignment", field.alignment);
    dumpPlacement(d, p + ".loc", field.placement);
    d.flags(p + ".flags", static_cast<uint32_t>(field.flags), StoredFieldFlags);
    d.text(p + ".name", field.name);
    d.text(p + ".text", field.text);
    d.text(p + ".default", field.defaultText);
    d.text(p + ".checkexp", field.checkExpression);
    d.text(p + ".checkmsg", field.checkMessage);
    d.text(p + ".script", field.script);
    d.integer(p + ".fontindex", field.fontIndex);
    d.text(p + ".fontexp", field.fontExpression);
    d.integer(p + ".bgcolor", field.backgroundColor);
    // Only the members of the field's own kind are written, so leftover values in the members of
    // another kind do not reach the dump. A new kind with stored members of its own needs a case
    // here; until then it ends after .bgcolor.
    switch (field.kind) {
    case FieldCheckbox: d.integer(p + ".state", field.checkState); break;
    case FieldComboBox:
        d.text(p + ".entries", field.comboEntries);
        d.integer(p + ".selection", field.comboSelection);
        break;
    case FieldEditVar:
        d.text(p + ".format", field.format);
        d.text(p + ".formula", field.formula);
        break;
    case FieldPicture: d.bytes(p + ".picture", field.picture.raw); break;
    case FieldButton:
        d.text(p + ".up", field.upImageName);
        d.text(p + ".down", field.downImageName);
        break;
    case FieldBitmap:
        // Here the size is known beforehand, so the count precedes the names, unlike the chained
        // records, whose count follows them.
        d.integer(p + ".bitmaps", static_cast<long long>(field.bitmapNames.size()));
        for (size_t i = 0; i < field.bitmapNames.size(); ++i)
            d.text(at(p, "bitmap", i), field.bitmapNames[i]);
        break;
    case FieldList:
        // A list field may have no list. It then adds no line at all, which tells it apart from a
        // list that is there but empty, since that one still writes its name and .items: 0.
        if (field.list)
            dumpList(d, p + ".list", *field.list);
        break;
    default: break;
    }
}

// Writes the dialog's own settings, its font table and then its fields. The size comes from
// clientSize and only the position from placement, so the width and height in placement, if set,
// are not shown.
void dumpDialog(Dump& d, const std::string& p, const DialogWindow& dialog) {
    d.text(p + ".name", dialog.name.view());
    d.flags(p + ".flags", static_cast<uint32_t>(dialog.flags), StoredDialogFlags);
    d.integer(p + ".width", dialog.clientSize.width);
    d.integer(p + ".height", dialog.clientSize.height);
    d.integer(p + ".loc.x", dialog.placement.x);
    d.integer(p + ".loc.y", dialog.placement.y);
    d.text(p + ".help", dialog.help);
    d.text(p + ".menuchar", dialog.menuChar.view());
    d.text(p + ".font.face", dialog.fontFace.view());
    d.integer(p + ".font.size", dialog.fontSize);
    d.integer(p + ".charset", dialog.charset);
    d.integer(p + ".pitch", dialog.pitch);
    d.integer(p + ".fontcolor", dialog.fontColor);
    // The path .fonts and the numbered .font[0] lines belong to the font table, while .font.face
    // and .font.size above describe the dialog's own font. A field refers to a font by its
    // .fontindex.
    d.integer(p + ".fonts", static_cast<long long>(dialog.fontList.size()));
    for (size_t i = 0; i < dialog.fontList.size(); ++i) {
        const DialogFont& font = dialog.fontList[i];
        std::string q = at(p, "font", i);
        d.text(q + ".face", font.face.view());
        d.integer(q + ".size", font.size);
        d.integer(q + ".charset", font.charset);
        d.integer(q + ".pitch", font.pitch);
        d.integer(q + ".color", font.color);
    }
    d.text(p + ".checkexp", dialog.checkExpression);
    d.text(p + ".checkmsg", dialog.checkMessage);
    d.text(p + ".defcheckexp", dialog.defaultCheckExpression);
    d.text(p + ".defcheckmsg", dialog.defaultCheckMessage);
    d.text(p + ".skin", dialog.skin);
    d.integer(p + ".bgcolor", dialog.backgroundColor);
    size_t index = 0;
    // The fields are numbered by their place in the chain, so a change in their order shows as
    // changed lines even when no field itself changed.
    for (const DialogField* field = dialog.fields; field; field = field->next)
        dumpField(d, at(p, "field", index++), *field);
    d.integer(p + ".fields", static_cast<long long>(index));
}

// There is one header to a sheet, so the paths are fixed texts and need no prefix argument.
void dumpHeader(Dump& d, const FileInfo& sheet) {
    d.text("sheet.gamesystem", sheet.gameSystemName.view());
    d.integer("sheet.level", sheet.level);
    d.text("sheet.sheettype", sheet.sheetType.view());
    d.text("sheet.description", sheet.description);
    d.text("sheet.copyright", sheet.copyright);
    d.text("sheet.help", sheet.help.view());
    d.text("sheet.chargenScript", sheet.generationScript.view());
    d.text("sheet.chargenTemplate", sheet.generationTemplate.view());
    d.text("sheet.filter", sheet.filter.view());
    d.text("sheet.ptemplate", sheet.printTemplate.view());
    d.text("sheet.template", sheet.templateName.view());
    d.text("sheet.totalcostformula", sheet.totalCostFormula);
    d.text("sheet.script", sheet.loadScript);
    d.text("sheet.shortcuts", sheet.shortcuts);
    d.integer("sheet.rounding", sheet.rounding);
    d.integer("sheet.maxAttempts", sheet.maxAttempts);
    d.integer("sheet.autoid", sheet.nextAutoId);
    d.flags("sheet.flags", static_cast<uint32_t>(sheet.flags), StoredSheetFlags);
    d.flags("sheet.flags2", static_cast<uint32_t>(sheet.flags2), StoredSheetFlags2);
}

// The notes and the details each have a placement. The details also have a selection, held as a
// pair with its start at 0 and its end at 1.
void dumpInfo(Dump& d, const FileInfo& sheet) {
    d.text("info.created", sheet.created.view());
    d.text("info.notes", sheet.notes);
    dumpPlacement(d, "info.notesloc", sheet.notesPlacement);
    dumpPlacement(d, "info.rtloc", sheet.detailsPlacement);
    d.integer("info.rtloc.selstart", sheet.detailsSelection[0]);
    d.integer("info.rtloc.selend", sheet.detailsSelection[1]);
    d.text("info.richtext", sheet.details);
}

}  // namespace

// Writes the header and info first, then files, definitions, dialogs, lists and the window menu.
// The sheet is only read. This order is part of the result, since dumps are compared byte for
// byte.
std::string dumpSheet(const FileInfo& sheet) {
    Dump d;
    dumpHeader(d, sheet);
    dumpInfo(d, sheet);
    size_t index = 0;
    for (const DataFileRef* ref = sheet.dataFiles; ref; ref = ref->next)
        d.text("datafile[" + std::to_string(index++) + "]", ref->name);
    d.integer("datafiles", static_cast<long long>(index));
    index = 0;
    for (const std::string& name : sheet.associatedFiles)
        d.text("assocfile[" + std::to_string(index++) + "]", name);
    d.integer("assocfiles", static_cast<long long>(index));
    index = 0;
    for (const Definition* definition = sheet.definitions; definition; definition = definition->next) {
        std::string p = "define[" + std::to_string(index++) + "]";
        d.integer(p + ".kind", definition->kind);
        // A single flag serves as the whole mask here, so all other bits of a definition's flags
        // print as zero.
        d.flags(p + ".flags", static_cast<uint32_t>(definition->flags), DefinitionScriptAdded);
        d.integer(p + ".tag", definition->dataSheetTag);
        d.text(p + ".name", definition->name);
        d.text(p + ".text", definition->text);
    }
    d.integer("defines", static_cast<long long>(index));
    d.integer("dialogs", sheet.dialogCount);
    // The loop stops at the count or at the size of the array, whichever is smaller, while the
    // count above is printed as it stands. A count over MaxSheetDialogs therefore shows in the
    // dump without reading past the array. Lists and menu entries are handled the same way.
    for (int i = 0; i < sheet.dialogCount && i < MaxSheetDialogs; ++i)
        dumpDialog(d, "dialog[" + std::to_string(i) + "]", sheet.dialogs[static_cast<size_t>(i)]);
    d.integer("lists", sheet.listCount);
    for (int i = 0; i < sheet.listCount && i < MaxSheetLists; ++i)
        dumpList(d, "list[" + std::to_string(i) + "]", sheet.lists[static_cast<size_t>(i)]);
    // This count is written as menu.count, since the entries themselves use the prefix menu.
    d.integer("menu.count", sheet.windowMenuCount);
    for (int i = 0; i < sheet.windowMenuCount && i < MaxWindowMenuEntries; ++i) {
        const WindowMenuEntry& entry = sheet.windowMenu[static_cast<size_t>(i)];
        std::string p = "menu[" + std::to_string(i) + "]";
        d.integer(p + ".kind", entry.kind);
        d.integer(p + ".index", entry.index);
    }
    // The string is a member of a local object, so a plain return would copy it. The explicit move
    // hands over the buffer, and d is not used afterwards.
    return std::move(d.out);
}

}  // namespace scrivan
