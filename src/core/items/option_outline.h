// The outline of a game system's option-list tree as a list view shows it: the top level and the
// children of every open folder, folders opened for an item, first-letter search; the short text
// of an option; the folder editing of the option-list editor.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/game_system_records.h"

namespace scrivan {

struct ListItem;

// "%s: %s" of the option's name and its value without the form's prefix (the name and text for an
// auxiliary cost). Nothing for a kind it does not know ("Error: missing case adding options").
std::optional<std::string> optionShortText(const OptionFields& option);
// The text an outline line draws: a folder's name, an option's name or short text by kind.
std::string outlineLineText(const OptionListNode& node);

class OptionOutline {
public:
    // The tree stays the caller's; the outline only sets and clears the open bits.
    explicit OptionOutline(OptionListNode** tree) : tree_(tree) { reset(); }
    ~OptionOutline() { closeAll(); }
    OptionOutline(const OptionOutline&) = delete;
    OptionOutline& operator=(const OptionOutline&) = delete;

    const std::vector<OptionListNode*>& lines() const { return lines_; }
    int count() const { return static_cast<int>(lines_.size()); }
    OptionListNode* at(int line) const;
    // The top level again, every folder closed.
    void reset();
    // Opens or closes the folder at the line. False for a line that is no folder.
    bool toggle(int line);
    // Opens the folders that fit the item (its name, its original name, its first category) and
    // gives the line reached (0 when none fits).
    int openFor(const ListItem& item);
    // The next line after `from` (wrapping) whose name begins with the character, without case;
    // `from` when no other line does.
    int findByLetter(int from, char32_t letter) const;
    // Clears the open bit of every node shown.
    void closeAll();

    // ---- editing (the option-list editor)

    // The chain that holds the node at the line, or null (message shown).
    OptionListNode** parentChain(int line);
    // Adds a node: into the open folder at the line, next to the node at the line, or at the top
    // (line -1, only into an empty tree). The line the node now has, or -1 (message shown).
    int addNode(int line, OptionListNode* node);
    // Takes the node at the line out of the tree (closing it first) and frees it.
    bool removeNode(int line);
    // Takes the node out and puts it back, keeping its chain in name order. Its new line.
    int reinsertNode(int line);

private:
    void insertChildren(int line, OptionListNode* children);
    void close(int line);
    int lineOf(const OptionListNode* node) const;

    OptionListNode** tree_;
    std::vector<OptionListNode*> lines_;
};

// The folders, from the top, whose names begin the text (without case), searched depth first. Empty
// when none fits; nothing after "Recursed too far in option list search".
std::optional<std::vector<OptionListNode*>> findFolderPath(OptionListNode* tree, std::string_view text);

// Sets the depth of a node and of its descendants.
void setNodeDepth(OptionListNode* node, int depth);

}  // namespace scrivan
