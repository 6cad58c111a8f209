// drawObject and what it calls: one drawing routine per kind of object, the rules and the text of
// text objects, and picture references resolved against the sheet.
#include "print/template_drawing.h"

#include <algorithm>

#include "base/messages.h"
#include "base/registry_settings.h"
#include "files/path_parts.h"
#include "files/paths.h"
#include "filters/filter_errors.h"
#include "formula/symbol_access.h"
#include "formula/value_conversion.h"
#include "items/dialog_field_values.h"
#include "print/page_production.h"
#include "print/template_pictures.h"
#include "print/text_format.h"
#include "print/text_layout.h"
#include "sheet/sheet_lookup.h"

namespace scrivan {
namespace {

constexpr std::string_view NoReferenceText = "Double-click here to set picture reference.";
constexpr int16_t InterfaceFontTwips = 160;  // the interface font that placeholders are shown in

std::optional<uint32_t> fillOf(const LineFill& fill) {
    return fill.filled() ? std::optional<uint32_t>(fill.fillColor) : std::nullopt;
}

// The width comes from the pixel field, not from the twips, so it must have been worked out for
// the target device before drawing.
Pen penOf(const TemplateObject& object) { return Pen{object.lineFill.penPixels, object.lineFill.lineColor}; }

// Lays out and draws in one pass and returns what layoutText returns. `format` is the base format
// and must outlive the call, as must `text`. `working`, when given, is a format of the caller's
// handed to the layout beside the base one; texts shown on their own pass null.
const char* layOutAndDraw(Canvas& canvas, const char* text, const TextProperties& format, TextProperties* working,
                          bool resume, bool midParagraph, const DeviceRect& rect) {
    LayoutRequest request;
    request.text = text;
    request.base = &format;
    request.working = working;
    request.resume = resume;
    request.midParagraph = midParagraph;
    request.draw = true;
    request.rect = rect;
    return layoutText(canvas, request);
}

void drawEllipse(Canvas& canvas, const TemplateObject& object) {
    std::optional<Pen> pen = object.lineFill.framed() ? std::optional<Pen>(penOf(object)) : std::nullopt;
    std::optional<uint32_t> fill = fillOf(object.lineFill);
    // Without a frame and a fill there is nothing to show, and the canvas gets no command.
    if (pen || fill)
        canvas.drawEllipse(pen, fill, object.device);
}

void drawLine(Canvas& canvas, const TemplateObject& object) {
    // The corners are used as stored, not sorted, so a line keeps its slant when its right end is
    // stored first. The pen is used whether or not the object counts as framed.
    const DeviceRect& d = object.device;
    canvas.drawLine(penOf(object), {d.left, d.top}, {d.right, d.bottom});
}

// A horizontal or vertical line wider than a pixel is a filled bar centred on the line.
void drawStraightLine(Canvas& canvas, const TemplateObject& object) {
    const DeviceRect& d = object.device;
    int32_t w = object.lineFill.penPixels;
    // Widths of 0 and 1 go to the pen.
    if (w <= 1) {
        drawLine(canvas, object);
        return;
    }
    int32_t h = w / 2;
    DeviceRect bar = object.kind == ObjectHorizontalLine
                         ? DeviceRect{std::min(d.left, d.right) - h, d.top - h, std::max(d.left, d.right) + h, d.top - h + w}
                         : DeviceRect{d.left - h, std::min(d.top, d.bottom) - h, d.left - h + w, std::max(d.top, d.bottom) + h};
    canvas.fillRectangle(bar, object.lineFill.lineColor);
}

// Rectangles, rounded rectangles and the box of text objects, with their cell lines.
void drawBox(const PrintTemplate& tmpl, Canvas& canvas, const TemplateObject& object) {
    const LineFill& fill = object.lineFill;
    const DeviceRect& d = object.device;
    int across = fill.horizontalCells();
    int down = fill.verticalCells();
    // Cells divide a box that is not framed too, without giving it an outline.
    std::optional<Pen> outline = fill.framed() ? std::optional<Pen>(penOf(object)) : std::nullopt;
    std::optional<uint32_t> brush = fillOf(fill);
    // A box with neither frame nor fill gets no shape, but its cell lines below are still drawn.
    if (outline || brush) {
        if (object.kind == ObjectRoundRect)
            canvas.drawRoundRect(outline, brush, d, twipsToDevice(object.cornerWidth, tmpl.resolutionX),
                                 twipsToDevice(object.cornerHeight, tmpl.resolutionX));
        else
            canvas.drawRectangle(outline, brush, d);
    }
    int32_t h = fill.penPixels / 2;
    // n cells need n - 1 lines, and fewer than two cells none.
    for (int i = 1; across >= 2 && i < across; ++i) {
        // Multiplying before dividing keeps rounding from adding up: a width of 100 in 3 cells
        // gives lines at 33 and 66. Each line stops half a pen short of the bottom edge.
        int32_t x = d.left + d.width() * i / across;
        canvas.drawLine(penOf(object), {x, d.top}, {x, d.bottom - h});
    }
    for (int i = 1; down >= 2 && i < down; ++i) {
        // The same division downwards, with the lines stopping half a pen short of the right edge.
        int32_t y = d.top + d.height() * i / down;
        canvas.drawLine(penOf(object), {d.left, y}, {d.right - h, y});
    }
}

// A rule under every line of a ruled text object, column by column.
void drawTextRules(const PrintTemplate& tmpl, Canvas& canvas, const TemplateObject& object, const DeviceRect& text) {
    const TextProperties& format = object.textFormat;
    int32_t fontHeight = canvas.fontMetrics(createTextFont(tmpl.resolutionY, format)).height;
    // A line spacing of zero or less means the height of the font. The minimum of 1 is needed
    // because the loop below advances by this step and would never end with 0.
    int32_t step = std::max(1, format.lineSpacing > 0 ? twipsToDevice(format.lineSpacing, tmpl.resolutionY) : fontHeight);
    // The pen is 5 twips wide, rounded down: 2 pixels at 600 dots per inch, 0 at 96.
    Pen pen{tmpl.resolutionX * 5 / TwipsPerInch, object.lineFill.lineColor};
    // A column count of 0 is taken as one column.
    int32_t columns = std::max<int32_t>(format.columns, 1);
    int32_t gap = twipsToDevice(format.columnSpacing, tmpl.resolutionX);
    // The gaps are taken off before dividing: 620 pixels with 2 columns and a gap of 20 leave 300
    // for each. Gaps that use up the whole width leave no rules to draw.
    int32_t width = (text.width() - (columns - 1) * gap) / columns;
    if (width <= 0)
        return;
    for (int32_t j = 0; j < columns; ++j) {
        // The last column is set against the right edge, so the remainder of the division widens
        // the gap before it. With 101 pixels, 3 columns and a gap of 5, each is 30 wide and the
        // last starts at 71 instead of 70.
        int32_t left = j < columns - 1 ? text.left + j * (width + gap) : text.right - width;
        // The first rule lies one font height below the top, whatever the line spacing; the
        // spacing only sets the distance between rules.
        for (int32_t y = text.top + fontHeight; y <= text.bottom; y += step)
            canvas.drawLine(pen, {left, y}, {left + width, y});
    }
}

void drawTextObject(PrintTemplate& tmpl, Canvas& canvas, FileInfo* sheet, TemplateObject& object, bool backgroundMode,
                    TemplateFilter* filter) {
    // The box comes first so that its fill doesn't cover the rules and the text.
    drawBox(tmpl, canvas, object);
    DeviceRect text = textRectOf(object);
    // Rules of background objects are drawn regardless of the setting, which governs only the
    // page's own objects.
    if (object.lineFill.ruled() && (backgroundMode || settingOn(setting::ShowRules)))
        drawTextRules(tmpl, canvas, object, text);
    // A box that continues another one shows its tag in place of any text of its own, and nothing
    // below runs for it.
    if (object.kind == ObjectTextBox && (object.textFlags & TextContinuation) && object.continuationTag) {
        std::string shown = "Continuation: " + *object.continuationTag;
        layOutAndDraw(canvas, shown.c_str(), object.textFormat, nullptr, false, false, text);
        return;
    }
    if (object.kind == ObjectFilledTextBox && object.filledText) {
        // Drawn from the format the box starts with, as production measured it.
        object.runFormat = object.textFormat;
        // The run format was just reset, so drawing the same object again starts from the same
        // state. The flag tells the layout that this piece begins inside a paragraph.
        layOutAndDraw(canvas, object.filledText, object.textFormat, &object.runFormat, true,
                      object.textFlags & TextMidParagraph, text);
        return;
    }
    if (!object.text)
        return;
    // Plain text is drawn as it stands. A text box is too when there is no sheet or no filter to
    // run it through, so its macros then appear unexpanded.
    if (object.kind == ObjectText || !sheet || !filter) {
        layOutAndDraw(canvas, object.text->c_str(), object.textFormat, nullptr, false, false, text);
        return;
    }
    // A filled text box without filled text ends here, with only its box and rules drawn.
    if (object.kind != ObjectTextBox)
        return;
    std::optional<std::string> expanded = expandTemplateMacros(tmpl, *object.text);
    // Declared outside the loop so that it is still alive while filterText runs. It stays empty
    // when the object isn't in the current page's list, as for an object drawn from a background
    // page.
    std::optional<FilterErrorPlace> place;
    if (const TemplatePage* page = tmpl.currentPage())
        for (size_t i = 0; i < page->objects.size(); ++i)
            if (page->objects[i].get() == &object)
                place.emplace(templateObjectPlace(tmpl, *page, static_cast<int>(i)));
    // Macros are expanded before the filter sees the text. If either step yields nothing, the box
    // stays without text.
    std::optional<std::string> output = expanded ? filter->filterText(sheet, *expanded) : std::nullopt;
    if (output)
        layOutAndDraw(canvas, output->c_str(), object.textFormat, &object.runFormat, false, false, text);
}

void drawMetafile(const PrintTemplate& tmpl, Canvas& canvas, const TemplateObject& object) {
    const DeviceRect& d = object.device;
    MetafileDraw metafile;
    // Only a pointer is passed, so the object must stay in place until playMetafile returns.
    metafile.bits = &object.metafile;
    metafile.mapMode = object.mapMode;
    // The origin is the box's corner with the template's own origin taken off: a left edge at 150
    // with an originX of 50 gives 100.
    metafile.viewportOrigin = {d.left - tmpl.originX, d.top - tmpl.originY};
    // Only these two modes get an extent, the size of the box; for the others it stays unset.
    if (object.mapMode == 7 || object.mapMode == 8)
        metafile.viewportExtent = DevicePoint{d.width(), d.height()};
    metafile.extentX = object.extentX;
    metafile.extentY = object.extentY;
    canvas.playMetafile(metafile);
}

void drawBitmap(Canvas& canvas, const TemplateObject& object) {
    // An empty bitmap leaves nothing on the canvas, not even the outline that an unresolved
    // picture reference gets.
    if (object.picture.holdsPicture())
        canvas.drawPicture({"", &object.picture, object.device, true, false});
}

void drawPictureReference(FileInfo* sheet, Canvas& canvas, TemplateObject& object, TemplateFilter* filter) {
    bool drawn = false;
    if (sheet) {
        drawn = resolvePictureReference(sheet, canvas, object, filter);
    } else {
        TextProperties placeholder;
        placeholder.size = InterfaceFontTwips;
        placeholder.alignment = 2;
        // Without a sheet nothing can be resolved, so the reference itself is shown, or a prompt
        // when there is none. `drawn` stays false, which puts the outline below around this text
        // as well.
        std::string shown = object.reference ? *object.reference : std::string(NoReferenceText);
        layOutAndDraw(canvas, shown.c_str(), placeholder, nullptr, false, false, object.device);
    }
    if (!drawn)
        canvas.drawRectangle(Pen{1, 0}, std::nullopt, object.device);
}

// A picture field's picture, or the skin a display-bitmap field shows for its value.
bool drawFieldPicture(FileInfo* sheet, Canvas& canvas, const TemplateObject& object, const DialogField& field,
                      TemplateFilter* filter) {
    if (field.kind == FieldPicture) {
        // Reporting success without drawing keeps a blank sheet blank: the caller then tries no
        // default file and draws no outline.
        if (filter && filter->blankSheet())
            return true;
        // False lets the caller go on to the object's default file.
        if (!field.picture.holdsPicture())
            return false;
        // The reference can be dereferenced because resolvePictureReference returns early without
        // one.
        return canvas.drawPicture({*object.reference, &field.picture, object.device, true, true});
    }
    if (field.kind != FieldBitmap || field.bitmapNames.empty())
        return false;
    TypedValue value;
    float bonus = 0;
    // Values count from 1 and names from 0, so a value of 3 picks index 2. A field without a
    // variable, or one that can't be read, picks the first name.
    int32_t shown = field.variable && readVariable(field.variable, &value, &bonus) ? valueToInt(value) - 1 : 0;
    // Values out of range take the nearest name: with 4 names, 0 becomes index 0 and 9 becomes
    // index 3.
    shown = std::clamp<int32_t>(shown, 0, static_cast<int32_t>(field.bitmapNames.size()) - 1);
    return canvas.drawPicture({field.bitmapNames[static_cast<size_t>(shown)], nullptr, object.device, true, true});
}

// "dialog:field" split at its first colon.
DialogField* referencedField(FileInfo* sheet, std::string_view reference) {
    size_t colon = reference.find(':');
    if (colon == std::string_view::npos)
        return nullptr;
    // Later colons stay in the field name: "a:b:c" asks for field "b:c" of dialog "a".
    return getDialogField(sheet, reference.substr(0, colon), reference.substr(colon + 1));
}

}  // namespace

void drawObject(PrintTemplate& tmpl, Canvas& canvas, FileInfo* sheet, TemplateObject& object, bool backgroundMode,
                TemplateFilter* filter) {
    // The object is not const because drawing changes it: text objects update their run format,
    // and picture references keep the loaded file in their cache.
    switch (object.kind) {
    case ObjectRectangle:
    case ObjectRoundRect:
        drawBox(tmpl, canvas, object);
        break;
    case ObjectEllipse:
        drawEllipse(canvas, object);
        break;
    case ObjectLine:
        drawLine(canvas, object);
        break;
    case ObjectHorizontalLine:
    case ObjectVerticalLine:
        drawStraightLine(canvas, object);
        break;
    case ObjectTextBox:
    case ObjectText:
    case ObjectFilledTextBox:
        drawTextObject(tmpl, canvas, sheet, object, backgroundMode, filter);
        break;
    case ObjectMetafile:
        drawMetafile(tmpl, canvas, object);
        break;
    case ObjectBitmap:
        drawBitmap(canvas, object);
        break;
    case ObjectPictureRef:
        drawPictureReference(sheet, canvas, object, filter);
        break;
    default:
        showMessage("Object type missing from drawObject");
        break;
    }
}

void drawBackgroundPages(PrintTemplate& tmpl, const TemplatePage& page, Canvas& canvas, FileInfo* sheet,
                         const std::optional<DeviceRect>& clip, TemplateFilter* filter) {
    if (!page.background)
        return;
    std::optional<std::vector<TemplatePage*>> chain = collectBackgroundPages(tmpl, page);
    // When the chain can't be collected, no background is drawn, and the page itself still is.
    if (!chain)
        return;
    // The chain is walked from its end, so its first page is drawn last and lies on top of the
    // others.
    for (auto background = chain->rbegin(); background != chain->rend(); ++background)
        for (const ObjectPointer& object : (*background)->objects)
            if (!clip || rectsMeet(object->bounds, *clip))
                drawObject(tmpl, canvas, sheet, *object, true, filter);
}

bool resolvePictureReference(FileInfo* sheet, Canvas& canvas, TemplateObject& object, TemplateFilter* filter) {
    // An object without a reference fails here, before its default file is considered.
    if (!object.reference)
        return false;
    const std::string& reference = *object.reference;
    bool drawn = false;
    std::string file;
    // Kind 0 draws the field's picture directly; the other kinds only find a file name, which is
    // drawn further down.
    if (object.refKind == 0) {
        if (DialogField* field = referencedField(sheet, reference))
            drawn = drawFieldPicture(sheet, canvas, object, *field, filter);
    } else if (object.refKind == 1) {
        file = reference;
    } else if (object.refKind == 2) {
        // With a filter the expression is evaluated through it, otherwise directly on the sheet. A
        // result that isn't text gives no file name.
        std::optional<ExpressionValue> value =
            filter ? filter->evaluate(sheet, reference) : evaluateSheetExpression(sheet, reference);
        if (value && value->text)
            file = *value->text;
    } else if (object.refKind == 3) {
        if (DialogField* field = referencedField(sheet, reference))
            file = formatFieldValue(sheet, *field);
    }
    if (!file.empty())
        drawn = drawPictureFile(canvas, object, file);
    // The default file serves every kind of failure above: a missing field, an empty name or a
    // file that can't be read.
    if (!drawn && object.defaultFile && !object.defaultFile->empty())
        drawn = drawPictureFile(canvas, object, *object.defaultFile);
    return drawn;
}

bool drawPictureFile(Canvas& canvas, TemplateObject& object, const std::string& name) {
    CachedPicture& cache = object.cachedPicture;
    // A picture loaded for another name (another sheet's file) is never drawn for this one.
    if (cache.path != name || !cache.picture.holdsPicture()) {
        Picture loaded;
        // The name is tried under the source directory first and then as it stands. If both fail,
        // the cache keeps its former picture under its former name.
        if (!readPictureFile(joinPath(sourceDirectory(), name), loaded) && !readPictureFile(name, loaded))
            return false;
        // Name and picture are replaced together, since the test above relies on the path
        // belonging to the picture held.
        cache = {name, std::move(loaded)};
    }
    return canvas.drawPicture({name, &cache.picture, object.device, true, true});
}

void renderTemplatePage(PrintTemplate& prepared, Canvas& canvas, FileInfo* sheet, TemplateFilter* filter) {
    TemplatePage* page = prepared.currentPage();
    if (!page)
        return;
    // Backgrounds go first so that the page's own objects cover them; without a clip rectangle all
    // their objects are drawn.
    drawBackgroundPages(prepared, *page, canvas, sheet, std::nullopt, filter);
    for (const ObjectPointer& object : page->objects)
        drawObject(prepared, canvas, sheet, *object, false, filter);
}

void renderPreparedPages(PrintTemplate& prepared, Canvas& canvas, FileInfo* sheet, TemplateFilter* filter) {
    for (int16_t i = 0; i < prepared.pageCount(); ++i) {
        // The page is chosen through the template's current index, which renderTemplatePage and
        // the text objects read, so it must be set before drawing.
        prepared.currentPageIndex = i;
        canvas.beginPage();
        renderTemplatePage(prepared, canvas, sheet, filter);
        canvas.endPage();
    }
    // The index ends at the first page, not at the one that was current before the call.
    prepared.currentPageIndex = 0;
}

}  // namespace scrivan
