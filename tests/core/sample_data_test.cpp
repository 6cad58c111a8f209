// The packed sample game system (build tree "sample"): its data sheets load through the settings seed,
// its template and example characters read through the sheet reader, all without a single message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/numbers.h"
#include "base/settings.h"
#include "base/text.h"
#include "files/paths.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/data_sheet_reader.h"
#include "gamesystem/game_systems.h"
#include "items/item_symbols.h"
#include "items/option_application.h"
#include "items/option_values.h"
#include "rules/requirement_eval.h"
#include "rules/requirements.h"
#include "sheet/sheet_lookup.h"
#include "items/dialog_field_values.h"
#include "items/item_values.h"
#include "items/level_search.h"
#include "items/list_format.h"
#include "sheet/sheet_writer.h"
#include "sheet/game_system_records.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_records.h"
#include "support/scripted_host.h"

namespace scrivan::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSample = SCRIVAN_SAMPLE_DIR;

struct SeedValue {
    std::string section;
    std::string name;
    std::string value;
};

// The "name=value" lines of the settings seed with their "[section]"; ";" starts a comment line.
std::vector<SeedValue> readSettingsSeed(const fs::path& path) {
    std::vector<SeedValue> values;
    std::ifstream in(path);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            values.push_back({section, line.substr(0, eq), line.substr(eq + 1)});
    }
    return values;
}

std::string messageTexts(const ScriptedHost& host) {
    std::string all;
    for (const auto& m : host.messages)
        all += "[" + m.caption + "] " + m.text + "\n";
    for (const auto& m : host.systemBoxes)
        all += "[system " + m.caption + "] " + m.text + "\n";
    return all;
}

GameSystem* findGameSystem(std::string_view name) {
    for (GameSystem* g = allGameSystems(); g; g = g->next)
        if (equalsNoCase(g->name.view(), name))
            return g;
    return nullptr;
}

const ListItem* findChild(const ListItem* chain, std::string_view name) {
    for (const ListItem* i = chain; i; i = i->next)
        if (i->name == name)
            return i;
    return nullptr;
}

int countChain(const ListItem* chain) {
    int n = 0;
    for (const ListItem* i = chain; i; i = i->next)
        ++n;
    return n;
}

void collectOptionKinds(const OptionListNode* chain, std::set<int>& kinds, int& costModifierFolders) {
    for (const OptionListNode* n = chain; n; n = n->next) {
        if (n->isFolder()) {
            if (n->name == "Cost Modifiers")
                ++costModifierFolders;
            collectOptionKinds(n->children, kinds, costModifierFolders);
        } else {
            kinds.insert(n->kind);
        }
    }
}

// What a list total adds up from stored costs: items left out of the total add nothing, a sublist
// whose children's costs count separately adds its children's total as well.
double storedTotal(const ListItem* chain) {
    double total = 0;
    for (const ListItem* i = chain; i; i = i->next) {
        if (i->flags & ItemNotInTotal)
            continue;
        total += i->totalCost;
        if (i->kind == ItemSublist && (i->flags & ItemChildCostsSeparate))
            total += storedTotal(i->children);
    }
    return total;
}

class SampleData : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(kSample)) << kSample;
        previousStore_ = setSettingsStore(&store_);
        previousSource_ = sourceDirectory();
        setSourceDirectory(kSample.string());
        previousHooks_ = sheetReadHooks();
        installGameSystemHooks();
        for (const SeedValue& v : readSettingsSeed(kSample / "sample.ini"))
            store_.write(v.section, v.name, v.value);
    }
    void TearDown() override {
        freeAllGameSystems();
        sheetReadHooks() = previousHooks_;
        setSourceDirectory(previousSource_);
        setSettingsStore(previousStore_);
    }

    ScriptedHost host_;
    MemorySettingsStore store_;
    SettingsStore* previousStore_ = nullptr;
    std::string previousSource_;
    SheetReadHooks previousHooks_;
};

