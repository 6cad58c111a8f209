// Fuzz target of the script interpreter. Input: a mode byte, then an include file's text and a script
// text separated by the first "\n%%\n" (no separator: no include file). The script runs on a small
// sheet with lists, a sublist and a dialog of every field kind a script sets, after a subroutine is
// defined, with the include file beside it as "fuzz.inc": mode 0 as a sheet script, 1 with an item
// current, 2 as a script file (a header put in front) through the script-file runner, 3 as a
// conversion from the sheet into a second one. The sheets' game system has master lists (an item
// with options, a sublist, a whole-list sublist) and an option list, all of one loaded data sheet
// ("fuzz.mds", made anew for every run), so that add, option, the list blocks and the copies find what
// they look for and the purges free what a walk stands on. The host
// answers every message with its default button; the cancel poll cancels after a budget of polls,
// which bounds every run. Any text must end with a message or run: no crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "base/host.h"
#include "base/message_style.h"
#include "core_services.h"
#include "files/paths.h"
#include "format/block_container.h"
#include "gamesystem/game_systems.h"
#include "sheet/game_system_records.h"
#include "script/run_state.h"
#include "script/script_host.h"
#include "script/script_runs.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_reader.h"

namespace {

using namespace scrivan;

class QuietHost final : public Host {
public:
    int runMessageDialog(const MessageRequest& request) override { return defaultButtonOf(request.style); }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
};

constexpr std::string_view SheetText = R"("Character Sheet file v. 1"
version 244
gamesystem Fuzz
define
  var Budget "100"
  var Wit "12"
end
dialog Main 200 100
  edittext "Osric" 5 5 50 12 Name
  editvar "10" 5 20 30 12 Level
  checkbox "Hero?" 5 35 30 12 Hero 1
  combobox "1" 5 50 50 12 Kin "Elf;1;Dwarf;2;"
  formula "Wit * 2" 5 65 20 10 right Doubled
  picture "Portrait" 60 5 40 40 4 "PICT"
end
list Skills
  catname Skills
  maxitems 8
  var SkillTotal 0
  item "Tide Lore"
    varname tide
    level "2"
    formula "x * 2"
  sublist Crafts
    memlist
      item Lampwright
        varname lamp
        level "3"
        formula "x"
    end
  item Sling
    varname sling
    level "1"
    formula "x"
end
list Gear
  catname Gear
  var GearCost 0
end
end
)";

// The subroutine every run may call, and the include file every run may include.
constexpr std::string_view Prelude = "sub fz(a, b) { if (a > b) return a; endif return b; }\n";

constexpr int PollBudget = 400;
int pollsLeft = 0;

const std::filesystem::path& folder() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("scrivan_fuzz_script_" + std::to_string(::getpid()));
    return path;
}

