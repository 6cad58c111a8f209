// The option-list outline: lines of the open tree, opening for an item, letter search, editing.
#include "items/option_outline.h"

#include <cctype>

#include "base/messages.h"
#include "base/text.h"
#include "sheet/records.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Keeps a flat list of visible lines in step with a tree of sibling chains. The two are tied
// together by flags in each node: its depth, which marks where a folder's lines end, and its open
// bit, which says whether its children are listed. Searching yields a path of folders that is then
// opened from the top down. Edits find the chain that holds a node, relink it there, and work out
// the line from the siblings before it, so chain and lines must change together.
constexpr int MaxFolderSearchDepth = 20;

// The value without its form's prefix.
std::string_view valueWithoutPrefix(std::string_view value) {
    // Skips the digits, blanks and one semicolon after the prefix: "?:12 ;abc" moves i from 2 to
    // 4, 5 and 6 and gives "abc". Each step is bounded, so a value that ends early gives an empty
    // text.
    if (value.starts_with("?:")) {
        size_t i = 2;
        while (i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])))
            ++i;
        while (i < value.size() && value[i] == ' ')
            ++i;
        if (i < value.size() && value[i] == ';')
            ++i;
        return value.substr(i);
    }
    if (value.starts_with("??") || value.starts_with("?+"))
        return value.substr(2);
    return value;
}

// Depth-first search in chain order, testing a folder's own name before its subfolders, so the
// first match wins over a deeper or later one. On success `path` holds the folders from the top
// level down to the match; on failure it is back as it was passed in.
bool searchFolders(OptionListNode* chain, std::string_view text, int depth, std::vector<OptionListNode*>& path,
                   bool& tooDeep) {
    // The top chain is depth 0, so levels 0 to 19 are searched. The test comes before the chain is
    // looked at, so even an empty level 20 counts as too deep.
    if (depth >= MaxFolderSearchDepth) {
        tooDeep = true;
        return false;
    }
    for (OptionListNode* node = chain; node; node = node->next) {
        if (!node->isFolder())
            continue;
        if (!node->name.empty() && startsWithNoCase(text, node->name)) {
            path.push_back(node);
            return true;
        }
        path.push_back(node);
        if (searchFolders(node->children, text, depth + 1, path, tooDeep))
            return true;
        path.pop_back();
        // Ends the whole search instead of trying the next sibling, so the caller can tell this
        // from a plain miss.
        if (tooDeep)
            return false;
    }
    return false;
}

std::string_view nodeName(const OptionListNode& node) { return node.name; }

}  // namespace

std::optional<std::string> optionShortText(const OptionFields& option) {
    switch (option.kind) {
    case OptionAdj: case OptionText: case OptionExp: case OptionFrac: case OptionMult: case OptionAdd:
    case OptionPercent: case OptionAdjDistLevel: case OptionAdjDistCost:
        return option.name + ": " + std::string(valueWithoutPrefix(option.value));
    case OptionAuxCost:
        return option.name + ": " + option.text;
    default:
        showMessage("Error: missing case adding options");
        return std::nullopt;
    }
}

std::string outlineLineText(const OptionListNode& node) {
    if (node.isFolder())
        return node.name;
    switch (node.kind) {
    case OptionAdj: case OptionExp: case OptionAdjDistLevel: case OptionAdjDistCost: return node.name;
    case OptionText: case OptionFrac: case OptionMult: case OptionAdd: case OptionPercent:
        return node.name + ": " + std::string(valueWithoutPrefix(node.value));
    case OptionAuxCost: return node.name + ": " + node.text;
    default: return "Error: missing case in drawOptItem";
    }
}

// Three results: the path of a match, an empty vector when no folder matches, and nothing after
// the message when the tree is too deep.
std::optional<std::vector<OptionListNode*>> findFolderPath(OptionListNode* tree, std::string_view text) {
    std::vector<OptionListNode*> path;
    bool tooDeep = false;
    if (searchFolders(tree, text, 0, path, tooDeep))
        return path;
    if (tooDeep) {
        showMessage("Recursed too far in option list search");
        return std::nullopt;
    }
    return std::vector<OptionListNode*>{};
}

