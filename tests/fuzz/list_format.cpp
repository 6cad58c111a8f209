// Fuzz target of the list display format language. Input: a format as a data file holds it. Each run
// lays it out for an item with options and for a header line, at two widths: a line holds at most ten
// columns sorted by x, at most 1,023 characters of text in whole characters, and every placed text is
// its column's text or a prefix of it ending in "..." that fits unless nothing but "..." is left.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/host.h"
#include "base/message_style.h"
#include "base/text.h"
#include "items/list_format.h"
#include "sheet/records.h"
#include "sheet/sheet_records.h"

namespace {

using namespace scrivan;

constexpr size_t MaxInputBytes = 1 << 12;

class SilentHost final : public Host {
public:
    int runMessageDialog(const MessageRequest&) override { return ResultOk; }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
};

void check(const std::vector<ListColumn>& columns, int charWidth) {
    if (columns.empty() || static_cast<int>(columns.size()) > MaxListColumns)
        std::abort();
    size_t chars = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0 && columns[i].x < columns[i - 1].x)
            std::abort();
        if (!isValidUtf8(columns[i].text))
            std::abort();
        chars += utf8Length(columns[i].text);
    }
    if (chars > ListLineChars)
        std::abort();
    FixedMetricMeasurer measure(charWidth);
    std::vector<PlacedText> placed = placeListLine(measure, columns);
    for (size_t i = 0; i < columns.size(); ++i) {
        const std::string& text = placed[i].text;
        const std::string& whole = columns[i].text;
        if (text == whole)
            continue;
        if (!text.ends_with("...") || !whole.starts_with(text.substr(0, text.size() - 3)))
            std::abort();
        if (text.size() > 3 && placed[i].width > columns[i].right - columns[i].x)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SilentHost host;
    setHost(&host);
    if (size > MaxInputBytes)
        return 0;
    std::string format(reinterpret_cast<const char*>(data), size);
    if (!isValidUtf8(format))
        format = windows1252ToUtf8(format);
    ListItem item;
    item.name = "Tide Lore";
    item.category = "Lore; *Hidden;Water";
    item.totalCost = 4;
    auto* option = new ItemOption;
    option->name = "Reach";
    option->value = "?:Near,1,Far,2";
    option->kind = OptionText;
    item.options = option;
    for (int width : {40, 400}) {
        check(formatListLine(nullptr, nullptr, &item, format, 0, width, 1), 1);
        check(formatListLine(nullptr, nullptr, nullptr, format, 0, width, 6), 6);
    }
    freeOptionList(item.options);
    item.options = nullptr;
    return 0;
}
