// scrivan-tool print of a data sheet: its listing printed to PDF, as the program prints it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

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
#endif

}  // namespace
}  // namespace scrivan