TEST_F(SampleData, SettingsSeedLoadsTheDataSheetsWithoutMessages) {
    loadStartupDataSheets();
    ASSERT_TRUE(host_.messages.empty() && host_.systemBoxes.empty()) << messageTexts(host_);

    GameSystem* dravik = findGameSystem("Dravik");
    ASSERT_NE(dravik, nullptr);
    std::set<std::string> loaded;
    for (const OpenDataSheet* d = dravik->dataSheets; d; d = d->next)
        loaded.insert(d->fileName);
    EXPECT_EQ(loaded, (std::set<std::string>{"dravik.mds", "dravik_gear.cds"}));
    EXPECT_EQ(dravik->level, 1);

    // Every master list came through the macros with its items.
    for (const char* name : {"Attributes", "Advantages", "Disadvantages", "Skills", "Spells", "Equipment"}) {
        const MasterList* list = findMasterList(dravik, name);
        ASSERT_NE(list, nullptr) << name;
        EXPECT_GT(countChain(list->items), 1) << name;
    }
    EXPECT_EQ(countChain(findMasterList(dravik, "Attributes")->items), 5);
    const ListItem* heft = findChild(findMasterList(dravik, "Attributes")->items, "Heft");
    ASSERT_NE(heft, nullptr);
    EXPECT_EQ(heft->variableName, "HFT");
    EXPECT_EQ(heft->formula, "(x-10)*8");
    EXPECT_NE(heft->notes.find("costs 48 marks"), std::string::npos) << heft->notes;

    // The gear sheet's "Lore Skills" joined the one of the macro data sheet.
    const ListItem* lore = findChild(findMasterList(dravik, "Skills")->items, "Lore Skills");
    ASSERT_NE(lore, nullptr);
    EXPECT_EQ(countChain(lore->children), 4);
    EXPECT_NE(findChild(lore->children, "River Signs"), nullptr);
    const ListItem* oldScript = findChild(lore->children, "Old Script");
    ASSERT_NE(oldScript, nullptr);
    EXPECT_EQ(oldScript->formula, "x*4");
    EXPECT_EQ(oldScript->itemClass, "WIT");

    // Every option kind is offered, and the folder named in both data sheets exists once.
    std::set<int> kinds;
    int costModifierFolders = 0;
    collectOptionKinds(dravik->optionLists, kinds, costModifierFolders);
    EXPECT_EQ(kinds, (std::set<int>{OptionAdj, OptionAuxCost, OptionAdjDistLevel, OptionAdjDistCost, OptionText,
                                    OptionExp, OptionFrac, OptionMult, OptionAdd, OptionPercent}));
    EXPECT_EQ(costModifierFolders, 1);

    const std::string* currency = findStringDef(dravik, "CurrencyName");
    ASSERT_NE(currency, nullptr);
    EXPECT_EQ(*currency, "groats");
    std::set<std::string> defined;
    for (const Definition* d = dravik->definitions; d; d = d->next) {
        EXPECT_NE(d->symbol, nullptr) << d->name;
        defined.insert(d->name);
    }
    EXPECT_EQ(defined.count("RankTitle(n)"), 1u);
    EXPECT_EQ(defined.count("CircleCost[3]"), 1u);
    EXPECT_EQ(defined.count("CarryBase"), 1u);
}

struct SheetCase {
    const char* file;
    int32_t kind;
};

// The portrait that the build embeds in the sheet's picture field.
fs::path portraitOf(std::string_view sheetFile) {
    fs::path stem = fs::path(sheetFile).stem();
    std::string who = stem == "dravik" ? "blank" : stem.string().substr(0, stem.string().find('_'));
    return fs::path("Pictures/Dravik") / ("portrait_" + who + ".png");
}

