// Selection rules: the kinds and their tests, the rule maps, the switches and the active rule set.
#include "rules/selection_rules.h"

#include <algorithm>

#include "base/registry_settings.h"
#include "formula/expression.h"
#include "formula/value_conversion.h"
#include "gamesystem/game_systems.h"
#include "items/item_variables.h"
#include "items/option_values.h"
#include "sheet/game_system_records.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// The tag of a data-sheet id: its first four characters.
constexpr size_t DataSheetTagChars = 4;
// The working copy of an Expression rule's Value: at least this many characters, else twice its length.
constexpr size_t MinExpressionRuleChars = 1024;
// A category token is compared up to this many characters.
constexpr size_t MaxCategoryEntryChars = 127;

// Compares with direct neighbours only, so equal names count as duplicates when they stand next to
// each other: in Sword, Shield, Sword no item is one. The caller supplies previous; a null
// neighbour or a sublist never matches.
bool isDuplicate(const ListItem* item, const ListItem* previous) {
    auto sameName = [item](const ListItem* other) {
        return other && !other->isSublist() && equalsNoCase(other->name, item->name);
    };
    return sameName(previous) || sameName(item->next);
}

// A verdict that only ever refuses: hidden when a plain entry matches or a "!" entry does not, so
// the order of the entries does not matter.
template <typename Matches>
bool entriesAllow(const std::vector<SelectionRule::Entry>& entries, Matches matches) {
    // An empty list allows the item. Several "!" entries must all match: with "!A;!B" an item that
    // matches only A is hidden by the second entry.
    for (const auto& entry : entries)
        if (matches(std::string_view(entry.text)) != entry.negated)
            return false;
    return true;
}

// A category token as the category test compares it: without a leading "*", at most 127 characters.
std::string_view categoryToken(std::string_view token) {
    if (!token.empty() && token.front() == '*')
        token.remove_prefix(1);
    return token.substr(0, utf8Offset(token, MaxCategoryEntryChars));
}

// The item (or one of its options) lists the category.
bool hasCategory(const ListItem* item, std::string_view wanted) {
    auto listed = [wanted](std::string_view list) {
        size_t pos = 0;
        // The bound is inclusive and end is clamped to the size, so the last token needs no ";"
        // after it. For "A;B" pos goes 0, 2, 4 and the loop ends; an empty list gives one empty
        // token, which is skipped.
        while (pos <= list.size()) {
            size_t end = std::min(list.find(';', pos), list.size());
            std::string_view token = categoryToken(list.substr(pos, end - pos));
            if (!token.empty() && equalsNoCase(token, wanted))
                return true;
            pos = end + 1;
        }
        return false;
    };
    if (listed(item->category))
        return true;
    // Options are tested whatever their state; one option with the category is enough for the
    // whole item.
    for (const ItemOption* option = item->options; option; option = option->next)
        if (listed(option->category))
            return true;
    return false;
}

// Raises modified on a real change and never clears it, so setting the same text again leaves the
// rule unmodified. The text is copied before field is overwritten, so it may be a view into field
// itself.
void setText(std::string& field, std::string_view text, bool& modified) {
    if (field != text) {
        field = std::string(text);
        modified = true;
    }
}

void setFlag(bool& field, bool on, bool& modified) {
    if (field != on) {
        field = on;
        modified = true;
    }
}

}  // namespace

// ---- ListTokenizer

bool ListTokenizer::next(std::string_view& entry, bool& negated) {
    // The flag, not the position, ends the walk: after the last entry position_ is one past the
    // end of the text, where substr would throw.
    if (done_)
        return false;
    size_t end = text_.find(';', position_);
    if (end == std::string_view::npos) {
        end = text_.size();
        done_ = true;
    }
    entry = text_.substr(position_, end - position_);
    position_ = end + 1;
    // "A;!B" gives A, then B with negated set. One "!" is taken off, blanks are kept, and an empty
    // text still yields one empty entry, so callers must cope with empty ones.
    negated = !entry.empty() && entry.front() == '!';
    if (negated)
        entry.remove_prefix(1);
    return true;
}

// ---- SelectionRule

bool SelectionRule::setChecked(bool state) {
    checked = state;
    return checked;
}

// Name, value and description go through the setters and so can raise modified; the registry key
// is assigned without it. Category, enabled, checked and the three option flags stay as they are.
void SelectionRule::copyFrom(const SelectionRule& other) {
    setName(other.name);
    registryKey = other.registryKey;
    setValue(other.value);
    setDescription(other.description);
}

