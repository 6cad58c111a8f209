// Line, fill and text format commands of the print-template editor: the working formats taken from
// the selection (one object, the common formats of several, or the template's defaults), the
// change each command makes, its application to objects or defaults, and the menu state.
#pragma once

#include "print/print_template.h"
#include "print/template_editing.h"

namespace scrivan {

enum EditorFormatCommand : int {
    FmtPasteFormats = 1095,
    FmtHairline = 1202,
    FmtPen1 = 1203,
    FmtPen2 = 1205,
    FmtPen3 = 1206,
    FmtPen4 = 1207,
    FmtPen8 = 1208,
    FmtPenOther = 1209,
    FmtFramed = 1220,
    FmtFilled = 1221,
    FmtRuled = 1222,
    FmtLineColor = 1224,
    FmtFillColor = 1225,
    FmtCellLines = 1226,
    FmtPlain = 1251,
    FmtBold = 1252,
    FmtItalic = 1253,
    FmtUnderline = 1254,
    FmtLeft = 1255,
    FmtCenter = 1256,
    FmtRight = 1257,
    FmtJustified = 1258,
    FmtFont = 1259,
    FmtProperties = 1260,
    FmtSize6 = 1261,
    FmtSize28 = 1270,
    FmtSizeOther = 1271,
    FmtFontFace = 1273,
};

bool isFormatCommand(int command);
// The text commands (1251-1273) apply only to text kinds.
bool isTextFormatCommand(int command);

struct WorkingFormat {
    LineFill lineFill;
    TextProperties text;
};

// One selected object: its own; none: the defaults; several: the common formats.
WorkingFormat workingFormat(const PrintTemplate& tmpl);
// The first selected object's formats, each item that a further one differs in replaced by the default.
WorkingFormat commonSelectionFormat(const PrintTemplate& tmpl);
// What a format command starts from: Paste Formats the defaults that Copy Formats took (the
// selection's own formats would only be pasted back onto themselves), any other the working format.
WorkingFormat commandWorkingFormat(const PrintTemplate& tmpl, int command);

// The change of a command that needs no dialog (pens, flags, styles, alignment, sizes), made on the
// working formats; false for commands whose value comes from a dialog.
bool changeWorkingFormat(int command, WorkingFormat& working, int32_t resolutionX);
// Sets the pen of the working line fill from twips.
void setWorkingPen(WorkingFormat& working, int16_t twips, int32_t resolutionX);

// Copies what the command changed from the working formats into a target; text items only for text
// kinds. False for a command it does not know.
bool applyFormatCommand(int command, int kind, const WorkingFormat& working, LineFill& lineFill, TextProperties& text);
// Applies the command to the selected objects (text commands skip other kinds) or, with none
// selected, to the defaults. True when anything changed (the template is then modified).
bool applyFormatToSelection(PrintTemplate& tmpl, int command, const WorkingFormat& working);

// The items of the formats a dialog shows, as bits. Over several selected objects a mask says which
// items they differ in (the dialog shows those mixed); after the dialog, which items the user
// changed: only those reach each object, so an OK with nothing changed changes nothing.
enum FormatItem : uint32_t {
    ItemPen = 1u << 0,
    ItemLineColor = 1u << 1,
    ItemFillColor = 1u << 2,
    ItemCellsAcross = 1u << 3,
    ItemCellsDown = 1u << 4,
    ItemBold = 1u << 5,
    ItemItalic = 1u << 6,
    ItemUnderline = 1u << 7,
    ItemStrikeout = 1u << 8,
    ItemFace = 1u << 9,
    ItemPitchAndFamily = 1u << 10,
    ItemCharset = 1u << 11,
    ItemSize = 1u << 12,
    ItemTextColor = 1u << 13,
    ItemAlignment = 1u << 14,
    ItemFirstIndent = 1u << 15,
    ItemLeftIndent = 1u << 16,
    ItemLineSpacing = 1u << 17,
    ItemColumns = 1u << 18,
    ItemColumnSpacing = 1u << 19,
    ItemDefTab = 1u << 20,
    ItemTabs = 1u << 21,
    ItemWrapTabs = 1u << 22,
    ItemRotation = 1u << 23,
};
using FormatItems = uint32_t;
constexpr FormatItems LineFillItems = ItemPen | ItemLineColor | ItemFillColor | ItemCellsAcross | ItemCellsDown;
constexpr FormatItems FontItems = ItemBold | ItemItalic | ItemUnderline | ItemStrikeout | ItemFace | ItemPitchAndFamily |
                                  ItemCharset | ItemSize | ItemTextColor;
constexpr FormatItems TextItems = FontItems | ItemAlignment | ItemFirstIndent | ItemLeftIndent | ItemLineSpacing |
                                  ItemColumns | ItemColumnSpacing | ItemDefTab | ItemTabs | ItemWrapTabs | ItemRotation;

// The text items two formats differ in.
FormatItems differingTextItems(const TextProperties& a, const TextProperties& b);
// Copies the text items from one format to another; true when the target changed.
bool copyTextItems(FormatItems items, const TextProperties& from, TextProperties& to);
// Copies the line-fill items; true when the target changed.
bool copyLineFillItems(FormatItems items, const LineFill& from, LineFill& to);
// What a format dialog starts from: the first selected object's line fill and the first selected text
// object's format (the defaults where there is none); the items mixed over the selection show blank.
WorkingFormat dialogWorkingFormat(const PrintTemplate& tmpl);
// The items the selected objects differ in (text items among the text kinds only); 0 for one or none.
FormatItems mixedItems(const PrintTemplate& tmpl);
// A change the user made to a list of tab stops. Over objects whose lists differ, each object's own
// list takes the changes in turn: a stop set is added to it, a stop cleared is taken out of it, and
// Clear All empties it.
struct TabStopEdit {
    enum Kind : uint8_t { Set, Clear, ClearAll };
    Kind what = Set;
    TabStop stop;
};
using TabStopEdits = std::vector<TabStopEdit>;
// Sets a stop into a list: a stop at its position takes its kind, else it goes before the first stop
// further on (at the end when there is none). Returns its index.
size_t setTabStop(std::vector<TabStop>& tabs, TabStop stop);
// Takes the stop at a position out of a list; false when there is none.
bool clearTabStop(std::vector<TabStop>& tabs, int16_t position);
void applyTabStopEdits(const TabStopEdits& edits, std::vector<TabStop>& tabs);

// The items taken from the working formats into every selected object (text items only into text
// kinds) or, with none selected, into the defaults. True when anything changed; an object's change
// marks the template modified. With tab edits, the tab stops item applies them to each object's own
// list instead of giving every object the working list.
bool applyFormatItems(PrintTemplate& tmpl, FormatItems items, const WorkingFormat& working,
                      const TabStopEdits* tabEdits = nullptr);

// Copy Formats: the one selected object's formats become the defaults.
bool copyFormatsToDefaults(PrintTemplate& tmpl);

struct EditorMenuItem {
    bool enabled = true;
    bool checked = false;
};
// The greyed and checked state of an editor command for the template's selection and the tools.
EditorMenuItem editorMenuState(const PrintTemplate& tmpl, const EditorTools& tools, int command);

}  // namespace scrivan
