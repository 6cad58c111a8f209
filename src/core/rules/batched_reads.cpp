// What an item set again during batched work may read, brought up to date first.
#include "rules/batched_reads.h"

#include <string_view>

#include "formula/dependencies.h"
#include "items/item_symbols.h"
#include "items/item_values.h"
#include "sheet/records.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

void catchUpEverything() {
    DependantsLater::catchUp();
    ListTotalsBatch::flush();
}

bool wordByte(unsigned char c) {
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

}  // namespace

BatchedReads::BatchedReads(FileInfo* sheet)
    : table_(sheet && sheet->kind != FileDataSheet ? sheet->symbolTable : nullptr) {
    if (!table_)
        return;
    for (int i = 0; i < sheet->listCount && i < MaxSheetLists; ++i)
        if (Symbol* total = sheet->lists[static_cast<size_t>(i)].totalVariable)
            totals_.insert(total);
    for (int d = 0; d < sheet->dialogCount && d < MaxSheetDialogs; ++d)
        for (DialogField* field = sheet->dialogs[static_cast<size_t>(d)].fields; field; field = field->next)
            if (field->kind == FieldList && field->list && field->list->totalVariable)
                totals_.insert(field->list->totalVariable);
}

void BatchedReads::before(const ListItem& item, const std::string& extra) {
    if (!table_)
        return;
    if (!checksReadOnlyTheirValue(&item)) {
        catchUpEverything();
        return;
    }
    reads_.clear();
    for (const std::string* text : {&item.levelText, &itemCostFormula(item), &item.adjustments, &item.defaultText,
                                    &item.defaultFormula, &extra})
        collect(*text);
    for (const ItemOption* option = item.options; option; option = option->next) {
        collect(option->text);
        collect(option->value);
    }
    if (reads_.empty())
        return;
    if (!DependantsLater::catchUpInputsOf(reads_, [this](const Symbol* symbol) { return totals_.count(symbol) != 0; }))
        catchUpEverything();
}

void BatchedReads::settle(ListItem& item) {
    // The dependants of the item's own level (its cost among them); those of the variables its cost
    // also reads wait on, the cost reads their values as they stand.
    if (item.costVariable)
        DependantsLater::catchUpSymbol(item.levelVariable);
}

// The symbols the words of the text name (a number's digits and letters, as in 1e5, name nothing).
void BatchedReads::collect(const std::string& text) {
    std::string_view rest = text;
    for (size_t at = 0; at < rest.size();) {
        auto c = static_cast<unsigned char>(rest[at]);
        if (!wordByte(c)) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < rest.size() && wordByte(static_cast<unsigned char>(rest[end])))
            ++end;
        if (!(c >= '0' && c <= '9'))
            if (Symbol* symbol = findItemSymbol(table_, rest.substr(at, end - at)))
                reads_.push_back(symbol);
        at = end;
    }
}

}  // namespace scrivan
