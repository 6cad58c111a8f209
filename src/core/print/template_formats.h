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

// Copy Formats: the one selected object's formats become the defaults.
bool copyFormatsToDefaults(PrintTemplate& tmpl);

struct EditorMenuItem {
    bool enabled = true;
    bool checked = false;
};
// The greyed and checked state of an editor command for the template's selection and the tools.
EditorMenuItem editorMenuState(const PrintTemplate& tmpl, const EditorTools& tools, int command);

}  // namespace scrivan
