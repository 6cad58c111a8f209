// scrivan-tool pack and unpack: a text file survives the round trip; bad input fails with a message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "format/block_container.h"
#include "support/tool_run.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

// Packs and unpacks small files with the real tool and compares the bytes on disk. The fixture
// gives a test its own folder, writes the inputs there, runs the tool through the shell and keeps
// the error text in a file beside them. Both file helpers work in binary mode, so \r\n and packed
// bytes are compared exactly as stored. The tests also look at what a run leaves behind: the
// target after a failure, and the folder's contents after a rewrite.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Writes by length, so zero bytes in packed data do not end the output early.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class PackVerbs : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name and process id keep tests that run at the same time in separate folders.
        dir = fs::temp_directory_path() /
              (std::string("scrivan_pack_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
               std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Runs the tool with the arguments; stderr goes to a file in the folder.
    int tool(const std::string& arguments) {
        // The shell creates stderr.txt even when the tool says nothing, and each run starts it
        // afresh, so errors() tells of the latest run alone.
        std::string command = scrivan::test::toolPrefix() + " " + arguments + " 2>\"" +
                              (dir / "stderr.txt").string() + "\"";
        int status = std::system(command.c_str());
#ifdef WIFEXITED
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#else
        return status;
#endif
    }
    std::string quoted(const char* name) { return "\"" + (dir / name).string() + "\""; }
    std::string errors() { return readFile(dir / "stderr.txt"); }

    fs::path dir;
};

TEST_F(PackVerbs, TextSurvivesPackAndUnpack) {
    std::string text = "Data Sheet file v. 1\r\ngamesystem \"Test\"\r\n# a comment\r\nend\r\n";
    writeFile(dir / "in.cds.txt", text);
    ASSERT_EQ(tool("pack " + quoted("in.cds.txt") + " " + quoted("out.cds")), 0) << errors();
    std::string stored = readFile(dir / "out.cds");
    EXPECT_EQ(stored.find("gamesystem"), std::string::npos);  // the payload is scrambled
    // The tool must store exactly what packBlocks returns, with nothing added around it.
    EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.end()), packBlocks(text));
    ASSERT_EQ(tool("unpack " + quoted("out.cds") + " " + quoted("back.txt")), 0) << errors();
    EXPECT_EQ(readFile(dir / "back.txt"), text);
}

TEST_F(PackVerbs, RewritingATargetReplacesItAndLeavesNothingBeside) {
    writeFile(dir / "in.txt", "first");
    ASSERT_EQ(tool("pack " + quoted("in.txt") + " " + quoted("out.cds")), 0) << errors();
    writeFile(dir / "in.txt", "second");
    ASSERT_EQ(tool("pack " + quoted("in.txt") + " " + quoted("out.cds")), 0) << errors();
    // Unpacks over the tool's own input. Had the second pack not replaced out.cds, "first" would
    // come back here.
    ASSERT_EQ(tool("unpack " + quoted("out.cds") + " " + quoted("in.txt")), 0) << errors();
    EXPECT_EQ(readFile(dir / "in.txt"), "second");
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    // Comparing the full set of names makes a single stray file fail the test.
    EXPECT_EQ(names, (std::set<std::string>{"in.txt", "out.cds", "stderr.txt"}));  // no backup, no temporary
}

TEST_F(PackVerbs, FailuresExitNonZeroWithAMessageAndLeaveTheTargetAlone) {
    std::vector<uint8_t> stored = packBlocks(std::string(200, 'x'));
    // Leaves off the last three bytes, so the container ends before its data is complete.
    writeFile(dir / "cut.chr", std::string_view(reinterpret_cast<const char*>(stored.data()), stored.size() - 3));
    // All the failing runs that name this target must leave its text untouched; it is checked
    // after the damaged file and again at the end.
    writeFile(dir / "target.txt", "previous");
    EXPECT_EQ(tool("unpack " + quoted("cut.chr") + " " + quoted("target.txt")), 1);
    EXPECT_NE(errors().find("cut.chr is damaged"), std::string::npos) << errors();
    EXPECT_EQ(readFile(dir / "target.txt"), "previous");

    EXPECT_EQ(tool("pack " + quoted("missing.txt") + " " + quoted("target.txt")), 1);
    EXPECT_NE(errors().find("cannot open"), std::string::npos);
    EXPECT_EQ(tool("unpack " + quoted("missing.chr") + " " + quoted("target.txt")), 1);
    writeFile(dir / "in.txt", "text");
    // The input exists this time, so the failure comes from the missing target folder, and it
    // shows when the temporary file is created.
    EXPECT_EQ(tool("pack " + quoted("in.txt") + " " + quoted("no/such/folder.cds")), 1);
    EXPECT_NE(errors().find("Unable to create a temporary file"), std::string::npos) << errors();
    // A missing argument is a usage error with status 2, unlike the failed runs above, which give
    // 1.
    EXPECT_EQ(tool("pack onlyone"), 2);
    EXPECT_NE(errors().find("usage"), std::string::npos);
    EXPECT_EQ(readFile(dir / "target.txt"), "previous");
}

}  // namespace
}  // namespace scrivan
