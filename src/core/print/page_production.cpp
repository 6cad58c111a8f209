// Page production: the template's pages visited in order, each produced page followed by the
// Continuation pages its left-over text asks for; every output page filled from its background
// chain and its own objects, text boxes filtered and laid out as they are placed.
#include "print/page_production.h"

#include <algorithm>
#include <set>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/text.h"
#include "filters/filter_errors.h"
#include "print/text_layout.h"

namespace scrivan {
namespace {

constexpr size_t MaxExpandedTextBytes = 65000;

bool sameTag(const std::optional<std::string>& a, std::string_view b) { return a && equalsNoCase(*a, b); }

bool isOpen(const TemplateObject& box) { return (box.textFlags & TextOverflow) && !(box.textFlags & TextCarried); }

class PageProduction {
public:
    PageProduction(Canvas& canvas, PrintTemplate& tmpl, FileInfo* sheet, TemplateFilter& filter, PrintTemplate& copy)
        : canvas_(canvas), tmpl_(tmpl), sheet_(sheet), filter_(filter), copy_(copy) {}

    bool run();

private:
    bool visit(TemplatePage& page);
    bool producePage(TemplatePage& page);
    bool addOutputPage(TemplatePage& page);
    bool fillFrom(const TemplatePage& source, TemplatePage& out);
    bool placeTextBox(const ObjectPointer& box, TemplatePage& out);
    bool startText(const TemplateObject& box, TemplateObject& filled);
    void continueTaggedText(const TemplateObject& box, TemplateObject& filled);
    bool carryLinkedText(TemplatePage& out);
    void layOut(TemplateObject& box, const char* text, bool continuing);
    std::vector<std::string> pendingTags() const;
    std::vector<std::string> leftOverState() const;
    TemplatePage* findContinuationPage(const std::vector<std::string>& tags, bool& failed);
    std::optional<bool> expressionHolds(const TemplatePage& page);
    bool hasOutputPage(std::string_view name) const;
    TemplateObject* findOpenBox(std::string_view tag) const;

