// Line, fill and text format commands of the print-template editor.
#include "print/template_formats.h"

#include <algorithm>
#include <array>

#include "base/text.h"

namespace scrivan {
namespace {

// Turns the editor's menu and dialog commands into changes of line, fill and text formats. Working
// formats are first taken from the selection or the template's defaults, then changed there by a
// menu command or a dialog, and at last copied into the selected objects, or into the defaults
// when nothing is selected. A command names what it copies by its number, while a dialog passes a
// mask of items, so that values it left alone stay as they are in each object. The menu state is
// read back from the same selection and defaults.
constexpr std::array<int16_t, 6> PenTwips = {5, 20, 40, 60, 80, 160};
// Runs parallel to PenTwips: the command at index i sets the width at index i, so FmtPen2 at index
// 2 gives 40 twips, or 2 points. An entry added to one array needs its partner at the same place
// in the other.
constexpr std::array<int, 6> PenCommands = {FmtHairline, FmtPen1, FmtPen2, FmtPen3, FmtPen4, FmtPen8};
// Indexed by command - FmtSize6, so there must be one entry for each number from FmtSize6 to
// FmtSize28, in order. Command 1265 gives index 4, which is 240 twips or 12 points.
constexpr std::array<int16_t, 10> SizeTwips = {120, 160, 180, 200, 240, 280, 320, 400, 480, 560};

// The two eight-bit cell counts packed into the line flags, at bits 3 to 10 and 11 to 18.
// FmtCellLines copies both under this one mask and leaves the other flags alone.
constexpr uint32_t CellBits = (0xFFu << 3) | (0xFFu << 11);
constexpr int StyleBits = TextBold | TextItalic | TextUnderline | TextStrikeout;

// One step of a fold over the selection: working starts as the first object's value and falls back
// to the default at the first difference. The result alone can't tell a shared value from a
// fallback, which is why mixedItems compares the objects separately.
template <typename T>
void keepCommon(T& working, const T& other, const T& fallback) {
    if (working != other)
        working = fallback;
}

// The same fold for the bits under mask, with the rest of the word untouched. A fallback of 0
// makes a differing bit count as off, and it stays off whatever later objects hold.
void keepCommonFlag(uint32_t& working, uint32_t other, uint32_t fallback, uint32_t mask) {
    if ((working & mask) != (other & mask))
        working = (working & ~mask) | (fallback & mask);
}

// Compares the stops pair by pair, so two lists are the same only with equal stops in the same
// order.
bool sameTabs(const TextProperties& a, const TextProperties& b) {
    if (a.tabs.size() != b.tabs.size())
        return false;
    for (size_t i = 0; i < a.tabs.size(); ++i)
        if (a.tabs[i].position != b.tabs[i].position || a.tabs[i].kind != b.tabs[i].kind)
            return false;
    return true;
}

void commonLineFill(LineFill& w, const LineFill& o, const LineFill& d) {
    // Framed, Filled and Ruled as the styles: one the objects differ in counts as off (unticked).
    for (uint32_t mask : {uint32_t(LineFramed), uint32_t(LineFilled), uint32_t(LineRuled)})
        keepCommonFlag(w.flags, o.flags, 0, mask);
    // Each cell count is folded on its own, so objects that share one count but differ in the
    // other keep the shared one.
    for (uint32_t mask : {0xFFu << 3, 0xFFu << 11})
        keepCommonFlag(w.flags, o.flags, d.flags, mask);
    keepCommon(w.penPixels, o.penPixels, d.penPixels);
    keepCommon(w.penTwips, o.penTwips, d.penTwips);
    keepCommon(w.lineColor, o.lineColor, d.lineColor);
    keepCommon(w.fillColor, o.fillColor, d.fillColor);
}

void commonText(TextProperties& w, const TextProperties& o, const TextProperties& d) {
    // Each style bit on its own, as the menu ticks them: one the objects share is kept whatever the
    // others are, and one they differ in counts as off (unticked), so its command puts it on all.
    for (int bit : {int{TextBold}, int{TextItalic}, int{TextUnderline}, int{TextStrikeout}})
        if ((w.style & bit) != (o.style & bit))
            w.style = static_cast<int16_t>(w.style & ~bit);
    // The remaining style bits are treated as one group: any difference among them takes the whole
    // group from the default, while the four bits settled above are kept.
    if ((w.style & ~StyleBits) != (o.style & ~StyleBits))
        w.style = static_cast<int16_t>((w.style & StyleBits) | (d.style & ~StyleBits));
    // Face names that differ only in case count as the same here, and the first object's spelling
    // stays.
    if (!equalsNoCase(w.face.view(), o.face.view()))
        w.face = d.face;
    keepCommon(w.pitchAndFamily, o.pitchAndFamily, d.pitchAndFamily);
    keepCommon(w.textColor, o.textColor, d.textColor);
    keepCommon(w.firstIndent, o.firstIndent, d.firstIndent);
    keepCommon(w.lineSpacing, o.lineSpacing, d.lineSpacing);
    keepCommon(w.alignment, o.alignment, d.alignment);
    keepCommon(w.columns, o.columns, d.columns);
    keepCommon(w.columnSpacing, o.columnSpacing, d.columnSpacing);
    keepCommon(w.defTab, o.defTab, d.defTab);
    if (!sameTabs(w, o))
        w.tabs = d.tabs;
}

// A kind without text gets the template's default text format in place of its own textFormat
// field, so text values read from such a selection are the defaults.
WorkingFormat formatOf(const PrintTemplate& tmpl, const TemplateObject& object) {
    return {object.lineFill, isTextKind(object.kind) ? object.textFormat : tmpl.defaultFormat};
}

// Copies from the working format only what the command stands for. Bold, Italic and Underline move
// a single bit, so objects that differ in the other styles keep them; Plain and Font replace the
// whole style word. The caller must have checked the command with isTextFormatCommand.
void applyText(int command, const TextProperties& w, TextProperties& t) {
    switch (command) {
    case FmtPlain: t.style = w.style; break;
    case FmtBold: t.style = static_cast<int16_t>((t.style & ~TextBold) | (w.style & TextBold)); break;
    case FmtItalic: t.style = static_cast<int16_t>((t.style & ~TextItalic) | (w.style & TextItalic)); break;
    case FmtUnderline: t.style = static_cast<int16_t>((t.style & ~TextUnderline) | (w.style & TextUnderline)); break;
    case FmtFont:
        t.style = w.style;
        t.face = w.face;
        t.size = w.size;
        t.pitchAndFamily = w.pitchAndFamily;
        t.textColor = w.textColor;
        t.charset = w.charset;
        break;
    case FmtProperties: t = w; break;
    case FmtFontFace:
        t.face = w.face;
        t.pitchAndFamily = w.pitchAndFamily;
        t.charset = w.charset;
        break;
    default:
        // What is left after that check is the four alignment commands and the sizes, FmtSize6 to
        // FmtSizeOther, so the else branch can take the size without a further test.
        if (command >= FmtLeft && command <= FmtJustified)
            t.alignment = w.alignment;
        else
            t.size = w.size;
    }
}

}  // namespace

// 1272 lies inside the range but is no format: editorMenuState ticks it from the rulers setting of
// the tools.
bool isTextFormatCommand(int command) { return command >= FmtPlain && command <= FmtFontFace && command != 1272; }

bool isFormatCommand(int command) {
    // 1204 and 1223 fall within the two ranges but are not in the command enum, so they are shut
    // out by number. applyFormatCommand relies on this test, since its last case treats any
    // command still left as a pen.
    return command == FmtPasteFormats || (command >= FmtHairline && command <= FmtPenOther && command != 1204) ||
           (command >= FmtFramed && command <= FmtCellLines && command != 1223) || isTextFormatCommand(command);
}

WorkingFormat commonSelectionFormat(const PrintTemplate& tmpl) {
    std::vector<TemplateObject*> chosen = selectedObjects(tmpl);
    if (chosen.empty())
        return {tmpl.defaultLineFill, tmpl.defaultFormat};
    // The line fill of every object, the text format of the text kinds only (the one the menu shows):
    // a shape selected first does not lend the defaults' text format to the texts after it.
    WorkingFormat w = formatOf(tmpl, *chosen.front());
    // Until a text object turns up, w.text holds what formatOf gave for the first object. The
    // first text object then replaces it outright, and the later ones are folded into that.
    const TemplateObject* firstText = nullptr;
    for (size_t i = 0; i < chosen.size(); ++i) {
        // The first object is already in w, so the line fill is folded from the second one on.
        if (i > 0)
            commonLineFill(w.lineFill, chosen[i]->lineFill, tmpl.defaultLineFill);
        if (!isTextKind(chosen[i]->kind))
            continue;
        if (!firstText) {
            firstText = chosen[i];
            w.text = firstText->textFormat;
        } else {
            commonText(w.text, chosen[i]->textFormat, tmpl.defaultFormat);
        }
    }
    return w;
}

WorkingFormat workingFormat(const PrintTemplate& tmpl) {
    int count = selectedCount(tmpl);
    if (count == 0)
        return {tmpl.defaultLineFill, tmpl.defaultFormat};
    if (count == 1)
        return formatOf(tmpl, *firstSelectedObject(tmpl));
    return commonSelectionFormat(tmpl);
}

WorkingFormat commandWorkingFormat(const PrintTemplate& tmpl, int command) {
    if (command == FmtPasteFormats)
        return {tmpl.defaultLineFill, tmpl.defaultFormat};
    return workingFormat(tmpl);
}

// Width in twips and width in pixels are two fields of one pen and must be set together; the
// pixels hold for the given horizontal resolution only.
void setWorkingPen(WorkingFormat& working, int16_t twips, int32_t resolutionX) {
    working.lineFill.penTwips = twips;
    working.lineFill.penPixels = static_cast<int16_t>(twipsToDevice(twips, resolutionX));
}

// The flag and style commands toggle the working value, not each object's. With one bold and one
// plain text selected, the common bold bit is off, the toggle turns it on, and applying it makes
// both bold; the next Bold finds it on in both and clears it in both. Toggling each object by
// itself would merely swap them.
bool changeWorkingFormat(int command, WorkingFormat& w, int32_t resolutionX) {
    for (size_t i = 0; i < PenCommands.size(); ++i)
        if (command == PenCommands[i]) {
            setWorkingPen(w, PenTwips[i], resolutionX);
            return true;
        }
    if (command >= FmtSize6 && command <= FmtSize28) {
        w.text.size = SizeTwips[static_cast<size_t>(command - FmtSize6)];
        return true;
    }
    switch (command) {
    // Nothing to change: commandWorkingFormat has already put the defaults into the working
    // formats, and true lets the paste go on.
    case FmtPasteFormats: return true;
    case FmtFramed: w.lineFill.flags ^= LineFramed; return true;
    case FmtFilled: w.lineFill.flags ^= LineFilled; return true;
    case FmtRuled: w.lineFill.flags ^= LineRuled; return true;
    case FmtPlain: w.text.style = 0; return true;
    case FmtBold: w.text.style ^= TextBold; return true;
    case FmtItalic: w.text.style ^= TextItalic; return true;
    case FmtUnderline: w.text.style ^= TextUnderline; return true;
    // The alignment codes do not follow the command order: Center comes second among the commands
    // but is stored as 2, and Right comes third but is stored as 1. A code therefore can't be had
    // by subtracting FmtLeft.
    case FmtLeft: w.text.alignment = 0; return true;
    case FmtCenter: w.text.alignment = 2; return true;
    case FmtRight: w.text.alignment = 1; return true;
    case FmtJustified: w.text.alignment = 3; return true;
    default: return false;
    }
}

// The result says whether the command is known, not whether the target changed: a text command on
// a shape returns true and copies nothing.
bool applyFormatCommand(int command, int kind, const WorkingFormat& w, LineFill& lf, TextProperties& text) {
    if (!isFormatCommand(command))
        return false;
    bool textKind = kind == ObjectTextBox || kind == ObjectText;
    if (command == FmtPasteFormats) {
        lf = w.lineFill;
        if (textKind)
            text = w.text;
        return true;
    }
    if (isTextFormatCommand(command)) {
        if (textKind)
            applyText(command, w.text, text);
        return true;
    }
    switch (command) {
    case FmtFramed: lf.flags = (lf.flags & ~LineFramed) | (w.lineFill.flags & LineFramed); break;
    case FmtFilled: lf.flags = (lf.flags & ~LineFilled) | (w.lineFill.flags & LineFilled); break;
    case FmtRuled: lf.flags = (lf.flags & ~LineRuled) | (w.lineFill.flags & LineRuled); break;
    case FmtLineColor: lf.lineColor = w.lineFill.lineColor; break;
    case FmtFillColor: lf.fillColor = w.lineFill.fillColor; break;
    case FmtCellLines: lf.flags = (lf.flags & ~CellBits) | (w.lineFill.flags & CellBits); break;
    // Only the pen commands get this far, the fixed widths and FmtPenOther alike, and both forms
    // of the width are copied.
    default:
        lf.penPixels = w.lineFill.penPixels;
        lf.penTwips = w.lineFill.penTwips;
    }
    return true;
}

bool applyFormatToSelection(PrintTemplate& tmpl, int command, const WorkingFormat& working) {
    std::vector<TemplateObject*> chosen = selectedObjects(tmpl);
    // The defaults hold a text format as well, so they are passed as a text kind; with a shape's
    // kind the text commands would leave them untouched.
    if (chosen.empty())
        return applyFormatCommand(command, ObjectText, working, tmpl.defaultLineFill, tmpl.defaultFormat);
    bool changed = false;
    for (TemplateObject* object : chosen) {
        // Skipped objects don't count as changed, so a text command over shapes alone returns
        // false and leaves the template unmarked.
        if (isTextFormatCommand(command) && !isTextKind(object->kind))
            continue;
        applyFormatCommand(command, object->kind, working, object->lineFill, object->textFormat);
        // The bounds are worked out from the object, so this has to come after its formats are
        // written.
        object->bounds = objectBounds(*object);
        changed = true;
    }
    if (changed)
        markModified(tmpl);
    return changed;
}

// Each style bit has an item of its own, so a dialog can show Bold as mixed while Italic is
// shared. Of the flags word only TextWrapTabs is compared.
FormatItems differingTextItems(const TextProperties& a, const TextProperties& b) {
    FormatItems items = 0;
    auto differ = [&](bool different, FormatItems item) {
        if (different)
            items |= item;
    };
    differ((a.style & TextBold) != (b.style & TextBold), ItemBold);
    differ((a.style & TextItalic) != (b.style & TextItalic), ItemItalic);
    differ((a.style & TextUnderline) != (b.style & TextUnderline), ItemUnderline);
    differ((a.style & TextStrikeout) != (b.style & TextStrikeout), ItemStrikeout);
    // An exact comparison, unlike the one in commonText: a face that differs only in case counts
    // as different and can be copied.
    differ(a.face.view() != b.face.view(), ItemFace);
    differ(a.pitchAndFamily != b.pitchAndFamily, ItemPitchAndFamily);
    differ(a.charset != b.charset, ItemCharset);
    differ(a.size != b.size, ItemSize);
    differ(a.textColor != b.textColor, ItemTextColor);
    differ(a.alignment != b.alignment, ItemAlignment);
    differ(a.firstIndent != b.firstIndent, ItemFirstIndent);
    differ(a.leftIndent != b.leftIndent, ItemLeftIndent);
    differ(a.lineSpacing != b.lineSpacing, ItemLineSpacing);
    differ(a.columns != b.columns, ItemColumns);
    differ(a.columnSpacing != b.columnSpacing, ItemColumnSpacing);
    differ(a.defTab != b.defTab, ItemDefTab);
    differ(!sameTabs(a, b), ItemTabs);
    differ((a.flags & TextWrapTabs) != (b.flags & TextWrapTabs), ItemWrapTabs);
    differ(a.rotation != b.rotation, ItemRotation);
    return items;
}

bool copyTextItems(FormatItems items, const TextProperties& from, TextProperties& to) {
    // Cuts the mask down to items that really differ, so any bit left means a change and the
    // result needs no comparison afterwards. It also drops line-fill bits, which lets
    // applyFormatItems hand the same mask to both copy functions.
    items &= differingTextItems(from, to);
    if (items == 0)
        return false;
    for (auto [item, bit] : {std::pair{ItemBold, int{TextBold}}, {ItemItalic, int{TextItalic}},
                             {ItemUnderline, int{TextUnderline}}, {ItemStrikeout, int{TextStrikeout}}})
        if (items & item)
            to.style = static_cast<int16_t>((to.style & ~bit) | (from.style & bit));
    if (items & ItemFace)
        to.face = from.face;
    if (items & ItemPitchAndFamily)
        to.pitchAndFamily = from.pitchAndFamily;
    if (items & ItemCharset)
        to.charset = from.charset;
    if (items & ItemSize)
        to.size = from.size;
    if (items & ItemTextColor)
        to.textColor = from.textColor;
    if (items & ItemAlignment)
        to.alignment = from.alignment;
    if (items & ItemFirstIndent)
        to.firstIndent = from.firstIndent;
    if (items & ItemLeftIndent)
        to.leftIndent = from.leftIndent;
    if (items & ItemLineSpacing)
        to.lineSpacing = from.lineSpacing;
    if (items & ItemColumns)
        to.columns = from.columns;
    if (items & ItemColumnSpacing)
        to.columnSpacing = from.columnSpacing;
    if (items & ItemDefTab)
        to.defTab = from.defTab;
    if (items & ItemTabs)
        to.tabs = from.tabs;
    if (items & ItemWrapTabs)
        to.flags = (to.flags & ~TextWrapTabs) | (from.flags & TextWrapTabs);
    if (items & ItemRotation)
        to.rotation = from.rotation;
    return true;
}

// Copies first and compares with the old value afterwards, so setting an item to the value it
// already has returns false. Text bits in the mask have no effect here.
bool copyLineFillItems(FormatItems items, const LineFill& from, LineFill& to) {
    LineFill before = to;
    if (items & ItemPen) {
        to.penPixels = from.penPixels;
        to.penTwips = from.penTwips;
    }
    if (items & ItemLineColor)
        to.lineColor = from.lineColor;
    if (items & ItemFillColor)
        to.fillColor = from.fillColor;
    // The counts share the flags word with other bits, so they go through the setters one at a
    // time; changing the cells across leaves each object its own cells down.
    if (items & ItemCellsAcross)
        to.setHorizontalCells(from.horizontalCells());
    if (items & ItemCellsDown)
        to.setVerticalCells(from.verticalCells());
    return !(to == before);
}

// Differs from commonSelectionFormat in that differing values are not replaced by defaults: the
// first object's values stay, and mixedItems tells which of them don't hold for the whole
// selection.
WorkingFormat dialogWorkingFormat(const PrintTemplate& tmpl) {
    WorkingFormat w{tmpl.defaultLineFill, tmpl.defaultFormat};
    std::vector<TemplateObject*> chosen = selectedObjects(tmpl);
    if (!chosen.empty())
        w.lineFill = chosen.front()->lineFill;
    for (const TemplateObject* object : chosen)
        if (isTextKind(object->kind)) {
            w.text = object->textFormat;
            break;
        }
    return w;
}

// Comparing every object with the first is enough, since objects that all equal the first also
// equal each other. The stored values are compared, not the folded ones: pens of 20 and 40 twips
// are mixed even when the default is 20. Framed, Filled and Ruled have no item and are not
// reported.
FormatItems mixedItems(const PrintTemplate& tmpl) {
    std::vector<TemplateObject*> chosen = selectedObjects(tmpl);
    FormatItems mixed = 0;
    const TemplateObject* firstText = nullptr;
    for (size_t i = 0; i < chosen.size(); ++i) {
        const TemplateObject& object = *chosen[i];
        if (i > 0) {
            const LineFill& a = chosen.front()->lineFill;
            const LineFill& b = object.lineFill;
            if (a.penTwips != b.penTwips || a.penPixels != b.penPixels)
                mixed |= ItemPen;
            if (a.lineColor != b.lineColor)
                mixed |= ItemLineColor;
            if (a.fillColor != b.fillColor)
                mixed |= ItemFillColor;
            if (a.horizontalCells() != b.horizontalCells())
                mixed |= ItemCellsAcross;
            if (a.verticalCells() != b.verticalCells())
                mixed |= ItemCellsDown;
        }
        if (!isTextKind(object.kind))
            continue;
        if (!firstText)
            firstText = &object;
        else
            mixed |= differingTextItems(firstText->textFormat, object.textFormat);
    }
    return mixed;
}

// Keeps one stop for a position and relies on the list being in ascending order. Setting 200 into
// 100, 300 finds 300 as the first stop further on, inserts before it and returns 1; setting 300
// again only changes its kind.
size_t setTabStop(std::vector<TabStop>& tabs, TabStop stop) {
    auto same = std::find_if(tabs.begin(), tabs.end(), [&](const TabStop& s) { return s.position == stop.position; });
    if (same != tabs.end()) {
        same->kind = stop.kind;
        return static_cast<size_t>(same - tabs.begin());
    }
    auto at = std::find_if(tabs.begin(), tabs.end(), [&](const TabStop& s) { return s.position > stop.position; });
    // The place is read after the insertion, which may move the stops.
    auto inserted = tabs.insert(at, stop);
    return static_cast<size_t>(inserted - tabs.begin());
}

bool clearTabStop(std::vector<TabStop>& tabs, int16_t position) {
    auto at = std::find_if(tabs.begin(), tabs.end(), [&](const TabStop& s) { return s.position == position; });
    if (at == tabs.end())
        return false;
    tabs.erase(at);
    return true;
}

// The order of the edits matters: Clear All followed by a set at 720 leaves that one stop, while
// the reverse leaves an empty list.
void applyTabStopEdits(const TabStopEdits& edits, std::vector<TabStop>& tabs) {
    for (const TabStopEdit& edit : edits)
        switch (edit.what) {
        case TabStopEdit::Set: setTabStop(tabs, edit.stop); break;
        case TabStopEdit::Clear: clearTabStop(tabs, edit.stop.position); break;
        case TabStopEdit::ClearAll: tabs.clear(); break;
        }
}

namespace {

// Without edits the tab list is copied whole like any other item. With edits the tabs are masked
// out of the copy, because copying the working list first would overwrite the object's own stops
// before the edits reach them.
bool takeTextItems(FormatItems items, const TextProperties& from, const TabStopEdits* tabEdits, TextProperties& to) {
    if (!tabEdits || !(items & ItemTabs))
        return copyTextItems(items, from, to);
    bool changed = copyTextItems(items & ~ItemTabs, from, to);
    TextProperties before = to;
    applyTabStopEdits(*tabEdits, to.tabs);
    // Judged by the resulting list, not by the number of edits: a stop that is set and then
    // cleared again, where there was none before, is no change.
    return !sameTabs(before, to) || changed;
}

}  // namespace

bool applyFormatItems(PrintTemplate& tmpl, FormatItems items, const WorkingFormat& working,
                      const TabStopEdits* tabEdits) {
    std::vector<TemplateObject*> chosen = selectedObjects(tmpl);
    if (chosen.empty()) {
        bool lines = copyLineFillItems(items, working.lineFill, tmpl.defaultLineFill);
        // The text call stands left of the || so that it runs even when the line fill has changed;
        // the other way round, the short circuit would skip the text items. Changed defaults are
        // reported to the caller, but markModified is not called for them.
        return takeTextItems(items, working.text, tabEdits, tmpl.defaultFormat) || lines;
    }
    bool changed = false;
    for (TemplateObject* object : chosen) {
        bool own = copyLineFillItems(items, working.lineFill, object->lineFill);
        // The same order is needed here, with the copying call before own.
        if (isTextKind(object->kind))
            own = takeTextItems(items, working.text, tabEdits, object->textFormat) || own;
        // Objects that already had the values keep their bounds, and if none changed the template
        // is not marked modified.
        if (own) {
            object->bounds = objectBounds(*object);
            changed = true;
        }
    }
    if (changed)
        markModified(tmpl);
    return changed;
}

// Needs exactly one selected object, as several would leave open whose formats to take. A shape
// passes on its line fill only, and the default text format stays as it was.
bool copyFormatsToDefaults(PrintTemplate& tmpl) {
    if (selectedCount(tmpl) != 1)
        return false;
    const TemplateObject& object = *firstSelectedObject(tmpl);
    tmpl.defaultLineFill = object.lineFill;
    if (isTextKind(object.kind))
        tmpl.defaultFormat = object.textFormat;
    return true;
}

EditorMenuItem editorMenuState(const PrintTemplate& tmpl, const EditorTools& tools, int command) {
    int count = selectedCount(tmpl);
    const TemplateObject* first = firstSelectedObject(tmpl);
    EditorMenuItem item;
    // The tools work as a radio group: the current one is ticked, and they stay enabled whatever
    // is selected.
    if (command >= ToolCursor && command <= ToolBitmapFile) {
        item.checked = command == tools.command;
        return item;
    }
    if (command == 1087 || command == 1094)
        item.enabled = count == 1;
    else if (command == 1274)
        item.enabled = count == 1 && first->kind == ObjectTextBox;
    else if (command == 1090 || command == FmtPasteFormats)
        item.enabled = count > 0;
    else if ((command >= 1370 && command <= 1375) || (command >= 1377 && command <= 1380))
        item.enabled = count >= 2;
    WorkingFormat w = workingFormat(tmpl);
    // Over several objects the ticks show the selection's own values, and none where they differ.
    FormatItems mixed = count >= 2 ? mixedItems(tmpl) : 0;
    // The common formats would not do for these ticks: where objects differ they hold the default,
    // and its menu entry would be ticked though perhaps no object has that value. The first
    // object's values together with the mixed mask avoid this.
    WorkingFormat shown = count >= 2 ? dialogWorkingFormat(tmpl) : w;
    const TextProperties& t = shown.text;
    // Framed, Filled and Ruled are read from the common formats instead, as the mask has no items
    // for them and the fold already clears a flag the objects differ in.
    const LineFill& lf = w.lineFill;
    const LineFill& pen = shown.lineFill;
    switch (command) {
    case 1201: item.checked = tools.snapToGrid; break;
    case 1272: item.checked = tools.showRulers; break;
    case FmtPlain:
        // The mask is needed as well as the zero style: with a plain text first and a bold one
        // after it, t.style is 0 but ItemBold is mixed, so Plain is not ticked.
        item.checked = t.style == 0 && !(mixed & (ItemBold | ItemItalic | ItemUnderline | ItemStrikeout));
        break;
    case FmtBold: item.checked = (t.style & TextBold) && !(mixed & ItemBold); break;
    case FmtItalic: item.checked = (t.style & TextItalic) && !(mixed & ItemItalic); break;
    case FmtUnderline: item.checked = (t.style & TextUnderline) && !(mixed & ItemUnderline); break;
    case FmtLeft: item.checked = t.alignment == 0 && !(mixed & ItemAlignment); break;
    case FmtRight: item.checked = t.alignment == 1 && !(mixed & ItemAlignment); break;
    case FmtCenter: item.checked = t.alignment == 2 && !(mixed & ItemAlignment); break;
    case FmtJustified: item.checked = t.alignment == 3 && !(mixed & ItemAlignment); break;
    case FmtFramed: item.checked = lf.framed(); break;
    case FmtFilled: item.checked = lf.filled(); break;
    case FmtRuled: item.checked = lf.ruled(); break;
    case FmtSizeOther:
        // Ticked for a shared size that has no menu entry, such as 220 twips (11 points); 240 is
        // in the table and ticks its own entry.
        item.checked = !(mixed & ItemSize) && std::find(SizeTwips.begin(), SizeTwips.end(), t.size) == SizeTwips.end();
        break;
    case FmtPenOther:
        item.checked =
            !(mixed & ItemPen) && std::find(PenTwips.begin(), PenTwips.end(), pen.penTwips) == PenTwips.end();
        break;
    default:
        if (command >= FmtSize6 && command <= FmtSize28)
            item.checked = !(mixed & ItemSize) && t.size == SizeTwips[static_cast<size_t>(command - FmtSize6)];
        // Pens are matched by twips, so the tick does not depend on the resolution for which the
        // pixels were worked out.
        for (size_t i = 0; i < PenCommands.size(); ++i)
            if (command == PenCommands[i])
                item.checked = !(mixed & ItemPen) && pen.penTwips == PenTwips[i];
    }
    return item;
}

}  // namespace scrivan
