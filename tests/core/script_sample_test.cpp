// The sample game system's scripts, run on its sheets and checked through the canonical dump: the
// template's load script, the button script that calls the subroutines the load script left, the
// item script of a working added automatically, and the review script run by scrivan-tool (LF and
// CR LF copies alike).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>
#include <string>

#include "base/host.h"
#include "base/random.h"
#include "base/settings.h"
#include "core_services.h"
#include "files/paths.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "rules/auto_items.h"
#include "items/item_symbols.h"
#include "rules/list_item_edit.h"
#include "script/run_state.h"
#include "script/script_runs.h"
#include "script/subroutines.h"
#include "script_test_support.h"
#include "sheet/sheet_dump.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"
#include "support/found.h"
#include "support/tool_run.h"

namespace scrivan::test {
namespace {

namespace fs = std::filesystem;

// The root of the sample, fixed when the tests are built. It serves as the source directory in
// this process and is passed to the tool as --source.
const fs::path kSample = SCRIVAN_SAMPLE_DIR;

// Binary mode keeps the line ends as they are, which the CR LF copy and the comparison with stored
// dumps depend on. A file that can't be opened gives an empty string and no error.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The dump's lines that begin with one of the prefixes, in order.
std::string dumpLines(const FileInfo& sheet, std::initializer_list<const char*> prefixes) {
    // The lines come out in the order of the dump, not of the prefixes. The break keeps a line
    // that fits two prefixes from being added twice.
    std::istringstream dump(dumpSheet(sheet));
    std::string out;
    for (std::string line; std::getline(dump, line);)
        for (const char* prefix : prefixes)
            if (line.rfind(prefix, 0) == 0) {
                out += line + "\n";
                break;
            }
    return out;
}

// The script-added definitions of the dump as "name = text" lines.
std::string scriptDefinitions(const FileInfo& sheet) {
    std::string out;
    for (const Definition* d = sheet.definitions; d; d = d->next)
        if (d->flags & DefinitionScriptAdded)
            out += d->name + " = " + d->text + "\n";
    return out;
}

// Unlike the other script tests, these load the sample's real data sheets with the services of the
// core installed. The game systems, hooks, source directory and run state are shared by the whole
// process, so SetUp establishes them for each test and TearDown frees or restores what it has to.
class SampleScripts : public ::testing::Test {
protected:
    void SetUp() override {
        previousSource_ = sourceDirectory();
        setSourceDirectory(kSample.string());
        // Saved ahead of the install calls below, so that TearDown puts back the hooks from before
        // them.
        savedHooks_ = sheetReadHooks();
        installGameSystemHooks();
        installCoreServices();
        loadStartupDataSheets();
        // A fixed seed makes random numbers repeat from run to run, so results can be compared
        // with fixed texts.
        seedRandom(7);
        // An earlier test in the same process may have left a file name, a line or a cancel flag
        // in the shared run state.
        runState() = ScriptRunState();
    }
    void TearDown() override {
        // The sheet goes first because it points to its game system, which the next call frees.
        sheet.reset();
        freeAllGameSystems();
        sheetReadHooks() = savedHooks_;
        setSourceDirectory(previousSource_);
    }
    void open(const fs::path& file) {
        auto loaded = loadSheetFile(file);
        // Ownership moves from the loader's pointer to the fixture's. A sheet opened before is
        // freed by the reset, so a test may call open() several times.
        sheet.reset(loaded.release());
        // A failed ASSERT leaves open() but not the test that called it, so the caller's next
        // lines still run.
        ASSERT_NE(sheet, nullptr) << host.lastText();
        ASSERT_TRUE(host.messages.empty()) << host.lastText();
    }