TEST_F(SampleData, TemplateAndExamplesReadWithoutMessages) {
    const SheetCase cases[] = {
        {"dravik.cst", FileCharacterTemplate},
        {"Examples/Dravik/tamsin_reedwater.chr", FileCharacterSheet},
        {"Examples/Dravik/osric_fenmoor.chr", FileCharacterSheet},
        {"Examples/Dravik/wenna_ash.chr", FileCharacterSheet},
    };
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.file);
        std::string gameSystem;
        EXPECT_EQ(getFileKind((kSample / c.file).string(), &gameSystem, 24, nullptr), c.kind);
        EXPECT_EQ(gameSystem, "Dravik");

        auto sheet = loadSheetFile(kSample / c.file);
        ASSERT_NE(sheet, nullptr) << messageTexts(host_);
        EXPECT_TRUE(host_.messages.empty() && host_.systemBoxes.empty()) << messageTexts(host_);
        EXPECT_EQ(sheet->dialogCount, 3);
        EXPECT_EQ(sheet->listCount, 5);
        EXPECT_EQ(sheet->windowMenuCount, 9);

        std::set<int> fieldKinds;
        std::vector<const ListWindow*> lists;
        for (int i = 0; i < sheet->listCount; ++i)
            lists.push_back(&sheet->lists[i]);
        for (int d = 0; d < sheet->dialogCount; ++d) {
            for (const DialogField* f = sheet->dialogs[d].fields; f; f = f->next) {
                fieldKinds.insert(f->kind);
                if (f->kind == FieldList && f->list)
                    lists.push_back(f->list);
                if (f->kind == FieldPicture) {
                    EXPECT_EQ(f->picture.raw.size(), fs::file_size(kSample / portraitOf(c.file)));
                }
            }
        }
        EXPECT_EQ(fieldKinds, (std::set<int>{FieldList, FieldFormula, FieldText, FieldCheckbox, FieldEditText,
                                             FieldGroupBox, FieldEditVar, FieldComboBox, FieldPicture, FieldButton,
                                             FieldBitmap}));
        // The stored list totals agree with the stored item costs (the hand-worked figures).
        for (const ListWindow* list : lists)
            EXPECT_NEAR(storedTotal(list->items), list->total, 1e-4) << list->name.view();
        host_.messages.clear();
    }
}

// Every column title of a list's header (and of each alternate format's) is a word of its own, and
// whatever a row shows stands in a header column of the same place, alignment and width: for the
// list's own format, its alternate formats, and the formats of its own and its master list's items;
// in the templates and the example characters alike.
TEST_F(SampleData, EveryListsRowsLineUpUnderItsHeader) {
    loadStartupDataSheets();
    GameSystem* system = findGameSystem("Dravik");
    ASSERT_NE(system, nullptr) << messageTexts(host_);
    for (const char* file : {"dravik.cst", "dravik_v2.cst", "Examples/Dravik/tamsin_reedwater.chr",
                             "Examples/Dravik/osric_fenmoor.chr", "Examples/Dravik/wenna_ash.chr"}) {
        SCOPED_TRACE(file);
        auto sheet = loadSheetFile(kSample / file);
        ASSERT_NE(sheet, nullptr) << messageTexts(host_);
        std::vector<ListWindow*> lists;
        for (int i = 0; i < sheet->listCount; ++i)
            lists.push_back(&sheet->lists[i]);
        for (int d = 0; d < sheet->dialogCount; ++d)
            for (const DialogField* f = sheet->dialogs[d].fields; f; f = f->next)
                if (f->kind == FieldList && f->list)
                    lists.push_back(f->list);
        for (ListWindow* list : lists) {
            std::vector<ListItem*> items;
            std::function<void(ListItem*)> collect = [&](ListItem* chain) {
                for (ListItem* i = chain; i; i = i->next) {
                    if (!i->isSublist())
                        items.push_back(i);
                    collect(i->children);
                }
            };
            collect(list->items);
            if (MasterList* master = findMasterList(system, list->category.view()))
                collect(master->items);
            ASSERT_FALSE(items.empty()) << list->name.view();
            for (int alternate = 0; alternate <= list->altFormats.count(); ++alternate) {
                const AltFormat* chosen = alternate ? list->altFormats.at(alternate - 1) : nullptr;
                std::string header = chosen ? chosen->header : list->header;
                SCOPED_TRACE(std::string(list->name.view()) + " " + (chosen ? chosen->name : "") + " " + header);
                ASSERT_FALSE(header.empty());
                auto titles = formatListLine(sheet.get(), system, nullptr, header, 0, 400, 1);
                for (const ListColumn& title : titles)
                    EXPECT_TRUE(!title.text.empty() && std::isupper(static_cast<unsigned char>(title.text[0])))
                        << "title '" << title.text << "'";
                for (ListItem* item : items) {
                    std::string format = chosen ? expandItemFormat(item, *list, alternate)
                                                : !item->format.empty() ? item->format : list->displayFormat;
                    for (const ListColumn& shown : formatListLine(sheet.get(), system, item, format, 0, 400, 1)) {
                        if (shown.text.empty())
                            continue;
                        bool under = std::any_of(titles.begin(), titles.end(), [&](const ListColumn& title) {
                            return title.x == shown.x && title.right == shown.right &&
                                   title.alignment == shown.alignment;
                        });
                        EXPECT_TRUE(under) << item->name << " '" << shown.text << "' at " << shown.x << "-"
                                           << shown.right << " in " << format;
                    }
                }
            }
        }
        host_.messages.clear();
    }
}

