// The string table, sorted by id.
#include "foundation/string_table.h"

#include <algorithm>
#include <iterator>

namespace scrivan {
namespace {

// Looks up program texts by number in a constant table through a binary search, which both public
// calls share. The search relies on ascending ids.
struct StringEntry {
    int id;
    const char* text;
};

// Keep sorted by id.
constexpr StringEntry kStrings[] = {
    {15, "Expression error: %s (%s)"},
    {33, "Insufficient memory."},
    {512, "2.2.1"},
    {9000, "scrivan"},
    {9001, "Quillstone Reri"},
};

const StringEntry* findEntry(int id) {
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const StringEntry& e, int key) { return e.id < key; });
    // The search stops at the first id not below the one asked: 34 stops at 512 and gives null.
    // The end test must precede the read.
    if (it == std::end(kStrings) || it->id != id)
        return nullptr;
    return it;
}

}  // namespace

std::string loadString(int id) {
    const StringEntry* entry = findEntry(id);
    return entry ? entry->text : "";
}

bool hasString(int id) { return findEntry(id) != nullptr; }

}  // namespace scrivan
