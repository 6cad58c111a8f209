// The option-list editor's operations over the outline.
#include "items/option_list_editing.h"

#include <memory>

#include "base/messages.h"
#include "items/option_editing.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_state.h"

namespace scrivan {

// Carries out the editor's commands by passing fields between nodes and the edit buffer and
// leaving links and visible lines to the outline. A new or pasted node goes through the outline's
// insert and then `added`, which marks the sheet modified only for a real line. Commands that
// succeed can shift other lines, so a caller goes on with the returned line and not with one it
// kept.
OptionListButtons optionListButtons(int lines, bool clipboardOffersNodes) {
    bool any = lines > 0;
    return {any, any, any, any, clipboardOffersNodes};
}

int OptionListEditing::added(int line) {
    if (line >= 0)
        markModified(sheet_, 1);
    return line;
}

int OptionListEditing::addFromBuffer(int line, const OptionEditBuffer& buffer) {
    auto node = std::make_unique<OptionListNode>();
    if (buffer.kind == OptionFolderKind) {
        node->nodeFlags = OptionNodeFolder;
        node->name = std::string(buffer.name.view());
    } else {
        ItemOption option;
        editBufferToOption(buffer, option);
        // Assigning through the base type replaces the option fields alone; the node's links and
        // flags stay as they were.
        static_cast<OptionFields&>(*node) = option;
    }
    int at = outline_.addNode(line, node.get());
    if (at < 0)
        return -1;
    // Ownership passes to the tree only after the insert succeeded; on -1 the unique_ptr still
    // frees the node.
    node.release();
    return added(at);
}

OptionEditBuffer OptionListEditing::editBuffer(int line) const {
    OptionEditBuffer buffer;
    const OptionListNode* node = outline_.at(line);
    if (!node)
        return buffer;
    if (node->isFolder()) {
        buffer.kind = OptionFolderKind;
        buffer.name = node->name;
        return buffer;
    }
    ItemOption option;
    static_cast<OptionFields&>(option) = *node;
    optionToEditBuffer(option, buffer);
    return buffer;
}

int OptionListEditing::applyEdit(int line, const OptionEditBuffer& buffer) {
    OptionListNode* node = outline_.at(line);
    if (!node)
        return -1;
    if (node->isFolder()) {
        node->name = std::string(buffer.name.view());
    } else {
        ItemOption option;
        // Starts from the node's present fields, so whatever the buffer conversion does not set
        // survives the edit.
        static_cast<OptionFields&>(option) = *node;
        editBufferToOption(buffer, option);
        static_cast<OptionFields&>(*node) = option;
    }
    markModified(sheet_, 1);
    return outline_.reinsertNode(line);
}

OptionListNode* OptionListEditing::copyNode(int line) const {
    const OptionListNode* node = outline_.at(line);
    return node ? copyOptionListNode(node) : nullptr;
}

int OptionListEditing::copyToClipboard(int line, bool cut, const std::function<bool(OptionListNode*)>& put) {
    OptionListNode* copy = copyNode(line);
    if (!copy)
        return line;
    if (!put(copy)) {
        showMessage("Can't put option on clipboard");
        return line;
    }
    // The cut removes the node only once the copy is stored, so a failed put leaves the tree as it
    // was.
    return cut ? remove(line) : line;
}

int OptionListEditing::paste(int line, const OptionListNode* clipboard) {
    OptionListNode* copy = clipboard ? copyOptionListNode(clipboard) : nullptr;
    if (!copy) {
        showMessage("Unable to obtain option from clipboard");
        return line;
    }
    int at = outline_.addNode(line, copy);
    if (at < 0) {
        freeOptionListNode(copy);
        return line;
    }
    return added(at);
}

int OptionListEditing::remove(int line) {
    if (!outline_.removeNode(line))
        return line;
    markModified(sheet_, 1);
    int count = outline_.count();
    return count == 0 ? -1 : std::min(line, count - 1);
}

}  // namespace scrivan
