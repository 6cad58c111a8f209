// Editing the options of a live item: each change takes the item's effects back with the options
// they were applied with, changes the chain, and sets the item's level again, which recomputes its
// costs, applies its effects and updates the totals that depend on it.
#include "rules/option_edit_session.h"

#include <algorithm>
#include <cstdint>

#include "base/messages.h"
#include "base/numbers.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/item_costs.h"
#include "items/item_values.h"
#include "items/level_search.h"
#include "items/option_values.h"
#include "rules/list_item_edit.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"

namespace scrivan {
namespace {

// Returns the address of the link rather than the option, so inserting or removing at the head
// needs no special case. An index past the end gives the final null link, where an append goes. A
// negative index gives the first link, so callers must test for it themselves.
ItemOption** linkAt(ListItem* item, int index) {
    ItemOption** link = &item->options;
    for (int i = 0; i < index && *link; ++i)
        link = &(*link)->next;
    return link;
}

// Options of these two kinds hold shares of one whole, the item's level or its total cost;
// changing one share means adjusting the others.
bool isDistributed(int32_t kind) { return kind == OptionAdjDistLevel || kind == OptionAdjDistCost; }

// insertOption and deleteOption ask this before they touch effects or the chain, so an unknown
// kind leaves the item as it was.
bool knownKind(int32_t kind) {
    switch (kind) {
    case OptionAdj: case OptionText: case OptionExp: case OptionFrac: case OptionMult: case OptionAdd:
    case OptionPercent: case OptionAuxCost: case OptionAdjDistLevel: case OptionAdjDistCost:
        return true;
    default:
        return false;
    }
}

int countOfKind(const ListItem* item, int32_t kind) {
    int n = 0;
    for (const ItemOption* o = item->options; o; o = o->next)
        n += o->kind == kind ? 1 : 0;
    return n;
}

}  // namespace

// The next pointer is read before the option is freed. A null chain is accepted.
void freeOptionChain(ItemOption* chain) {
    while (chain) {
        ItemOption* next = chain->next;
        freeOption(chain);
        chain = next;
    }
}

// ---- snapshot

OptionSnapshot::OptionSnapshot(FileInfo* sheet, ListItem* item)
    : sheet_(sheet), item_(item), saved_(copyOptionList(item->options)), levelText_(item->levelText) {}

OptionSnapshot::~OptionSnapshot() { freeOptionChain(saved_); }

void OptionSnapshot::restore() {
    OptionEditSession session(sheet_, item_);
    // The effects must go while the present options are still in the chain, since they were
    // applied with those; freeing first would leave nothing to take them back with.
    if (sheet_)
        applyItemAdjustments(sheet_, listOfItem(item_), item_, false, item_->level, item_->totalCost, true);
    freeOptionChain(item_->options);
    // A fresh copy goes to the item and saved_ stays with the snapshot, which frees it in its
    // destructor. This also lets restore run more than once.
    item_->options = copyOptionList(saved_);
    item_->levelText = levelText_;
    if (sheet_)
        setItemLevel(sheet_, listOfItem(item_), item_, item_->levelText, true, false);
}

// ---- session

int OptionEditSession::count() const {
    int n = 0;
    for (const ItemOption* o = item_->options; o; o = o->next)
        ++n;
    return n;
}

// Null for a negative index and for one past the end.
ItemOption* OptionEditSession::at(int index) const { return index < 0 ? nullptr : *linkAt(item_, index); }

std::vector<std::string> OptionEditSession::lines() const {
    std::vector<std::string> out;
    for (const ItemOption* o = item_->options; o; o = o->next) {
        std::string line;
        if (!formatOptionText(item_, *o, o->value, line, OptionValueChars, false))
            line = o->name;
        out.push_back(line);
    }
    return out;
}

// Works from the item's present options, level and total cost, so it must run before any of these
// change. Each call is paired with applyEffects once the change is made.
void OptionEditSession::removeEffects() {
    if (sheet_)
        applyItemAdjustments(sheet_, listOfItem(item_), item_, false, item_->level, item_->totalCost, true);
}

// Setting the unchanged level text again recomputes the item and applies its effects. Without a
// sheet there is nothing to apply to, so only the item's own costs are computed.
void OptionEditSession::applyEffects() {
    if (sheet_) {
        setItemLevel(sheet_, listOfItem(item_), item_, item_->levelText, true, false);
    } else {
        computeCostModifiers(item_);
        computeTotalCost(item_);
    }
}

int OptionEditSession::whole(int32_t kind) const {
    return kind == OptionAdjDistLevel ? valueToInt(item_->level) : floatToInt(item_->totalCost);
}

int OptionEditSession::insertOption(const OptionFields& option, int after) {
    if (!knownKind(option.kind)) {
        showMessage("Missing case (%d) in updateOptions", option.kind);
        return -1;
    }
    ItemOption* copy = copyOption(option);
    if (!copy)
        return -1;
    // The position is clamped to the end of the chain: with three options, after = -1 gives 0,
    // after = 0 gives 1, and after = 9 gives min(10, 3) = 3.
    int index = after < 0 ? 0 : std::min(after + 1, count());
    removeEffects();
    // The first option of a distributed kind takes the whole and later ones start at 0, so the sum
    // of the shares doesn't change. At level 5 the first gets "5" and a second one "0". The count
    // is taken before the copy is linked in, so it doesn't count itself.
    if (isDistributed(copy->kind))
        copy->value = countOfKind(item_, copy->kind) > 0 ? "0" : std::to_string(whole(copy->kind));
    ItemOption** link = linkAt(item_, index);
    copy->next = *link;
    *link = copy;
    updateDependentFillIns(sheet_, item_, copy);
    applyEffects();
    return index;
}

bool OptionEditSession::deleteOption(int index) {
    ItemOption** link = linkAt(item_, index);
    ItemOption* option = index < 0 ? nullptr : *link;
    if (!option)
        return false;
    if (!knownKind(option->kind)) {
        showMessage("Missing case in delOpt");
        return false;
    }
    int32_t kind = option->kind;
    // The share and the whole are read now, because the option is freed before they are used.
    int32_t share = isDistributed(kind) ? parseLeadingInt(option->value) : 0;
    int total = isDistributed(kind) ? whole(kind) : 0;
    // Effects are taken back while the option is still linked, so its own part goes with them.
    removeEffects();
    *link = option->next;
    option->next = nullptr;
    updateDependentFillIns(sheet_, item_, nullptr);
    freeOption(option);
    // The remaining shares add up to the whole less the deleted one and are to make up the whole
    // again: with a whole of 5 and a share of 2, distAdj gets 3 and 5. The subtraction is done in
    // 64 bits so it can't overflow before it is clamped.
    if (isDistributed(kind))
        distAdj(nullptr, kind, item_, -1, clampedInt(int64_t{total} - share), total);
    applyEffects();
    return true;
}

OptionEditSession::Edit OptionEditSession::applyBuffer(int index, const OptionEditBuffer& buffer, LevelField* level) {
    ItemOption* option = at(index);
    if (!option)
        return Edit::Unchanged;
    // The present option is turned into a buffer too, so both sides of the comparison have gone
    // through the same conversion.
    OptionEditBuffer before;
    optionToEditBuffer(*option, before);
    // The mask is 0x77. A difference in other flag bits doesn't count as a change by itself.
    constexpr uint32_t compared = 0x7u | (7u << 4);  // noprint, noedit, keepold, editdlg
    bool textChanged = before.text.view() != buffer.text.view();
    bool valueChanged = before.value.view() != buffer.value.view();
    bool changed = (before.flags & compared) != (buffer.flags & compared) ||
                   before.displayExpression.view() != buffer.displayExpression.view() ||
                   before.name.view() != buffer.name.view() || textChanged || valueChanged;
    // These texts are stored even when the edit counts as unchanged. Of them, only the display
    // expression is part of the comparison, so a new alias or category alone doesn't reapply
    // effects.
    auto takeTexts = [&] {
        replaceHeapString(buffer.checkExpression, option->checkExpression);
        replaceHeapString(buffer.displayExpression, option->displayExpression);
        replaceHeapString(buffer.itemRef, option->itemRef);
        replaceHeapString(buffer.itemRefCategory, option->itemRefCategory);
        replaceHeapString(buffer.alias, option->alias);
        replaceHeapString(buffer.category, option->category);
        replaceHeapString(buffer.qualifier, option->qualifier);
    };
    if (!changed) {
        takeTexts();
        return Edit::Unchanged;
    }
    // From here on the option is overwritten, so its old effects must be gone first.
    removeEffects();
    option->name = buffer.name.str();
    takeTexts();
    ItemOption written;
    // The conversion goes into a scratch option from which the flags alone are taken; name, text
    // and value are copied from the buffer directly.
    editBufferToOption(buffer, written);
    option->flags = written.flags;
    option->text = buffer.text.str();
    // The new share is capped in a copy of the buffer, and the old one is read before the value is
    // replaced. With a whole of 10 and a share going from 4 to 6, the other options must go from 6
    // to 4 together, which are the two figures distAdj gets.
    if (isDistributed(option->kind) && valueChanged) {
        int total = whole(option->kind);
        int32_t oldShare = parseLeadingInt(option->value);
        OptionEditBuffer capped = buffer;
        updateOptionCountText(option->kind, total, item_, capped);
        option->value = capped.value.str();
        int32_t newShare = parseLeadingInt(option->value);
        distAdj(nullptr, option->kind, item_, index, clampedInt(int64_t{total} - oldShare),
                clampedInt(int64_t{total} - newShare));
    } else {
        option->value = buffer.value.str();
    }
    // On failure the effects are still applied, so the item isn't left without them; the option
    // keeps its new texts.
    if ((textChanged || valueChanged) && !updateDependentFillIns(sheet_, item_, option)) {
        applyEffects();
        return Edit::Failed;
    }
    applyEffects();
    // The check comes after applyEffects, so it sees the item with the edited option in force.
    if (level && (textChanged || valueChanged))
        checkLevel(*level);
    return Edit::Changed;
}

// Applies to plain items of a sheet that have both a level variable and a check expression. A
// nonzero result from the check ends it, with the item not snapped. When snapping moves the item,
// the field takes over the item's new level text and moved tells the caller so.
void OptionEditSession::checkLevel(LevelField& level) {
    if (!sheet_ || item_->kind != ItemPlain || !item_->levelVariable || item_->checkExpression.empty())
        return;
    if (runCheckExpressions(sheet_, item_, &level.text, nullptr) != 0)
        return;
    if (snapToValidLevel(item_->levelVariable, item_)) {
        level.text = item_->levelText;
        level.moved = true;
    }
}

// The option itself isn't changed: the stepped value goes into a buffer, which takes effect when
// passed to applyBuffer.
std::optional<OptionEditSession::Stepped> OptionEditSession::stepBuffer(int index, int step) const {
    ItemOption* option = at(index);
    if (!option || option->kind == OptionExp)
        return std::nullopt;
    Stepped stepped;
    optionToEditBuffer(*option, stepped.buffer);
    if (option->value.empty()) {
        stepped.needsEditor = true;
        return stepped;
    }
    std::string output;
    stepOptionValue(sheet_, item_, nullptr, option->kind, option->itemRef, step, option->value, output,
                    OptionValueChars);
    stepped.buffer.value = output;
    return stepped;
}

// tail is the link the next copy goes into. It moves on just when a copy was made, so a failed one
// leaves no gap, and indexes without an option are skipped. The chain follows the order of the
// indexes given.
ItemOption* OptionEditSession::copyOptions(const std::vector<int>& indexes) const {
    ItemOption* chain = nullptr;
    ItemOption** tail = &chain;
    for (int index : indexes)
        if (const ItemOption* option = at(index)) {
            *tail = copyOption(*option);
            if (*tail)
                tail = &(*tail)->next;
        }
    return chain;
}

}  // namespace scrivan