void writeFile(const std::string& name, std::string_view text) {
    std::ofstream out(folder() / name, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The tag of the data sheet "fuzz.mds" that every master item and option-list node comes from, so
// that purgedatasheet and purgedatasheetitems free them while a walk stands on them.
constexpr int32_t FuzzTag = 7;

ListItem* masterItem(std::string_view name, int32_t kind, std::string_view level, std::string_view formula) {
    auto* item = new ListItem;
    item->name = std::string(name);
    item->kind = kind;
    item->levelText = std::string(level);
    item->formula = std::string(formula);
    item->dataSheetTag = FuzzTag;
    if (!level.empty())
        item->variableName = "v" + std::string(name.substr(0, 3));
    return item;
}

ItemOption* option(int32_t kind, std::string_view name, std::string_view text, std::string_view value) {
    auto* o = new ItemOption;
    o->kind = kind;
    o->name = std::string(name);
    o->text = std::string(text);
    o->value = std::string(value);
    return o;
}

MasterList* masterList(GameSystem& gs, const char* name) {
    MasterList** link = &gs.masterLists;
    for (; *link; link = &(*link)->next)
        if ((*link)->name == name)
            return *link;
    *link = new MasterList;
    (*link)->name = name;
    return *link;
}

// The game system "Fuzz" with the master lists Skills and Gear and one option list, all from the
// data sheet "fuzz.mds". A run may purge or unload that data sheet: each run starts from them anew.
GameSystem* fuzzGameSystem() {
    static GameSystem* system = getGameSystem("Fuzz", allGameSystems());
    if (!system)
        return system;
    GameSystem& gs = *system;
    removeDataSheetContents(gs, FuzzTag);
    if (!findOpenDataSheetByTag(&gs, FuzzTag))
        registerOpenDataSheet("Fuzz", (folder() / "fuzz.mds").string(), FuzzTag, "", 1);
    MasterList* skills = masterList(gs, "Skills");
    ListItem* tide = masterItem("Tide Lore", ItemPlain, "1", "x * 2");
    tide->checkExpression = "x>=1 and x<=6";
    tide->adjustments = "Wit+x";
    tide->options = option(OptionAdd, "Extra", "", "+2");
    tide->options->next = option(OptionAdd, "Spare", "", "+1");
    ListItem* crafts = masterItem("Crafts", ItemSublist, "", "");
    crafts->children = masterItem("Lampwright", ItemPlain, "1", "x");
    crafts->children->parent = crafts;
    tide->next = crafts;
    crafts->next = masterItem("Sling", ItemPlain, "", "");
    crafts->next->cost = 3;
    crafts->next->next = skills->items;
    skills->items = tide;
    MasterList* gear = masterList(gs, "Gear");
    ListItem* pack = masterItem("Pack", ItemSublist, "", "");
    pack->flags2 |= ItemAddWholeList;
    pack->cost = 2;
    pack->next = masterItem("Rope", ItemPlain, "", "");
    pack->next->lookupArray = "$short;1;long;3;";
    pack->next->next = gear->items;
    gear->items = pack;
    auto* node = new OptionListNode;
    node->kind = OptionAdjDistLevel;
    node->name = "Share";
    node->text = "Wit+x";
    node->value = "0";
    node->dataSheetTag = FuzzTag;
    auto* choice = new OptionListNode;
    choice->kind = OptionText;
    choice->name = "Mark";
    choice->value = "?:1;On,1;Off,0";
    choice->dataSheetTag = FuzzTag;
    node->next = choice;
    choice->next = gs.optionLists;
    gs.optionLists = node;
    return system;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietHost host;
    static bool installed = [] {
        setHost(&host);
        installCoreServices();
        std::filesystem::create_directories(folder());
        setSourceDirectory(folder().string());
        scriptHostHooks().pumpEvents = [] { return --pollsLeft < 0; };
        return true;
    }();
    (void)installed;
    if (size == 0)
        return 0;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string_view included;
    std::string_view script = input;
    if (size_t split = input.find("\n%%\n"); split != std::string_view::npos) {
        included = input.substr(0, split);
        script = input.substr(split + 4);
    }
    writeFile("fuzz.inc", included);
    auto sheet = loadSheetBytes(packBlocks(SheetText), "fuzz.chr");
    if (!sheet)
        return 0;
    GameSystem* system = fuzzGameSystem();
    sheet->gameSystem = system;
    pollsLeft = PollBudget;
    std::string text = std::string(Prelude) + std::string(script);
    switch (data[0] % 4) {
    case 0:
        runSheetScript(sheet.get(), nullptr, "fuzz.scp", text);
        break;
    case 1: {
        ListItem* item = findItem(sheet->lists[0].items, "Lampwright");
        runSheetScript(sheet.get(), item, "fuzz.scp", text);
        break;
    }
    case 2:
        writeFile("fuzz.scp", "\"Conversion script v. 1\" gamesystem Fuzz Fuzz\n" + text);
        runScriptFile(sheet.get(), "fuzz.scp", 0);
        break;
    default: {
        auto converted = loadSheetBytes(packBlocks(SheetText), "new.chr");
        if (!converted)
            return 0;
        converted->gameSystem = system;
        writeFile("fuzz.scp", "\"Conversion script v. 1\" gamesystem Fuzz Fuzz\n" + text);
        runConversionScript(sheet.get(), converted.get(), "fuzz.scp", true, nullptr, 1);
        break;
    }
    }
    if (runState().runCount != 0)
        __builtin_trap();
    return 0;
}
