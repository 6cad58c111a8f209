// StringSet: a set of texts (file paths) whose membership depends on letter case only when asked.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "base/text.h"

namespace scrivan {

// Texts compared without case (or, for a set made with case, exactly); each entry keeps the
// spelling it was first added with, so paths handed back still name their files on a
// case-sensitive file system. Iteration runs in order without case, the same on every platform,
// spellings of one name in a set with case following in code-point order.
class StringSet {
    struct Less {
        using is_transparent = void;
        bool withCase = false;
        bool operator()(std::string_view a, std::string_view b) const {
            int order = compareNoCaseText(a, b);
            return order != 0 ? order < 0 : withCase && a < b;
        }
    };
    using Entries = std::set<std::string, Less>;

public:
    using Position = Entries::const_iterator;

    explicit StringSet(bool withCase = false) : entries_(Less{withCase}) {}

    // Adds the text; no effect when an equal text (without case unless the set has it) is present.
    void add(std::string_view text) { entries_.emplace(text); }
    bool contains(std::string_view text) const { return entries_.find(text) != entries_.end(); }
    void remove(std::string_view text);
    size_t count() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

    // Start of an iteration; a position past the end (atEnd) when the set is empty.
    Position first() const { return entries_.begin(); }
    bool atEnd(Position position) const { return position == entries_.end(); }
    // The entry at the position into `text`; returns the following position.
    Position next(Position position, std::string& text) const;

    Position begin() const { return entries_.begin(); }
    Position end() const { return entries_.end(); }

private:
    Entries entries_;
};

}  // namespace scrivan
