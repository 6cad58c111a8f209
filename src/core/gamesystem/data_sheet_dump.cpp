// The canonical text of a game system's data-sheet contents.
#include "gamesystem/data_sheet_dump.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "sheet/records.h"

namespace scrivan {
namespace {

// With no precision given, to_chars writes the shortest text that reads back as the same float and
// ignores the locale, so 0.1f comes out as 0.1. That form fits well within 32 characters.
std::string number(float value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Walks the item tree with its own stack instead of recursion, so a deep tree does not use up the
// call stack. Each entry carries its depth, which gives two spaces of indent per level.
void appendItems(std::string& out, const ListItem* chain, int depth) {
    struct Pending {
        const ListItem* item;
        int depth;
    };
    std::vector<Pending> pending;
    for (const ListItem* item = chain; item; item = item->next)
        pending.push_back({item, depth});
    // The stack is popped from the back, so the chain is turned round to make its first item come
    // out first.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        Pending next = pending.back();
        pending.pop_back();
        const ListItem& item = *next.item;
        out.append(static_cast<size_t>(next.depth) * 2, ' ');
        out += item.isSublist() ? "sublist \"" : "item \"";
        out += item.name + "\" cost " + number(item.cost) + " priority " +
               std::to_string(bitField(item.flags2, ItemPriorityShift, 4)) + " tag " +
               std::to_string(item.dataSheetTag) + "\n";
        std::vector<Pending> children;
        for (const ListItem* child = item.children; child; child = child->next)
            children.push_back({child, next.depth + 1});
        // Children go in reversed on top of the waiting siblings, so a whole subtree is written
        // before the next sibling. For A with children A1 and A2, followed by B, the stack goes
        // from B, A to B, A2, A1, and the lines read A, A1, A2, B.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

// Recurses once per folder level; readOptionLists refuses folders beyond MaxOptionFolderDepth,
// which bounds the recursion for trees it has read.
void appendOptions(std::string& out, const OptionListNode* chain, int depth) {
    for (const OptionListNode* node = chain; node; node = node->next) {
        out.append(static_cast<size_t>(depth) * 2, ' ');
        if (node->isFolder()) {
            out += "folder \"" + node->name + "\" tag " + std::to_string(node->dataSheetTag) + "\n";
            appendOptions(out, node->children, depth + 1);
        } else {
            out += "option " + std::to_string(node->kind) + " \"" + node->name + "\" \"" + node->value + "\" tag " +
                   std::to_string(node->dataSheetTag) + "\n";
        }
    }
}

}  // namespace

// Entries follow the order of the chains and nothing is sorted here, so a change of order shows in
// the text as well.
std::string describeGameSystem(const GameSystem& system) {
    std::string out = "game system \"" + std::string(system.name.view()) + "\" level " + std::to_string(system.level) +
                      "\n";
    for (const OpenDataSheet* sheet = system.dataSheets; sheet; sheet = sheet->next)
        out += "data sheet \"" + sheet->fileName + "\" tag " + std::to_string(sheet->dataSheetTag) + "\n";
    for (const MasterList* list = system.masterLists; list; list = list->next) {
        out += "master list \"" + std::string(list->name.view()) + "\" sort " + std::to_string(list->sortKind) + "\n";
        appendItems(out, list->items, 1);
    }
    if (system.optionLists) {
        out += "options\n";
        appendOptions(out, system.optionLists, 1);
    }
    for (const StringDef* def = system.stringDefs; def; def = def->next)
        out += "string " + def->name + " \"" + def->text + "\"\n";
    // A definition can stand without a symbol, as when reloadAllDataSheets drops the symbol table,
    // and the line marks that state.
    for (const Definition* def = system.definitions; def; def = def->next)
        out += "define " + std::to_string(def->kind) + " " + def->name + " \"" + def->text + "\"" +
               (def->symbol ? "" : " (not defined)") + "\n";
    return out;
}

}  // namespace scrivan
