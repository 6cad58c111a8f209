// The named outputs of filter runs (headers, destinations, footers) and joining them into one text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

enum FilterSinkKind : int {
    SinkHeader = 0,
    SinkDestination = 1,
    SinkFooter = 2,
};

// The longest sink name, in characters.
constexpr size_t MaxSinkNameChars = 63;

struct FilterSink {
    std::string name;  // empty for the unnamed sinks
    int kind = SinkDestination;
    std::string text;
};

// The sinks of one or more runs, in creation order; owned by whoever started the runs.
struct FilterSinkList {
    std::vector<std::unique_ptr<FilterSink>> sinks;
};

// The sink of that kind and name (names without case), appended to the list when missing.
FilterSink* findOrCreateSink(FilterSinkList& list, int kind, std::string_view name);
// The unnamed header; then, in creation order, every destination and every named header and footer;
// then the unnamed footer.
std::string joinSinks(const FilterSinkList& list);
void freeSinks(FilterSinkList& list);

}  // namespace scrivan