// What a formula reads for the variable: its value, or its bonus when the value is zero.
std::string readsAs(const FileInfo& sheet, std::string_view name) {
    Symbol* symbol = findItemSymbol(sheet.symbolTable, name);
    if (!symbol)
        return "(none)";
    TypedValue v = symbolValue(symbol);
    if (v.type == TypeString)
        return valueToText(v);
    return formatDouble(valueToDouble(v) == 0 ? symbolBonus(symbol) : valueToDouble(v));
}

// Every item of a sheet's lists and list fields with its level text, cost and total cost.
std::vector<std::string> itemCosts(const FileInfo& sheet) {
    std::vector<std::string> out;
    std::function<void(const ListItem*, const std::string&)> walk = [&](const ListItem* chain,
                                                                      const std::string& where) {
        for (const ListItem* i = chain; i; i = i->next) {
            out.push_back(where + "/" + i->name + " level " + i->levelText + " cost " + formatDouble(i->cost) +
                          " total " + formatDouble(i->totalCost));
            walk(i->children, where + "/" + i->name);
        }
    };
    for (int i = 0; i < sheet.listCount; ++i)
        walk(sheet.lists[i].items, std::string(sheet.lists[i].name.view()));
    for (int d = 0; d < sheet.dialogCount; ++d)
        for (const DialogField* f = sheet.dialogs[d].fields; f; f = f->next)
            if (f->kind == FieldList && f->list)
                walk(f->list->items, std::string(f->list->name.view()));
    return out;
}

// Opened with their data sheets and every item set through the item value engine, the template and
// the examples compute the figures worked out by hand in the sample's README.
TEST_F(SampleData, TheExamplesComputeTheirHandWorkedFigures) {
    struct Figures {
        const char* file;
        std::vector<std::pair<const char*, const char*>> values;
    };
    const char* const names[] = {"AttrCost", "AdvCost", "DisCost", "SkillCost", "SpellCost", "Budget",
                                 "Spent", "Unspent", "GearCost", "Purse", "Coins", "Load", "Burden",
                                 "Hale", "Pace", "Glow", "Composure", "Fortune", "Aura"};
    auto row = [&](std::vector<const char*> figures) {
        std::vector<std::pair<const char*, const char*>> out;
        for (size_t i = 0; i < figures.size(); ++i)
            out.emplace_back(names[i], figures[i]);
        return out;
    };
    std::vector<Figures> cases = {
        {"dravik.cst", row({"0", "0", "0", "0", "0", "120", "0", "120", "0", "40", "40", "0", "Unburdened",
                            "20", "5", "20", "20", "1", "1"})},
        {"Examples/Dravik/tamsin_reedwater.chr",
         row({"24", "49", "-19", "17", "0", "100", "71", "29", "22", "40", "18", "14", "Burdened", "21", "5.5",
              "18", "20", "3", "1"})},
        {"Examples/Dravik/osric_fenmoor.chr",
         row({"32", "31", "-17", "10", "23", "90", "79", "11", "20", "25", "5", "9", "Unburdened", "21", "5",
              "26", "24", "1", "2"})},
        {"Examples/Dravik/wenna_ash.chr",
         row({"8", "36", "-23", "14", "0", "60", "35", "25", "11", "30", "19", "10", "Unburdened", "26", "6",
              "16", "19", "4", "1"})},
    };
    // Osric's scores as bought: a formula reads what the level text holds, the bonuses his gifts give
    // come with "&".
    cases[2].values.insert(cases[2].values.end(), {{"HFT", "9"}, {"KNK", "10"}, {"WIT", "12"}, {"MTL", "11"},
                                                   {"GLM", "12"}, {"HERB", "1"}, {"TIDE", "2"}, {"OLDS", "1"},
                                                   {"TALK", "1"}});
    // The costs the files store are the README's item figures: read as stored first, then computed.
    std::map<std::string, std::vector<std::string>> stored;
    for (const Figures& c : cases) {
        auto sheet = loadSheetFile(kSample / c.file);
        ASSERT_NE(sheet, nullptr) << messageTexts(host_);
        stored[c.file] = itemCosts(*sheet);
    }
    installItemValueEngine();
    for (const Figures& c : cases) {
        SCOPED_TRACE(c.file);
        auto sheet = loadSheetFile(kSample / c.file);
        ASSERT_NE(sheet, nullptr) << messageTexts(host_);
        EXPECT_TRUE(host_.messages.empty() && host_.systemBoxes.empty()) << messageTexts(host_);
        for (const auto& [name, expected] : c.values)
            EXPECT_EQ(readsAs(*sheet, name), expected) << name;
        EXPECT_EQ(itemCosts(*sheet), stored[c.file]);
        sheet.reset();
        host_.messages.clear();
    }
}