// The depth sits in an 8-bit field of the flags. Children are renumbered too, because a pasted
// folder can land at another level than the one it was copied from.
void setNodeDepth(OptionListNode* node, int depth) {
    node->nodeFlags = withBitField(node->nodeFlags, OptionNodeDepthShift, 8, static_cast<uint32_t>(depth));
    if (node->isFolder())
        for (OptionListNode* child = node->children; child; child = child->next)
            setNodeDepth(child, depth + 1);
}

OptionListNode* OptionOutline::at(int line) const {
    return line >= 0 && line < count() ? lines_[line] : nullptr;
}

void OptionOutline::reset() {
    // Must run before the clear, since the nodes whose open flags are reset are found through the
    // old lines.
    closeAll();
    lines_.clear();
    for (OptionListNode* node = *tree_; node; node = node->next)
        lines_.push_back(node);
}

void OptionOutline::closeAll() {
    for (OptionListNode* node : lines_)
        node->nodeFlags &= ~OptionNodeOpen;
}

void OptionOutline::insertChildren(int line, OptionListNode* children) {
    int at = line + 1;
    for (OptionListNode* child = children; child; child = child->next)
        lines_.insert(lines_.begin() + at++, child);
}

// A folder's visible subtree is the run of deeper lines right after it: with a folder of depth 1
// followed by depths 2, 3, 2, 1, three lines go. Open flags inside the run are cleared as well,
// because reopening lists only the direct children.
void OptionOutline::close(int line) {
    OptionListNode* folder = lines_[line];
    int depth = folder->depth();
    size_t end = line + 1;
    while (end < lines_.size() && lines_[end]->depth() > depth) {
        lines_[end]->nodeFlags &= ~OptionNodeOpen;
        ++end;
    }
    lines_.erase(lines_.begin() + line + 1, lines_.begin() + end);
    folder->nodeFlags &= ~OptionNodeOpen;
}

bool OptionOutline::toggle(int line) {
    OptionListNode* node = at(line);
    if (!node || !node->isFolder())
        return false;
    if (node->nodeFlags & OptionNodeOpen) {
        close(line);
    } else {
        node->nodeFlags |= OptionNodeOpen;
        insertChildren(line, node->children);
    }
    return true;
}

int OptionOutline::lineOf(const OptionListNode* node) const {
    for (int i = 0; i < count(); ++i)
        if (lines_[i] == node)
            return i;
    return -1;
}

int OptionOutline::openFor(const ListItem& item) {
    // The category counts up to its first semicolon, or whole without one. It is a named local
    // because the views in the loop below point into it.
    std::string category = item.category.substr(0, item.category.find(';'));
    for (std::string_view text : {std::string_view(item.name), std::string_view(item.original),
                                  std::string_view(category)}) {
        if (text.empty())
            continue;
        std::optional<std::vector<OptionListNode*>> path = findFolderPath(*tree_, text);
        if (!path)
            return 0;
        if (path->empty())
            continue;
        int line = 0;
        for (OptionListNode* folder : *path) {
            int found = -1;
            // The search can start at the previous folder's line, as a child is listed below its
            // parent, and the parent was opened in the round before.
            for (int i = line; i < count(); ++i)
                if (lines_[i] == folder) {
                    found = i;
                    break;
                }
            if (found < 0) {
                showMessage("Error finding option list");
                return line;
            }
            line = found;
            // Toggling a folder that is already open would close it and hide the rest of the path.
            if (!(folder->nodeFlags & OptionNodeOpen))
                toggle(line);
        }
        return line;
    }
    return 0;
}

int OptionOutline::findByLetter(int from, char32_t letter) const {
    int n = count();
    if (n == 0)
        return -1;
    int start = from < 0 ? 0 : from;
    for (int step = 1; step < n; ++step) {
        int line = (start + step) % n;
        if (beginsWithCharNoCase(nodeName(*lines_[line]), letter))
            return line;
    }
    return start;
}

OptionListNode** OptionOutline::parentChain(int line) {
    OptionListNode* node = at(line);
    if (!node) {
        showMessage("Missing data in element list");
        return nullptr;
    }
    int depth = node->depth();
    OptionListNode** chain = tree_;
    if (depth > 0) {
        int above = line - 1;
        while (above >= 0 && lines_[above]->depth() != depth - 1)
            --above;
        if (above < 0) {
            showMessage("Error in option list -- parent not found");
            return nullptr;
        }
        if (!lines_[above]->isFolder()) {
            showMessage("Option list inconsistency -- parent not found");
            return nullptr;
        }
        chain = &lines_[above]->children;
    }
    for (OptionListNode* n = *chain; n; n = n->next)
        if (n == node)
            return chain;
    showMessage("Option not found in parent list");
    return nullptr;
}

