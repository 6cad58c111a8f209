// Fuzz target: random requirement texts parsed, written back and evaluated against a small sheet
// (met, allowed, unsatisfied elements), and random rule files read into a game system, their rules
// applied to items and the file updated in place. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/host.h"
#include "base/message_style.h"
#include "formula/symbol_table.h"
#include "items/builtins_items.h"
#include "rules/requirement_eval.h"
#include "rules/requirements.h"
#include "rules/rules_file.h"
#include "rules/selection_rules.h"
#include "sheet/game_system_records.h"
#include "sheet/records.h"
#include "sheet/sheet_records.h"

namespace {

using namespace scrivan;

// Longer inputs add nothing but time.
constexpr size_t MaxInputBytes = 8192;

// Dialogs answer at once, whatever buttons they offer, so a message raised during a run cannot
// stall it.
class QuietHost final : public Host {
public:
    int runMessageDialog(const MessageRequest&) override { return ResultOk; }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
    bool openWithDesktop(const std::string&) override { return false; }
    void setWaitCursor(bool) override {}
    FileChoice chooseFile(const FileDialogRequest&) override { return {}; }
    bool showHelp(const std::string&, const std::string&) override { return false; }
};

// The item is allocated with new and handed over as a raw pointer; the caller links it into a list
// or keeps it.
ListItem* item(const char* name, float value, const char* category, const char* id = "") {
    auto* made = new ListItem;
    made->name = name;
    made->totalCost = value;
    made->category = category;
    made->dataSheetId = id;
    return made;
}

// Puts the items in the order given. The tail points at the link to fill next, first the head
// itself and then each item's own next, so the first item needs no special case. An empty list
// leaves the head untouched.
void chain(ListItem*& head, std::initializer_list<ListItem*> items) {
    ListItem** tail = &head;
    for (ListItem* one : items) {
        *tail = one;
        tail = &one->next;
    }
}

// The sheet and game system that all runs share. The sheet points at the system beside it, so a
// World must stay where it was built. Whatever a run adds to the system it has to take out again,
// or later inputs would depend on earlier ones.
struct World {
    FileInfo sheet;
    GameSystem system;
    ListItem* tested = nullptr;
    ListItem* newcomer = nullptr;
    MasterList* baseMasters = nullptr;

    World() {
        sheet.symbolTable = newSymbolTable();
        defineVariable(sheet.symbolTable, "ST", "12", nullptr, nullptr, nullptr);
        sheet.listCount = 2;
        sheet.lists[0].name = "Skills";
        sheet.lists[1].name = "Gear";
        ListItem* magic = item("Magic", 0, "");
        magic->kind = ItemSublist;
        chain(magic->children, {item("Fire", 4, "Magic", "CORE"), item("Ice", 1, "Magic;Combat")});
        // Two items share the name Sword, with values 3 and 2, and only the first has an id, so
        // lookups by name meet a duplicate.
        chain(sheet.lists[0].items, {item("Sword", 3, "Combat", "CORE"), item("Sword", 2, "Combat"),
                                     item("Lore", 2, "Knowledge;*Hidden"), magic});
        ListItem* holder = item("Holder", 1, "");
        // The last part names Axe, which is also the name of the newcomer offered in
        // fuzzRequirement.
        holder->requirements = "!#2,Skills:Combat|!Axe";
        chain(sheet.lists[1].items, {item("Rope", 1, "Gear"), holder});
        sheet.dialogCount = 1;
        sheet.dialogs[0].name = "Main";
        auto* combo = new DialogField;
        combo->kind = FieldComboBox;
        combo->name = "Race";
        combo->comboEntries = "Dwarf;1;Elf;2;";
        sheet.dialogs[0].fields = combo;
        // These two are linked into no list; fuzzRequirement passes them by pointer.
        tested = item("Tested", 0, "Combat");
        newcomer = item("Axe", 1, "Combat");
        system.name = "Fuzz";
        auto* master = new MasterList;
        master->name = "Skills";
        system.masterLists = master;
        baseMasters = master;
        sheet.gameSystem = &system;
    }
};

// Built on the first call, which comes after the target has installed the host and the item
// built-ins.
World& world() {
    static World instance;
    return instance;
}

// Takes the text two ways: as the requirements of one item, evaluated against the sheet, and
// element by element through the parser and the formatter. No result is compared; the calls only
// have to finish cleanly.
void fuzzRequirement(std::string_view text) {
    World& w = world();
    w.tested->requirements = std::string(text);
    ListWindow* skills = &w.sheet.lists[0];
    requirementsMet(&w.sheet, skills, w.tested, true, true);
    requirementsAllowItem(&w.sheet, skills, w.tested, w.newcomer);
    // The chain handed back belongs to the caller; without the free below, a run with failing
    // elements would leak.
    PrereqElement* failing = nullptr;
    unsatisfiedPrereqs(&w.sheet, skills, w.tested, failing);
    freePrereqChain(failing);

    PrereqElement element;
    std::optional<size_t> position = 0;
    // Each parse starts where the last one stopped, and an empty position ends the loop. A parser
    // that returned its own start would never leave it, which shows up as a hang.
    while (position && *position < text.size()) {
        position = parsePrereq(&w.sheet, text, *position, element);
        std::string written;
        if (position && formatPrereq(element, written, MaxPrereqElementChars + 1)) {
            PrereqElement again;
            parsePrereq(&w.sheet, written, 0, again);
        }
    }
}

void fuzzRuleFile(std::string_view text) {
    World& w = world();
    ProfileFile file = ProfileFile::parse(text);
    readRuleFile(w.system, file, "fuzz.rules");
    // Rules are switched on whatever the file said, so that disabled ones do not drop out of the
    // checks below.
    for (size_t i = 0; w.system.rules && i < w.system.rules->size(); ++i)
        w.system.rules->at(i)->enabled = true;
    for (MasterList* master = w.system.masterLists; master; master = master->next)
        for (size_t i = 0; master->rules && i < master->rules->size(); ++i) {
            master->rules->at(i)->enabled = true;
            master->rules->at(i)->setChecked(true);
        }
    // Walks the top level of Skills only, handing each item the one before it, null for the first.
    // The active rules are released with this block, before the maps are freed below.
    if (auto rules = buildActiveRules(&w.sheet, "Skills")) {
        ListItem* previous = nullptr;
        for (ListItem* one = w.sheet.lists[0].items; one; previous = one, one = one->next)
            rules->allows(one, previous);
        std::vector<std::string> names;
        sortedCategoryNames(w.sheet.lists[0].items, names, rules.get());
    }
    std::vector<std::string> sections = file.sectionNames();
    if (!sections.empty())
        file.setValue(sections.back(), "Value", "1");
    ProfileFile::parse(file.serialize());

    // The rules are freed while all the master lists are still linked. Then the lists after the
    // base one are cut off and deleted, leaving Skills alone for the next input.
    freeRuleMaps(w.system);
    MasterList* extra = w.baseMasters->next;
    w.baseMasters->next = nullptr;
    while (extra) {
        MasterList* next = extra->next;
        delete extra;
        extra = next;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietHost host;
    static bool installed = [] {
        setHost(&host);
        installItemBuiltins();
        return true;
    }();
    (void)installed;
    // The first byte only picks the path, so an empty input has nothing to choose with, and a
    // single byte gives an empty text. Bit 0 decides: '1' (0x31) reads a rule file, '0' (0x30) a
    // requirement.
    if (size == 0 || size > MaxInputBytes)
        return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        fuzzRuleFile(text);
    else
        fuzzRequirement(text);
    return 0;
}
