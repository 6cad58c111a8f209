// Free functions of the game-system records and the ordered insertion into an option-list tree.
#include "sheet/records.h"

#include "base/text.h"
#include "sheet/sheet_engine.h"

namespace scrivan {

// Walks the links rather than the nodes, so insertion at the head needs no case of its own. Equal
// names are passed over, which puts the new node after them: "bow" into Axe, Bow, Club lands
// before Club and returns 2.
int insertOptionListNode(OptionListNode*& chain, OptionListNode* node) {
    OptionListNode** link = &chain;
    int position = 0;
    while (*link && compareNoCaseText((*link)->name, node->name) <= 0) {
        link = &(*link)->next;
        ++position;
    }
    node->next = *link;
    *link = node;
    return position;
}

void freeOpenDataSheets(OpenDataSheet* chain) {
    while (chain) {
        // The link is read before the delete, since it goes with the record.
        OpenDataSheet* next = chain->next;
        delete chain;
        chain = next;
    }
}

namespace {
RuleMapFreer theRuleMapFreer = nullptr;

// Takes the pointer by reference and nulls it, so a second call on the same field does nothing.
void freeRules(RuleMap*& rules) {
    if (rules && theRuleMapFreer)
        theRuleMapFreer(rules);
    rules = nullptr;
}
}  // namespace

void setRuleMapFreer(RuleMapFreer freer) { theRuleMapFreer = freer; }

// Frees this one list and does not follow next; freeMasterLists walks a chain and reads each link
// first.
void freeMasterList(MasterList* list) {
    if (!list)
        return;
    freeItemChain(list->items);
    freeRules(list->rules);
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

// Empties the record but does not delete it; the caller still owns the GameSystem itself.
void freeGameSystemContents(GameSystem* system) {
    if (!system)
        return;
    // The definitions point into the table: both go together.
    freeSheetSymbolTable(system->sheet.symbolTable);
    system->sheet.symbolTable = nullptr;
    freeOpenDataSheets(system->dataSheets);
    system->dataSheets = nullptr;
    freeMasterLists(system->masterLists);
    system->masterLists = nullptr;
    freeOptionListNodes(system->optionLists);
    system->optionLists = nullptr;
    freeStringDefs(system->stringDefs);
    system->stringDefs = nullptr;
    freeDefinitionList(system->definitions);
    system->definitions = nullptr;
    freeRules(system->rules);
}

}  // namespace scrivan
