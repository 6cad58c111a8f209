// Print-template records: making objects and pages, growing their arrays, finding pages by name,
// and the device geometry of objects.
#include "print/print_template.h"

#include <algorithm>
#include <utility>

#include "base/messages.h"
#include "base/text.h"

namespace scrivan {

// A kind outside 0 to 3 gives an empty view instead of reading past the table, so a caller may
// pass an unchecked value. The table order must match PageKind.
std::string_view pageKindName(int kind) {
    static constexpr std::string_view names[PageKindCount] = {"Normal", "Continuation", "Optional", "Background"};
    return kind >= 0 && kind < PageKindCount ? names[kind] : std::string_view();
}

ObjectPointer newTemplateObject(PrintTemplate& tmpl, int kind) {
    auto object = std::make_shared<TemplateObject>();
    object->kind = static_cast<int16_t>(kind);
    // The counter is raised before it is used, so the first text of a fresh template gets id 1,
    // and 0 stays free as the default of textId and nextTextId.
    if (kind == ObjectTextBox || kind == ObjectText)
        object->textId = ++tmpl.lastTextId;
    if (kind == ObjectRoundRect) {
        object->cornerWidth = NewCornerTwips;
        object->cornerHeight = NewCornerTwips;
    }
    return object;
}

std::unique_ptr<TemplatePage> newTemplatePage(std::string name) {
    auto page = std::make_unique<TemplatePage>();
    page->name = std::move(name);
    page->objects.reserve(NewPageObjectCapacity);
    return page;
}

std::unique_ptr<PrintTemplate> newPrintTemplate() {
    auto tmpl = std::make_unique<PrintTemplate>();
    // With no pages yet this reserves 3 * 1 / 2 = 1 slot. The page pushed next is the current one
    // because currentPageIndex starts at 0.
    ensurePageCapacity(*tmpl, 1);
    tmpl->pages.push_back(newTemplatePage("Page 1"));
    return tmpl;
}

bool ensurePageCapacity(PrintTemplate& tmpl, int needed) {
    if (tmpl.pageCapacity >= needed)
        return true;
    // Integer arithmetic: needing 5 pages while holding 4 gives 3 * 5 / 2 = 7. The cap is the
    // largest value the 16-bit pageCapacity can hold; a need above it fails and leaves the
    // template unchanged.
    int grown = std::min(3 * std::max<int>(needed, tmpl.pageCount()) / 2, 32767);
    if (grown < needed)
        return false;
    tmpl.pages.reserve(static_cast<size_t>(grown));
    tmpl.pageCapacity = static_cast<int16_t>(grown);
    return true;
}

bool ensureObjectCapacity(TemplatePage& page, int needed) {
    if (needed > MaxPageObjects)
        return false;
    if (page.objectCapacity >= needed)
        return true;
    // Needing 101 objects on a page of 100 gives 101 + 25 = 126; needing 990 stops at 1000. The
    // recorded capacity is kept apart from the vector's own, so both are raised together.
    page.objectCapacity = std::min(std::max(needed, page.objectCount()) + ObjectCapacityGrowth, MaxPageObjects);
    page.objects.reserve(static_cast<size_t>(page.objectCapacity));
    return true;
}

bool ensureObjectCapacity(PrintTemplate& tmpl, int needed) {
    TemplatePage* page = tmpl.currentPage();
    return page && ensureObjectCapacity(*page, needed);
}

TemplatePage* findPageByName(const PrintTemplate& tmpl, std::string_view name) {
    for (const auto& page : tmpl.pages)
        if (page && equalsNoCase(page->name, name))
            return page.get();
    return nullptr;
}

DeviceRect objectBounds(const TemplateObject& object) {
    DeviceRect r = object.device;
    // End points may run in either direction, so they are ordered in a local copy and the object
    // keeps its own. The added 1 takes in the last pixel and keeps a level line from having no
    // height: (50,20) to (10,20) becomes 10,20,51,21.
    if (isLineKind(object.kind)) {
        r = {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right) + 1,
             std::max(r.top, r.bottom) + 1};
    }
    // A pen under 5 pixels counts as 5, so even a hairline gets a margin of 2; a 10-pixel pen gets
    // 5.
    int32_t grow = std::max<int32_t>(object.lineFill.penPixels, 5) / 2;
    return {r.left - grow, r.top - grow, r.right + grow, r.bottom + grow};
}