// Changes the rule alone. A RuleMap finds its rules through an index by name that is not updated
// here, so take a rule out of its map under the old name before renaming it, then set it again.
void SelectionRule::setName(std::string_view text) { setText(name, text, modified); }
void SelectionRule::setValue(std::string_view text) { setText(value, text, modified); }
void SelectionRule::setDescription(std::string_view text) { setText(description, text, modified); }
void SelectionRule::setDuplicatesOnly(bool on) { setFlag(duplicatesOnly, on, modified); }
void SelectionRule::setDefaultValue(bool on) { setFlag(defaultValue, on, modified); }
void SelectionRule::setNot(bool on) { setFlag(notFlag, on, modified); }

bool SelectionRule::readEnabled(const ProgramKey* key) const {
    return readRegistryInt(key, registryKey, name, defaultValue ? 1 : 0) != 0;
}

// Stores enabled, not checked, under the same key and name that readEnabled reads.
bool SelectionRule::writeEnabled(const ProgramKey* key) const {
    return writeRegistryInt(key, registryKey, name, enabled ? 1 : 0);
}

bool SelectionRule::test(FileInfo* sheet, ListItem* item, ListItem* previous) {
    if (item->isSublist())
        return true;
    // Items that are not duplicates pass before the verdict is worked out, so Not does not reach
    // them.
    if (duplicatesOnly && !isDuplicate(item, previous))
        return true;
    Verdict own = verdict(sheet, item);
    // A final verdict skips Not. Without this, a rule that could not be evaluated would hide every
    // item as soon as Not was set.
    if (own.final)
        return own.allowed;
    return notFlag ? !own.allowed : own.allowed;
}

SelectionRule::Verdict SelectionRule::verdict(FileInfo* sheet, ListItem* item) {
    SymbolTable* table = sheet ? sheet->symbolTable : nullptr;
    if (!table)
        return {true, true};
    // The references are replaced in a copy, because value must keep them for the next item
    // tested.
    std::string formula = value;
    // A value of 300 bytes gets 1024, one of 600 gets 1200.
    size_t size = std::max(MinExpressionRuleChars, 2 * value.size());
    setCurrentItem(item, nullptr);
    TypedValue result;
    // Evaluation runs only if the substitution succeeded, and evaluateForItem reports success as
    // 0. Neither failure returns early, so the current item is reset below in both cases.
    bool evaluated = substituteOptionRefs(item, formula, size, nullptr, true, false) &&
                     evaluateForItem(table, item, item, formula, &result) == 0;
    setCurrentItem(nullptr, nullptr);
    // A rule that cannot be worked out hides nothing.
    if (!evaluated)
        return {true, true};
    if (valueToInt(result) != 0)
        return {true, false};
    // Reached when the result converts to 0: a number 0 hides the item, but any text that is not
    // empty, even "0", lets it pass.
    bool nonEmptyText = result.type == TypeString && result.s && result.s[0] != '\0';
    return {nonEmptyText, false};
}

// Keeps the split entries until value differs from the text they were read from. Comparing the
// text also catches values assigned without the setter, as createRule does. The returned reference
// shows new contents after a call that follows such a change.
const std::vector<SelectionRule::Entry>& SelectionRule::entries() const {
    if (entriesRead_ && entriesFrom_ == value)
        return entries_;
    entriesFrom_ = value;
    entries_.clear();
    ListTokenizer parts(entriesFrom_);
    std::string_view text;
    bool negated = false;
    // Empty entries, a lone "!" included, are dropped: "A;;!B;" gives A and negated B. An empty
    // entry would otherwise equal the empty id of an item in the data-sheet rule.
    while (parts.next(text, negated))
        if (!text.empty())
            entries_.push_back({std::string(text), negated});
    entriesRead_ = true;
    return entries_;
}

SelectionRule::Verdict SuppressCategoryRule::verdict(FileInfo*, ListItem* item) {
    return {entriesAllow(entries(),
                         [item](std::string_view entry) {
                             // The "*" goes here as it does in categoryToken, so "*Melee" and
                             // "Melee" match each other either way round.
                             if (!entry.empty() && entry.front() == '*')
                                 entry.remove_prefix(1);
                             return hasCategory(item, entry);
                         }),
            false};
}

SelectionRule::Verdict SuppressItemRule::verdict(FileInfo*, ListItem* item) {
    return {entriesAllow(entries(),
                         [item](std::string_view entry) {
                             return equalsNoCase(entry, item->name) || equalsNoCase(entry, item->original);
                         }),
            false};
}

