// scrivan-tool richtext: RTF files, filter output and a sheet's details converted to HTML, RTF and text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "support/tool_run.h"

namespace scrivan {
namespace {

#if defined(SCRIVAN_TOOL) && defined(SCRIVAN_FIXTURES) && !defined(_WIN32)
namespace fs = std::filesystem;

// The process id in front of the name keeps test runs that go on at the same time from writing
// over each other's files.
std::string writeTemp(const std::string& name, std::string_view bytes) {
    fs::path path = fs::temp_directory_path() / (std::to_string(::getpid()) + "_" + name);
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before the tool opens it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

TEST(ToolRichText, ConvertsFilesAndDetails) {
    // The first space after \b0 only ends the control word and the second is text. \'e9 is é as a
    // Windows-1252 byte, expected as C3 A9 in UTF-8.
    std::string rtf = writeTemp("scrivan_richtext.rtf", "{\\rtf1 A \\b bold\\b0  caf\\'e9\\par}");
    std::string filter = writeTemp("scrivan_richtext.txt", "@italic\r\nName\r\n");
    std::string sheet = (fs::temp_directory_path() / (std::to_string(::getpid()) + "_scrivan_richtext.chr")).string();
    int status = -1;
    // The --details cases read this packed sheet, so a failure here ends the test.
    test::runScrivanTool("pack '" SCRIVAN_FIXTURES "/sheets/full.chr.txt' '" + sheet + "'", &status);
    ASSERT_EQ(status, 0);

    struct Case { std::string arguments; std::string output; } cases[] = {
        {"--to text '" + rtf + "'", "A bold caf\xC3\xA9\r\n"},
        {"--to html '" + rtf + "'", "<p>A <b>bold</b> caf\xC3\xA9</p>\r\n<p></p>\r\n"},
        {"--to rtf '" + rtf + "'", "{\\rtf\\ansi\\ansicpg1252\\plain\\pard A \\b bold\\b0  caf\\'E9\\par\r\n\r\n}"},
        {"--to rtf --from filter '" + filter + "'",
         "{\\rtf\\ansi\\ansicpg1252\\deff0\r\n{\\fonttbl\r\n{\\f0\\fnil\\fcharset0 Courier New;}}\r\n"
         "\\plain\\pard\\i Name\\par\r\n\r\n}"},
        {"--to text --details '" + sheet + "'", "details bold"},
        {"--details '" + sheet + "' --to html", "<p>details <b>bold</b></p>\r\n"},
    };
    for (const Case& c : cases) {
        // Each run overwrites status, so its check has to follow the run it belongs to.
        EXPECT_EQ(test::runScrivanTool("richtext " + c.arguments, &status), c.output) << c.arguments;
        EXPECT_EQ(status, 0) << c.arguments;
    }

    // The group is never closed: unreadable content gives status 1 and no output, while wrong
    // arguments below give 2.
    std::string broken = writeTemp("scrivan_richtext_bad.rtf", "{\\rtf1 open");
    EXPECT_EQ(test::runScrivanTool("richtext --to text '" + broken + "'", &status), "");
    EXPECT_EQ(status, 1);
    // In turn: an unknown target format, no file, two files, and --from together with --details.
    for (const char* wrong : {"--to pdf x.rtf", "--to text", "--to text a.rtf b.rtf", "--to text --from filter --details x.chr"}) {
        test::runScrivanTool(std::string("richtext ") + wrong, &status);
        EXPECT_EQ(status, 2) << wrong;
    }
}
#endif

}  // namespace
}  // namespace scrivan
