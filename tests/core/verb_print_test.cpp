// scrivan-tool print: a data sheet's listing printed to PDF as the program prints it, a template or
// filter given by path or name, the page area of a filter's margins, and a PDF file that cannot be
// written or whose name is a link.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/tool_run.h"

namespace scrivan {
namespace {

#if defined(SCRIVAN_TOOL) && defined(SCRIVAN_SAMPLE_DIR) && !defined(_WIN32)
namespace fs = std::filesystem;

// The text of a PDF file as pdftotext reads it; empty without poppler's tools.
std::string pdfText(const std::string& pdf) {
    std::string text;
    if (FILE* in = popen(("pdftotext -layout '" + pdf + "' - 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            text.append(buffer, n);
        pclose(in);
    }
    return text;
}

TEST(ToolPrint, ADataSheetPrintsAsItsListing) {
    int status = -1;
    if (test::runScrivanTool("--help", &status).find("  print [") == std::string::npos)
        GTEST_SKIP() << "the print verb is built with Qt only";
    std::string pdf = (fs::temp_directory_path() / ("scrivan_print_gear_" + std::to_string(::getpid()) + ".pdf")).string();
    fs::remove(pdf);
    std::string printed = test::runScrivanTool(
        "print --source '" SCRIVAN_SAMPLE_DIR "' --pdf '" + pdf + "' '" SCRIVAN_SAMPLE_DIR "/dravik_gear.cds'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(printed.find(" page"), std::string::npos) << printed;
    ASSERT_TRUE(fs::exists(pdf));
    std::string text = pdfText(pdf);
    if (text.empty())
        GTEST_SKIP() << "poppler-utils are not installed";
    size_t header = text.find("Datasheet: dravik_gear.cds");
    EXPECT_NE(header, std::string::npos) << text;
    EXPECT_NE(text.find("Game System: Dravik", header), std::string::npos) << text;
    fs::remove(pdf);
}

// A template or filter given on the command line is found as the filter verb finds its filter: the
// file as given when it exists (here a path relative to the working folder, which the source
// directory does not hold), else the file of that name in the source directory.
TEST(ToolPrint, ATemplateOrFilterIsAPathOrANameInTheSourceDirectory) {
    int status = -1;
    if (test::runScrivanTool("--help", &status).find("  print [") == std::string::npos)
        GTEST_SKIP() << "the print verb is built with Qt only";
    fs::path folder = fs::temp_directory_path() / ("scrivan_print_given_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(fs::path(SCRIVAN_SAMPLE_DIR) / "dravik.prt", folder / "copied.prt");
    fs::copy_file(fs::path(SCRIVAN_SAMPLE_DIR) / "dravik_forum.flt", folder / "copied.flt");
    std::string pdf = (folder / "out.pdf").string();
    std::string sheet = SCRIVAN_SAMPLE_DIR "/Examples/Dravik/osric_fenmoor.chr";
    for (std::string given : {"--template " + fs::relative(folder / "copied.prt").string(), std::string("--template dravik.prt"),
                              "--filter " + fs::relative(folder / "copied.flt").string(),
                              std::string("--filter dravik_forum.flt")}) {
        SCOPED_TRACE(given);
        fs::remove(pdf);
        std::string printed = test::runScrivanTool(
            "print --source '" SCRIVAN_SAMPLE_DIR "' " + given + " --pdf '" + pdf + "' '" + sheet + "'", &status);
        EXPECT_EQ(status, 0);
        EXPECT_NE(printed.find(" page"), std::string::npos) << printed;
        EXPECT_TRUE(fs::exists(pdf));
    }
    fs::remove_all(folder);
}

// What the tool prints and its messages together; the exit status through the pointer.
std::string toolWithMessages(const std::string& arguments, int* status) {
    std::string output;
    FILE* pipe = popen((scrivan::test::toolPrefix() + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

bool printVerbBuilt() {
    int status = -1;
    return test::runScrivanTool("--help", &status).find("  print [") != std::string::npos;
}

// The top left corner of the first word of page 1, in points; (-1, -1) without poppler's tools.
std::pair<double, double> firstWordCorner(const std::string& pdf) {
    std::string boxes;
    if (FILE* in = popen(("pdftotext -f 1 -l 1 -bbox '" + pdf + "' - 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            boxes.append(buffer, n);
        pclose(in);
    }
    double left = -1, top = -1;
    size_t word = boxes.find("<word ");
    if (word != std::string::npos)
        std::sscanf(boxes.c_str() + word, "<word xMin=\"%lf\" yMin=\"%lf\"", &left, &top);
    return {left, top};
}

class ToolPrintFiles : public ::testing::Test {
protected:
    ToolPrintFiles() {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~ToolPrintFiles() override {
        std::error_code error;
        fs::permissions(folder / "locked", fs::perms::owner_all, error);
        fs::remove_all(folder, error);
    }
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream((folder / name).string(), std::ios::binary) << text;
        return (folder / name).string();
    }
    // Prints Wenna Ash on letter paper; the tool's output and messages.
    std::string print(const std::string& pdf, const std::string& filter = std::string()) {
        std::string through = filter.empty() ? std::string() : " --filter '" + filter + "'";
        return toolWithMessages("print --source '" SCRIVAN_SAMPLE_DIR "' --paper letter" + through + " --pdf '" + pdf +
                                    "' '" SCRIVAN_SAMPLE_DIR "/Examples/Dravik/wenna_ash.chr'",
                                &status);
    }

    fs::path folder = fs::temp_directory_path() / ("scrivan_print_files_" + std::to_string(getpid()));
    int status = -1;
};

// A filter without margins prints a quarter inch in from the paper's edges; its own margins count
// from the edges; margins that leave no room are refused with their sizes and nothing is written.
TEST_F(ToolPrintFiles, FilterMarginsKeepOffTheEdgeAndNoRoomIsRefused) {
    if (!printVerbBuilt())
        GTEST_SKIP() << "the print verb is built with Qt only";
    const std::string body = "Name %@Lantern Sheet.CharName%\r\n";
    struct Case {
        std::string margins;
        double left, top;  // of the first word, in points
    } placed[] = {{"", 18, 18}, {"@margins 1in 0.5in 2in 1in\r\n", 72, 144}};
    for (const Case& c : placed) {
        SCOPED_TRACE(c.margins);
        std::string pdf = (folder / "placed.pdf").string();
        std::string said = print(pdf, write("placed.flt", "@gamesystem Dravik\r\n" + c.margins + body));
        ASSERT_EQ(status, 0) << said;
        auto [left, top] = firstWordCorner(pdf);
        if (left < 0)
            GTEST_SKIP() << "poppler-utils are not installed";
        EXPECT_GE(left, c.left - 0.5);
        EXPECT_LT(left, c.left + 3);
        EXPECT_GE(top, c.top - 0.5);
        EXPECT_LT(top, c.top + 8);
    }
    struct Refused {
        std::string margins, reason;
    } refused[] = {
        {"@margins 4.2in 4.4in 1in 1in", "left 4.20 in and right 4.40 in, leave no room on a page 8.50 in wide"},
        {"@margins 1in 1in 6in 5in", "top 6.00 in and bottom 5.00 in, leave no room on a page 11.00 in high"},
    };
    for (const Refused& c : refused) {
        std::string pdf = (folder / "refused.pdf").string();
        std::string said = print(pdf, write("refused.flt", "@gamesystem Dravik\r\n" + c.margins + "\r\n" + body));
        EXPECT_EQ(status, 1);
        EXPECT_EQ(said, "Could not print wenna_ash.chr: the filter's margins, " + c.reason + ".\n");
        EXPECT_FALSE(fs::exists(pdf));
    }
}

// A character of the sample's second sheet prints through that sheet's own template and filter,
// which read its names (the field Player, the lists Workings and Gear).
TEST_F(ToolPrintFiles, ASecondSheetCharacterPrintsThroughItsOwnTemplateAndFilter) {
    if (!printVerbBuilt())
        GTEST_SKIP() << "the print verb is built with Qt only";
    std::string converted = (folder / "converted.chr").string();
    std::string said = toolWithMessages("script --source '" SCRIVAN_SAMPLE_DIR "' --sheet '" SCRIVAN_SAMPLE_DIR
                                        "/Examples/Dravik/osric_fenmoor.chr' --into '" SCRIVAN_SAMPLE_DIR
                                        "/dravik_v2.cst' --save '" + converted + "' Scripts/dravik_to_v2.scp",
                                        &status);
    ASSERT_EQ(status, 0) << said;
    for (std::string through : {std::string(), std::string(" --filter dravik_v2_sheet.flt")}) {
        SCOPED_TRACE(through);
        std::string pdf = (folder / "v2.pdf").string();
        fs::remove(pdf);
        said = toolWithMessages("print --source '" SCRIVAN_SAMPLE_DIR "'" + through + " --pdf '" + pdf + "' '" +
                                    converted + "'",
                                &status);
        ASSERT_EQ(status, 0) << said;
        EXPECT_EQ(said.find("Error"), std::string::npos) << said;
        std::string text = pdfText(pdf);
        if (text.empty())
            GTEST_SKIP() << "poppler-utils are not installed";
        EXPECT_NE(text.find("Player: Sample player"), std::string::npos) << text;
        EXPECT_NE(text.find("Quarterstaff"), std::string::npos) << text;
        EXPECT_NE(text.find("Kindle"), std::string::npos) << text;
    }
}

// A PDF that cannot be written says why, with nothing of Qt's own, and leaves everything as it
// was; a PDF name that is a link is replaced by the new file, and the file it named is kept.
TEST_F(ToolPrintFiles, APdfThatCannotBeWrittenSaysWhyAndALinkIsReplacedNotFollowed) {
    if (!printVerbBuilt())
        GTEST_SKIP() << "the print verb is built with Qt only";
    fs::create_directories(folder / "a folder");
    std::string readOnly = write("kept.pdf", "the previous print");
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    struct Case {
        std::string pdf, reason;
    } cases[] = {
        {(folder / "a folder").string(), (folder / "a folder").string() + " is a folder"},
        {(folder / "missing" / "x.pdf").string(), "the folder " + (folder / "missing").string() + " does not exist"},
        {readOnly, "the file " + readOnly + " is read-only"},
    };
    for (const Case& c : cases) {
        std::string said = print(c.pdf);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(said, "Could not print wenna_ash.chr: " + c.reason + ".\n");
    }
    EXPECT_FALSE(fs::exists(folder / "missing"));
    EXPECT_TRUE(fs::is_empty(folder / "a folder"));
    std::ifstream kept(readOnly);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the previous print");
    if (geteuid() != 0) {
        // Root writes anywhere: the folder's permission is only tried as another user.
        fs::create_directories(folder / "locked");
        fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        std::string said = print((folder / "locked" / "x.pdf").string());
        EXPECT_EQ(status, 1);
        EXPECT_EQ(said, "Could not print wenna_ash.chr: there is no permission to write in the folder " +
                            (folder / "locked").string() + ".\n");
    }

    std::string precious = write("precious.txt", "precious");
    fs::create_symlink(precious, folder / "linked.pdf");
    std::string said = print((folder / "linked.pdf").string());
    EXPECT_EQ(status, 0) << said;
    EXPECT_FALSE(fs::is_symlink(folder / "linked.pdf"));
    std::ifstream pdf(folder / "linked.pdf", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(pdf), {}).substr(0, 5), "%PDF-");
    std::ifstream kept2(precious);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept2), {}), "precious");
}
#endif

}  // namespace
}  // namespace scrivan
