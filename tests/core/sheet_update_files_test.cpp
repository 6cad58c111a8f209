// The files behind an update: a sheet saved while a data sheet is out keeps only its own
// definitions, and an update hands back those an earlier save took; the data sheets a sheet names
// follow where its masters now are; a master cost formula naming a value nobody defines stops the
// update as one that does not compile; a category bonus the new definitions leave without an item
// is named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/data_sheet_test_support.h"
#include "files/files.h"
#include "gamesystem/data_sheet_loading.h"
#include "items/item_values.h"
#include "rules/sheet_update.h"
#include "script/script_runs.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"

namespace scrivan::test {
namespace {

// The lamp-mages' main data sheet: Flare is priced with the shared Focus and Heat.
std::string lamp(const char* focus, const char* flare = "x*Focus+Heat") {
    return std::string("\"Data Sheet file v. 1\"\ngamesystem Lampway\nlevel 1\nversion 244\n"
                       "define\n\tvar \"Focus\" \"") +
           focus + "\"\n\tvar \"Heat\" \"3\"\nend\ncat \"Spells\"\n\titem \"Flare\"\n\t\tlevel \"1\"\n\t\tformula \"" +
           flare + "\"\nend\nend\n";
}

// Gear on a data sheet of its own.
std::string gear(const char* lantern) {
    return std::string("\"Data Sheet file v. 1\"\ngamesystem Lampway\nlevel 1\nversion 244\ncat \"Gear\"\n"
                       "\titem \"Lantern\"\n\t\tvarname \"LANT\"\n\t\tcost ") +
           lantern + "\n\titem \"Wick\"\n\t\tcost 1\nend\nend\n";
}

// Flare 2 and a Lantern; `define` holds the sheet's own definitions (as a save wrote them).
std::string sheetText(const std::string& datafiles, const std::string& define = {}) {
    return "\"Character Sheet file v. 1\"\nversion 244\ngamesystem Lampway\nlevel 1\ndatafile " + datafiles +
           " end\n" + (define.empty() ? "" : "define\n" + define + "end\n") +
           "list \"Spells\"\n\tcatname \"Spells\"\n\tvar SpellCost 0\n\titem \"Flare\"\n\t\tlevel \"2\"\n\t\tcost 0\n"
           "\t\tformula \"x*Focus+Heat\"\nend\nlist \"Gear\"\n\tcatname \"Gear\"\n\tvar GearCost 0\n"
           "\titem \"Lantern\"\n\t\tvarname \"LANT\"\n\t\tcost 2\nend\nend\n";
}

class SheetUpdateFiles : public DataSheetTest {
protected:
    void SetUp() override {
        DataSheetTest::SetUp();
        installItemValueEngine();
    }
    void ship(const std::string& file, const std::string& text) {
        writePacked(file, text);
        ASSERT_EQ(loadDataSheet((dir / file).string(), file), 1) << allMessages();
    }
    static float cost(FileInfo& sheet, const char* list, const char* name) {
        ListWindow* found = findList(&sheet, list);
        ListItem* item = found ? findItem(found->items, name) : nullptr;
        return item ? item->cost : -1.0f;
    }
    static std::string names(const FileInfo& sheet) {
        std::string text;
        for (const DataFileRef* ref = sheet.dataFiles; ref; ref = ref->next)
            text += (text.empty() ? "" : " ") + ref->name;
        return text;
    }
    static std::string fileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Out by an unload or by a reload that failed, the data sheet's definitions stay in the open sheet
// for its formulas, and a save then keeps them out of the file: the next version's Focus reaches it.
TEST_F(SheetUpdateFiles, ASaveWhileTheDataSheetIsOutWritesNoneOfItsDefinitions) {
    for (bool failedReload : {false, true}) {
        SCOPED_TRACE(failedReload ? "a failed reload" : "an unload");
        ship("lamp.cds", lamp("2"));
        std::string path = writePacked("tamsin.chr", sheetText("\"lamp.cds\""));
        auto sheet = loadSheetFile(path);
        ASSERT_NE(sheet, nullptr) << allMessages();
        EXPECT_EQ(cost(*sheet, "Spells", "Flare"), 7);  // 2*2+3
        if (failedReload) {
            std::string broken = lamp("2");
            writePacked("lamp.cds", broken.insert(broken.find("cat "), "cta \"Birth\"\n"));
            EXPECT_EQ(loadDataSheet((dir / "lamp.cds").string(), "lamp.cds"), 0);
        } else {
            ASSERT_EQ(unloadDataSheet("Lampway", "lamp.cds"), 1);
        }
        EXPECT_EQ(writeSheetPayload(*sheet, TokenForm::Text)->find("define"), std::string::npos);
        ASSERT_TRUE(saveSheet(*sheet, path, TokenForm::Text)) << allMessages();
        // Updated meanwhile, the open sheet is read back priced as it is.
        std::optional<std::vector<uint8_t>> bytes = writeSheetBytes(*sheet, TokenForm::Text);
        ASSERT_TRUE(bytes);
        SheetUpdateReport report;
        UpdatedSheet updated = readUpdatedSheet(*bytes, "tamsin.chr", FileCharacterSheet, report, true, sheet.get());
        ASSERT_NE(updated, nullptr) << allMessages();
        EXPECT_EQ(cost(*updated, "Spells", "Flare"), 7);
        EXPECT_EQ(writeSheetPayload(*updated, TokenForm::Text)->find("define"), std::string::npos);
        updated.reset();
        sheet.reset();

        ship("lamp.cds", lamp("4"));
        host.messages.clear();
        auto reopened = loadSheetFile(path);
        ASSERT_NE(reopened, nullptr) << allMessages();
        EXPECT_EQ(cost(*reopened, "Spells", "Flare"), 11);  // 2*4+3
        reopened.reset();
        ASSERT_EQ(unloadDataSheet("Lampway", "lamp.cds"), 1);
        host.messages.clear();
    }
}

// A sheet holding items or values of a data sheet it does not name names it when it is saved, though
// the data sheet was unloaded meanwhile: read again where nothing else loads that data sheet, it
// shows what it showed before the save. A definition whose data sheet is not known is named in a box.
TEST_F(SheetUpdateFiles, ASaveNamesTheDataSheetsItsItemsAndValuesComeFrom) {
    static FileInfo* open = nullptr;
    setOpenSheetLister([] { return open ? std::vector<FileInfo*>{open} : std::vector<FileInfo*>{}; });
    struct Case {
        const char* names;     // the sheet's list as read
        const char* unloaded;  // before the save
        const char* saved;     // the list saved
    };
    const Case cases[] = {
        {"\"wares.cds\"", "lamp.cds", "wares.cds lamp.cds"},  // Flare's Focus and Heat (values)
        {"\"lamp.cds\"", "wares.cds", "lamp.cds wares.cds"},  // the Lantern (an item)
        {"\"lamp.cds\" \"wares.cds\"", "wares.cds", "lamp.cds wares.cds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        ship("lamp.cds", lamp("2"));
        ship("wares.cds", gear("4"));
        std::string path = writePacked("agnes.chr", sheetText(c.names));
        auto sheet = loadSheetFile(path);
        ASSERT_NE(sheet, nullptr) << allMessages();
        open = sheet.get();
        ASSERT_EQ(unloadDataSheet("Lampway", c.unloaded), 1);
        const float flare = cost(*sheet, "Spells", "Flare"), lantern = cost(*sheet, "Gear", "Lantern");
        EXPECT_EQ(flare, 7);  // 2*2+3
        ASSERT_TRUE(saveSheet(*sheet, path, TokenForm::Text)) << allMessages();
        EXPECT_EQ(names(*sheet), c.saved);
        open = nullptr;
        sheet.reset();
        freeAllGameSystems();  // a fresh start that loads no data sheet at start-up
        host.messages.clear();
        auto reopened = loadSheetFile(path);
        ASSERT_NE(reopened, nullptr) << allMessages();
        EXPECT_EQ(names(*reopened), c.saved);
        EXPECT_EQ(cost(*reopened, "Spells", "Flare"), flare);
        EXPECT_EQ(cost(*reopened, "Gear", "Lantern"), lantern);
        EXPECT_TRUE(host.messages.empty()) << allMessages();
        reopened.reset();
        freeAllGameSystems();
    }

    // A data sheet whose file went since it was loaded (its author renamed it) is not named: every
    // opening would ask for it.
    ship("lamp.cds", lamp("2"));
    ship("wares.cds", gear("4"));
    std::string path = writePacked("agnes.chr", sheetText("\"wares.cds\""));
    auto sheet = loadSheetFile(path);
    ASSERT_NE(sheet, nullptr) << allMessages();
    ASSERT_EQ(unloadDataSheet("Lampway", "lamp.cds"), 1);
    std::filesystem::remove(dir / "lamp.cds");
    ASSERT_TRUE(saveSheet(*sheet, path, TokenForm::Text)) << allMessages();
    EXPECT_EQ(names(*sheet), "wares.cds");
    sheet.reset();
    freeAllGameSystems();

    ship("lamp.cds", lamp("2"));
    path = writePacked("agnes.chr", sheetText("\"lamp.cds\""));
    sheet = loadSheetFile(path);
    ASSERT_NE(sheet, nullptr) << allMessages();
    for (Definition* definition = sheet->definitions; definition; definition = definition->next)
        if (definition->name == "Heat")
            definition->dataSheetTag = 1 << 30;  // a read no data sheet registered
    host.messages.clear();
    ASSERT_TRUE(saveSheet(*sheet, path, TokenForm::Text));
    ASSERT_EQ(host.messages.size(), 1u) << allMessages();
    EXPECT_NE(host.messages[0].text.find("agnes.chr holds the value Heat of a data sheet it does not name"),
              std::string::npos)
        << host.messages[0].text;
    setOpenSheetLister(nullptr);
}

// A sheet an earlier save gave copies of the data sheet's definitions gets the data sheet's back
// from the update, the one a later version changed as well, and says so; a sheet's own value of a
// name the data sheet also defines (a template's) and a script's stay.
TEST_F(SheetUpdateFiles, TheUpdateHandsBackTheDataSheetsDefinitionsASaveTook) {
    ship("lamp.cds", lamp("4"));
    struct Case {
        const char* define;
        float flare;  // after the update
        const char* line;
    };
    const Case cases[] = {
        {"\tvar \"Focus\" \"2\"\n\tvar \"Heat\" \"3\"\n", 11,
         "lamp.cds's definitions, which the sheet held as its own: Focus (now \"4\", it held \"2\"), Heat"},
        {"\tvar \"Heat\" \"3\"\n", 11, "lamp.cds's definitions, which the sheet held as its own: Heat"},
        {"\tvar \"Heat\" \"7\"\n", 15, nullptr},
        {"\tvar \"Focus\" \"2\" scriptadded\n\tvar \"Heat\" \"3\" scriptadded\n", 7, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.define);
        std::string path = writePacked("tamsin.chr", sheetText("\"lamp.cds\"", c.define));
        SheetUpdateReport report;
        ASSERT_TRUE(updateSheetFile(path, report)) << allMessages();
        EXPECT_EQ(report.changed, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
        auto sheet = loadSheetFile(path);
        ASSERT_NE(sheet, nullptr) << allMessages();
        EXPECT_EQ(cost(*sheet, "Spells", "Flare"), c.flare);
        std::filesystem::remove(backupNameOf(path));
    }
}

// After the gear moved to a data sheet of its own and the old one is gone, the update names the
// data sheets the masters now come from and drops the gone one (so that no opening asks for it).
// A named data sheet none of the sheet's items and values come from goes too: an empty one, and one
// merged into another but left in the folder (each of its items and values stands first in the
// other, loaded before it), which would otherwise come back at every opening.
TEST_F(SheetUpdateFiles, TheDataSheetsASheetNamesFollowWhereItsMastersAre) {
    ship("lamp.cds", lamp("2"));
    ship("wares.cds", gear("2"));
    writePacked("maps.cds", "\"Data Sheet file v. 1\"\ngamesystem Lampway\nlevel 1\nversion 244\nend\n");
    writePacked("old_lamp.cds", lamp("5"));
    std::string path =
        writePacked("idris.chr", sheetText("\"lamp.cds\" \"old_gear.cds\" \"maps.cds\" \"old_lamp.cds\""));
    ASSERT_EQ(unloadDataSheet("Lampway", "maps.cds"), 0);  // never loaded
    SheetUpdateReport report;
    ASSERT_TRUE(updateSheetFile(path, report)) << allMessages();
    EXPECT_EQ(report.changed, (std::vector<std::string>{"data sheets: now lamp.cds, wares.cds (it named "
                                                        "lamp.cds, old_gear.cds, maps.cds, old_lamp.cds)"}));
    host.messages.clear();
    auto sheet = loadSheetFile(path);
    ASSERT_NE(sheet, nullptr) << allMessages();
    EXPECT_EQ(names(*sheet), "lamp.cds wares.cds");
    EXPECT_EQ(cost(*sheet, "Spells", "Flare"), 7);  // 2*2+3: lamp.cds's Focus
    EXPECT_TRUE(host.messages.empty()) << allMessages();
    sheet.reset();

    SheetUpdateReport again;
    ASSERT_TRUE(updateSheetFile(path, again)) << allMessages();
    EXPECT_EQ(describeSheetUpdate(again), "No items changed.\n");
}

// A data sheet the user unloaded that a sheet still names is loaded again by the update's read to
// tell what comes from it. One merged into another and left in the folder gives the sheet nothing:
// the sheet stops naming it and it is unloaded again, and the report says both; one the sheet
// takes an item from stays loaded, and the report says why. A second update has nothing to say.
TEST_F(SheetUpdateFiles, ADataSheetTheUserUnloadedIsUnloadedAgainWhenTheSheetTakesNothingFromIt) {
    struct Case {
        const char* unloaded;
        const char* head;    // the report's first lines
        const char* saved;   // the sheet's list after
        bool loadedAfter;    // the unloaded data sheet
    };
    const Case cases[] = {
        {"old_lamp.cds",
         "Unloaded old_lamp.cds again, which the sheet named: it was loaded to read the sheet, and none of the "
         "sheet's items and values come from it.\n",
         "lamp.cds wares.cds", false},
        {"wares.cds",
         "Loaded wares.cds, which the sheet names: it stays loaded, since the sheet's items or values come from "
         "it.\n",
         "lamp.cds wares.cds", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unloaded);
        ship("lamp.cds", lamp("2"));
        ship("wares.cds", gear("2"));
        ship("old_lamp.cds", lamp("5"));
        std::string path = writePacked("idris.chr", sheetText("\"lamp.cds\" \"wares.cds\" \"old_lamp.cds\""));
        ASSERT_EQ(unloadDataSheet("Lampway", c.unloaded), 1);
        host.messages.clear();
        SheetUpdateReport report;
        ASSERT_TRUE(updateSheetFile(path, report)) << allMessages();
        std::string text = describeSheetUpdate(report);
        EXPECT_EQ(text.find(c.head), 0u) << text;
        EXPECT_EQ(findOpenDataSheet(c.unloaded, nullptr) != nullptr, c.loadedAfter);
        EXPECT_TRUE(findOpenDataSheet("lamp.cds", nullptr));
        auto sheet = loadSheetFile(path);
        ASSERT_NE(sheet, nullptr) << allMessages();
        EXPECT_EQ(names(*sheet), c.saved);
        EXPECT_EQ(cost(*sheet, "Spells", "Flare"), 7);  // lamp.cds's Focus 2, not old_lamp.cds's 5
        EXPECT_EQ(findOpenDataSheet(c.unloaded, nullptr) != nullptr, c.loadedAfter);  // the opening loads none
        sheet.reset();
        SheetUpdateReport again;
        ASSERT_TRUE(updateSheetFile(path, again)) << allMessages();
        EXPECT_EQ(describeSheetUpdate(again), "No items changed.\n");
        EXPECT_EQ(findOpenDataSheet(c.unloaded, nullptr) != nullptr, c.loadedAfter);
        freeAllGameSystems();
    }

    // The merged-away data sheet names one of its own that nothing else loaded: both go out again.
    ship("lamp.cds", lamp("2"));
    ship("wares.cds", gear("2"));
    writePacked("oil.cds", "\"Data Sheet file v. 1\"\ngamesystem Lampway\nlevel 1\nversion 244\ncat \"Oils\"\n"
                           "\titem \"Lamp Oil\"\n\t\tcost 1\nend\nend\n");
    std::string old = lamp("5");
    writePacked("old_lamp.cds", old.insert(old.find("define"), "datafile \"oil.cds\" end\n"));
    std::string path = writePacked("idris.chr", sheetText("\"lamp.cds\" \"wares.cds\" \"old_lamp.cds\""));
    SheetUpdateReport report;
    ASSERT_TRUE(updateSheetFile(path, report)) << allMessages();
    std::string text = describeSheetUpdate(report);
    EXPECT_EQ(text.find("Unloaded old_lamp.cds again, which the sheet named: it was loaded to read the sheet, and "
                        "none of the sheet's items and values come from it.\n"
                        "Unloaded oil.cds again, which old_lamp.cds names: it was loaded with it, and none of the "
                        "sheet's items and values come from it.\n"),
              0u)
        << text;
    EXPECT_FALSE(findOpenDataSheet("old_lamp.cds", nullptr));
    EXPECT_FALSE(findOpenDataSheet("oil.cds", nullptr));
    EXPECT_TRUE(findOpenDataSheet("wares.cds", nullptr));

    // A sheet that cannot be saved (read-only) is left as it was, and so are the data sheets loaded:
    // the one its read loaded goes out again, and the report says so.
    path = writePacked("orla.chr", sheetText("\"lamp.cds\" \"wares.cds\" \"old_lamp.cds\""));
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    const std::string before = fileText(path);
    SheetUpdateReport locked;
    EXPECT_FALSE(updateSheetFile(path, locked));
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(fileText(path), before);
    EXPECT_FALSE(findOpenDataSheet("old_lamp.cds", nullptr));
    EXPECT_FALSE(findOpenDataSheet("oil.cds", nullptr));
    EXPECT_EQ(describeDataSheetLoads(locked),
              "Unloaded old_lamp.cds again, which the sheet named: it was loaded to read the sheet, and none of the "
              "sheet's items and values come from it.\n"
              "Unloaded oil.cds again, which old_lamp.cds names: it was loaded with it, and none of the sheet's "
              "items and values come from it.\n");

    // Nor do those the read of a damaged sheet loaded stay: nothing of the sheet was read.
    path = writePacked("damaged.chr", sheetText("\"lamp.cds\" \"wares.cds\" \"old_lamp.cds\""));
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    SheetUpdateReport damaged;
    host.messages.clear();
    EXPECT_FALSE(updateSheetFile(path, damaged));
    EXPECT_FALSE(host.messages.empty());
    EXPECT_FALSE(findOpenDataSheet("old_lamp.cds", nullptr));
    EXPECT_FALSE(findOpenDataSheet("oil.cds", nullptr));
    EXPECT_TRUE(findOpenDataSheet("wares.cds", nullptr));
    EXPECT_EQ(describeDataSheetLoads(damaged),
              "Unloaded old_lamp.cds again, which the sheet names: it was loaded to read the sheet, which could not "
              "be read.\n"
              "Unloaded oil.cds again, which old_lamp.cds names: it was loaded with it, and none of the sheet's "
              "items and values come from it.\n");
}

// Over many sheets, a data sheet they name that does not read is read once, its message told once,
// and each sheet's report names it as why its items have no master; one the user unloaded is
// loaded again by the first sheet that names it, and its report says so. Nothing is saved.
TEST_F(SheetUpdateFiles, AnUpdateNamesTheDataSheetsItLoadedAndThoseThatDidNotRead) {
    ship("lamp.cds", lamp("2"));
    ship("wares.cds", gear("2"));
    std::vector<std::string> paths;
    for (const char* name : {"orla.chr", "idris.chr"})
        paths.push_back(writePacked(name, sheetText("\"lamp.cds\" \"wares.cds\"")));
    ASSERT_EQ(unloadDataSheet("Lampway", "wares.cds"), 1);
    std::string broken = lamp("2");
    writePacked("lamp.cds", broken.insert(broken.find("cat "), "cta \"Birth\"\n"));
    EXPECT_EQ(loadDataSheet((dir / "lamp.cds").string(), "lamp.cds"), 0);
    std::vector<std::string> before;
    for (const std::string& path : paths)
        before.push_back(fileText(path));

    host.messages.clear();
    std::vector<SheetUpdateReport> reports(paths.size());
    {
        MissingDataSheetsGathered gathered;
        for (size_t i = 0; i < paths.size(); ++i)
            ASSERT_TRUE(updateSheetFile(paths[i], reports[i])) << allMessages();
    }
    ASSERT_EQ(host.messages.size(), 1u) << allMessages();
    EXPECT_NE(host.messages[0].text.find("token: cta"), std::string::npos) << allMessages();
    EXPECT_EQ(reports[0].loadedDataSheets, std::vector<std::string>{"wares.cds"});
    EXPECT_TRUE(reports[1].loadedDataSheets.empty());
    std::string text = describeSheetUpdate(reports[0]);
    EXPECT_EQ(text.find("Loaded wares.cds, which the sheet names: it stays loaded, since the sheet still names it.\n"
                        "The data sheet lamp.cds could not be read: the sheet's items from it have no master item.\n"
                        "No master item (kept as it was):\n    Spells: Flare\n"),
              0u)
        << text;
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(reports[i].unreadDataSheets, std::vector<std::string>{"lamp.cds"});
        EXPECT_EQ(fileText(paths[i]), before[i]);
    }
}

// A master cost formula naming a value no loaded data sheet defines would price as if it were 0:
// the sheet is left as it was and the report names the value, the item and the line. A name an
// item's variable gives is a value.
TEST_F(SheetUpdateFiles, ACostFormulaNamingAValueNobodyDefinesLeavesTheSheetAsItWas) {
    ship("lamp.cds", lamp("2"));
    ship("wares.cds", gear("2"));
    std::string path = writePacked("tamsin.chr", sheetText("\"lamp.cds\" \"wares.cds\""));
    std::string stored = fileText(path);
    ship("lamp.cds", lamp("2", "x*WarePrice+Focus"));
    SheetUpdateReport report;
    ASSERT_TRUE(updateSheetFile(path, report)) << allMessages();
    EXPECT_EQ(report.failed, (std::vector<std::string>{"Spells: Flare: the cost formula \"x*WarePrice+Focus\" names "
                                                       "WarePrice, which no loaded data sheet defines (lamp.cds, line 10)"}));
    EXPECT_EQ(fileText(path), stored);

    ship("lamp.cds", lamp("2", "x*Focus+LANT"));
    SheetUpdateReport priced;
    ASSERT_TRUE(updateSheetFile(path, priced)) << allMessages();
    EXPECT_TRUE(priced.failed.empty()) << describeSheetUpdate(priced);
    EXPECT_EQ(priced.changed, (std::vector<std::string>{"Spells: Flare: formula"}));
}

// A broken cost formula a macro writes is placed where the macro stands, with its call.
TEST_F(SheetUpdateFiles, ABrokenFormulaFromAMacroNamesTheMacrosFileAndItsCall) {
    auto spells = [this](const char* formula) {
        std::ofstream(dir / "spells.inc") << "$$macro Spell(title, base) {{\nitem \"$(title)\"\n  level \"1\"\n"
                                             "  formula \"" << formula << "\"\n}}\n";
    };
    const std::string mds = "\"Macro Data Sheet file v. 1\"\ngamesystem Lampway\nlevel 1\nversion 244\n"
                            "$$include spells.inc\ndefine\n\tvar \"Focus\" \"2\"\n\tvar \"Heat\" \"3\"\nend\n"
                            "cat \"Spells\"\n$$Spell(Flare, Heat)\nend\nend\n";
    spells("x*Focus+$(base)");
    ship("lamp.mds", mds);
    std::string path = writePacked("tamsin.chr", sheetText("\"lamp.mds\""));
    spells("(x*Focus+$(base)");
    ship("lamp.mds", mds);
    SheetUpdateReport report;
    ASSERT_TRUE(updateSheetFile(path, report)) << allMessages();
    ASSERT_EQ(report.failed.size(), 1u) << describeSheetUpdate(report);
    EXPECT_NE(report.failed[0].find("(spells.inc, macro Spell at line 2, called on line 11 of lamp.mds)"), std::string::npos)
        << report.failed[0];
}

// Ember-Born's bonus to the Fire skills reaches none once the author moves them to Flame: the
// values it raised drop, and the report says why.
TEST_F(SheetUpdateFiles, ACategoryBonusTheNewCategoriesLeaveWithoutAnItemIsNamed) {
    auto ember = [](const char* category) {
        return std::string("\"Data Sheet file v. 1\"\ngamesystem Lampway\nlevel 1\nversion 244\ncat \"Talents\"\n"
                           "\titem \"Ember-Born\"\n\t\tcost 4\n\t\tadj \"Skills:Fire+1\"\nend\ncat \"Skills\"\n"
                           "\titem \"Glassblowing\"\n\t\tvarname \"GLASS\"\n\t\tlevel \"1\"\n\t\tformula \"x*3\"\n"
                           "\t\tcat \"") +
               category + "\"\nend\nend\n";
    };
    ship("ember.cds", ember("Fire"));
    std::string path = writePacked(
        "wren.chr", "\"Character Sheet file v. 1\"\nversion 244\ngamesystem Lampway\nlevel 1\ndatafile \"ember.cds\" end\n"
                    "list \"Talents\"\n\tcatname \"Talents\"\n\tvar TalentCost 0\nend\n"
                    "list \"Skills\"\n\tcatname \"Skills\"\n\tvar SkillCost 0\nend\nend\n");
    {
        auto sheet = loadSheetFile(path);
        ASSERT_NE(sheet, nullptr) << allMessages();
        ASSERT_EQ(runSheetScript(sheet.get(), nullptr, "make.scp", "add Talents.Ember-Born;\nadd Skills.Glassblowing = 2;\n"), 1)
            << allMessages();
        ASSERT_TRUE(saveSheet(*sheet, path)) << allMessages();
    }
    ship("ember.cds", ember("Flame"));
    SheetUpdateReport report;
    ASSERT_TRUE(updateSheetFile(path, report)) << allMessages();
    EXPECT_EQ(report.notes, (std::vector<std::string>{"Talents: Ember-Born: the bonus Skills:Fire+1 reaches no item (no "
                                                      "item of category Fire)"}));
    SheetUpdateReport again;
    ASSERT_TRUE(updateSheetFile(path, again)) << allMessages();
    EXPECT_TRUE(again.notes.empty()) << describeSheetUpdate(again);  // said once, when it happened
}

}  // namespace
}  // namespace scrivan::test