// A field shows what its variable reads as in formulas: Load's formula is "0" and the gear gives it
// its load as a bonus, so the "Purse and Load" dialog shows the load that Burden, the print and the
// filters read.
TEST_F(SampleData, TheLoadFieldShowsTheLoadTheFormulasRead) {
    installItemValueEngine();
    for (auto [file, load] : {std::pair{"dravik.cst", "0"}, {"Examples/Dravik/tamsin_reedwater.chr", "14"},
                              {"Examples/Dravik/osric_fenmoor.chr", "9"}, {"Examples/Dravik/wenna_ash.chr", "10"}}) {
        SCOPED_TRACE(file);
        auto sheet = loadSheetFile(kSample / file);
        ASSERT_NE(sheet, nullptr) << messageTexts(host_);
        const DialogField* field = nullptr;
        for (int d = 0; d < sheet->dialogCount; ++d)
            for (const DialogField* f = sheet->dialogs[d].fields; f; f = f->next)
                if (f->name == "Load")
                    field = f;
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(formatFieldValue(sheet.get(), *field), load);
        EXPECT_EQ(readsAs(*sheet, "Load"), load);
    }
}

void collectChoices(const OptionListNode* chain, std::vector<std::string>& out) {
    for (const OptionListNode* n = chain; n; n = n->next) {
        collectChoices(n->children, out);
        if (n->value.starts_with("?:"))
            out.push_back(n->value);
    }
}

void collectChoices(const ListItem* chain, std::vector<std::string>& out) {
    for (const ListItem* i = chain; i; i = i->next) {
        collectChoices(i->children, out);
        for (const ItemOption* o = i->options; o; o = o->next)
            if (o->value.starts_with("?:"))
                out.push_back(o->value);
    }
}

// A choice holds as many choices as it has ";" and no empty one: stepping through every choice of
// the sample lands only on real entries.
TEST_F(SampleData, EveryChoiceStepsThroughRealEntriesOnly) {
    loadStartupDataSheets();
    GameSystem* dravik = findGameSystem("Dravik");
    ASSERT_NE(dravik, nullptr);
    std::vector<std::string> choices;
    collectChoices(dravik->optionLists, choices);
    for (const MasterList* list = dravik->masterLists; list; list = list->next)
        collectChoices(list->items, choices);
    for (const char* file : {"Examples/Dravik/tamsin_reedwater.chr", "Examples/Dravik/osric_fenmoor.chr",
                             "Examples/Dravik/wenna_ash.chr"}) {
        auto sheet = loadSheetFile(kSample / file);
        ASSERT_NE(sheet, nullptr) << messageTexts(host_);
        for (int i = 0; i < sheet->listCount; ++i)
            collectChoices(sheet->lists[i].items, choices);
    }
    EXPECT_GE(choices.size(), 10u);
    for (const std::string& choice : choices) {
        SCOPED_TRACE(choice);
        auto entries = decodeChoiceEntries(choice);
        ASSERT_TRUE(entries);
        std::string value = choice;
        for (size_t step = 0; step <= entries->size(); ++step) {
            std::string decoded;
            int count = 0;
            ASSERT_EQ(decodeOptionValue(nullptr, OptionMult, "", value, &decoded, 512, nullptr, 0, nullptr, &count), 1);
            EXPECT_EQ(count, static_cast<int>(entries->size()));
            EXPECT_FALSE(decoded.empty()) << value;
            std::string next;
            stepOptionValue(nullptr, nullptr, nullptr, OptionMult, "", 1, value, next, 512);
            value = next;
        }
    }
    EXPECT_TRUE(host_.messages.empty()) << messageTexts(host_);
}

