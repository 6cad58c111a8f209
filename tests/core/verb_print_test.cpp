// scrivan-tool print of a data sheet: its listing printed to PDF, as the program prints it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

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
    std::string pdf = (fs::temp_directory_path() / "scrivan_print_gear.pdf").string();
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
#endif

}  // namespace
}  // namespace scrivan
