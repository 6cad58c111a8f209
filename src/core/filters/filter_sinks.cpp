// Filter sinks: found by kind and name, joined in their fixed order.
#include "filters/filter_sinks.h"

#include "base/text.h"

namespace scrivan {

// Collects filter output in sinks keyed by kind and name, and joins them into one text. Names are
// cut before the search, so long names that differ only past the cut share a sink. Each sink has
// its own allocation, so a returned pointer outlives growth of the list, up to freeSinks.
FilterSink* findOrCreateSink(FilterSinkList& list, int kind, std::string_view name) {
    std::string wanted = utf8Cut(name, MaxSinkNameChars);
    for (const auto& sink : list.sinks)
        if (sink->kind == kind && equalsNoCase(sink->name, wanted))
            return sink.get();
    auto sink = std::make_unique<FilterSink>();
    sink->name = std::move(wanted);
    sink->kind = kind;
    list.sinks.push_back(std::move(sink));
    return list.sinks.back().get();
}

std::string joinSinks(const FilterSinkList& list) {
    auto unnamed = [&](int kind) -> const FilterSink* {
        for (const auto& sink : list.sinks)
            if (sink->kind == kind && sink->name.empty())
                return sink.get();
        return nullptr;
    };
    const FilterSink* header = unnamed(SinkHeader);
    const FilterSink* footer = unnamed(SinkFooter);
    size_t size = 0;
    for (const auto& sink : list.sinks)
        size += sink->text.size();
    std::string joined;
    joined.reserve(size);
    if (header)
        joined += header->text;
    // Unnamed headers and footers fail both tests, because they are placed outside the loop; a
    // destination passes even without a name.
    for (const auto& sink : list.sinks)
        if (sink->kind == SinkDestination || (!sink->name.empty()))
            joined += sink->text;
    if (footer)
        joined += footer->text;
    return joined;
}

void freeSinks(FilterSinkList& list) { list.sinks.clear(); }

}  // namespace scrivan