// An item's level text holds what was bought and its evaluated level adds the bonus its variable
// holds: Osric's Knack is stored as 10 and shows 11 (1 from Quick Hands), the Lore skills show their
// category bonus. Requirements compare the evaluated levels, and every requirement of his holds.
TEST_F(SampleData, OsricsLevelsAreBoughtScoresRaisedByTheirBonusesAndHisRequirementsHold) {
    installItemValueEngine();
    auto sheet = loadSheetFile(kSample / "Examples/Dravik/osric_fenmoor.chr");
    ASSERT_NE(sheet, nullptr) << messageTexts(host_);
    struct Level {
        const char* list;
        const char* item;
        const char* text;
        const char* level;
    };
    for (const Level& l : {Level{"Attributes", "Heft", "9", "9"}, Level{"Attributes", "Knack", "10", "11"},
                           Level{"Attributes", "Wit", "12", "12"}, Level{"Attributes", "Mettle", "11", "12"},
                           Level{"Attributes", "Glimmer", "12", "13"}, Level{"Skills", "Herb Lore", "1", "2"},
                           Level{"Skills", "Tide Lore", "2", "3"}, Level{"Skills", "Old Script", "1", "2"},
                           Level{"Skills", "Fast Talk", "1", "1"}, Level{"Spells", "Kindle", "2", "2"}}) {
        ListWindow* list = findList(sheet.get(), l.list);
        ASSERT_NE(list, nullptr) << l.list;
        ListItem* item = findItem(list->items, l.item);
        ASSERT_NE(item, nullptr) << l.item;
        EXPECT_EQ(item->levelText, l.text) << l.item;
        EXPECT_EQ(valueToText(item->level), l.level) << l.item;
    }
    for (auto [text, holds] : {std::pair{"Attributes:Knack>11", false}, {"Attributes:Knack>=11", true},
                               {"Attributes:Glimmer>13", false}, {"Attributes:Glimmer=13", true},
                               {"Skills:Tide Lore>=3", true}, {"Skills:Herb Lore>2", false}}) {
        PrereqElement element;
        ASSERT_TRUE(parsePrereq(sheet.get(), text, 0, element)) << text;
        EXPECT_EQ(prereqSatisfied(element, sheet.get(), nullptr, nullptr), holds) << text;
    }
    int withRequirements = 0;
    std::vector<ListWindow*> lists;
    for (int i = 0; i < sheet->listCount; ++i)
        lists.push_back(&sheet->lists[i]);
    lists.push_back(findList(sheet.get(), "Attributes"));
    for (ListWindow* list : lists)
        for (ListItem* item = list->items; item; item = item->next)
            if (!item->requirements.empty()) {
                ++withRequirements;
                EXPECT_TRUE(requirementsMet(sheet.get(), list, item, false, false)) << item->name;
            }
    EXPECT_EQ(withRequirements, 9);
    EXPECT_TRUE(host_.messages.empty()) << messageTexts(host_);
}

TEST_F(SampleData, DataSheetsAndIncludeFileAreRecognised) {
    std::string gameSystem;
    EXPECT_EQ(getFileKind((kSample / "dravik.mds").string(), &gameSystem, 24, nullptr), FileMacroDataSheet);
    EXPECT_EQ(gameSystem, "Dravik");
    EXPECT_EQ(getFileKind((kSample / "dravik_gear.cds").string(), &gameSystem, 24, nullptr), FileDataSheet);
    EXPECT_EQ(getFileKind((kSample / "dravik_macros.inc").string(), nullptr, 0, nullptr), FileIncludeOrText);
    EXPECT_TRUE(host_.messages.empty()) << messageTexts(host_);
}

}  // namespace
}  // namespace scrivan::test

