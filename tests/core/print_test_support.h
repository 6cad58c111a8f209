// Templates built in code for the tests of page production and drawing, a filter that echoes its
// text, and the canvas they are measured for: 144 pixels per inch, so that ten twips are a pixel
// and a font of size 200 is 20 pixels high (10 pixels a character, lines 25 pixels apart).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/messages.h"
#include "print/page_production.h"
#include "print/print_template.h"
#include "print/recording_canvas.h"
#include "print/template_drawing.h"
#include "print/template_filter.h"

namespace scrivan::test {

constexpr int32_t PrintTestResolution = 144;

inline TextProperties monoFormat() {
    TextProperties format;
    format.face = "Mono";
    format.size = 200;
    return format;
}

// Gives each text as it stands with "#" replaced by the page number, unless an output is set for
// it; fails for a text in `failing` after its message, as the filter engine does.
class EchoFilter final : public TemplateFilter {
public:
    std::optional<std::string> filterText(FileInfo* sheet, std::string_view text) override {
        calls.emplace_back(text);
        if (failing.count(std::string(text))) {
            showMessage("Filter failed on %s", std::string(text).c_str());
            return std::nullopt;
        }
        auto set = outputs.find(std::string(text));
        std::string out = set != outputs.end() ? set->second : std::string(text);
        std::string result;
        for (char c : out)
            result += c == '#' ? std::to_string(page) : std::string(1, c);
        return result;
    }
    void setPageNumber(int number) override {
        page = number;
        pageNumbers.push_back(number);
    }
    bool blankSheet() const override { return blank; }

    std::map<std::string, std::string> outputs;
    std::set<std::string> failing;
    std::vector<std::string> calls;
    std::vector<int> pageNumbers;
    int page = 0;
    bool blank = false;
};

// A template whose pages and objects are added in twips.
class TemplateBuilder {
public:
    TemplateBuilder() : tmpl(newPrintTemplate()) { tmpl->pages.clear(); }

    TemplatePage& page(const std::string& name, int kind = PageNormal, std::optional<std::string> expression = {},
                       std::optional<std::string> background = {}) {
        tmpl->pages.push_back(newTemplatePage(name));
        TemplatePage& added = *tmpl->pages.back();
        added.kind = kind;
        added.expression = std::move(expression);
        added.background = std::move(background);
        return added;
    }
    TemplateObject& object(TemplatePage& page, int kind, int32_t left, int32_t top, int32_t right, int32_t bottom) {
        ObjectPointer object = newTemplateObject(*tmpl, kind);
        object->twips = {left, top, right, bottom};
        object->textFormat = monoFormat();
        page.objects.push_back(object);
        return *object;
    }
    // A starting text box; with a tag its left-over text goes to continuation pages.
    TemplateObject& textBox(TemplatePage& page, int32_t left, int32_t top, int32_t right, int32_t bottom,
                            const std::string& text, std::optional<std::string> tag = {}) {
        TemplateObject& box = object(page, ObjectTextBox, left, top, right, bottom);
        box.text = text;
        box.continuationTag = std::move(tag);
        return box;
    }
    TemplateObject& continuationBox(TemplatePage& page, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                    std::optional<std::string> tag) {
        TemplateObject& box = object(page, ObjectTextBox, left, top, right, bottom);
        box.textFlags = TextContinuation;
        box.continuationTag = std::move(tag);
        return box;
    }
    // Measured for the test canvas.
    PrintTemplate& measured() {
        measureTemplate(*tmpl, PrintTestResolution, PrintTestResolution);
        return *tmpl;
    }

    std::unique_ptr<PrintTemplate> tmpl;
};

// The prepared copy and the canvas it was drawn on.
struct Printed {
    std::unique_ptr<PrintTemplate> prepared;
    RecordingCanvas canvas{PrintTestResolution, PrintTestResolution};
    std::vector<std::string> pageTexts() const {
        std::vector<std::string> texts;
        for (size_t i = 0; i < canvas.pages.size(); ++i)
            texts.push_back(canvas.pageText(i));
        return texts;
    }
    std::vector<std::string> pageNames() const {
        std::vector<std::string> names;
        if (prepared)
            for (const auto& page : prepared->pages)
                names.push_back(page->name);
        return names;
    }
};

inline std::unique_ptr<Printed> printTemplate(PrintTemplate& tmpl, TemplateFilter& filter, FileInfo* sheet = nullptr) {
    auto printed = std::make_unique<Printed>();
    measureTemplate(tmpl, PrintTestResolution, PrintTestResolution);
    printed->prepared = preparePrintTemplate(printed->canvas, tmpl, sheet, filter);
    if (printed->prepared)
        renderPreparedPages(*printed->prepared, printed->canvas, sheet, &filter);
    return printed;
}

}  // namespace scrivan::test
