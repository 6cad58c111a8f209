// The item value engine: an item's variables bound into the sheet's table, its value set from a
// text and checked (asking the user when it fails), its effects applied and removed in pairs, its
// cost and total kept in step with its variables, and item costs summed into sublist and list totals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formula/typed_value.h"

namespace scrivan {

struct FileInfo;
struct HostWindow;
struct ListItem;
struct ListWindow;
struct Symbol;
struct SymbolTable;

// Run-time bits of the item flag words that no keyword sets (the others are in the records).
constexpr uint32_t ItemQuiet = 1u << 3;          // flags: the program sets the level (ItemApplyingLevel)
constexpr uint32_t ItemSnapped = 1u << 4;        // flags: the level came from findNearestValidLevel
constexpr uint32_t ItemDefaultBound = 1u << 6;   // flags2: the variables are bound for the default form
constexpr uint32_t ItemEffectsApplied = 1u << 17;  // flags2: the effects stand applied (see applyItemAdjustments)

// The variable names the engine builds, in characters (the formulas it builds grow as needed).
constexpr size_t MaxVariableNameChars = 129;
constexpr int MaxUniqueVariableSuffix = 31999;

// Whether setting the level text again would change nothing: the item is bound at that text, its
// effects stand and none of them is applied at its cost. Putting such a level in again would only
// take the effects back and apply them again, each a change pass nested inside the pass that is
// running, and a variable that the item both reads and adjusts would then start passes within passes
// until the engine's nesting bound drops a change and leaves dependants computed from a value that
// no longer stands.
bool levelStands(const ListItem* item, std::string_view level);

// The cost formula the item uses: its default formula when it is default-based, else its formula.
const std::string& itemCostFormula(const ListItem& item);

// Sets the item's value from a formula text (empty: "0"). With applyEffects the effects standing
// for the old value are removed first and a second check may refuse the value after the effects
// moved it; the effects are applied for the new value in every case. With checkFirst the value is
// tested before anything changes. 1 when the value stands, 0 when it was refused (everything put
// back) or cannot be compiled (reported).
int setItemLevel(FileInfo* sheet, ListWindow* list, ListItem* item, std::string_view text, bool applyEffects,
                 bool checkFirst);

// setItemLevel that, when the value stands, makes the text the item's level text; a refused value
// leaves the level text (and everything else) as it was.
int setItemLevelText(FileInfo* sheet, ListWindow* list, ListItem* item, std::string_view text, bool applyEffects,
                     bool checkFirst);

// (Re)defines the item's level and cost variables from the text. 1, or 0 after an expression error.
int bindItemVariables(FileInfo* sheet, ListWindow* list, ListItem* item, std::string_view text);

// 1 the value passes, 0 it fails (the failing option check's message into message when given), -1 an
// expression cannot be evaluated (reported). A null value text passes.
int runCheckExpressions(FileInfo* sheet, ListItem* item, const std::string* valueText, std::string* message);
// 1 accepted, 0 refused; failed (when given) is set when the checks failed, accepted or not.
int confirmItemValue(FileInfo* sheet, ListWindow* list, ListItem* item, std::string_view valueText, bool* failed);
// The "Unacceptable Value" box: 1 OK, 2 Cancel; 1 without a box for a text already accepted for the item.
int askUnacceptableValue(HostWindow* owner, ListItem* item, std::string_view message, bool refused);
// Forgets the accepted texts (the program keeps them for its run).
void resetAcceptedValues();
bool badValueRefused(const ListItem* item);
// A text beginning "$" is a formula (placeholders and option references put in, evaluated); other
// texts come back unchanged.
std::string evalMessageText(FileInfo* sheet, ListItem* item, std::string_view text, std::string_view valueText);
// The item placeholders &x, x, d and c of a formula put in, into a text that grows as needed. 1, or 0
// when the cost formula fails (reported; the output then holds the engine's error text).
int substituteItemFormula(FileInfo* sheet, ListItem* item, std::string& output, std::string_view valueText,
                          std::string_view formula);

void computeItemValue(ListItem* item);
// The evaluated level in the level text's own terms: the level less its variable's bonus. Levels
// that searches and steps find are of this kind, so that putting one back as the level text leaves
// the item where it was.
double levelTextLevel(const ListItem* item);
// True when the text names nothing but the value "x" (put in for it before evaluation) and the
// words and, or, not, mod: numbers and operators only, which read no variable and no total.
bool namesOnlyItsValue(std::string_view text);
// True when the item's checks (its own, its options' and its parents' options') read nothing but its value.
bool checksReadOnlyTheirValue(const ListItem* item);
void recheckItem(FileInfo* sheet, ListItem* item);
void redrawItem(ListItem* item);
void updateItemTotals(ListItem* item);
// While one lives, updateItemTotals leaves the totals of whole lists for later: when the outermost
// batch ends, each list it met is totalled once (sublists are still totalled at once). The lists
// must outlive the batch, as a sheet's lists do.
class ListTotalsBatch {
public:
    ListTotalsBatch();
    ~ListTotalsBatch();
    // Totals the lists waiting now (before a formula that may read their totals is evaluated).
    static void flush();
    // The list's total at once without a batch; while one lives, when the outermost one ends.
    static void totalLater(FileInfo* sheet, ListWindow* list);
    ListTotalsBatch(const ListTotalsBatch&) = delete;
    ListTotalsBatch& operator=(const ListTotalsBatch&) = delete;
};
void computeListTotal(FileInfo* sheet, ListWindow* list);
void computeSublistTotal(ListItem* sublist);

// The change callbacks of the item's two symbols (the data is the item).
void itemVariableChanged(Symbol* symbol, void* item);
void costVariableChanged(Symbol* symbol, void* item);

// Sets again the items of the chain that refer to the changed item.
void refreshReferringItems(FileInfo* sheet, ListWindow* list, ListItem* chain, ListItem* changed, bool flag);
// True when the item's default names the changed item (by variable name or by "cat:" category).
bool defaultRefersTo(const ListItem* changed, ListItem* item);
// The name the item's level variable is bound under when it is free: its variable name, or
// "_default_" and it for an item in its default form that asks for that.
std::string itemVariableBindingName(const ListItem& item);
// Among the items of the sheet that want the variable name, the first in the sheet's order (the
// order a file keeps, and reading binds) takes it, with any bonus it holds; the item that had it
// takes the next free name. Nothing unless two items of the sheet have wanted the name.
void settleVariableName(FileInfo* sheet, const std::string& name);
// The first free variable name: the name, or the name and a number. Empty when none is free.
std::string uniqueVariableName(SymbolTable* table, std::string_view name, size_t size = MaxVariableNameChars + 1);

// Applies (add) or removes the item's options, adjustment text and category bonuses. Effects are kept
// in pairs: applying records the level and cost they were applied at and removing takes back exactly
// those (an item whose effects do not stand is left alone; applying over standing effects removes
// them first). The level and cost given are used for applying.
void applyItemAdjustments(FileInfo* sheet, ListWindow* list, ListItem* item, bool add, const TypedValue& level,
                          float cost, bool quiet);
// Forgets what the engine keeps for an item whose effects were removed and that is being freed.
void forgetItemEffects(ListItem* item);
// How many items the engine keeps a side record for (applied effects, bound text, a text level).
size_t itemValueRecordCount();

// Services of the interface that the engine calls; each may be null (its step does nothing).
struct ItemDisplayHooks {
    // Invalidates the item's list-box row when the item is shown.
    void (*redrawRow)(ListItem* item) = nullptr;
    // Repaints the total line of a list window that is shown.
    void (*invalidateListFooter)(ListWindow* list) = nullptr;
    // The warning beep of a refused value under "NoBadValueDlg".
    void (*warningBeep)() = nullptr;
};
// Installs the hooks (copied); returns the previous set.
ItemDisplayHooks setItemDisplayHooks(const ItemDisplayHooks& hooks);
const ItemDisplayHooks& itemDisplayHooks();

// The services of the item value engine that requirements use: the item's own check expressions
// for its level and the evaluation of "$" messages. Until the engine installs them, requirementsMet
// has no item check to run and "$" list messages are evaluated as plain formulas.
struct ItemCheckServices {
    // 1 the value passes, 0 it fails, -1 an expression could not be evaluated.
    int (*runCheckExpressions)(FileInfo* sheet, ListItem* item, std::string_view valueText) = nullptr;
    std::string (*evalMessageText)(FileInfo* sheet, ListItem* item, std::string_view text,
                                   std::string_view valueText) = nullptr;
};
// Installed by installItemValueEngine; requirements read them through the accessor.
void setItemCheckServices(const ItemCheckServices& services);
const ItemCheckServices& itemCheckServices();

// Installs the engine into the sheet reader (each item set to its stored level, checks re-run,
// list totals computed, costs recomputed after options) and into the cost recomputation of sublists.
void installItemValueEngine();

}  // namespace scrivan