namespace scrivan::test {
namespace {

// Each item of the sheet's lists (the attribute list field included) that has a level variable,
// with its level text and evaluated level.
std::vector<std::string> levelsOf(FileInfo& sheet) {
    std::vector<std::string> out;
    std::vector<ListWindow*> lists;
    for (int i = 0; i < sheet.listCount; ++i)
        lists.push_back(&sheet.lists[i]);
    lists.push_back(findList(&sheet, "Attributes"));
    for (ListWindow* list : lists)
        for (ListItem* item = list->items; item; item = item->next)
            if (item->levelVariable)
                out.push_back(item->name + " " + item->levelText + " " + valueToText(item->level) + " " +
                              formatDouble(item->cost));
    return out;
}

// A level that a search finds or a step reaches is put back in the level text's own terms: on a sheet
// whose levels carry bonuses (Osric's attributes and Lore skills), searching for the present cost,
// snapping to the nearest valid level and stepping up and down again, repeated, move no level, and
// the sheet saved and read again shows the same levels.
TEST_F(SampleData, RepeatedLevelSearchesOnLevelsWithBonusesLeaveEveryLevelWhereItWas) {
    installItemValueEngine();
    auto sheet = loadSheetFile(kSample / "Examples/Dravik/osric_fenmoor.chr");
    ASSERT_NE(sheet, nullptr) << messageTexts(host_);
    const std::vector<std::string> before = levelsOf(*sheet);
    ASSERT_NE(std::find(before.begin(), before.end(), "Knack 10 11 0"), before.end()) << ::testing::PrintToString(before);
    std::vector<ListWindow*> lists;
    for (int i = 0; i < sheet->listCount; ++i)
        lists.push_back(&sheet->lists[i]);
    lists.push_back(findList(sheet.get(), "Attributes"));
    for (int round = 0; round < 3; ++round) {
        for (ListWindow* list : lists) {
            for (ListItem* item = list->items; item; item = item->next) {
                if (!item->levelVariable || item->levelText.empty())
                    continue;
                SCOPED_TRACE(item->name);
                std::string found;
                ASSERT_EQ(findLevelForCost(item, found), 1);
                EXPECT_EQ(found, item->levelText);
                setFoundLevel(item->levelVariable, item, found);
                if (!item->checkExpression.empty())
                    EXPECT_EQ(snapToValidLevel(item->levelVariable, item), 1);
                // Add 1 and Subtract 1 as the list window steps: quietly, the level value following.
                for (int direction : {1, -1}) {
                    int next = nextValidLevel(sheet.get(), item, static_cast<int>(levelTextLevel(item)), direction);
                    uint32_t quiet = item->flags & ItemQuiet;
                    item->flags |= ItemQuiet;
                    ASSERT_EQ(setItemLevelText(sheet.get(), list, item, std::to_string(next), true, true), 1);
                    item->flags = (item->flags & ~ItemQuiet) | quiet;
                    item->levelValue = static_cast<float>(next);
                }
                int down = static_cast<int>(levelTextLevel(item));
                float cost = 0;
                int evaluated = down + floatToInt(symbolBonus(item->levelVariable));
                ASSERT_EQ(costForLevel(sheet.get(), item, evaluated, &cost), 1);
                EXPECT_EQ(cost, item->cost);
            }
        }
        EXPECT_EQ(levelsOf(*sheet), before) << "round " << round;
    }
    fs::path saved = fs::temp_directory_path() / ("scrivan_levels_" + std::to_string(::getpid()) + ".chr");
    ASSERT_TRUE(saveSheet(*sheet, saved.string()));
    sheet.reset();
    auto reread = loadSheetFile(saved);
    ASSERT_NE(reread, nullptr) << messageTexts(host_);
    EXPECT_EQ(levelsOf(*reread), before);
    reread.reset();
    fs::remove(saved);
    EXPECT_TRUE(host_.messages.empty()) << messageTexts(host_);
}

}  // namespace
}  // namespace scrivan::test