SelectionRule::Verdict SuppressItemPrefixRule::verdict(FileInfo*, ListItem* item) {
    return {entriesAllow(entries(),
                         [item](std::string_view entry) {
                             return startsWithNoCase(item->name, entry) || startsWithNoCase(item->original, entry);
                         }),
            false};
}

// Here the order of entries counts, unlike in entriesAllow: the first "!" entry decides and later
// ones are not read. With "ABCD;!WXYZ" the tag ABCD is hidden by the first entry, WXYZ is kept
// with a final verdict that Not cannot turn, and other tags are hidden.
SelectionRule::Verdict SuppressDatasheetIdRule::verdict(FileInfo*, ListItem* item) {
    std::string_view id = item->dataSheetId.view().substr(0, DataSheetTagChars);
    for (const Entry& entry : entries()) {
        // Both sides are cut to four characters and case counts. An entry "ABCD-12" acts as
        // "ABCD", while "AB" equals only an id that is exactly "AB".
        bool same = entry.text.substr(0, DataSheetTagChars) == id;
        if (!entry.negated && same)
            return {false, false};
        if (entry.negated)
            return same ? Verdict{true, true} : Verdict{false, false};
    }
    return {true, false};
}

// Passes the state on to the rules named in value, and does so only with both a game system and a
// tree. For "Core:Fast;!Slow", checking this rule checks Fast in category Core and unchecks Slow
// among the game system's own rules.
bool RulesListRule::setChecked(bool state) {
    checked = state;
    if (!gameSystem || !tree_)
        return checked;
    ListTokenizer entries(value);
    std::string_view entry;
    bool negated = false;
    while (entries.next(entry, negated)) {
        size_t colon = entry.find(':');
        std::string_view category = colon == std::string_view::npos ? std::string_view() : entry.substr(0, colon);
        std::string_view ruleName = colon == std::string_view::npos ? entry : entry.substr(colon + 1);
        // ruleMapFor makes what it does not find, so naming an unknown category here adds an empty
        // master list to the game system.
        SelectionRule* rule = ruleMapFor(*gameSystem, category).lookup(ruleName);
        // Other list rules are skipped, so two lists that name each other cannot call back and
        // forth without end.
        if (!rule || rule == this || dynamic_cast<RulesListRule*>(rule))
            continue;
        bool shown = rule->setChecked(negated ? !state : state);
        if (rule->treeItem)
            tree_->showChecked(rule, shown);
    }
    return checked;
}

// ---- RuleMap

SelectionRule* RuleMap::lookup(std::string_view ruleName) const {
    auto found = index_.find(ruleName);
    return found == index_.end() ? nullptr : rules_[found->second].get();
}

// Takes ownership. A rule with a known name is replaced in its old place and destroyed, so
// pointers to it, such as those in an ActiveRuleSet, must be dropped first.
SelectionRule* RuleMap::set(std::unique_ptr<SelectionRule> rule) {
    SelectionRule* entered = rule.get();
    auto found = index_.find(std::string_view(rule->name));
    if (found != index_.end()) {
        rules_[found->second] = std::move(rule);
    } else {
        // The index entry comes first: size() is still the new rule's position, and the name must
        // be read before the rule is moved away.
        index_.emplace(rule->name, rules_.size());
        rules_.push_back(std::move(rule));
    }
    return entered;
}

std::unique_ptr<SelectionRule> RuleMap::remove(std::string_view ruleName) {
    auto found = index_.find(ruleName);
    if (found == index_.end())
        return nullptr;
    size_t at = found->second;
    std::unique_ptr<SelectionRule> taken = std::move(rules_[at]);
    rules_.erase(rules_.begin() + static_cast<std::ptrdiff_t>(at));
    index_.erase(found);
    // The index holds positions in rules_, so those behind the gap move down by one: after
    // removing position 1 of four, 2 becomes 1 and 3 becomes 2.
    for (auto& entry : index_)
        if (entry.second > at)
            --entry.second;
    return taken;
}

void RuleMap::removeAll() {
    index_.clear();
    rules_.clear();
}

// ---- making rules and maps

