// StringSet: a set of texts (file paths) whose membership does not depend on letter case.
#pragma once

#include <cstddef>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

namespace scrivan {

// Entries are keyed by their case-folded text; each keeps the spelling it was first added with, so
// paths handed back still name their files on a case-sensitive file system. Iteration runs in the
// order of the folded keys, the same on every platform.
class StringSet {
    using Map = std::map<std::string, std::string>;

public:
    using Position = Map::const_iterator;

    // Adds the text; no effect when a text equal without case is present.
    void add(std::string_view text);
    bool contains(std::string_view text) const;
    void remove(std::string_view text);
    size_t count() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

    // Start of an iteration; a position past the end (atEnd) when the set is empty.
    Position first() const { return entries_.begin(); }
    bool atEnd(Position position) const { return position == entries_.end(); }
    // The entry at the position into `text`; returns the following position.
    Position next(Position position, std::string& text) const;

    // Range iteration over the entries as they were added.
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string*;
        using reference = const std::string&;

        Iterator() = default;
        explicit Iterator(Position at) : at_(at) {}
        const std::string& operator*() const { return at_->second; }
        const std::string* operator->() const { return &at_->second; }
        Iterator& operator++() { ++at_; return *this; }
        Iterator operator++(int) { Iterator before = *this; ++at_; return before; }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

    private:
        Position at_;
    };
    Iterator begin() const { return Iterator(entries_.begin()); }
    Iterator end() const { return Iterator(entries_.end()); }

private:
    Map entries_;
};

}  // namespace scrivan
