// Free functions of the game-system records and the ordered insertion into an option-list tree.
#include "foundation/records.h"

namespace scrivan {
namespace {

// Names of option-list nodes compare without case.
int compareNodeNames(std::string_view a, std::string_view b) {
    // Folds only A to Z; bytes of accented letters compare as they stand.
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Unsigned bytes make UTF-8 sequences sort after ASCII, whether or not char is signed.
        unsigned char ca = static_cast<unsigned char>(fold(a[i]));
        unsigned char cb = static_cast<unsigned char>(fold(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // With an equal common part the shorter name comes first: "Axe" before "Axes".
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

int insertOptionListNode(OptionListNode*& chain, OptionListNode* node) {
    OptionListNode** link = &chain;
    int position = 0;
    // Needs a chain already in order. Equal names are passed over, so a new node lands behind its
    // equals: "axe" put into "Axe", "Bow" gets position 1.
    while (*link && compareNodeNames((*link)->name, node->name) <= 0) {
        link = &(*link)->next;
        ++position;
    }
    // The link is either the chain head or a node's next field, so insertion at the front needs no
    // case of its own.
    node->next = *link;
    *link = node;
    return position;
}

void freeOpenDataSheets(OpenDataSheet* chain) {
    while (chain) {
        // Read before the delete, since the node is gone afterwards.
        OpenDataSheet* next = chain->next;
        delete chain;
        chain = next;
    }
}

void freeMasterList(MasterList* list) {
    if (!list)
        return;
    // The items go first, while the list still holds their chain. The list's own next is not
    // followed; freeMasterLists does that.
    freeItemChain(list->items);
    delete list;
}

void freeMasterLists(MasterList* chain) {
    while (chain) {
        MasterList* next = chain->next;
        freeMasterList(chain);
        chain = next;
    }
}

void freeStringDefs(StringDef* chain) {
    while (chain) {
        StringDef* next = chain->next;
        delete chain;
        chain = next;
    }
}

void freeGameSystemContents(GameSystem* system) {
    if (!system)
        return;
    freeOpenDataSheets(system->dataSheets);
    // Each pointer is cleared once its chain is freed, so a second call finds nothing to free. The
    // system itself stays allocated.
    system->dataSheets = nullptr;
    freeMasterLists(system->masterLists);
    system->masterLists = nullptr;
    freeOptionListNodes(system->optionLists);
    system->optionLists = nullptr;
    freeStringDefs(system->stringDefs);
    system->stringDefs = nullptr;
    freeDefinitionList(system->definitions);
    system->definitions = nullptr;
}

}  // namespace scrivan
