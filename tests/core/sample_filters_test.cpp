// The sample's own filters run by scrivan-tool over the sample characters, compared byte for byte
// with their golden outputs in tests/fixtures/filters/golden. When the sample sheets change on
// purpose, regenerate the goldens with
//   SCRIVAN_REGENERATE_GOLDENS=1 build/tests/scrivan_core_tests --gtest_filter='SampleFilters*'
// and review the differences before committing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/paths.h"
#include "filters/filter_file.h"
#include "gamesystem/catalogue.h"
#include "sheet/records.h"
#include "sheet/sheet_read_support.h"
#include "support/scripted_host.h"
#include "filter_test_support.h"
#include "support/tool_run.h"

namespace scrivan::test {
namespace {

namespace fs = std::filesystem;

// Builds a command line for scrivan-tool, runs it into a temporary folder and compares the output
// with a stored golden file, or replaces the golden when regeneration is switched on. Most tests
// only describe runs and hand them to the shared check in the fixture, one per character or one
// for the whole party. The last test runs no tool: it lists the filters through the catalogue
// inside this process, so it has to save and restore the global hooks and source directory.
const fs::path kSample = SCRIVAN_SAMPLE_DIR;
// Two steps up lead from tests/fixtures to the root that holds data/sample. A trailing slash in
// the macro would use up one of those steps.
const fs::path kSources = fs::path(SCRIVAN_FIXTURES).parent_path().parent_path() / "data" / "sample";
const fs::path kGolden = fs::path(SCRIVAN_FIXTURES) / "filters" / "golden";

struct GoldenRun {
    std::string golden;  // the golden file's name
    std::string filter;
    std::vector<std::string> sheets;  // below the sample directory
    bool blank = false;
};

// Unset, empty and "0" all mean compare; any other value, even "no", rewrites the goldens.
bool regenerating() {
    const char* value = std::getenv("SCRIVAN_REGENERATE_GOLDENS");
    return value && *value && std::string(value) != "0";
}

class SampleFilters : public ::testing::Test {
protected:
    // Runs the tool into a file of the folder; the exit status.
    int tool(const GoldenRun& run, const fs::path& out) {
        // The filter follows the options and the sheets come last, in the order of the run. Quotes
        // keep paths with spaces together as one argument.
        std::string command = scrivan::test::toolPrefix() + " filter --source \"" + kSample.string() + "\"" +
                              (run.blank ? " --blank" : "") + " --out \"" + out.string() + "\" \"" +
                              (kSample / run.filter).string() + "\"";
        for (const std::string& sheet : run.sheets)
            command += " \"" + (kSample / sheet).string() + "\"";
        // Every run writes the same stderr file, so its text must be read before the next run
        // replaces it.
        command += " 2>\"" + folder.at("stderr.txt") + "\"";
        int status = std::system(command.c_str());
#ifdef WIFEXITED
        // On POSIX, std::system gives a wait status, not the exit code: on Linux an exit code of 2
        // arrives as 512. A tool ended by a signal yields -1, which the check for 0 then rejects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#else
        return status;
#endif
    }

    // The output of the run equals its golden file (or becomes it when regenerating).
    void expectGolden(const GoldenRun& run) {
        fs::path out = folder.root() / run.golden;
        // A fatal failure leaves only this helper, so a test that loops over characters still
        // tries the remaining ones. It also keeps a run with a non-zero status from reaching the
        // regeneration step below.
        ASSERT_EQ(tool(run, out), 0) << run.golden << "\n" << fileBytes(folder.at("stderr.txt"));
        EXPECT_EQ(fileBytes(folder.at("stderr.txt")), "") << run.golden;
        std::string produced = fileBytes(out);
        if (regenerating()) {
            fs::create_directories(kGolden);
            std::ofstream(kGolden / run.golden, std::ios::binary) << produced;
            return;
        }
        ASSERT_TRUE(fs::exists(kGolden / run.golden)) << "no golden " << run.golden;
        // Comparing inside EXPECT_TRUE keeps the failure message to one copy of the output, where
        // EXPECT_EQ would print both files.
        EXPECT_TRUE(produced == fileBytes(kGolden / run.golden))
            << run.golden << " differs from its golden; the output was:\n" << produced;
    }

