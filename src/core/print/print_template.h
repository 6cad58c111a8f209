// Print-template records: a template's pages of boxes, lines, pictures, texts and text boxes, with
// the operations that make, find, grow and measure them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/inline_text.h"
#include "macros/macro_processor.h"
#include "print/device_geometry.h"
#include "sheet/picture.h"
#include "sheet/text_properties.h"

namespace scrivan {

// The longest string the file holds (texts, names, expressions), in bytes.
constexpr size_t MaxTemplateTextBytes = 32767;
// The highest level the file holds.
constexpr int32_t MaxTemplateLevel = 32767;

enum PageKind : int32_t {
    PageNormal = 0,        // always produced, in page order
    PageContinuation = 1,  // for text left over, or in page order when its expression holds
    PageOptional = 2,      // in page order when its expression holds
    PageBackground = 3,    // drawn under the pages that name it
};
constexpr int PageKindCount = 4;
// The kind names shown to the user, by PageKind.
std::string_view pageKindName(int kind);

enum ObjectKind : int16_t {
    ObjectRectangle = 1,
    ObjectEllipse = 2,
    ObjectLine = 3,            // any direction
    ObjectHorizontalLine = 4,
    ObjectVerticalLine = 5,
    ObjectTextBox = 6,         // its text is filtered against the sheet when printed
    ObjectText = 7,            // printed as it stands
    ObjectNone = 8,            // never made; drawing it reports the missing type
    ObjectMetafile = 9,
    ObjectBitmap = 10,         // a picture read into the template
    ObjectPictureRef = 11,     // a picture found at print time
    ObjectRoundRect = 12,
    ObjectFilledTextBox = 13,  // only in the pages of a prepared copy
};
constexpr int16_t LastStoredObjectKind = ObjectRoundRect;

inline bool isTextKind(int kind) {
    return kind == ObjectTextBox || kind == ObjectText || kind == ObjectFilledTextBox;
}
inline bool isLineKind(int kind) {
    return kind == ObjectLine || kind == ObjectHorizontalLine || kind == ObjectVerticalLine;
}

// Bits of LineFill::flags; bits 3-10 and 11-18 hold the horizontal and vertical cell counts.
enum LineFillBits : uint32_t {
    LineFramed = 1,
    LineFilled = 2,
    LineRuled = 4,  // text kinds: a rule under every text line
};

struct LineFill {
    uint32_t flags = 0;
    int16_t penPixels = 0;  // from penTwips whenever the template is measured
    int16_t penTwips = 0;   // 5: hairline, 20: one point
    uint32_t lineColor = 0;
    uint32_t fillColor = 0;

    bool framed() const { return flags & LineFramed; }
    bool filled() const { return flags & LineFilled; }
    bool ruled() const { return flags & LineRuled; }
    // 0 or 1: no division; 2 and more: that many equal cells across (horizontal) or down (vertical).
    int horizontalCells() const { return (flags >> 3) & 0xFF; }
    int verticalCells() const { return (flags >> 11) & 0xFF; }
    void setHorizontalCells(int count) { flags = (flags & ~(0xFFu << 3)) | ((static_cast<uint32_t>(count) & 0xFF) << 3); }
    void setVerticalCells(int count) { flags = (flags & ~(0xFFu << 11)) | ((static_cast<uint32_t>(count) & 0xFF) << 11); }
    friend bool operator==(const LineFill&, const LineFill&) = default;
};

// Bits of TemplateObject::flags (editor state).
enum ObjectFlagBits : uint32_t {
    ObjectSelected = 1,
    ObjectOwnsRuler = 2,
};

// Bits of TemplateObject::textFlags.
enum TextFlagBits : uint32_t {
    TextOverflow = 1,       // text is left over after layout
    TextCarried = 2,        // the left-over text was given to another box
    TextMidParagraph = 4,   // the box starts in the middle of a paragraph
    TextContinuation = 8,   // a continuation box (stored)
};

// The picture a reference resolved to, kept with the file it came from.
struct CachedPicture {
    std::string path;
    Picture picture;
};

struct TemplateObject {
    uint32_t flags = 0;
    int16_t kind = 0;
    DeviceRect bounds;           // repaint and hit-test area
    DeviceRect device;           // line kinds: the two end points, not normalised
    std::array<int32_t, 4> twips{};  // left, top, right, bottom: the stored geometry
    LineFill lineFill;

    // Text kinds 6, 7 and 13.
    TextProperties textFormat;
    TextProperties runFormat;    // the format reached at the end of the last layout
    std::optional<std::string> text;
    const std::string* textBlock = nullptr;  // kind 13: the produced text block of the prepared copy
    const char* filledText = nullptr;        // kind 13: the text laid out here, in textBlock
    const char* restText = nullptr;          // kind 13: where the text that did not fit begins
    uint32_t textFlags = 0;
    std::optional<std::string> continuationTag;
    int32_t textId = 0;
    int32_t nextTextId = 0;
    int32_t textReserved = 0;

    // Kind 9: the bits of a Windows metafile, kept as stored.
    int32_t mapMode = 0;
    int32_t extentX = 0;
    int32_t extentY = 0;
    std::vector<uint8_t> metafile;