int OptionOutline::addNode(int line, OptionListNode* node) {
    OptionListNode* selected = at(line);
    OptionListNode** chain = tree_;
    int parentLine = -1;
    int depth = 0;
    // Without a valid line a node can only start an empty tree. Every -1 comes before anything is
    // linked, so the caller still owns the node then.
    if (!selected) {
        if (*tree_) {
            showMessage("Internal error");
            return -1;
        }
    } else if (selected->isFolder() && (selected->nodeFlags & OptionNodeOpen)) {
        // On an open folder the node becomes its child; on a closed folder or an option it becomes
        // a sibling.
        chain = &selected->children;
        parentLine = line;
        depth = selected->depth() + 1;
    } else {
        chain = parentChain(line);
        if (!chain)
            return -1;
        depth = selected->depth();
        for (parentLine = line - 1; parentLine >= 0 && lines_[parentLine]->depth() >= depth; --parentLine) {}
        if (depth == 0)
            parentLine = -1;
    }
    setNodeDepth(node, depth);
    // The node gets a single line, so it has to start closed.
    node->nodeFlags &= ~OptionNodeOpen;
    insertOptionListNode(*chain, node);
    // The line: after the parent's line, past the siblings before it with their open descendants.
    int at = parentLine + 1;
    for (OptionListNode* sibling = *chain; sibling != node; sibling = sibling->next) {
        int siblingLine = lineOf(sibling);
        if (siblingLine < 0)
            continue;
        at = siblingLine + 1;
        while (at < count() && lines_[at]->depth() > depth)
            ++at;
    }
    lines_.insert(lines_.begin() + at, node);
    return at;
}

bool OptionOutline::removeNode(int line) {
    OptionListNode* node = at(line);
    if (!node)
        return false;
    OptionListNode** chain = parentChain(line);
    if (!chain)
        return false;
    // Closing first takes the descendants out of the lines; otherwise they would point to freed
    // nodes.
    if (node->isFolder() && (node->nodeFlags & OptionNodeOpen))
        close(line);
    lines_.erase(lines_.begin() + line);
    // Walking the links themselves treats the first node like the others: the write then changes
    // the tree's or the parent's head pointer.
    for (OptionListNode** link = chain; *link; link = &(*link)->next)
        if (*link == node) {
            *link = node->next;
            break;
        }
    // Detaches the node from the siblings that stay before it is freed.
    node->next = nullptr;
    freeOptionListNode(node);
    return true;
}

int OptionOutline::reinsertNode(int line) {
    OptionListNode* node = at(line);
    OptionListNode** chain = node ? parentChain(line) : nullptr;
    if (!chain)
        return -1;
    bool wasOpen = node->isFolder() && (node->nodeFlags & OptionNodeOpen);
    // Only one line is moved, so the descendants' lines must go first; an open folder comes back
    // closed.
    if (wasOpen)
        close(line);
    lines_.erase(lines_.begin() + line);
    for (OptionListNode** link = chain; *link; link = &(*link)->next)
        if (*link == node) {
            *link = node->next;
            break;
        }
    node->next = nullptr;
    // Back in next to where it was: the parent is the line above it of one level less.
    int anchor = line - 1;
    // `chain` stays valid after the erase, as it points into the parent node or the tree head and
    // not into the lines. For a node of depth 1 with depths 0, 1, 2 above it, the anchor passes
    // two lines and stops at the parent, so a node that is now first goes right below it.
    while (anchor >= 0 && lines_[anchor]->depth() >= node->depth() && node->depth() > 0)
        --anchor;
    int depth = node->depth();
    insertOptionListNode(*chain, node);
    int at = depth == 0 ? 0 : anchor + 1;
    for (OptionListNode* sibling = *chain; sibling != node; sibling = sibling->next) {
        int siblingLine = lineOf(sibling);
        if (siblingLine < 0)
            continue;
        at = siblingLine + 1;
        while (at < count() && lines_[at]->depth() > depth)
            ++at;
    }
    lines_.insert(lines_.begin() + at, node);
    return at;
}

}  // namespace scrivan
