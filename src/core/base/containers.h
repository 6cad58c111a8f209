// StringSet: a set of texts (file paths) whose membership does not depend on letter case.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "base/text.h"

namespace scrivan {

// Texts compared without case; each entry keeps the spelling it was first added with, so paths
// handed back still name their files on a case-sensitive file system. Iteration runs in order
// without case, the same on every platform.
class StringSet {
    using Entries = std::set<std::string, NoCaseLess>;

public:
    using Position = Entries::const_iterator;

    // Adds the text; no effect when a text equal without case is present.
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