    // Kind 10.
    Picture picture;

    // Kind 11: 0 picture field "dialog:field", 1 file name, 2 expression giving a file name,
    // 3 text field "dialog:field" holding a file name.
    int32_t refKind = 0;
    std::optional<std::string> reference;
    std::optional<std::string> defaultFile;
    CachedPicture cachedPicture;

    // Kind 12, in twips.
    int16_t cornerWidth = 0;
    int16_t cornerHeight = 0;
};

using ObjectPointer = std::shared_ptr<TemplateObject>;

constexpr int32_t NewPageObjectCapacity = 100;
constexpr int32_t MaxPageObjects = 1000;
constexpr int32_t ObjectCapacityGrowth = 25;
constexpr int16_t NewCornerTwips = 144;

struct PrintTemplate;

struct TemplatePage {
    int32_t kind = PageNormal;
    std::optional<std::string> expression;
    std::optional<std::string> background;
    int32_t objectCapacity = NewPageObjectCapacity;
    std::string name;
    // In drawing order. A prepared copy shares the template's objects.
    std::vector<ObjectPointer> objects;

    int32_t objectCount() const { return static_cast<int32_t>(objects.size()); }
};

// Bits of PrintTemplate::flags.
enum TemplateFlagBits : uint32_t {
    TemplateModified = 1,
    TemplateUntitled = 2,
    TemplateInhibitDetails = 32,  // the sheet's details are not printed after the pages
    TemplateLandscape = 64,
    TemplatePrinting = 128,
};

constexpr int CustomColorCount = 16;
constexpr size_t MaxTemplateTitleChars = 259;

struct PrintTemplate {
    uint32_t flags = 0;
    std::string title;
    int32_t level = 0;
    std::string path;
    InlineText<24> gameSystem;
    InlineText<24> sheetType;
    TextProperties defaultFormat;
    LineFill defaultLineFill;
    std::array<uint32_t, CustomColorCount> customColors{};
    int32_t originX = 0;  // editor: the scroll position; printing: the printing offset
    int32_t originY = 0;
    int32_t resolutionX = 0;
    int32_t resolutionY = 0;
    int16_t pageCapacity = 0;
    int16_t currentPageIndex = 0;
    std::vector<std::unique_ptr<TemplatePage>> pages;
    std::optional<std::string> description;
    std::optional<std::string> includeFile;  // relative to the source directory
    // From the include file; text boxes expand through it. A prepared copy shares it.
    std::shared_ptr<MacroStream> macros;
    int32_t lastTextId = 0;
    int32_t rulerTabKind = 0;  // editor: the kind of tab stop the ruler adds next

    // Prepared copy: the produced text blocks that filled boxes point into.
    std::vector<std::unique_ptr<std::string>> textBlocks;

    int16_t pageCount() const { return static_cast<int16_t>(pages.size()); }
    TemplatePage* currentPage() const {
        return currentPageIndex >= 0 && currentPageIndex < pageCount() ? pages[currentPageIndex].get() : nullptr;
    }
};

// A zeroed object of the kind; kinds 6 and 7 get the next text id, round rectangles the new
// corner sizes.
ObjectPointer newTemplateObject(PrintTemplate& tmpl, int kind);
// A template with one empty page, "Page 1", made current.
std::unique_ptr<PrintTemplate> newPrintTemplate();
// A new empty page with the default object capacity.
std::unique_ptr<TemplatePage> newTemplatePage(std::string name);

// True when the page array can hold `needed` pages, growing it to 3/2 × max(needed, pageCount).
bool ensurePageCapacity(PrintTemplate& tmpl, int needed);
// True when the current page can hold `needed` objects: at most MaxPageObjects, growing to
// max(needed, objectCount) + 25.
bool ensureObjectCapacity(PrintTemplate& tmpl, int needed);
bool ensureObjectCapacity(TemplatePage& page, int needed);

// The first page whose name equals the name without case, or null.
TemplatePage* findPageByName(const PrintTemplate& tmpl, std::string_view name);

// Device geometry from twips (and the pen in pixels) for the template's resolutions, and back.
void objectToDevice(const PrintTemplate& tmpl, TemplateObject& object);
// An object moved or sized beyond the 16-bit twips the file holds stops at their edge.
void objectToTwips(const PrintTemplate& tmpl, TemplateObject& object);
// Each twips value brought within what the file holds; true when one changed.
bool clampObjectTwips(TemplateObject& object);
// The repaint area of the object's device rectangle.
DeviceRect objectBounds(const TemplateObject& object);
// Sets the resolutions and the device geometry of every object of every page.
void measureTemplate(PrintTemplate& tmpl, int32_t resolutionX, int32_t resolutionY);

// The title of the template's window: the title, or "%s: %s" with the current page's name when
// there are several pages; at most 255 characters.
std::string templateWindowTitle(const PrintTemplate& tmpl);

// Where a template object stands, for messages: "cinder.prt, page 2 (Back), object 5" (the file
// name or the title, the page's and the object's numbers from 1; the page's name when it has one).
std::string templateObjectPlace(const PrintTemplate& tmpl, const TemplatePage& page, int objectIndex);

}  // namespace scrivan
