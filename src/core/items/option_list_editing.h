// The option-list editor's operations on a game system's option-list tree: new folders and options,
// editing a folder's name or an option's fields, cut, copy, paste and delete of whole nodes, each
// keeping the chains in name order and marking the sheet modified; and the editor's button rules.
#pragma once

#include <functional>

#include "items/option_application.h"
#include "items/option_outline.h"

namespace scrivan {

struct FileInfo;

// Which of the editor's commands are enabled.
struct OptionListButtons {
    bool edit = false, cut = false, copy = false, remove = false, paste = false;
};
OptionListButtons optionListButtons(int lines, bool clipboardOffersNodes);

class OptionListEditing {
public:
    // The tree stays the caller's; the sheet (may be null) is marked modified by every change.
    OptionListEditing(FileInfo* sheet, OptionListNode** tree) : sheet_(sheet), outline_(tree) {}

    OptionOutline& outline() { return outline_; }
    const OptionOutline& outline() const { return outline_; }

    // New: a folder named by the buffer when its kind is the folder kind, otherwise an option made
    // from the buffer; added at the line as addNode does. Its line, or -1 (message shown).
    int addFromBuffer(int line, const OptionEditBuffer& buffer);
    // The buffer Edit opens with: a folder's name (kind the folder kind), or the option's fields.
    OptionEditBuffer editBuffer(int line) const;
    // Edit applied: a folder takes the buffer's name, an option the buffer's fields; the node goes
    // back into its chain in name order. Its new line, or -1.
    int applyEdit(int line, const OptionEditBuffer& buffer);
    // A copy of the node at the line with all its children, or null.
    OptionListNode* copyNode(int line) const;
    // Copy (and with `cut` also Delete) through the clipboard's put, which takes the copy and says
    // whether it could be stored ("Can't put option on clipboard" otherwise). The line to select.
    int copyToClipboard(int line, bool cut, const std::function<bool(OptionListNode*)>& put);
    // Adds a copy of the clipboard's node ("Unable to obtain option from clipboard" without one).
    int paste(int line, const OptionListNode* clipboard);
    // Delete: the node and its children are freed. The line to select afterwards (-1: none left).
    int remove(int line);

private:
    int added(int line);

    FileInfo* sheet_;
    OptionOutline outline_;
};

}  // namespace scrivan
