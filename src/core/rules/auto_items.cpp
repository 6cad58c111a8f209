// Automatic items: the modifier table, the run over an "autoitems" text, resolving an entry to a
// master item, adding it with the run's options, and the three questions to the user.
#include "rules/auto_items.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/host.h"
#include "base/messages.h"
#include "base/modal_loops.h"
#include "base/numbers.h"
#include "base/registry_settings.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/expression.h"
#include "formula/symbol_access.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "items/item_costs.h"
#include "items/item_symbols.h"
#include "items/item_variables.h"
#include "items/item_values.h"
#include "items/level_search.h"
#include "items/option_application.h"
#include "items/option_values.h"
#include "rules/list_item_edit.h"
#include "rules/random_pick.h"
#include "rules/selection_rules.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/master_items.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_variables.h"

namespace scrivan {
namespace {

// The sheet and item the questions of a run are about, when the user is not adding the item.
std::string questionContext;

// Sorted by name for the binary search; "clearopt" and "zopt" share their code.
constexpr AutoModifier Modifiers[] = {
    {"addcat", AutoAddCategory, true},
    {"adj", AutoAdjustment, true},
    {"allowdup", AutoAllowDuplicate, false},
    {"cat", AutoCategory, true},
    {"charge", AutoCharge, false},
    {"choose", AutoChoose, true},
    {"clear", AutoClear, false},
    {"clearopt", AutoClearOptions, false},
    {"close", AutoClose, false},
    {"datasheet", AutoDataSheet, true},
    {"default", AutoDefault, false},
    {"defitem", AutoDefaultItem, true},
    {"dupopt", AutoDuplicateOption, true},
    {"else", AutoElse, false},
    {"elseif", AutoElseIf, true},
    {"endif", AutoEndIf, false},
    {"if", AutoIf, true},
    {"itemref", AutoItemRef, true},
    {"list", AutoList, true},
    {"nocharge", AutoNoCharge, false},
    {"nrand", AutoRandomCount, true},
    {"open", AutoOpen, false},
    {"opt", AutoOption, true},
    {"rand", AutoRand, false},
    {"rmopt", AutoRemoveOption, true},
    {"selexp", AutoSelectionExpression, true},
    {"setval", AutoSetValue, true},
    {"uchoose", AutoUniqueChoose, true},
    {"zopt", AutoClearOptions, false},
    {"zref", AutoClearItemRefs, false},
};

constexpr std::string_view NoItemsCaption = "No Items Available";
constexpr std::string_view NoItemsText = "There are no more unique items available to be selected at random.";
// openSublist shows this after its own message, so a failed ?open puts up two messages: what was
// wrong, then this general one.
constexpr std::string_view OpenCloseError = "Error with ?open/close in autoitems";

std::string trimmed(std::string_view text) { return std::string(trimSpaces(text)); }

// The part of an option text that names it: up to its "=", without blanks.
std::string optionName(std::string_view text) {
    // Without a "=" find gives npos and substr takes the whole text, so "Reach" and "Reach = 2"
    // both name the option "Reach".
    size_t eq = text.find('=');
    return trimmed(text.substr(0, eq));
}

// What an item entry says: "[category:]name[=level][[new name]]".
struct EntryParts {
    // Kept apart from the text because an empty category still counts as given: ":Sword" sets this
    // with an empty category, and masterFor then looks up that empty name instead of falling back
    // to ?cat or the owner.
    bool hasCategory = false;
    std::string category;
    std::string name;
    bool hasLevel = false;
    std::string level;
    std::string newName;
    // A choice's level is the copy's level text even for an item without a cost formula (where an
    // entry's level is a fixed cost).
    bool levelIsLevel = false;
};

// Takes an entry apart from the outside in: category, then new name, then level, and what is left
// is the name. "Weapons:Sword=3[Old Blade]" gives the category "Weapons", the new name "Old
// Blade", the level "3" and the name "Sword". The order matters, since a ":" or "=" inside the
// brackets belongs to the new name.
EntryParts splitEntry(std::string_view entry) {
    EntryParts parts;
    size_t open = entry.find('[');
    size_t colon = entry.find(':');
    std::string_view body = entry;
    // A colon behind the first "[" is part of the new name: "Sword[Blade: Red]" has no category.
    if (colon != std::string_view::npos && (open == std::string_view::npos || colon < open)) {
        parts.hasCategory = true;
        parts.category = trimmed(entry.substr(0, colon));
        body = entry.substr(colon + 1);
    }
    std::string core(body);
    size_t bracket = body.find('[');
    size_t close = body.rfind(']');
    // What follows the last "]" is joined to what precedes the first "[", so "Sword[Blade]=3" and
    // "Sword=3[Blade]" read the same. Without a closing bracket the "[" stays in the name.
    if (bracket != std::string_view::npos && close != std::string_view::npos && close > bracket) {
        parts.newName = trimmed(body.substr(bracket + 1, close - bracket - 1));
        core = std::string(body.substr(0, bracket)) + std::string(body.substr(close + 1));
    }
    // The last "=" starts the level, so a name may hold one itself: "A=B=2" is the item "A=B" with
    // the level "2".
    size_t eq = core.rfind('=');
    if (eq != std::string::npos) {
        parts.hasLevel = true;
        parts.level = trimmed(std::string_view(core).substr(eq + 1));
        core.erase(eq);
    }
    parts.name = trimmed(core);
    return parts;
}

// The name under which an entry's item is added.
const std::string& addedName(const EntryParts& parts) { return parts.newName.empty() ? parts.name : parts.newName; }

// Gives the first option of that name, without case. An item may carry several of one name after
// ?dupopt, and the later ones are not reached through here.
ItemOption* findOwnOption(ListItem* item, std::string_view name) {
    for (ItemOption* option = item->options; option; option = option->next)
        if (equalsNoCase(option->name, name))
            return option;
    return nullptr;
}

// Links the option itself in, not a copy, at the end of the item's chain. Walking a pointer to the
// link makes an empty chain no special case, and clearing the option's own next keeps a link it
// came with from dragging other nodes along.
void appendOption(ListItem* item, ItemOption* option) {
    ItemOption** tail = &item->options;
    while (*tail)
        tail = &(*tail)->next;
    option->next = nullptr;
    *tail = option;
}

void appendJoined(std::string& text, std::string_view part) {
    if (!text.empty())
        text += ';';
    text += part;
}

// One choice of "?choose": an entry to resolve, or a master item of a "*" category.
struct Choice {
    // The name shown to the user, which is the new name if the entry has one.
    std::string display;
    EntryParts parts;
    // Null for an entry given by name; resolve then looks the item up, with ?defitem as its
    // fallback.
    ListItem* master = nullptr;
};

// Limits on how many choices may be taken; -1 means no limit on that side.
struct ChoiceCount {
    int minimum = -1;
    int maximum = -1;
};

// A count token: "n", "n-m", "n-" or "-m", blanks allowed around the numbers.
std::optional<ChoiceCount> parseCount(std::string_view token) {
    // "2" gives 2 and 2, "1-3" gives 1 and 3, "2-" gives 2 and -1, "-3" gives -1 and 3. Text with
    // other characters is no count, and choose then takes it as its first choice; an item whose
    // name is just a number in that place is therefore read as a count.
    std::string_view text = trimSpaces(token);
    if (text.empty() || text.find_first_not_of("0123456789- ") != std::string_view::npos ||
        text.find_first_of("0123456789") == std::string_view::npos)
        return std::nullopt;
    ChoiceCount count;
    size_t dash = text.find('-');
    std::string_view low = trimSpaces(text.substr(0, dash));
    std::string_view high = dash == std::string_view::npos ? low : trimSpaces(text.substr(dash + 1));
    // A minimum of 0 is no minimum: "0-2" asks for up to two.
    if (!low.empty() && parseLeadingInt(low) > 0)
        count.minimum = std::min<int32_t>(parseLeadingInt(low), 1 << 20);
    // Limits are capped at 1 << 20, that is 1048576.
    if (!high.empty())
        count.maximum = std::min<int32_t>(parseLeadingInt(high), 1 << 20);
    // A single number sets both limits, and this comes last on purpose: "0" got no minimum above,
    // but as a single number it means exactly 0.
    if (dash == std::string_view::npos)
        count.minimum = count.maximum;
    return count;
}

// Empty parts are kept, "a,,b" gives three, and an empty text gives one empty part, so callers
// skip blanks themselves. The parts are views into the text, which has to outlive them.
std::vector<std::string_view> splitOn(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Lets a unique_ptr give an option back through freeOption instead of a plain delete.
struct OptionDeleter {
    void operator()(ItemOption* option) const { freeOption(option); }
};
using OwnedOption = std::unique_ptr<ItemOption, OptionDeleter>;

// An option waiting to be put on added items, as written: "name" or "name=expression". With
// duplicate set it is added anew even when the item already has an option of that name.
struct PendingOption {
    std::string text;
    bool duplicate = false;
};

// The state of one run, zero-filled at its start.
struct AutoItemState {
    // These stay in force for the entries that follow, until ?clear, ?clearopt, ?zopt or ?rmopt
    // takes them away.
    std::vector<PendingOption> options;
    std::string targetListName;
    ListWindow* targetList = nullptr;
    // Where entries are looked up (?cat); not to be confused with category below, which is text
    // added to the new item's own categories (?addcat).
    std::string sourceCategory;
    // Owned by the run; mergeItemRefs gives items copies, so one ?itemref can serve several
    // entries.
    std::vector<OwnedOption> itemRefOptions;
    bool charge = false;
    // False inside a branch not taken: entries and modifiers other than the conditional ones are
    // then passed over.
    bool active = true;
    // Set once a branch of the current ?if has been taken, which keeps its later ?elseif and ?else
    // branches off.
    bool branchTaken = false;
    bool insideIf = false;
    bool random = false;
    // 0 means one pick when random is set. Both are reset after an entry, so ?rand and ?nrand hold
    // for the next entry alone.
    int randomCount = 0;
    std::string adjustment;
    // Counts the items added to the run's own list, not those that went to a ?list target or into
    // an open sublist.
    int added = 0;
    // A stack with the innermost open sublist last; ?open pushes and ?close pops.
    std::vector<ListItem*> openSublists;
    // The item a following ?open refers to. It belongs to its list, not to the run.
    ListItem* lastAdded = nullptr;
    std::string category;
    bool useDefault = false;
    std::string selectionExpression;
    // Holds for one new item: resolve clears it when it has made one.
    bool allowDuplicate = false;
    std::string defaultItem;
};

// What carrying out a step came to.
enum class Outcome { Done, Failed, Cancelled };

// Reads one autoitems text from left to right. Modifiers change state_, and an entry goes through
// carryOutEntry, then resolve, which finds or makes the item, then addAutoItem, which puts it in a
// list. An object serves one run, and text_ is only a view, so the caller's text must stay alive
// until run returns.
class AutoItemRun {
public:
    AutoItemRun(FileInfo* sheet, ListWindow* list, ListCursor* cursor, ListItem* owner, std::string_view text,
                const AddItemChain* chain)
        : sheet_(sheet), list_(list), owner_(owner), text_(text), chain_(chain) {
        // Without a cursor from the caller the run places items by its own, set on the owner.
        // ownerCursor_ may thus point into this very object, so a copied or moved run would be
        // left pointing at the old one.
        ownerCursor_ = cursor;
        if (!ownerCursor_) {
            localCursor_.row = owner;
            ownerCursor_ = &localCursor_;
        }
        // The owner's flag decides whether items count in the total until ?charge or ?nocharge
        // says otherwise; clearState goes back to the same flag.
        state_.charge = (owner->flags & ItemAutoChargeCost) != 0;
    }

    Outcome run();
    int added() const { return state_.added; }

private:
    Outcome applyModifier(size_t& pos);
    Outcome modifier(const AutoModifier& entry, std::string_view argument);
    Outcome conditional(int code, std::string_view argument);
    Outcome carryOutEntry(std::string_view entry);
    Outcome resolve(EntryParts parts, ListItem* presetMaster, ActiveRuleSet* rules, ListItem*& result);
    Outcome reuseExisting(ListItem* existing, const EntryParts& parts, MasterList* master);
    Outcome addAutoItem(ListItem* item);
    bool applyPendingOptions(ListItem* item);
    void mergeItemRefs(ListItem* item);
    Outcome itemRef(std::string_view argument);
    Outcome choose(std::string_view argument, bool unique);
    Outcome setValue(std::string_view argument);
    Outcome openSublist();
    void clearState();

    MasterList* masterFor(const EntryParts& parts) const;
    ListItem* masterItemNamed(MasterList* master, std::string_view name) const;
    // The items searched for duplicates, offered by ?itemref and passed to the random pick: those
    // of the ?list target or else of the run's list, even while a sublist is open.
    ListItem* presentItems() const { return state_.targetList ? state_.targetList->items : list_->items; }
    // The list the next item goes to.
    ListWindow* destination() const {
        // resolve compares this list's category with the master list's. addAutoItem picks the list
        // by itself in the same order (open sublist, target list, own list), so a change to one
        // has to be made to the other.
        if (!state_.openSublists.empty())
            if (ListWindow* home = listOfItem(state_.openSublists.back()))
                return home;
        return state_.targetList ? state_.targetList : list_;
    }
    std::string levelWithOwner(std::string_view level) const;
    std::unique_ptr<ActiveRuleSet> rulesFor(const MasterList* master) const;
    bool offeredBySelection(ListItem* master) const;

    FileInfo* sheet_;
    ListWindow* list_;
    ListItem* owner_;
    std::string_view text_;
    const AddItemChain* chain_;
    ListCursor* ownerCursor_ = nullptr;
    ListCursor localCursor_;
    AutoItemState state_;
};

// Each step moves pos behind itself, which is what ends the loop. The first step that is not Done
// ends the run, and items added before it stay where they are.
Outcome AutoItemRun::run() {
    size_t pos = 0;
    while (pos < text_.size()) {
        while (pos < text_.size() && (text_[pos] == ' ' || text_[pos] == '\t' || text_[pos] == '\r' ||
                                      text_[pos] == '\n'))
            ++pos;
        if (pos >= text_.size())
            break;
        Outcome outcome = Outcome::Done;
        if (text_[pos] == '?') {
            ++pos;
            outcome = applyModifier(pos);
        } else {
            // An entry ends at a ";" or at the end of the text, so the last one needs no ";".
            size_t end = text_.find(';', pos);
            std::string_view entry = text_.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
            pos = end == std::string_view::npos ? text_.size() : end + 1;
            std::string cut = trimmed(utf8Cut(entry, MaxAutoEntryChars));
            // Blank entries, as between the semicolons of ";;", are passed over without a message.
            if (!cut.empty() && state_.active)
                outcome = carryOutEntry(cut);
        }
        if (outcome != Outcome::Done)
            return outcome;
    }
    return Outcome::Done;
}

// On entry pos is just behind the "?", on success just behind the modifier's ";". For
// "?cat:Gear;Rope" the word is "cat", the argument "Gear", and pos ends on "Rope", which run then
// takes as an entry.
Outcome AutoItemRun::applyModifier(size_t& pos) {
    size_t wordEnd = text_.find_first_of(":;", pos);
    std::string word = trimmed(text_.substr(pos, wordEnd == std::string_view::npos ? std::string_view::npos
                                                                                  : wordEnd - pos));
    // The lookup comes before the test of active, so an unknown modifier fails the run even in a
    // branch that is not taken. The same holds for a missing ";" below.
    const AutoModifier* entry = lookupAutoModifier(word);
    if (!entry) {
        showMessage("Bad autoitem modifier: %s (%s)", word.c_str(), std::string(text_).c_str());
        return Outcome::Failed;
    }
    std::string_view argument;
    if (entry->takesArgument) {
        // With the colon left out, as in "?cat;", the argument is empty and the modifier itself
        // decides what that means.
        size_t start = wordEnd == std::string_view::npos ? text_.size() : wordEnd;
        if (start < text_.size() && text_[start] == ':')
            ++start;
        size_t end = text_.find(';', start);
        if (end == std::string_view::npos) {
            showMessage("Missing ; in autoitem modifier: %s (%s)", word.c_str(), owner_->name.c_str());
            return Outcome::Failed;
        }
        argument = text_.substr(start, end - start);
        pos = end + 1;
    } else {
        // Text between such a modifier and its ";" is ignored, and at the end of the text the ";"
        // may be missing.
        size_t end = wordEnd == std::string_view::npos ? std::string_view::npos : text_.find(';', wordEnd);
        pos = end == std::string_view::npos ? text_.size() : end + 1;
    }
    // The conditional modifiers must be carried out while active is false too, or no ?else or
    // ?endif could switch the run on again.
    switch (entry->code) {
    case AutoIf:
    case AutoElseIf:
    case AutoElse:
    case AutoEndIf:
        return conditional(entry->code, argument);
    default:
        return state_.active ? modifier(*entry, argument) : Outcome::Done;
    }
}

// In "?if:0;A;?elseif:1;B;?else;C;?endif;" the ?if turns active off, the ?elseif turns it on and
// sets branchTaken, so B is added, the ?else turns it off again, and the ?endif restores the
// starting state. There is one set of flags, not a stack: another ?if before the ?endif starts
// afresh, and a single ?endif closes both.
Outcome AutoItemRun::conditional(int code, std::string_view argument) {
    if ((code == AutoElse || code == AutoEndIf) && !state_.insideIf) {
        showMessage(code == AutoElse ? "?else found without ?if in automatic item: %s"
                                     : "?endif found without ?if in automatic item: %s",
                    std::string(text_).c_str());
        return Outcome::Failed;
    }
    if (code == AutoEndIf) {
        state_.active = true;
        state_.branchTaken = false;
        state_.insideIf = false;
        return Outcome::Done;
    }
    if (code == AutoElse) {
        // Marking the branch as taken even when it was not active keeps any further ?elseif or
        // ?else of the same ?if off.
        state_.active = !state_.branchTaken;
        state_.branchTaken = true;
        return Outcome::Done;
    }
    // Once a branch was taken the expression is not evaluated at all, so an error in it does not
    // stop the run. An ?elseif without an open ?if is evaluated just as an ?if.
    if (code == AutoElseIf && state_.insideIf && state_.branchTaken) {
        state_.active = false;
        return Outcome::Done;
    }
    std::string expression = trimmed(argument);
    TypedValue value;
    if (parseExp(sheet_->symbolTable, expression, &value) < 0) {
        reportExpressionError(expression);
        return Outcome::Failed;
    }
    bool truth = valueToInt(value) != 0;  // read as an integer: 0.5 is false
    if (code == AutoIf)
        state_.branchTaken = false;
    state_.active = truth;
    state_.branchTaken = state_.branchTaken || truth;
    state_.insideIf = true;
    return Outcome::Done;
}

// Takes back what modifiers have set, but leaves the open sublists, the count of added items and
// the flags of a surrounding ?if alone, so ?clear may stand inside a branch. As lastAdded is
// dropped, an ?open needs an item added after the ?clear.
void AutoItemRun::clearState() {
    state_.random = false;
    state_.randomCount = 0;
    state_.adjustment.clear();
    state_.sourceCategory.clear();
    state_.targetListName.clear();
    state_.targetList = nullptr;
    state_.options.clear();
    state_.itemRefOptions.clear();
    state_.category.clear();
    state_.selectionExpression.clear();
    state_.defaultItem.clear();
    state_.charge = (owner_->flags & ItemAutoChargeCost) != 0;
    state_.active = true;
    state_.lastAdded = nullptr;
    state_.useDefault = false;
    state_.allowDuplicate = false;
}

// Reached only while active is true. Modifiers with a list of parts get the argument as written
// and split it themselves; the others use the trimmed text.
Outcome AutoItemRun::modifier(const AutoModifier& entry, std::string_view argument) {
    std::string text = trimmed(argument);
    switch (entry.code) {
    case AutoRand: state_.random = true; break;
    case AutoClear: clearState(); break;
    case AutoClearOptions: state_.options.clear(); break;
    case AutoCharge: state_.charge = true; break;
    case AutoNoCharge: state_.charge = false; break;
    case AutoClearItemRefs: state_.itemRefOptions.clear(); break;
    case AutoAdjustment: appendJoined(state_.adjustment, text); break;
    case AutoAddCategory: appendJoined(state_.category, text); break;
    case AutoOption:
    case AutoDuplicateOption: {
        bool duplicate = entry.code == AutoDuplicateOption;
        if (!duplicate) {
            // The same option, compared up to and including its "=", is replaced.
            size_t eq = text.find('=');
            // With the "=" in the key, "size=3" replaces "Size=2" but leaves a plain "Size" alone.
            // Options given by ?dupopt are not replaced.
            std::string key = eq == std::string::npos ? text : text.substr(0, eq + 1);
            auto& options = state_.options;
            options.erase(std::remove_if(options.begin(), options.end(),
                                         [&](const PendingOption& o) {
                                             size_t e = o.text.find('=');
                                             std::string k = e == std::string::npos ? o.text : o.text.substr(0, e + 1);
                                             return !o.duplicate && equalsNoCase(k, key);
                                         }),
                          options.end());
        }
        state_.options.push_back({text, duplicate});
        break;
    }
    case AutoRemoveOption: {
        // Here the name alone counts, unlike in ?opt: "?rmopt:Size" takes out "Size", "Size=2" and
        // those from ?dupopt.
        std::string name = optionName(text);
        auto& options = state_.options;
        options.erase(std::remove_if(options.begin(), options.end(),
                                     [&](const PendingOption& o) { return equalsNoCase(optionName(o.text), name); }),
                      options.end());
        break;
    }
    case AutoItemRef: return itemRef(argument);
    case AutoList: {
        state_.targetListName = utf8Cut(text, MaxAutoListNameChars);
        // An empty name would find the first list.
        state_.targetList = state_.targetListName.empty() ? nullptr : findList(sheet_, state_.targetListName);
        if (!state_.targetList) {
            showMessage("Target list '%s' referenced in autoitems list not found", state_.targetListName.c_str());
            return Outcome::Failed;
        }
        break;
    }
    case AutoCategory: {
        std::string category = utf8Cut(text, MaxAutoCategoryChars);
        // The category is checked here so that a wrong name is reported at its ?cat; masterFor
        // looks it up again for the entries.
        if (!findSheetMasterList(sheet_, category)) {
            showMessage("Source category '%s' does not exist (%s)", category.c_str(), owner_->name.c_str());
            return Outcome::Failed;
        }
        state_.sourceCategory = category;
        break;
    }
    case AutoChoose: return choose(argument, false);
    case AutoUniqueChoose: return choose(argument, true);
    case AutoOpen: return openSublist();
    // A ?close with nothing open does nothing.
    case AutoClose:
        if (!state_.openSublists.empty())
            state_.openSublists.pop_back();
        break;
    case AutoDefault: state_.useDefault = true; break;
    case AutoDataSheet:
        if (!ensureDataSheetLoaded(sheet_, text, true))
            return Outcome::Failed;
        break;
    case AutoSelectionExpression: state_.selectionExpression = text; break;
    case AutoAllowDuplicate: state_.allowDuplicate = true; break;
    case AutoSetValue: return setValue(argument);
    case AutoDefaultItem: state_.defaultItem = text; break;
    case AutoRandomCount:
        state_.random = true;
        // "?nrand:3" picks three items. A count of 0 leaves random set, which carryOutEntry treats
        // as a single pick like ?rand.
        state_.randomCount = std::clamp<int32_t>(parseLeadingInt(text), 0, MaxAutoRandomCount);
        break;
    default: break;
    }
    return Outcome::Done;
}

// Opens the last item added, so that later entries become its children. That item must be a
// sublist, and no more than MaxOpenAutoSublists may be open at once.
Outcome AutoItemRun::openSublist() {
    Outcome failed = Outcome::Failed;
    if (!state_.lastAdded) {
        showMessage("?open error: No item added.");
    } else if (!state_.lastAdded->isSublist()) {
        showMessage("?open error: Last item added was not sublist: %s.", state_.lastAdded->name.c_str());
    } else if (static_cast<int>(state_.openSublists.size()) >= MaxOpenAutoSublists) {
        showMessage("?open overflow on %s.", state_.lastAdded->name.c_str());
    } else {
        state_.openSublists.push_back(state_.lastAdded);
        return Outcome::Done;
    }
    showMessage("%s", std::string(OpenCloseError).c_str());
    return failed;
}

// The first source that is set decides: the entry's own category, ?cat, the category the owner
// came from, the list's category. If its lookup finds nothing, the sources after it are not tried.
MasterList* AutoItemRun::masterFor(const EntryParts& parts) const {
    if (parts.hasCategory)
        return findSheetMasterList(sheet_, parts.category);
    if (!state_.sourceCategory.empty())
        return findSheetMasterList(sheet_, state_.sourceCategory);
    if (!owner_->originalCategory.empty())
        return findSheetMasterList(sheet_, owner_->originalCategory);
    return findSheetMasterList(sheet_, list_->category.view());
}

// Null means that no rules apply, because there is no master list or the setting is off. The
// caller keeps the set alive for as long as the picks use it.
std::unique_ptr<ActiveRuleSet> AutoItemRun::rulesFor(const MasterList* master) const {
    if (!master || !settingOn(setting::ApplyRules))
        return nullptr;
    return buildActiveRules(sheet_, master->name.view());
}

// Puts the owner's level in place of the token "x". A negative level goes in brackets so that it
// stays one operand: with the owner at -2, "5-x" becomes "5-(-2)".
std::string AutoItemRun::levelWithOwner(std::string_view level) const {
    std::string text(level);
    std::string value = valueToText(owner_->level);
    if (!value.empty() && value[0] == '-')
        value = "(" + value + ")";
    replaceTokenInString(text, "x", value);
    return text;
}

Outcome AutoItemRun::carryOutEntry(std::string_view entry) {
    EntryParts parts = splitEntry(entry);
    // Built once and shared by the picks of an ?nrand; entries looked up by name are not checked
    // against the rules.
    std::unique_ptr<ActiveRuleSet> rules = state_.random ? rulesFor(masterFor(parts)) : nullptr;
    Outcome outcome = Outcome::Done;
    if (state_.randomCount > 0) {
        // A failed pick ends the loop but not the run: with "?nrand:5" and three items to be had,
        // three are added, the message is shown once, and the next entry follows. A cancelled one
        // is passed on and ends the run. A single pick, below, passes on both.
        for (int i = 0; i < state_.randomCount; ++i) {
            ListItem* item = nullptr;
            Outcome step = resolve(parts, nullptr, rules.get(), item);
            if (step == Outcome::Done && item)
                step = addAutoItem(item);
            if (step == Outcome::Cancelled)
                outcome = step;
            if (step != Outcome::Done)
                break;
        }
    } else {
        ListItem* item = nullptr;
        outcome = resolve(parts, nullptr, rules.get(), item);
        if (outcome == Outcome::Done && item)
            outcome = addAutoItem(item);
    }
    state_.random = false;
    state_.randomCount = 0;
    return outcome;
}

// Used when the wanted item is there already: it may get a higher level and the pending options,
// but no second copy is made. It does not count as added and does not become lastAdded, so a
// following ?open still means the item added before it.
Outcome AutoItemRun::reuseExisting(ListItem* existing, const EntryParts& parts, MasterList* master) {
    ListWindow* home = listOfItem(existing);
    // The earlier state of the flag is kept and put back below, also when an option failed, so an
    // item that was quiet before stays so.
    uint32_t quiet = existing->flags & ItemQuiet;
    existing->flags |= ItemQuiet;
    std::string levelText = existing->levelText;
    if (parts.hasLevel) {
        std::string level = levelWithOwner(parts.level);
        TypedValue given;
        // The level is raised, not lowered: an item at 5 keeps its level text for an entry "=3"
        // and takes the new one for "=7". A level that does not evaluate changes nothing.
        if (evaluateItemText(existing, existing, level, &given) >= 0 &&
            valueToDouble(given) > valueToDouble(existing->level))
            levelText = level;
    }
    setItemLevelText(sheet_, home, existing, levelText, true, false);
    bool ok = true;
    if (!state_.options.empty()) {
        applyItemAdjustments(sheet_, home, existing, false, existing->level, existing->totalCost, false);
        ok = applyPendingOptions(existing);
        setItemLevel(sheet_, home, existing, existing->levelText, false, false);
    }
    existing->flags = (existing->flags & ~ItemQuiet) | quiet;
    // The item stays its own: one that was there before the owner is not deleted with the owner.
    (void)master;
    return ok ? Outcome::Done : Outcome::Failed;
}

ListItem* AutoItemRun::masterItemNamed(MasterList* master, std::string_view name) const {
    // While a script's run of adds follows the sheet, the list's name index finds what the walk
    // would (an item of a data-sheet id is looked for by the walk).
    if (owner_->dataSheetId.view().empty() && addRunFollows(sheet_))
        return findMasterItem(master, name);
    return findItemFromDataSheet(master->items, name, owner_->dataSheetId.view());
}

// Done with a null result means there is nothing to add, because the item was handed to a
// selection or an existing one was used. Otherwise result is in no list yet and the caller must
// pass it to addAutoItem, which either places or discards it. The parts come by value since the
// new name is changed on the way.
Outcome AutoItemRun::resolve(EntryParts parts, ListItem* presetMaster, ActiveRuleSet* rules, ListItem*& result) {
    result = nullptr;
    MasterList* master = masterFor(parts);
    if (!master && !presetMaster) {
        // With no master list to copy from, the item is a bare one with the entry's names; a level
        // in the entry is not used.
        auto* item = new ListItem;
        item->name = parts.name;
        if (!parts.newName.empty() && parts.newName != item->name) {
            item->original = item->name;
            item->name = parts.newName;
        }
        item->sheet = sheet_;
        state_.allowDuplicate = false;
        result = item;
        return Outcome::Done;
    }
    // This flag of the owner asks for no second item of the same name. ?allowdup lifts that for an
    // entry, and random picks pass by it, as their entry names a sublist and not an item.
    if ((owner_->flags2 & ItemNoAutoDup) && !state_.allowDuplicate && !state_.random) {
        // The item being selected is added by its selection, as this owner's automatic item.
        SelectionHandOver& handOver = selectionHandOver();
        std::string_view selected = handOver.itemUnderSelection;
        if (!selected.empty() && (equalsNoCase(parts.name, selected) ||
                                  (!parts.newName.empty() && equalsNoCase(parts.newName, selected)))) {
            // The item under selection learns its parent through the owner's id. Clearing the name
            // makes the hand-over happen once, so a later entry of the same name is handled as
            // usual.
            handOver.automaticParent = owner_->autoId;
            handOver.itemUnderSelection.clear();
            return Outcome::Done;
        }
        // The new name is looked for before the entry's own, since that is the name an earlier
        // addition would have given the item.
        ListItem* chain = presentItems();
        ListItem* existing = nullptr;
        // A name no item of the sheet has needs no walk of the list (a run of adds knows the names).
        if (!parts.newName.empty() && sheetMayHoldItemNamed(sheet_, parts.newName))
            existing = findItemFromDataSheet(chain, parts.newName, owner_->dataSheetId.view());
        if (!existing && sheetMayHoldItemNamed(sheet_, parts.name))
            existing = findItemFromDataSheet(chain, parts.name, owner_->dataSheetId.view());
        if (existing)
            return reuseExisting(existing, parts, master);
    }
    ListItem* chosen = presetMaster;
    if (!chosen && state_.random) {
        // A null start lets the pick range over the whole master list. An empty sublist gives a
        // null as well, so none is needed to keep it from being taken for the whole list.
        ListItem* start = nullptr;
        bool none = false;
        if (!parts.name.empty()) {
            ListItem* sublist = findSublistByName(master->items, parts.name);
            if (!sublist) {
                showMessage("Unable to find sublist '%s' for automatic items", parts.name.c_str());
                return Outcome::Failed;
            }
            start = sublist->children;
            none = !start;
        }
        chosen = none ? nullptr : pickRandomItem(master, start, rules, true, presentItems());
        if (!chosen) {
            showMessageBox(std::string(NoItemsCaption).c_str(), MsgIconInformation, "%s",
                           std::string(NoItemsText).c_str());
            return Outcome::Failed;
        }
        // The entry named a sublist, so a new name in it is not put on the picked item.
        parts.newName.clear();
    } else if (!chosen) {
        chosen = masterItemNamed(master, parts.name);
        // A default item stands in under the entry's name: with "?defitem:Gear;" and an unknown
        // "Rope", the copy of "Gear" is named "Rope" and keeps "Gear" as its original name.
        if (!chosen && !state_.defaultItem.empty()) {
            chosen = masterItemNamed(master, state_.defaultItem);
            if (chosen && parts.newName.empty())
                parts.newName = parts.name;
        }
    }
    ListItem* copy = nullptr;
    if (chosen) {
        // The number behind "=" has two meanings. With a cost formula, or from ?choose, it is the
        // level; otherwise it is a fixed cost, so "Rope=5" costs 5, and ItemKeepCost goes with it.
        // Without a number the master item's level text is used.
        if (parts.hasLevel && (parts.levelIsLevel || !itemCostFormula(*chosen).empty())) {
            copy = copyItem(chosen, chosen->name, levelWithOwner(parts.level));
        } else if (parts.hasLevel) {
            copy = copyItem(chosen, chosen->name);
            if (copy) {
                copy->cost = static_cast<float>(parseNumber(parts.level));
                copy->flags |= ItemKeepCost;
            }
        } else {
            copy = copyItem(chosen, chosen->name, chosen->levelText);
        }
        if (!copy)
            return Outcome::Failed;
        // A copy shares no symbols with its master item.
        copy->levelVariable = nullptr;
        copy->costVariable = nullptr;
        // The copy has to stand alone until addItemToList links it in; links taken over from the
        // master item would lead into the master list.
        copy->next = nullptr;
        copy->parent = nullptr;
        copy->list = nullptr;
        // Kept only when the item comes from another category than its list has. masterFor reads
        // it later, when this item is itself an owner, so that its automatic items are looked for
        // where it came from.
        if (master && !equalsNoCase(master->name.view(), destination()->category.view()))
            copy->originalCategory = std::string(master->name.view());
    } else {
        // Neither the entry's item nor the default item exists: a bare item with the entry's name
        // is added, and its level is not used.
        copy = new ListItem;
        copy->name = parts.name;
    }
    copy->sheet = sheet_;
    if (!parts.newName.empty() && parts.newName != copy->name) {
        copy->original = copy->name;
        copy->name = parts.newName;
    }
    state_.allowDuplicate = false;
    result = copy;
    return Outcome::Done;
}

// An option the item already has gets the new value; otherwise, or for ?dupopt, a copy from the
// game system's option lists is added. On false the options before the failing one are already on
// the item, so callers treat it as a failure of the whole item.
bool AutoItemRun::applyPendingOptions(ListItem* item) {
    OptionListNode* tree = sheet_->gameSystem ? sheet_->gameSystem->optionLists : nullptr;
    for (const PendingOption& pending : state_.options) {
        std::string name = optionName(pending.text);
        size_t eq = pending.text.find('=');
        ItemOption* option = pending.duplicate ? nullptr : findOwnOption(item, name);
        if (!option) {
            OptionListNode* node = findOptionInList(tree, name);
            if (!node) {
                showMessage("Cannot find option %s for automatic item", name.c_str());
                return false;
            }
            option = copyOption(*node);
            if (!option)
                return false;
            // Added before its value is worked out, so that on a bad expression the option already
            // belongs to the item and goes with it.
            appendOption(item, option);
        }
        // An option without "=" keeps the value it has, be it the item's own or that of the copied
        // one.
        if (eq == std::string::npos)
            continue;
        std::string expression = trimmed(std::string_view(pending.text).substr(eq + 1));
        TypedValue value;
        // The expression is evaluated now, for this item, and its result stored as text:
        // "?opt:Size=1+2" stores 3, not the formula.
        if (evaluateItemText(item, nullptr, expression, &value) < 0) {
            showMessage("Bad expression in ?opt:%s=%s.", name.c_str(), expression.c_str());
            return false;
        }
        std::string valueText = valueToText(value);
        setOptionValue(sheet_, item, option, valueText, valueText);
    }
    return true;
}

// An option the item has already is pointed at the new reference; otherwise it gets a copy. The
// run's own options stay untouched for the next entry.
void AutoItemRun::mergeItemRefs(ListItem* item) {
    for (const OwnedOption& reference : state_.itemRefOptions) {
        if (ItemOption* own = findOwnOption(item, reference->name)) {
            own->itemRef = reference->itemRef;
        } else if (ItemOption* copy = copyOption(*reference)) {
            appendOption(item, copy);
        }
    }
}

// Takes over the item: on success it is in a list, on any failure it has been discarded, so the
// caller must not use it after a result other than Done. Flags, options and references are set
// first, so that addItemToList sees the finished item.
Outcome AutoItemRun::addAutoItem(ListItem* item) {
    if (!state_.charge)
        item->flags |= ItemNotInTotal;
    // Items of a sublist owner are not marked as automatic, nor are those of an owner that asks
    // for that by its flag.
    if (!owner_->isSublist() && !(owner_->flags & ItemDontMarkAuto))
        item->flags |= ItemAutoAdded;
    if (state_.useDefault && !item->defaultText.empty()) {
        if (item->flags2 & ItemDefBaseable)
            item->flags2 |= ItemDefBased;
        else
            item->flags |= ItemUseDefault;
    }
    if (!state_.adjustment.empty())
        appendJoined(item->adjustments, state_.adjustment);
    if (!state_.category.empty())
        appendJoined(item->category, state_.category);
    if (!applyPendingOptions(item)) {
        discardItem(item);
        return Outcome::Failed;
    }
    mergeItemRefs(item);
    // Ties the item to its owner; processAutoItems has made sure that the owner has an id other
    // than 0.
    item->autoParentId = owner_->autoId;
    if (!item->levelText.empty()) {
        TypedValue level;
        // Filled in before the item is added. A level that fails to evaluate or gives text leaves
        // the number as it was.
        if (evaluateItemText(item, item, item->levelText, &level) >= 0 && level.type != TypeString)
            item->levelValue = static_cast<float>(valueToDouble(level));
    }
    bool cancelled = false;
    int ok = 0;
    // The innermost open sublist goes before the ?list target, and that before the run's own list.
    // Just the last of them uses the cursor and counts towards the result of processAutoItems.
    if (!state_.openSublists.empty()) {
        ListItem* sublist = state_.openSublists.back();
        ok = addItemToList(sheet_, listOfItem(sublist), nullptr, item, sublist, chain_, true, &cancelled);
    } else if (state_.targetList) {
        ok = addItemToList(sheet_, state_.targetList, nullptr, item, nullptr, chain_, true, &cancelled);
    } else {
        ok = addItemToList(sheet_, list_, ownerCursor_, item, nullptr, chain_, true, &cancelled);
        if (ok)
            ++state_.added;
    }
    if (!ok) {
        discardItem(item);
        return cancelled ? Outcome::Cancelled : Outcome::Failed;
    }
    // Set after the addition has worked, so ?open cannot refer to a discarded item.
    state_.lastAdded = item;
    if (item->costVariable)
        snapToValidLevel(item->levelVariable, item);
    // The script comes last, when the item is in its list and its level has been snapped.
    runItemScript(sheet_, item);
    return Outcome::Done;
}

// The argument is "option=variable" or "option=*category,prompt". The first form is used as it
// stands; the second asks the user for an item and uses its variable name. The result waits in
// itemRefOptions for the items that follow.
Outcome AutoItemRun::itemRef(std::string_view argument) {
    std::string text = trimmed(argument);
    size_t eq = text.find('=');
    std::string reference = eq == std::string::npos ? std::string() : trimmed(std::string_view(text).substr(eq + 1));
    if (reference.empty()) {
        showMessage("Item reference missing from ?itemref (%s)", text.c_str());
        return Outcome::Failed;
    }
    std::string name = optionName(text);
    OptionListNode* node = findOptionInList(sheet_->gameSystem ? sheet_->gameSystem->optionLists : nullptr, name);
    if (!node) {
        showMessage("Cannot find itemref option %s for automatic item", name.c_str());
        return Outcome::Failed;
    }
    if (reference[0] == '*') {
        size_t comma = reference.find(',');
        if (comma == std::string::npos) {
            showMessage("Prompt is missing for item reference: %s", reference.c_str());
            return Outcome::Failed;
        }
        // For "*Weapons,Pick one" the comma is at 8, so the seven characters from 1 on are the
        // category and the rest is the prompt. "*,Pick one" has an empty category, which offers
        // items of any category.
        std::string category = trimmed(std::string_view(reference).substr(1, comma - 1));
        ItemRefRequest request;
        request.title = trimmed(std::string_view(reference).substr(comma + 1));
        request.helpContext = GetItemRefHelpContext;
        // Filled in step with request.items, so that the index the user picks finds its item.
        // Items without a variable name are left out, since there would be nothing to refer to.
        std::vector<ListItem*> offered;
        walkItemTree(presentItems(), [&](ListItem* node) {
            if (!node->isSublist() && !node->variableName.empty() && !(node->flags2 & ItemSee) &&
                (category.empty() || itemInCategory(node, category))) {
                offered.push_back(node);
                request.items.push_back(node->name);
            }
            return ItemWalk::Continue;
        });
        int picked = [&] {
            ModalLoopHold hold;
            return host().getItemRef(request);
        }();
        if (picked < 0 || picked >= static_cast<int>(offered.size()))
            return Outcome::Cancelled;
        if (offered[picked]->variableName.empty()) {
            showMessage("Missing item or variable name for get reference");
            return Outcome::Failed;
        }
        reference = offered[picked]->variableName;
    }
    // The node belongs to the game system's lists, so the reference is set on a copy.
    ItemOption* copy = copyOption(*node);
    if (!copy)
        return Outcome::Failed;
    copy->itemRef = reference;
    state_.itemRefOptions.emplace_back(copy);
    return Outcome::Done;
}

// Without a selection expression, or without a master item to evaluate it for, the choice is
// offered.
bool AutoItemRun::offeredBySelection(ListItem* master) const {
    if (state_.selectionExpression.empty() || !master)
        return true;
    // The master item is the current item, so the expression reads its "@" variables.
    SymbolTable* table = sheet_ && sheet_->symbolTable ? sheet_->symbolTable : spareSymbolTable();
    // Paired with endItemVariables below, which has to run before any return, also when the
    // expression fails.
    beginItemVariables(sheet_, table);
    setCurrentItem(master, nullptr);
    TypedValue value = integerValue(0);
    int failed = evaluateForItem(table, master, master, state_.selectionExpression, &value);
    endItemVariables();
    if (failed != 0) {
        reportExpressionError(state_.selectionExpression);
        return false;
    }
    // Not the test ?if makes: here 0.5 counts as true, and so does any text.
    return value.type == TypeFloat ? value.f != 0.0f : value.type == TypeString || valueToInt(value) != 0;
}

// The argument is "title,count,choice,choice" with the count optional: "Pick,1-2,Climb,Swim" asks
// for one or two of Climb and Swim. The choices are gathered, filtered and shown, and those taken
// go through resolve and addAutoItem as entries do.
Outcome AutoItemRun::choose(std::string_view argument, bool unique) {
    size_t comma = argument.find(',');
    std::string title = trimmed(argument.substr(0, comma));
    if (comma == std::string_view::npos || title.empty()) {
        showMessage("Title missing after ?choose.");
        return Outcome::Failed;
    }
    std::string_view rest = argument.substr(comma + 1);
    ChoiceCount count;
    size_t next = rest.find(',');
    if (std::optional<ChoiceCount> parsed = parseCount(rest.substr(0, next))) {
        if (next == std::string_view::npos) {
            showMessage("Missing comma after item count in ?choose.");
            return Outcome::Failed;
        }
        count = *parsed;
        rest = rest.substr(next + 1);
    }
    std::vector<Choice> choices;
    for (std::string_view token : splitOn(rest, ',')) {
        std::string text = trimmed(token);
        if (text.empty())
            continue;
        if (text[0] != '*') {
            Choice choice;
            choice.parts = splitEntry(text);
            choice.display = addedName(choice.parts);
            choices.push_back(std::move(choice));
            continue;
        }
        EntryParts star = splitEntry(std::string_view(text).substr(1));
        // Left empty so that masterFor goes by ?cat, the owner or the list. What stands before the
        // colon of a "*" choice is an item category, not the name of a master list.
        EntryParts plain;
        MasterList* master = masterFor(plain);
        if (!master) {
            showMessage("Categories not implemented yet.");
            return Outcome::Failed;
        }
        std::unique_ptr<ActiveRuleSet> rules = rulesFor(master);
        // "*Magic:Fire=2" offers the items in category "Magic:Fire", each at level 2; a lone "*"
        // has no category and leaves none out on that account.
        std::string category = star.hasCategory ? star.category + ":" + star.name : star.name;
        ListItem* previous = nullptr;
        walkItemTree(master->items, [&](ListItem* node) {
            // The rules are given the node visited just before, so previous moves on for skipped
            // nodes too.
            ListItem* before = previous;
            previous = node;
            if (node->isSublist() || (node->flags2 & ItemSee))
                return ItemWalk::Continue;
            if (rules && !rules->allows(node, before))
                return ItemWalk::Continue;
            if (!category.empty() && !itemInCategory(node, category))
                return ItemWalk::Continue;
            Choice choice;
            choice.master = node;
            choice.display = node->name;
            choice.parts.name = node->name;
            choice.parts.hasLevel = star.hasLevel;
            choice.parts.level = star.level;
            choices.push_back(std::move(choice));
            return ItemWalk::Continue;
        });
    }
    // What is offered: for "uchoose" nothing already present, and only what the selection allows.
    std::vector<Choice> offered;
    for (Choice& choice : choices) {
        if (unique && findItem(presentItems(), addedName(choice.parts)))
            continue;
        ListItem* master = choice.master;
        // Looked up here for the selection expression alone. choice.master stays null, so resolve
        // does its own search and ?defitem still works; a name without a master item is offered.
        if (!master) {
            if (MasterList* list = masterFor(choice.parts))
                master = findItemFromDataSheet(list->items, choice.parts.name, owner_->dataSheetId.view());
        }
        if (!offeredBySelection(master))
            continue;
        offered.push_back(std::move(choice));
    }
    // Nothing left to offer is no error, and the run goes on with the next step.
    if (offered.empty())
        return Outcome::Done;
    int n = static_cast<int>(offered.size());
    std::vector<int> marked;
    // When exactly as many are wanted as are offered, there is nothing to ask: "2" with two
    // choices takes both without the dialog.
    if (count.minimum == count.maximum && count.minimum == n) {
        for (int i = 0; i < n; ++i)
            marked.push_back(i);
    } else {
        ChooseItemsRequest request;
        request.title = title;
        request.prompt = chooseItemsPrompt(count.minimum, count.maximum);
        request.minimum = count.minimum;
        request.maximum = count.maximum;
        request.helpContext = ChooseItemsHelpContext;
        for (const Choice& choice : offered)
            request.choices.push_back(choice.display);
        std::optional<std::vector<int>> answer = [&] {
            ModalLoopHold hold;
            return host().chooseItems(request);
        }();
        if (!answer)
            return Outcome::Cancelled;
        // Indexes out of range or given twice are dropped before the count is checked against the
        // limits.
        for (int index : *answer)
            if (index >= 0 && index < n && std::find(marked.begin(), marked.end(), index) == marked.end())
                marked.push_back(index);
        int size = static_cast<int>(marked.size());
        // The dialog's OK needs the count within the limits; an answer outside them is no OK.
        if ((count.minimum >= 0 && size < count.minimum) || (count.maximum >= 0 && size > count.maximum))
            return Outcome::Cancelled;
        // Items are added in the order offered, not in the order of the clicks.
        std::sort(marked.begin(), marked.end());
    }
    for (int index : marked) {
        ListItem* item = nullptr;
        // Without this a choice such as "Swim=2" would have the 2 taken as a fixed cost if its
        // item has no cost formula.
        offered[index].parts.levelIsLevel = true;
        Outcome outcome = resolve(offered[index].parts, offered[index].master, nullptr, item);
        if (outcome == Outcome::Done && item)
            outcome = addAutoItem(item);
        if (outcome != Outcome::Done)
            return outcome;
    }
    return Outcome::Done;
}

// The argument is "prompt,variable,value,value": "Pick a side,side,Left,Right" asks for Left or
// Right and stores the answer as text in the variable "side". Blank values are skipped, and at
// least one must remain.
Outcome AutoItemRun::setValue(std::string_view argument) {
    size_t first = argument.find(',');
    SetValueRequest request;
    request.prompt = trimmed(argument.substr(0, first));
    request.helpContext = SetValueHelpContext;
    size_t second = first == std::string_view::npos ? std::string_view::npos : argument.find(',', first + 1);
    std::string variable =
        first == std::string_view::npos
            ? std::string()
            : trimmed(argument.substr(first + 1, second == std::string_view::npos ? std::string_view::npos
                                                                                  : second - first - 1));
    if (variable.empty()) {
        showMessage("Missing variable in setval.");
        return Outcome::Failed;
    }
    variable = utf8Cut(variable, MaxSetValueVariableChars);
    if (second != std::string_view::npos)
        for (std::string_view token : splitOn(argument.substr(second + 1), ',')) {
            std::string value = trimmed(token);
            if (!value.empty())
                request.values.push_back(utf8Cut(value, MaxSetValueChars));
        }
    if (request.values.empty()) {
        showMessage("Missing value list in setval.");
        return Outcome::Failed;
    }
    request.context = questionContext;
    TypedValue held;
    // If the variable already holds one of the values as text, without regard to case, the first
    // such value is preselected.
    if (readVariable(findItemSymbol(sheet_->symbolTable, variable), &held, nullptr) && held.type == TypeString) {
        std::string value = valueToText(held);
        for (size_t i = 0; i < request.values.size() && request.initial < 0; ++i)
            if (equalsNoCase(request.values[i], value))
                request.initial = static_cast<int>(i);
    }
    int picked = [&] {
        ModalLoopHold hold;
        return host().setValue(request);
    }();
    if (picked < 0 || picked >= static_cast<int>(request.values.size()))
        return Outcome::Cancelled;
    const std::string& chosen = request.values[picked];
    // The test is >=, so a value that fills the whole limit is refused, and that happens after the
    // question.
    if (utf8Length(chosen) >= MaxSetValueChars) {
        showMessage("Selected text too long.");
        return Outcome::Failed;
    }
    SymbolTable* table = sheet_->symbolTable;
    // A variable not yet known is defined with "0" first and then given the answer like an
    // existing one.
    Symbol* symbol = findItemSymbol(table, variable);
    if (!symbol)
        symbol = defineItemSymbol(table, variable, "0");
    if (!symbol) {
        showMessage("Unable to define variable %s", variable.c_str());
        return Outcome::Failed;
    }
    TypedValue value;
    setTextValue(value, chosen);
    int result = setSymbolValue(table, symbol, value);
    // The answer is kept with the sheet as a script's assignment is (the addition that runs the
    // automatic items marks the sheet changed).
    if (result >= 0)
        keepVariableDefinition(*sheet_, symbol, variable, value);
    // Freed after its last use, whether or not the assignment worked.
    freeValue(value);
    return result < 0 ? Outcome::Failed : Outcome::Done;
}

}  // namespace

// Puts a context in place for as long as the object lives and keeps the one before it. These
// objects may be nested, but must end in the reverse order, as the destructor puts back what its
// own constructor found.
AutoItemQuestionContext::AutoItemQuestionContext(std::string context)
    : previous_(std::exchange(questionContext, std::move(context))) {}

AutoItemQuestionContext::~AutoItemQuestionContext() { questionContext = std::move(previous_); }

// A binary search, so Modifiers must stay in the order compareNoCaseText gives; an entry out of
// place may not be found. The search stops at the first name not below the word, hence the check
// at the end: "clea" lands on "clear" and gives null.
const AutoModifier* lookupAutoModifier(std::string_view word) {
    const AutoModifier* begin = std::begin(Modifiers);
    const AutoModifier* end = std::end(Modifiers);
    const AutoModifier* found = std::lower_bound(begin, end, word, [](const AutoModifier& entry, std::string_view w) {
        return compareNoCaseText(entry.name, w) < 0;
    });
    return found != end && equalsNoCase(found->name, word) ? found : nullptr;
}

// Limits of 2 and 2 give "Choose 2 items.", 1 and 3 "Choose from 1 to 3 items.", -1 and 2 "Choose
// up to 2 items.", 2 and -1 "Choose at least 2 items.". The test for 0 or more in the first case
// keeps two missing limits, both -1, from passing as an exact count.
std::string chooseItemsPrompt(int minimum, int maximum) {
    auto plural = [](int n) { return n == 1 ? "" : "s"; };
    std::string prompt;
    if (minimum >= 0 && minimum == maximum)
        prompt = formatText("Choose %d item%s. ", minimum, plural(minimum));
    else if (minimum >= 0 && maximum >= 0)
        prompt = formatText("Choose from %d to %d items. ", minimum, maximum);
    else if (maximum >= 0)
        prompt = formatText("Choose up to %d item%s. ", maximum, plural(maximum));
    else if (minimum >= 0)
        prompt = formatText("Choose at least %d item%s. ", minimum, plural(minimum));
    else
        prompt = "Choose any number of items, or none. ";
    return formatText("%sClick an item in the list to choose it.", prompt.c_str());
}

// One object for the whole program, made on first use; resolve reads the name under selection from
// it and leaves the parent's id in it.
SelectionHandOver& selectionHandOver() {
    static SelectionHandOver handOver;
    return handOver;
}

// Gives the number of items added to the list itself, or -1 on failure. A cancelled run also gives
// its count, so a caller has to pass cancelled to tell it from a finished one. Items added before
// a failure or a cancel are not taken out again here.
int processAutoItems(FileInfo* sheet, ListWindow* list, ListCursor* cursor, ListItem* owner, std::string_view text,
                     const AddItemChain* chain, bool* cancelled) {
    if (cancelled)
        *cancelled = false;
    if (!sheet || !owner)
        return -1;
    if (!list)
        list = listOfItem(owner);
    if (!list)
        return -1;
    // 0 means that the owner has no id yet. It needs one before the run, because added items and
    // the selection hand-over refer to the owner by it.
    if (owner->autoId == 0)
        owner->autoId = takeNextAutoId(sheet);
    AutoItemRun run(sheet, list, cursor, owner, text, chain);
    Outcome outcome = run.run();
    if (outcome == Outcome::Cancelled && cancelled)
        *cancelled = true;
    return outcome == Outcome::Failed ? -1 : run.added();
}

}  // namespace scrivan