    ScriptedHost host;
    EngineSheet sheet;

private:
    std::string previousSource_;
    SheetReadHooks savedHooks_;
};

TEST_F(SampleScripts, TheTemplatesLoadScriptLeavesItsSubroutinesWithTheSheet) {
    open(kSample / "dravik.cst");
    ASSERT_EQ(sheet->loadScript, "Scripts/dravik_load.scp");
    ASSERT_EQ(initSheetScript(sheet.get()), 1) << host.lastText();
    // These two definitions are what the load script itself leaves. The button's runs below add
    // theirs behind them.
    EXPECT_EQ(scriptDefinitions(*sheet), "SkillEntries = 0\nSkillItems = 0\n");
    std::string names;
    for (ScriptSubroutine* s = sheet->scriptSubroutines; s; s = s->next)
        names += s->name + " ";
    EXPECT_EQ(names, "rankTitle larger countItems ");

    // The button runs from the dialog window's deferred post; it calls rankTitle of the load script.
    DialogField* button = getDialogField(sheet.get(), "Lantern Sheet", "LampButton");
    ASSERT_NE(button, nullptr);
    // The button is run twice on purpose: LampsLit reaches 2 only if the first run's count was
    // kept in the sheet's definitions and picked up by the second.
    EXPECT_EQ(runFieldScript(sheet.get(), button), 1) << host.lastText();
    EXPECT_EQ(runFieldScript(sheet.get(), button), 1) << host.lastText();
    EXPECT_EQ(dumpLines(*sheet, {"dialog[0].field[4].text"}), "dialog[0].field[4].text: \"Lamps lit: 2\"\n");
    EXPECT_EQ(scriptDefinitions(*sheet), "SkillEntries = 0\nSkillItems = 0\nLampsLit = 2\nLampRank = \"Novice\"\n");
    EXPECT_TRUE(host.messages.empty()) << host.lastText();

    // Reading the script again starts a fresh context: the subroutines are defined anew, once.
    EXPECT_EQ(initSheetScript(sheet.get()), 1) << host.lastText();
    EXPECT_NE(findSubroutine("rankTitle"), sheet->scriptSubroutines);
}

TEST_F(SampleScripts, TheItemScriptOfAnAddedWorkingRuns) {
    open(kSample / "Examples/Dravik/osric_fenmoor.chr");
    ListWindow* spells = test::found(findList(sheet.get(), "Spells"), "Spells");
    ListItem* kindle = findItem(spells->items, "Kindle");
    ASSERT_NE(kindle, nullptr);
    bool cancelled = false;
    EXPECT_GE(processAutoItems(sheet.get(), spells, nullptr, kindle, "?list:Spells;Spells:Still Water=2", nullptr,
                               &cancelled),
              0)
        << host.lastText();
    // Still Water is not on the sheet as opened. Adding it runs the script it carries, and that
    // script leaves these two definitions on the sheet.
    EXPECT_EQ(scriptDefinitions(*sheet), "Calm = 2\nLastWorking = \"Still Water\"\n");
    EXPECT_NE(dumpLines(*sheet, {"list[3].item[4].name"}).find("Still Water"), std::string::npos);
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

#if defined(SCRIVAN_TOOL) && !defined(_WIN32)
TEST_F(SampleScripts, TheReviewScriptRunsThroughTheTool) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders.
    fs::path folder = fs::temp_directory_path() / ("scrivan_review_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::string crlf = withCrLf(readText(kSample / "Scripts/dravik_review.scp"));
    // The stream is a temporary that is closed at the end of the statement, so the file is
    // complete before the tool opens it.
    std::ofstream(folder / "review_crlf.scp", std::ios::binary) << crlf;
    std::string dumps[2];
    // The first path is relative and is found through the --source directory; the second is
    // absolute and lies outside the sample.
    const std::string scripts[] = {"Scripts/dravik_review.scp", (folder / "review_crlf.scp").string()};
    for (int i = 0; i < 2; ++i) {
        fs::path saved = folder / ("reviewed" + std::to_string(i) + ".chr");
        int status = -1;
        std::string printed = runScrivanTool("script --source " + kSample.string() + " --sheet " +
                                                 (kSample / "Examples/Dravik/osric_fenmoor.chr").string() +
                                                 " --save " + saved.string() + " " + scripts[i],
                                             &status);
        EXPECT_EQ(status, 0) << printed;
        // The tool prints the messages a run raises, so an empty output means that the review
        // raised none.
        EXPECT_EQ(printed, "");
        // The result is read back from the saved file in this process, so the checks below cover
        // the tool's saving as well as its run.
        open(saved);
        dumps[i] = dumpSheet(*sheet);
        EXPECT_EQ(scriptDefinitions(*sheet),
                  "BestSkill = \"Tide Lore\"\nBestRank = \"Journeyman\"\nWorkings = 4\nDearestRate = 10\n"
                  "Lore = \"both\"\nCanLearnSwimming = 1\nTideLoreKind = \"Lore\"\nSuggestionOffered = 1\n"
                  "LowSkills = 0\nReviewedName = \"Osric Fenmoor\"\nReviewed = 1\nReviewRank = \"Journeyman\"\n");
        // The expected text has list[2].var.value ahead of the item's level although it is asked
        // for last, since dumpLines follows the dump.
        EXPECT_EQ(dumpLines(*sheet, {"dialog[0].field[4].text", "dialog[0].field[6].selection", "dialog[2].field[1].text",
                                     "list[2].item[3].level", "list[2].var.value"}),
                  "dialog[0].field[4].text: \"Reviewed\"\n"
                  "dialog[0].field[6].selection: 1\n"
                  "dialog[2].field[1].text: \"Osric Fenmoor\"\n"
                  "list[2].var.value: 12\n"
                  "list[2].item[3].level: \"2\"\n");
    }
    // The two runs differ in the script's line ends alone, and the sheets they save have to be the
    // same in full.
    EXPECT_EQ(dumps[0], dumps[1]);

    // A failed run prints its message and exits non-zero.
    std::ofstream(folder / "broken.scp", std::ios::binary) << "\"Conversion script v. 1\"\r\ntitle \"Broken\"\r\n\r\nnope;\r\n";
    // The tool answers the message box from this file. The 2 comes back as the last field of the
    // printed line.
    std::ofstream(folder / "answers.txt", std::ios::binary) << "2\n";
    int status = -1;
    std::string printed = runScrivanTool("script --source " + kSample.string() + " --answers " +
                                             (folder / "answers.txt").string() + " " + (folder / "broken.scp").string(),
                                         &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(printed, "message\tScript Error\tIllegal command or '=' expected for assignment\\r\\n\\r\\nFile: " +
                           (folder / "broken.scp").string() + ", line: 4\t2\n");
    fs::remove_all(folder);
}

// The tool's time limit ends a script that would run on for ever, as a user's Esc does.
TEST_F(SampleScripts, TheToolsTimeLimitEndsAScriptRun) {
    fs::path folder = fs::temp_directory_path() / ("scrivan_endless_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The loop has no end of its own, so the test finishes only because the limit of half a second
    // is applied.
    std::ofstream(folder / "endless.scp", std::ios::binary) << "\"Conversion script v. 1\"\nwhile (1) x = 1; endwhile\n";
    int status = -1;
    std::string printed = runScrivanTool("--time-limit 0.5 script --source " + kSample.string() + " " +
                                             (folder / "endless.scp").string(),
                                         &status);
    // A run that was cut off exits with 3, which a caller can tell from the 1 of a script that
    // failed.
    EXPECT_EQ(status, 3) << printed;
    // The limit is met between statements or inside an expression being evaluated: either way the
    // run ends.
    EXPECT_TRUE(printed.find("Conversion canceled.") != std::string::npos ||
                printed.find("User Interrupt") != std::string::npos)
        << printed;
    fs::remove_all(folder);
}

// The canonical dump and the variables of a sheet, without the data-sheet tags (they number the data
// sheets in the order a process loaded them).
std::string stableDump(FileInfo& sheet) {
    // The variable values are added behind the dump, so a difference in a variable shows up even
    // where the dump itself has no line for it.
    std::istringstream dump(dumpSheet(sheet) + dumpVariableValues(sheet.symbolTable));
    std::string out;
    for (std::string line; std::getline(dump, line);)
        if (line.find(".tag: ") == std::string::npos)
            out += line + "\n";
    return out;
}

// The canonical dump of the sheet saved by a tool run against its checked-in expected dump
// (SCRIVAN_REGENERATE_GOLDENS=1 writes it anew); the sheet saved again reads back the same.
void expectToolDump(const std::string& arguments, const fs::path& saved, const char* expectedName,
                    const std::string& expectedPrinted) {
    int status = -1;
    std::string printed = runScrivanTool(arguments + " --save " + saved.string(), &status);
    EXPECT_EQ(status, 0) << printed;
    EXPECT_EQ(printed, expectedPrinted);
    auto sheet = loadSheetFile(saved);
    ASSERT_NE(sheet, nullptr);
    std::string dump = stableDump(*sheet);
    fs::path expected = fs::path(SCRIVAN_FIXTURES) / "scripts" / expectedName;
    // With the variable set, the file is written just before it is read for the comparison. Such a
    // run therefore checks the tool's status, its output and the second save, but not the sheet
    // against an earlier result.
    if (std::getenv("SCRIVAN_REGENERATE_GOLDENS"))
        std::ofstream(expected, std::ios::binary) << dump;
    EXPECT_EQ(dump, readText(expected)) << expectedName;
    // The second copy lies beside the first, so the caller's removal of the folder takes both.
    fs::path again = saved.string() + ".again.chr";
    ASSERT_TRUE(saveSheet(*sheet, again.string()));
    auto reread = loadSheetFile(again);
    ASSERT_NE(reread, nullptr);
    // The comparison is with the dump of the first reading, so something lost or changed by saving
    // and loading shows up even while a new expected dump is being written.
    EXPECT_EQ(stableDump(*reread), dump);
}

TEST_F(SampleScripts, TheBuilderMakesACompleteCharacterFromTheTemplate) {
    fs::path folder = fs::temp_directory_path() / ("scrivan_build_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The same template is the source and the destination, so what the finished character holds
    // beyond the template was put there by the script.
    std::string template_ = (kSample / "dravik.cst").string();
    expectToolDump("script --source " + kSample.string() + " --template " + template_ + " --into " + template_ +
                       " Scripts/dravik_build.scp",
                   folder / "built.chr", "dravik_build.dump", "");
    fs::remove_all(folder);
}

TEST_F(SampleScripts, OsricIsConvertedToTheSecondTemplate) {
    fs::path folder = fs::temp_directory_path() / ("scrivan_convert_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // One item of the source has no place in the second template, which gives the one message
    // expected here. Its caption is empty, hence the two tabs in a row, and without --answers the
    // tool takes the default answer and marks it so.
    expectToolDump("script --source " + kSample.string() + " --sheet " +
                       (kSample / "Examples/Dravik/osric_fenmoor.chr").string() + " --into " +
                       (kSample / "dravik_v2.cst").string() + " Scripts/dravik_to_v2.scp",
                   folder / "converted.chr", "dravik_to_v2.dump",
                   "message\t\t1 item(s) not converted. Added to Advantages list.\t1 (default)\n");
    fs::remove_all(folder);
}
#endif

}  // namespace
}  // namespace scrivan::test
