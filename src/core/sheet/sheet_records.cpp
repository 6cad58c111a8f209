// AltFormatArray: deep copies and ordered insertion and removal.
#include "sheet/sheet_records.h"

#include <algorithm>

namespace scrivan {

// Keeps alternate display formats in order as uniquely owned entries; a copy builds a new
// AltFormat for each entry, and a null entry stays null.
AltFormatArray::AltFormatArray(const AltFormatArray& other) {
    entries_.reserve(other.entries_.size());
    for (const std::unique_ptr<AltFormat>& entry : other.entries_)
        entries_.push_back(entry ? std::make_unique<AltFormat>(*entry) : nullptr);
}

AltFormatArray& AltFormatArray::operator=(const AltFormatArray& other) {
    if (this != &other) {
        // The copy is complete before the move, so a failed allocation leaves this array as it
        // was.
        AltFormatArray copy(other);
        *this = std::move(copy);
    }
    return *this;
}

AltFormat* AltFormatArray::at(int index) const {
    return index >= 0 && index < count() ? entries_[static_cast<size_t>(index)].get() : nullptr;
}

int AltFormatArray::insertAt(int index, std::unique_ptr<AltFormat> format) {
    index = std::clamp(index, 0, count());
    entries_.insert(entries_.begin() + index, std::move(format));
    return index;
}

// Erasing closes the gap: after index 1 of three entries is removed, the old entry 2 stands at 1.
std::unique_ptr<AltFormat> AltFormatArray::removeAt(int index) {
    if (index < 0 || index >= count())
        return nullptr;
    std::unique_ptr<AltFormat> removed = std::move(entries_[static_cast<size_t>(index)]);
    entries_.erase(entries_.begin() + index);
    return removed;
}

}  // namespace scrivan