void objectToDevice(const PrintTemplate& tmpl, TemplateObject& object) {
    object.device = {twipsToDevice(object.twips[0], tmpl.resolutionX), twipsToDevice(object.twips[1], tmpl.resolutionY),
                     twipsToDevice(object.twips[2], tmpl.resolutionX), twipsToDevice(object.twips[3], tmpl.resolutionY)};
    // The pen width must be set before the bounds, which are widened by it. It is scaled by the
    // horizontal resolution alone, whatever the line's direction.
    object.lineFill.penPixels = static_cast<int16_t>(twipsToDevice(object.lineFill.penTwips, tmpl.resolutionX));
    object.bounds = objectBounds(object);
}

void objectToTwips(const PrintTemplate& tmpl, TemplateObject& object) {
    object.twips = {deviceToTwips(object.device.left, tmpl.resolutionX), deviceToTwips(object.device.top, tmpl.resolutionY),
                    deviceToTwips(object.device.right, tmpl.resolutionX),
                    deviceToTwips(object.device.bottom, tmpl.resolutionY)};
    // Only a clamped object is converted back, so that its device rectangle and bounds agree with
    // the held twips. Otherwise both stay as the caller left them.
    if (clampObjectTwips(object))
        objectToDevice(tmpl, object);
}

bool clampObjectTwips(TemplateObject& object) {
    bool clamped = false;
    for (int32_t& value : object.twips) {
        int32_t held = std::clamp(value, MinTwips, MaxTwips);
        // Compared before the value is overwritten, and accumulated so that all four edges are
        // clamped even after the first change.
        clamped = clamped || held != value;
        value = held;
    }
    return clamped;
}

void measureTemplate(PrintTemplate& tmpl, int32_t resolutionX, int32_t resolutionY) {
    // Both resolutions are stored first because objectToDevice reads them from the template.
    // Objects shared with a prepared copy are remeasured for both holders.
    tmpl.resolutionX = resolutionX;
    tmpl.resolutionY = resolutionY;
    for (auto& page : tmpl.pages)
        if (page)
            for (ObjectPointer& object : page->objects)
                objectToDevice(tmpl, *object);
}

std::string templateWindowTitle(const PrintTemplate& tmpl) {
    const TemplatePage* page = tmpl.currentPage();
    std::string title = tmpl.pageCount() > 1 && page ? formatText("%s: %s", tmpl.title.c_str(), page->name.c_str())
                                                       : tmpl.title;
    return utf8Cut(title, MaxMessageChars);
}

std::string templateObjectPlace(const PrintTemplate& tmpl, const TemplatePage& page, int objectIndex) {
    size_t slash = tmpl.path.find_last_of("/\\");
    std::string file = tmpl.path.empty() ? tmpl.title : tmpl.path.substr(slash == std::string::npos ? 0 : slash + 1);
    int pageNumber = 0;
    // The page is matched by address, not by name, so duplicate names cannot mislead. A page
    // outside this template keeps number 0 and is written as "page" without a number.
    for (size_t i = 0; i < tmpl.pages.size(); ++i)
        if (tmpl.pages[i].get() == &page)
            pageNumber = static_cast<int>(i) + 1;
    std::string place = file.empty() ? std::string() : file + ", ";
    place += pageNumber > 0 ? formatText("page %d", pageNumber) : std::string("page");
    if (!page.name.empty())
        place += " (" + page.name + ")";
    return place + formatText(", object %d", objectIndex + 1);
}

}  // namespace scrivan
