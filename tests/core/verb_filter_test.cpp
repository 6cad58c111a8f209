// scrivan-tool filter: one sheet or several over the sample game system, to standard output or a
// file, in blank-sheet mode, and the exit status and messages of bad input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "filter_test_support.h"
#include "support/tool_run.h"

namespace scrivan::test {
namespace {

namespace fs = std::filesystem;

// Runs the filter verb as a separate process through the shell and judges it by exit status,
// standard output and error text. The fixture sends both streams to files in a temporary folder,
// and the tests read them back after the run. Filters are written into that folder on the spot,
// while the character sheets come from the sample directory. A later run overwrites both stream
// files, so output() and errors() must be read before the tool is started again.
const fs::path kSample = SCRIVAN_SAMPLE_DIR;

class FilterVerb : public ::testing::Test {
protected:
    // Runs the tool; its standard output and error go to files of the folder.
    int tool(const std::string& arguments) {
        std::string command = scrivan::test::toolPrefix() + " filter " + arguments + " >\"" +
                              folder.at("stdout.txt") + "\" 2>\"" + folder.at("stderr.txt") + "\"";
        // On POSIX std::system returns a wait status, not the exit code, so the code has to be
        // extracted; a tool ended by a signal counts as -1, which no test expects.
        int status = std::system(command.c_str());
#ifdef WIFEXITED
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#else
        return status;
#endif
    }
    std::string output() const { return fileBytes(folder.at("stdout.txt")); }
    std::string errors() const { return fileBytes(folder.at("stderr.txt")); }
    // The quotes keep a path with spaces together as one shell argument.
    std::string quoted(const fs::path& path) const { return "\"" + path.string() + "\""; }
    std::string sheet(const char* name) const { return quoted(kSample / "Examples" / "Dravik" / name); }
    std::string source() const { return "--source " + quoted(kSample); }

    // A fixture object is built anew for each test, so no test sees another's files.
    TempFolder folder{"scrivan-filter-verb"};
};

// Prints the sheet's number in the run, the character's name and the Budget. The @ lines are
// directives and leave no text in the output, not even the @bold after the printed line.
const char* const NamesFilter =
    "@gamesystem Dravik\n@sortexp Budget\n@sortorder 1\n"
    "%getglobal('currentFile')% %@Lantern Sheet.CharName% %Budget%\n@bold\n";

TEST_F(FilterVerb, OneSheetToStandardOutputOrAFile) {
    std::string filter = quoted(folder.write("names.flt", NamesFilter));
    ASSERT_EQ(tool(source() + " " + filter + " " + sheet("osric_fenmoor.chr")), 0) << errors();
    // The filter's lines end in \n, but the output is expected with \r\n.
    EXPECT_EQ(output(), "0 Osric Fenmoor 90\r\n");
    EXPECT_EQ(errors(), "");

    ASSERT_EQ(tool(source() + " --out " + quoted(folder.at("out.txt")) + " " + filter + " " + sheet("wenna_ash.chr")), 0);
    EXPECT_EQ(fileBytes(folder.at("out.txt")), "0 Wenna Ash 60\r\n");
    // With --out the text goes to the file alone, so standard output must be empty.
    EXPECT_EQ(output(), "");

    ASSERT_EQ(tool(source() + " --blank " + filter + " " + sheet("wenna_ash.chr")), 0) << errors();
    // In blank mode all three expressions come out empty, which leaves just the two spaces between
    // them.
    EXPECT_EQ(output(), "  \r\n");
}

TEST_F(FilterVerb, SeveralSheetsRunAsMultipleFiltering) {
    std::string filter = quoted(folder.write("names.flt", NamesFilter));
    // The sheets are given with Budgets 60, 100 and 90 and must come out as 100, 90, 60. The
    // numbers 0 to 2 follow the sorted order, not the order of the arguments.
    ASSERT_EQ(tool(source() + " " + filter + " " + sheet("wenna_ash.chr") + " " + sheet("tamsin_reedwater.chr") + " " +
                   sheet("osric_fenmoor.chr")),
              0)
        << errors();
    EXPECT_EQ(output(), "0 Tamsin Reedwater 100\r\n1 Osric Fenmoor 90\r\n2 Wenna Ash 60\r\n");
}

TEST_F(FilterVerb, BadInputFailsWithItsMessage) {
    std::string names = quoted(folder.write("names.flt", NamesFilter));
    struct Case {
        std::string arguments;
        int status;
        std::string message;  // a part of the standard error
    };
    // Status 2 stands for a wrong command line and comes with the usage text; status 1 means the
    // arguments were understood but the run failed.
    const Case cases[] = {
        {"", 2, "usage: scrivan-tool filter"},
        {names, 2, "usage: scrivan-tool filter"},
        {"--colour " + names + " " + sheet("wenna_ash.chr"), 2, "usage: scrivan-tool filter"},
        {source() + " " + quoted(folder.at("none.flt")) + " " + sheet("wenna_ash.chr"), 1, "Can't open filter"},
        {source() + " " + names + " " + quoted(folder.at("none.chr")), 1, "could not be read"},
        {source() + " " + quoted(folder.write("other.flt", "@gamesystem Other\nx\n")) + " " + sheet("wenna_ash.chr"), 1,
         "Filter Error: This filter uses the Other game system. The character sheet's game system is Dravik."},
        {source() + " " + quoted(folder.write("bad.flt", "@gamesystem Dravik\n%Nope+%\n")) + " " + sheet("wenna_ash.chr"),
         1, "Filter Error: Bad expression or missing %"},
        {source() + " " + quoted(folder.write("fail.flt", "@gamesystem Dravik\n@fail Not for the tool\n")) + " " +
             sheet("wenna_ash.chr") + " " + sheet("osric_fenmoor.chr"),
         1, "Copy Filter Error: Not for the tool"},
        {source() + " --out " + quoted(folder.at("missing/out.txt")) + " " + names + " " + sheet("wenna_ash.chr") + " " +
             sheet("osric_fenmoor.chr"),
         1, "Error creating filter output file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tool(c.arguments), c.status) << c.arguments;
        // Searching for a part keeps the temporary paths out of the expected messages.
        EXPECT_NE(errors().find(c.message), std::string::npos) << c.arguments << "\n" << errors();
    }
}

}  // namespace
}  // namespace scrivan::test
