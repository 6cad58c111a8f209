// The name finder's work on a loaded names file.
#include "media/name_finder.h"

#include <algorithm>

#include "base/random.h"
#include "base/text.h"

namespace scrivan {
namespace {

// Filters, orders and searches the names of a file that has already been read, and builds the
// texts shown for them. matchNames tests each record with nameMatches and sorts the hits with
// nameOrderLess. It returns indices into the file's name list, so they hold only while that list
// stays unchanged.
constexpr size_t SortedChars = 31;
constexpr size_t AttributeTextLimit = 254;
constexpr size_t MaxInformationChars = 255;

bool carriesOneOf(const NameRecord& record, const AttributeSet& selected) {
    // A name without attributes carries none of them, so it drops out as soon as anything is
    // selected.
    return std::any_of(record.attributes.begin(), record.attributes.end(),
                       [&](uint8_t index) { return selected.test(index); });
}

char32_t firstFolded(std::string_view text) { return foldCaseCode(decodeUtf8(text, 0).code); }

}  // namespace

bool nameMatches(const NameRecord& record, const AttributeSet& primary, const AttributeSet& secondary) {
    return (primary.none() || carriesOneOf(record, primary)) && (secondary.none() || carriesOneOf(record, secondary));
}

std::vector<size_t> matchNames(const NamesFile& names, const AttributeSet& primary, const AttributeSet& secondary) {
    std::vector<size_t> matches;
    for (size_t i = 0; i < names.names.size(); ++i)
        if (nameMatches(names.names[i], primary, secondary))
            matches.push_back(i);
    // The stable sort keeps file order among names whose compared beginnings are equal.
    std::stable_sort(matches.begin(), matches.end(),
                     [&](size_t a, size_t b) { return nameOrderLess(names.names[a].name, names.names[b].name); });
    return matches;
}

bool nameOrderLess(std::string_view a, std::string_view b) {
    return compareNoCaseText(utf8Cut(a, SortedChars), utf8Cut(b, SortedChars)) < 0;
}

// A count of 0 would divide by zero.
size_t randomNameRow(size_t count) { return static_cast<size_t>(nextRandom()) % count; }

size_t nextRowStartingWith(const std::vector<std::string_view>& rows, size_t current, char32_t typed) {
    if (rows.empty())
        return std::string_view::npos;
    char32_t wanted = foldCaseCode(typed);
    // An npos current stands for the last row, so the first step wraps to row 0. From row 1 of 4
    // the search visits 2, 3, 0 and then 1 itself.
    size_t start = current < rows.size() ? current : rows.size() - 1;
    for (size_t step = 1; step <= rows.size(); ++step) {
        size_t row = (start + step) % rows.size();
        if (!rows[row].empty() && firstFolded(rows[row]) == wanted)
            return row;
    }
    return std::string_view::npos;
}

std::string nameInformation(const NamesFile& names, const NameRecord& record) {
    std::string text;
    for (uint8_t index : record.attributes) {
        if (index >= names.attributes.size())
            continue;
        // The longer text is tried first and kept only when it fits, so a later, shorter attribute
        // can still get in: after 250 characters one of 5 would make 257 and is dropped, one of 1
        // makes 253.
        std::string joined = text.empty() ? names.attributes[index] : text + ", " + names.attributes[index];
        if (utf8Length(joined) < AttributeTextLimit)
            text = std::move(joined);
    }
    // The line break counts too: 253 characters of attributes plus 2 leave no room for the
    // information.
    return utf8Cut(text + "\r\n" + record.information, MaxInformationChars);
}

std::string namesFileTitle(std::string_view path) {
    size_t slash = path.find_last_of("\\/");
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = file.rfind('.');
    // A name that starts with its only dot, such as ".nam", is kept whole.
    if (dot != std::string_view::npos && dot > 0)
        file = file.substr(0, dot);
    return foldCase(file);
}

}  // namespace scrivan