    Canvas& canvas_;
    PrintTemplate& tmpl_;
    FileInfo* sheet_;
    TemplateFilter& filter_;
    PrintTemplate& copy_;
    bool noted_ = false;  // a box overflowed that hands its text to a linked box
    bool moved_ = false;  // a box that continues text took some of it
};

bool PageProduction::run() {
    freePreparedPages(copy_);
    copy_.pageCapacity = 0;
    copy_.currentPageIndex = 0;
    filter_.setPageNumber(0);
    bool produced = true;
    for (const auto& page : tmpl_.pages) {
        if (!visit(*page)) {
            produced = false;
            break;
        }
    }
    if (produced && copy_.pages.empty()) {
        showMessageBox("Error", MsgIconWarning, "No pages were produced for printing.");
        produced = false;
    }
    filter_.setPageNumber(0);
    return produced;
}

bool PageProduction::visit(TemplatePage& page) {
    if (page.kind == PageNormal)
        return producePage(page);
    if ((page.kind != PageOptional && page.kind != PageContinuation) || !page.expression)
        return true;
    std::optional<bool> holds = expressionHolds(page);
    if (!holds || !*holds)
        return true;  // a page whose expression does not parse is left out after its message
    if (page.kind == PageContinuation && hasOutputPage(page.name))
        return true;
    return producePage(page);
}

bool PageProduction::producePage(TemplatePage& page) {
    if (!addOutputPage(page))
        return false;
    std::set<std::vector<std::string>> seen{leftOverState()};
    for (;;) {
        std::vector<std::string> tags = pendingTags();
        if (tags.empty())
            return true;
        bool failed = false;
        TemplatePage* next = findContinuationPage(tags, failed);
        if (failed)
            return false;
        if (!next) {
            showMessage("No continuation page found for tag: %s", tags.front().c_str());
            return true;
        }
        moved_ = false;
        if (!addOutputPage(*next))
            return false;
        // A continuation page that takes none of the text would be followed by others without end.
        if (!moved_) {
            showMessage("No continuation page found for tag: %s", tags.front().c_str());
            return true;
        }
        // A page that leaves over what an earlier one left (it starts again the text it was chosen
        // to continue) would be followed by the same pages without end.
        if (!seen.insert(leftOverState()).second) {
            showMessage("No continuation page found for tag: %s", tags.front().c_str());
            return true;
        }
    }
}

// The tags still pending and the text left over in the open boxes of the last output page: what
// decides the next continuation page and what it will hold.
std::vector<std::string> PageProduction::leftOverState() const {
    std::vector<std::string> state = pendingTags();
    for (const ObjectPointer& box : copy_.pages.back()->objects)
        if (box->kind == ObjectFilledTextBox && isOpen(*box) && box->restText)
            state.push_back(box->continuationTag.value_or(std::string()) + '\0' + box->restText);
    return state;
}

bool PageProduction::addOutputPage(TemplatePage& page) {
    if (!ensurePageCapacity(copy_, copy_.pageCount() + 1)) {
        showOutOfMemory();
        return false;
    }
    copy_.pages.push_back(newTemplatePage(page.name));
    copy_.currentPageIndex = static_cast<int16_t>(copy_.pageCount() - 1);
    filter_.setPageNumber(copy_.pageCount());
    std::optional<std::vector<TemplatePage*>> chain = collectBackgroundPages(tmpl_, page);
    if (!chain)
        return false;
    TemplatePage& out = *copy_.pages.back();
    noted_ = false;
    for (auto background = chain->rbegin(); background != chain->rend(); ++background)
        if (!fillFrom(**background, out))
            return false;
    if (!fillFrom(page, out))
        return false;
    return carryLinkedText(out);
}

bool PageProduction::fillFrom(const TemplatePage& source, TemplatePage& out) {
    if (!ensureObjectCapacity(out, out.objectCount() + source.objectCount())) {
        showMessage("Can't allocate object list");
        return false;
    }
    for (size_t i = 0; i < source.objects.size(); ++i) {
        const ObjectPointer& object = source.objects[i];
        if (object->kind != ObjectTextBox) {
            out.objects.push_back(object);
            continue;
        }
        FilterErrorPlace place(templateObjectPlace(tmpl_, source, static_cast<int>(i)));
        if (!placeTextBox(object, out))
            return false;
    }
    return true;
}

// A text box becomes a filled text box of the output page: a starting box with the filtered text,
// a continuation box with the left-over text of the box it continues.
bool PageProduction::placeTextBox(const ObjectPointer& box, TemplatePage& out) {
    auto filled = std::make_shared<TemplateObject>(*box);
    filled->kind = ObjectFilledTextBox;
    filled->textFormat = TextProperties{};
    filled->runFormat = TextProperties{};
    filled->textBlock = nullptr;
    filled->filledText = nullptr;
    filled->restText = nullptr;
    out.objects.push_back(filled);
    if (!(box->textFlags & TextContinuation))
        return startText(*box, *filled);
    if (box->continuationTag)
        continueTaggedText(*box, *filled);
    else
        filled->textFormat = box->textFormat;
    return true;
}

bool PageProduction::startText(const TemplateObject& box, TemplateObject& filled) {
    std::optional<std::string> expanded = expandTemplateMacros(tmpl_, box.text.value_or(std::string()));
    if (!expanded)
        return false;
    std::optional<std::string> output = filter_.filterText(sheet_, *expanded);
    if (!output)
        return false;  // the filter engine has shown why: no second message
    copy_.textBlocks.push_back(std::make_unique<std::string>(std::move(*output)));
    filled.textBlock = copy_.textBlocks.back().get();
    filled.filledText = filled.textBlock->c_str();
    filled.textFormat = box.textFormat;
    if (box.continuationTag || box.nextTextId) {
        layoutTextBox(canvas_, filled, filled.filledText, false);
        noted_ = noted_ || (isOpen(filled) && filled.nextTextId);
    }
    return true;
}

void PageProduction::continueTaggedText(const TemplateObject& box, TemplateObject& filled) {
    TemplateObject* open = findOpenBox(*box.continuationTag);
    filled.textFormat = open ? open->runFormat : box.textFormat;
    filled.textFormat.columns = box.textFormat.columns;
    filled.textFormat.columnSpacing = box.textFormat.columnSpacing;
    filled.textFormat.rotation = box.textFormat.rotation;
    if (!open)
        return;
    filled.textBlock = open->textBlock;
    layOut(filled, open->restText, true);
    open->textFlags |= TextCarried;
    noted_ = noted_ || (isOpen(filled) && filled.nextTextId);
}

// Left-over text goes on to the box that nextTextId names on the same page, and on from there;
// a box takes linked text once a page, so that links that run in a circle end.
bool PageProduction::carryLinkedText(TemplatePage& out) {
    std::set<const TemplateObject*> received;
    while (noted_) {
        noted_ = false;
        for (const ObjectPointer& box : out.objects) {
            if (box->kind != ObjectFilledTextBox || !isOpen(*box) || !box->nextTextId)
                continue;
            auto target = std::find_if(out.objects.begin(), out.objects.end(), [&](const ObjectPointer& object) {
                return object->kind == ObjectFilledTextBox && object->textId == box->nextTextId;
            });
            if (target == out.objects.end()) {
                showMessageBox("Error", MsgIconWarning, "Unable to find continuation text object");
                return false;
            }
            if (!received.insert(target->get()).second)
                continue;
            (*target)->textBlock = box->textBlock;
            layOut(**target, box->restText, true);
            box->textFlags |= TextCarried;
            noted_ = noted_ || (isOpen(**target) && (*target)->nextTextId);
        }
    }
    return true;
}

void PageProduction::layOut(TemplateObject& box, const char* text, bool continuing) {
    layoutTextBox(canvas_, box, text, continuing);
    if (!box.restText || box.restText > text)
        moved_ = true;
}

// The continuation tags of the boxes of every output page whose text is left over and not yet
// carried on, each once, in page and drawing order.
std::vector<std::string> PageProduction::pendingTags() const {
    std::vector<std::string> tags;
    for (const auto& page : copy_.pages)
        for (const ObjectPointer& box : page->objects)
            if (box->kind == ObjectFilledTextBox && isOpen(*box) && box->continuationTag &&
                std::none_of(tags.begin(), tags.end(), [&](const std::string& tag) { return sameTag(box->continuationTag, tag); }))
                tags.push_back(*box->continuationTag);
    return tags;
}

// The Continuation page with the most continuation boxes for the pending tags (the first of
// equals); null when none has any.
TemplatePage* PageProduction::findContinuationPage(const std::vector<std::string>& tags, bool& failed) {
    TemplatePage* best = nullptr;
    int bestCount = 0;
    for (const auto& page : tmpl_.pages) {
        if (page->kind != PageContinuation)
            continue;
        if (page->expression) {
            if (hasOutputPage(page->name))
                continue;
            std::optional<bool> holds = expressionHolds(*page);
            if (!holds) {
                failed = true;
                return nullptr;
            }
            if (!*holds)
                continue;
        }
        int count = 0;
        for (const ObjectPointer& box : page->objects)
            if (box->kind == ObjectTextBox && (box->textFlags & TextContinuation) &&
                std::any_of(tags.begin(), tags.end(), [&](const std::string& tag) { return sameTag(box->continuationTag, tag); }))
                ++count;
        if (count > bestCount) {
            best = page.get();
            bestCount = count;
        }
    }
    return best;
}

std::optional<bool> PageProduction::expressionHolds(const TemplatePage& page) {
    std::optional<ExpressionValue> value = filter_.evaluate(sheet_, *page.expression);
    if (!value) {
        showMessageBox("Error", MsgIconWarning, "Error parsing optional page expression: %s", page.expression->c_str());
        return std::nullopt;
    }
    return value->integer != 0;
}

bool PageProduction::hasOutputPage(std::string_view name) const {
    return std::any_of(copy_.pages.begin(), copy_.pages.end(),
                       [&](const auto& page) { return equalsNoCase(page->name, name); });
}

// The last open box of that tag: output pages from the last to the first, each in drawing order.
TemplateObject* PageProduction::findOpenBox(std::string_view tag) const {
    for (auto page = copy_.pages.rbegin(); page != copy_.pages.rend(); ++page)
        for (const ObjectPointer& box : (*page)->objects)
            if (box->kind == ObjectFilledTextBox && isOpen(*box) && sameTag(box->continuationTag, tag))
                return box.get();
    return nullptr;
}

// A picture a reference loaded belongs to one print run.
void clearPictureCaches(PrintTemplate& tmpl) {
    for (const auto& page : tmpl.pages)
        for (const ObjectPointer& object : page->objects)
            object->cachedPicture = CachedPicture{};
}

}  // namespace

std::unique_ptr<PrintTemplate> preparePrintTemplate(Canvas& canvas, PrintTemplate& tmpl, FileInfo* sheet,
                                                    TemplateFilter& filter) {
    auto copy = std::make_unique<PrintTemplate>();
    copy->flags = tmpl.flags;
    copy->title = tmpl.title;
    copy->level = tmpl.level;
    copy->path = tmpl.path;
    copy->gameSystem = tmpl.gameSystem;
    copy->sheetType = tmpl.sheetType;
    copy->defaultFormat = tmpl.defaultFormat;
    copy->defaultLineFill = tmpl.defaultLineFill;
    copy->customColors = tmpl.customColors;
    copy->originX = tmpl.originX;
    copy->originY = tmpl.originY;
    copy->resolutionX = tmpl.resolutionX;
    copy->resolutionY = tmpl.resolutionY;
    copy->description = tmpl.description;
    copy->includeFile = tmpl.includeFile;
    copy->lastTextId = tmpl.lastTextId;
    if (!tmpl.macros)
        tmpl.macros = std::make_shared<MacroStream>();
    copy->macros = tmpl.macros;
    clearPictureCaches(tmpl);
    if (!produceTemplatePages(canvas, tmpl, sheet, filter, *copy))
        return nullptr;
    return copy;
}

bool produceTemplatePages(Canvas& canvas, PrintTemplate& tmpl, FileInfo* sheet, TemplateFilter& filter,
                          PrintTemplate& copy) {
    return PageProduction(canvas, tmpl, sheet, filter, copy).run();
}

void freePreparedPages(PrintTemplate& copy) {
    copy.pages.clear();
    copy.textBlocks.clear();
}

std::optional<std::vector<TemplatePage*>> collectBackgroundPages(const PrintTemplate& tmpl, const TemplatePage& page) {
    std::vector<TemplatePage*> chain;
    const TemplatePage* at = &page;
    while (at->background) {
        TemplatePage* next = findPageByName(tmpl, *at->background);
        if (!next) {
            showMessage("No such page: %s", at->background->c_str());
            return std::nullopt;
        }
        if (next == &page || std::find(chain.begin(), chain.end(), next) != chain.end())
            break;
        chain.push_back(next);
        at = next;
    }
    return chain;
}

std::optional<std::string> expandTemplateMacros(PrintTemplate& tmpl, std::string_view text) {
    if (!tmpl.macros)
        tmpl.macros = std::make_shared<MacroStream>();
    MacroStream& stream = *tmpl.macros;
    MacroTextSource source{text, 0, &stream, false};
    restartMacroSource(stream, readMacroTextSource, &source);
    std::string expanded;
    expanded.reserve(text.size() + text.size() / 2 + 1);
    for (int c = macroReadChar(stream); c >= 0; c = macroReadChar(stream)) {
        if (expanded.size() >= MaxExpandedTextBytes) {
            restartMacroSource(stream, nullptr, nullptr);
            showOutOfMemory();
            return std::nullopt;
        }
        expanded.push_back(static_cast<char>(c));
    }
    restartMacroSource(stream, nullptr, nullptr);
    return expanded;
}

DeviceRect textRectOf(const TemplateObject& object) {
    DeviceRect rect = object.device;
    if (object.lineFill.framed()) {
        int32_t inset = object.lineFill.penPixels / 2 + 1;
        rect = {rect.left + inset, rect.top + inset, rect.right - inset, rect.bottom - inset};
    }
    return rect;
}

bool layoutTextBox(Canvas& canvas, TemplateObject& box, const char* text, bool continuing) {
    box.filledText = text;
    box.textFlags &= ~TextMidParagraph;
    bool afterStart = text && box.textBlock && text > box.textBlock->c_str();
    if (continuing && afterStart && text[-1] != '\n')
        box.textFlags |= TextMidParagraph;
    // Measured from the box's own format, as drawing it will be.
    box.runFormat = TextProperties{};
    LayoutRequest request;
    request.text = text;
    request.base = &box.textFormat;
    request.working = &box.runFormat;
    request.resume = continuing;
    request.midParagraph = box.textFlags & TextMidParagraph;
    request.rect = textRectOf(box);
    const char* rest = layoutText(canvas, request);
    while (rest && (*rest == '\r' || *rest == '\n'))
        ++rest;
    box.restText = rest;
    if (rest && *rest) {
        box.textFlags |= TextOverflow;
        box.textFlags &= ~TextCarried;
    } else {
        box.textFlags &= ~TextOverflow;
    }
    return box.textFlags & TextOverflow;
}

}  // namespace scrivan