    // GoogleTest builds a new fixture object for each test, so outputs are shared only by the runs
    // within one test.
    TempFolder folder{"scrivan-sample-filters"};
};

// The order matters: the portraits are matched to it by index, and the roster passes its sheets in
// this order.
const char* const Characters[] = {"osric_fenmoor", "tamsin_reedwater", "wenna_ash"};

std::string sheetOf(const std::string& character) { return "Examples/Dravik/" + character + ".chr"; }

TEST_F(SampleFilters, PlainTextSummaries) {
    for (const char* character : Characters)
        expectGolden({std::string("summary_") + character + ".txt", "dravik_summary.flt", {sheetOf(character)}});
    // The same filter must also cope with a .cst file from the top of the sample directory, not
    // just the example characters.
    expectGolden({"summary_template.txt", "dravik_summary.flt", {"dravik.cst"}});
}

TEST_F(SampleFilters, HtmlPagesWithTheirPortraits) {
    // Entry i belongs to Characters[i], so index 1 pairs tamsin_reedwater with
    // portrait_tamsin.png. A change to either list must be made in both.
    const char* portraits[] = {"portrait_osric.png", "portrait_tamsin.png", "portrait_wenna.png"};
    for (size_t i = 0; i < std::size(Characters); ++i) {
        std::string character = Characters[i];
        expectGolden({"page_" + character + ".html", "dravik_page.flt", {sheetOf(character)}});
        // The portrait is written beside the page, as the sheet holds it.
        EXPECT_EQ(fileBytes(folder.root() / (character + ".chr.png")),
                  fileBytes(kSources / "Pictures" / "Dravik" / portraits[i]))
            << character;
    }
    // The final true adds --blank to the command; a sheet is still passed along with it.
    expectGolden({"page_blank.html", "dravik_page.flt", {sheetOf("wenna_ash")}, true});
}

TEST_F(SampleFilters, RtfExports) {
    for (const char* character : Characters)
        expectGolden({std::string("export_") + character + ".rtf", "dravik_export.flt", {sheetOf(character)}});
}

TEST_F(SampleFilters, ForumPosts) {
    for (const char* character : Characters)
        expectGolden({std::string("forum_") + character + ".txt", "dravik_forum.flt", {sheetOf(character)}});
}

TEST_F(SampleFilters, PartyRosterOfMultipleFiltering) {
    std::vector<std::string> party;
    for (const char* character : Characters)
        party.push_back(sheetOf(character));
    // One command receives all three sheets and gives a single output, unlike the tests above that
    // start the tool once per character.
    expectGolden({"roster.txt", "dravik_roster.flt", party});
}

TEST_F(SampleFilters, TheCatalogueListsThemForTheGameSystem) {
    ScriptedHost host;
    // A copy, taken before installFilterHooks runs, because sheetReadHooks() hands out a reference
    // to the shared hooks. The source directory is saved for the same reason, and both are put
    // back before the checks.
    SheetReadHooks saved = sheetReadHooks();
    std::string savedSource = sourceDirectory();
    installFilterHooks();
    setSourceDirectory(kSample.string());
    std::string dravik = "Dravik";
    std::vector<std::string> listed;
    // Each row's name and description are copied into a string here, so nothing in the list
    // depends on the catalogue once it is freed.
    for (const FileListRow& row : fillFileList(&dravik, "*.flt", FileTextFilter))
        listed.push_back(row.text + ": " + std::string(fileListDescription(row.entry)));
    freeCatalog();
    setSourceDirectory(savedSource);
    sheetReadHooks() = saved;
    // Sorting makes the result independent of the order in which the catalogue returns its rows.
    // The expected list must therefore stay sorted too, and since the match is exact, another
    // filter listed for this system needs its own line there.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"dravik_export.flt: RTF export for word processors",
                                                "dravik_forum.flt: Forum post (BBCode) for the clipboard",
                                                "dravik_page.flt: HTML character page",
                                                "dravik_roster.flt: Party roster (multiple filtering)",
                                                "dravik_summary.flt: Plain-text summary",
                                                "dravik_v2_sheet.flt: Printed summary (second sheet)"}));
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace scrivan::test
