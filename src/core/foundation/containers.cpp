// StringSet: membership by case-folded text.
#include "foundation/containers.h"

namespace scrivan {
namespace {

// The key of a text: its case-folded form.
std::string setKey(std::string_view text) {
    std::string key(text);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

}  // namespace

void StringSet::add(std::string_view text) { entries_.try_emplace(setKey(text), text); }

bool StringSet::contains(std::string_view text) const { return entries_.count(setKey(text)) != 0; }

void StringSet::remove(std::string_view text) { entries_.erase(setKey(text)); }

StringSet::Position StringSet::next(Position position, std::string& text) const {
    text = position->second;
    return std::next(position);
}

}  // namespace scrivan
