// The parts of satisfying requirements that need no sheet changes: the chain of items being
// satisfied, the level that satisfies a comparison, and whether a master item would need an item
// of that chain (which would recurse).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace scrivan {

struct FileInfo;
struct ListWindow;
struct ListItem;
struct PrereqElement;

// One item whose requirements are being satisfied, innermost first; nodes live on the stack.
struct SatisfyChain {
    const SatisfyChain* previous = nullptr;
    std::string_view name;
};

// The name is one of the chain's, compared without case.
bool nameInChain(const SatisfyChain* chain, std::string_view name);

// The level that satisfies a comparison element, also written into the text (at most size - 1
// characters). A string value is copied with "=" and refused with any other operator ("Only equals
// allowed in requirements using string values: %s"), which sets the error when one is given.
int setLevel(const PrereqElement& element, std::string& text, size_t size, bool* error);

// True when the candidate master item, to have its requirements met, would need an item of the
// chain: directly, or through the master items (same data-sheet id) it requires in turn. Master
// items that require each other are looked at once each, so a ring of requirements ends.
bool candidateNeedsChainItem(FileInfo* sheet, ListWindow* list, ListItem* masterItems, ListItem* candidate,
                             const SatisfyChain* chain);

}  // namespace scrivan
