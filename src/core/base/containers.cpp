// StringSet: removal and stepwise iteration.
#include "base/containers.h"

#include <iterator>

namespace scrivan {

// Removes a text under the set's own case rule and steps through entries; next must not be given
// the end position.
void StringSet::remove(std::string_view text) {
    Position at = entries_.find(text);
    if (at != entries_.end())
        entries_.erase(at);
}

StringSet::Position StringSet::next(Position position, std::string& text) const {
    text = *position;
    return std::next(position);
}

}  // namespace scrivan
