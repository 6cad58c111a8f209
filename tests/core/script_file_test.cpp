// Script files and their header: the first line, the header statements, where the body begins, the
// refusals with their messages, and the facts the catalogue reads.
#include <gtest/gtest.h>

#include <string>

#include "script/run_state.h"
#include "script/script_file.h"
#include "script_test_support.h"
#include "sheet/file_header.h"

namespace scrivan::test {
namespace {

// Writes small scripts to disk and reads them back, either as a full header with readScriptHeader
// or as catalogue facts with readScriptInfo. A header that is accepted fills a ScriptHeader and
// yields a pointer to the body text, while a refused one yields null and leaves a message in host.
// The run state matters on both paths: reading a header moves its line count, and reading
// catalogue facts must leave it where it was.
class ScriptFile : public ::testing::Test, public ScriptTestBase {};

TEST_F(ScriptFile, HeaderStatementsAndBodyStart) {
    std::string path = writeScript("convert.cnv",
                                   "\"CONVERSION SCRIPT V. 1\"  # any case\n"
                                   "gamesystem Dravik \"Dravik Two\"\n"
                                   "title \"From one to two\";\n"
                                   "convlevels 3 -2x\n"
                                   "menuitem \"Menu\" { call x(); }\n"
                                   "submenu \"Sub\"; menuitem \"A\" { } endsubmenu\n"
                                   "\n"
                                   "  x = 1;\n");
    std::string text;
    ScriptHeader header;
    const char* body = readScriptHeader(path, text, 10000, 64, header);
    ASSERT_NE(body, nullptr) << host.lastText();
    EXPECT_EQ(header.sourceGameSystem, "Dravik");
    EXPECT_EQ(header.destinationGameSystem, "Dravik Two");
    EXPECT_EQ(header.title, "From one to two");
    EXPECT_EQ(header.firstLevel, 3);
    // The text says -2x: the number ends at the first character that is not a digit, and the rest
    // is dropped without a message.
    EXPECT_EQ(header.secondLevel, -2);
    // The two spaces before x belong to neither part, so the body begins at the statement itself.
    EXPECT_EQ(std::string(body).substr(0, 5), "x = 1") << body;
    EXPECT_EQ(runState().position.line, 8);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ScriptFile, AHeaderRunningToTheEndGivesAnEmptyBody) {
    std::string path = writeScript("empty_body.scp", "\"Conversion script v. 1\" title \"t\"");
    std::string text;
    ScriptHeader header;
    const char* body = readScriptHeader(path, text, 10000, 64, header);
    ASSERT_NE(body, nullptr);
    EXPECT_STREQ(body, "");
    // A word where a level is expected counts as 0 and is still consumed, so the 7 after it lands
    // in secondLevel.
    std::string levels = writeScript("levels.scp", "\"Conversion script v. 1\" convlevels abc 7");
    ASSERT_NE(readScriptHeader(levels, text, 10000, 64, header), nullptr);
    EXPECT_EQ(header.firstLevel, 0);
    EXPECT_EQ(header.secondLevel, 7);
}

TEST_F(ScriptFile, Refusals) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    } cases[] = {
        {"empty.scp", "", "The file %s is not formatted as a script."},
        {"bare.scp", "Conversion script v. 1\n", "The file %s is not formatted as a script."},
        {"system.scp", "\"Conversion script v. 1\" gamesystem ( x", "Game system string expected"},
        {"long.scp", "\"Conversion script v. 1\" gamesystem \"abcdefghijklmnopqrstuvwx\" b", "String too long"},
        {"longword.scp", "\"Conversion script v. 1\" gamesystem abcdefghijklmnopqrstuvwx b", "Value too long"},
        {"title.scp", "\"Conversion script v. 1\" title ;", "Script title expected."},
        {"string.scp", "\"Conversion script v. 1\" title \"open", "No terminator on string"},
    };
    for (const Case& c : cases) {
        std::string path = writeScript(c.name, c.text);
        // The "File:" line of an error takes its name from the run position, not from the path
        // passed in, so the position must name the case before the header is read.
        runState().position.fileName = internScriptName(c.name);
        std::string text;
        ScriptHeader header;
        host.messages.clear();
        EXPECT_EQ(readScriptHeader(path, text, 10000, 64, header), nullptr) << c.name;
        std::string expected = c.message;
        // Just the first two messages carry the file's path; the others pass through unchanged.
        if (size_t at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, path);
        EXPECT_EQ(lastError(), expected) << c.name;
        EXPECT_NE(host.lastText().find(std::string("File: ") + c.name + ", line: 1"), std::string::npos)
            << host.lastText();
        EXPECT_TRUE(runState().errorReported);
    }
    // A name of 23 characters fits.
    std::string path = writeScript("fits.scp", "\"Conversion script v. 1\" gamesystem abcdefghijklmnopqrstuvw b");
    // The refused names above have 24 characters, a to x. Quoted they give "String too long" and
    // bare they give "Value too long"; this one stops at w.
    std::string text;
    ScriptHeader header;
    EXPECT_NE(readScriptHeader(path, text, 10000, 64, header), nullptr);
}

TEST_F(ScriptFile, MissingFileIsAPlainMessage) {
    std::string text;
    ScriptHeader header;
    std::string path = (folder() / "none.scp").string();
    EXPECT_EQ(readScriptHeader(path, text, 10000, 64, header), nullptr);
    // The text is compared whole, so no "File: ..., line: ..." part may follow it: there is no
    // script position to report yet.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Conversion script " + path + " doesn't exist");
    EXPECT_EQ(host.messages[0].caption, "");
}

TEST_F(ScriptFile, ScriptInfoFillsTheHeaderAndLeavesTheRunPositionAlone) {
    std::string path = writeScript("info.cnv",
                                   "\"Conversion script v. 1\"\r\ngamesystem Old New\r\n"
                                   "title \"Old to new\"\r\nconvlevels 4 5\r\n");
    // 42 is a line the four-line file cannot produce, so finding it again afterwards shows that
    // the position was put back and not merely left near the start.
    runState().position.line = 42;
    FileHeader facts;
    EXPECT_EQ(readScriptInfo(path, &facts), 1);
    EXPECT_EQ(facts.description, "Old to new");
    EXPECT_EQ(std::string(facts.gameSystem.view()), "Old");
    EXPECT_EQ(std::string(facts.sheetType.view()), "New");
    EXPECT_EQ(facts.level, 4);
    EXPECT_EQ(facts.secondLevel, 5);
    EXPECT_EQ(runState().position.line, 42);
    EXPECT_EQ(positionFileName(runState().position), "test.scp");

    std::string bad = writeScript("bad.cnv", "no header");
    // A refusal gives 0 and, unlike the earlier cases, names the file by its full path, because
    // readScriptInfo sets a position of its own for the read.
    EXPECT_EQ(readScriptInfo(bad, &facts), 0);
    EXPECT_NE(host.lastText().find("File: " + bad + ", line: 1"), std::string::npos) << host.lastText();
}

}  // namespace
}  // namespace scrivan::test