std::unique_ptr<SelectionRule> createRule(GameSystem* gameSystem, std::string_view type, std::string_view registryKey,
                                          std::string_view category, std::string_view name, std::string_view value,
                                          std::string_view description) {
    std::unique_ptr<SelectionRule> rule;
    if (equalsNoCase(type, ExpressionRuleType))
        rule = std::make_unique<ExpressionRule>();
    else if (equalsNoCase(type, SuppressCategoryRuleType))
        rule = std::make_unique<SuppressCategoryRule>();
    else if (equalsNoCase(type, SuppressItemRuleType))
        rule = std::make_unique<SuppressItemRule>();
    else if (equalsNoCase(type, SuppressItemPrefixRuleType))
        rule = std::make_unique<SuppressItemPrefixRule>();
    else if (equalsNoCase(type, SuppressDatasheetIdRuleType))
        rule = std::make_unique<SuppressDatasheetIdRule>();
    else if (equalsNoCase(type, RulesListRuleType)) {
        auto list = std::make_unique<RulesListRule>();
        list->gameSystem = gameSystem;
        rule = std::move(list);
    } else {
        // An unknown type is no error: it gives the base rule, whose verdict evaluates value as a
        // formula. The result is therefore never null.
        rule = std::make_unique<SelectionRule>();
    }
    // The fields are assigned directly, not through the setters, so filling in a new rule does not
    // raise modified.
    rule->registryKey = std::string(registryKey);
    rule->category = std::string(category);
    rule->name = std::string(name);
    rule->value = std::string(value);
    rule->description = std::string(description);
    return rule;
}

std::string ruleRegistryKey(std::string_view gameSystemName, std::string_view category) {
    std::string key = std::string(setting::RulesSection) + "\\" + std::string(gameSystemName);
    if (!category.empty())
        key += "\\" + std::string(category);
    return key;
}

namespace {
void deleteRuleMap(RuleMap* map) { delete map; }
}  // namespace

RuleMap& ruleMapFor(GameSystem& gameSystem, std::string_view category, MasterList** holder) {
    // Registered before any map is created below, so a map made here has its freeing function in
    // place; repeating the call passes the same function.
    setRuleMapFreer(deleteRuleMap);
    if (holder)
        *holder = nullptr;
    if (category.empty()) {
        if (!gameSystem.rules)
            gameSystem.rules = new RuleMap;
        return *gameSystem.rules;
    }
    MasterList* master = findMasterList(&gameSystem, category);
    if (!master) {
        master = new MasterList;
        master->name = utf8Cut(category, MaxNameChars);
        // Walks the links rather than the nodes, so appending at the end also works when the game
        // system has no master list yet.
        MasterList** tail = &gameSystem.masterLists;
        while (*tail)
            tail = &(*tail)->next;
        *tail = master;
    }
    if (!master->rules)
        master->rules = new RuleMap;
    if (holder)
        *holder = master;
    return *master->rules;
}

// Deletes the maps but keeps the master lists. The pointers are reset so that ruleMapFor can make
// new maps and a second call does nothing.
void freeRuleMaps(GameSystem& gameSystem) {
    delete gameSystem.rules;
    gameSystem.rules = nullptr;
    for (MasterList* master = gameSystem.masterLists; master; master = master->next) {
        delete master->rules;
        master->rules = nullptr;
    }
}

// ---- the active rule set

bool ActiveRuleSet::allows(ListItem* item, ListItem* previous) const {
    beginItemVariables(sheet_, sheet_ ? sheet_->symbolTable : nullptr);
    bool allowed = true;
    for (SelectionRule* rule : rules_)
        if (!rule->test(sheet_, item, previous)) {
            allowed = false;
            // Leaves by break, not return, so that endItemVariables still pairs with the begin
            // above. One refusal is enough; an empty set allows the item.
            break;
        }
    endItemVariables();
    return allowed;
}

namespace {

void addEnabled(ActiveRuleSet& set, const RuleMap* map) {
    if (!map)
        return;
    for (size_t i = 0; i < map->size(); ++i)
        if (map->at(i)->enabled)
            set.add(map->at(i));
}

}  // namespace

// Collects the enabled rules of the game system, then those of the named master list, without
// creating either map. Null means that no rule applies, so callers must check for it. The set
// holds plain pointers and must not outlive the rules; a rule enabled later is not in it until it
// is built again.
std::unique_ptr<ActiveRuleSet> buildActiveRules(FileInfo* sheet, std::string_view masterListName) {
    auto set = std::make_unique<ActiveRuleSet>(sheet);
    if (sheet && sheet->gameSystem) {
        addEnabled(*set, sheet->gameSystem->rules);
        if (MasterList* master = findMasterList(sheet->gameSystem, masterListName))
            addEnabled(*set, master->rules);
    }
    if (set->empty())
        return nullptr;
    return set;
}

}  // namespace scrivan
