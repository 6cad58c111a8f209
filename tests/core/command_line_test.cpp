// The command line's switches and files, the path splitters, joining and untitled names.
#include <gtest/gtest.h>

#include "files/command_line.h"
#include "files/path_parts.h"

namespace scrivan::test {
namespace {

TEST(CommandLine, SwitchesAreWholeArgumentsNeverPartsOfAPath) {
    // The paths contain "/d" and "/p" as folders, so a search for switches inside the arguments
    // would set openNothing by mistake.
    CommandLine line = parseCommandArguments({"/p", "/home/ana/d/hero.chr", "/data/p/x.chr"});
    EXPECT_TRUE(line.print);
    EXPECT_FALSE(line.openNothing) << "a /d inside a path is no switch";
    EXPECT_EQ(line.files, (std::vector<std::string>{"/home/ana/d/hero.chr", "/data/p/x.chr"}));
    EXPECT_TRUE(parseCommandArguments({"/D", "a.chr"}).openNothing);
    // An argument that merely starts with a slash is an absolute path and stays in the file list.
    EXPECT_EQ(parseCommandArguments({"/qhero.chr"}).files, (std::vector<std::string>{"/qhero.chr"}));
    // Switches are also taken after a file name, and they do not end up among the files.
    CommandLine asked = parseCommandArguments({"a.chr", "--version", "-h"});
    EXPECT_TRUE(asked.version && asked.help);
    EXPECT_EQ(asked.files, (std::vector<std::string>{"a.chr"}));
    EXPECT_FALSE(parseCommandString("--help").help) << "a forwarded line names a file";
}

TEST(CommandLine, ARawStringKeepsTheRestAsOnePathWithoutItsQuotes) {
    struct Case {
        const char* line;
        bool print;
        bool openNothing;
        const char* file;
    };
    // Switches are taken from the front, one after another, as long as each is followed by a blank
    // or the end. From the first other word on, the rest is one path with its inner blanks. So "/q
    // name.chr" is kept whole, and "/dragons/x.chr" is not read as /d.
    for (const Case& c : {Case{" /p  C:\\My Sheets\\hero.chr", true, false, "C:\\My Sheets\\hero.chr"},
                          Case{"\"C:\\My Sheets\\hero.chr\"", false, false, "C:\\My Sheets\\hero.chr"},
                          Case{"/d /p x.chr", true, true, "x.chr"},
                          Case{"/q name.chr", false, false, "/q name.chr"},
                          Case{"/dragons/x.chr", false, false, "/dragons/x.chr"},
                          Case{"   ", false, false, ""}}) {
        SCOPED_TRACE(c.line);
        CommandLine line = parseCommandString(c.line);
        EXPECT_EQ(line.print, c.print);
        // A line of blanks gives no file at all, which the table writes as an empty text.
        EXPECT_EQ(line.openNothing, c.openNothing);
        EXPECT_EQ(line.files.empty() ? std::string() : line.files.front(), c.file);
    }
    EXPECT_EQ(stripEnclosingQuotes("\"a\"b\""), "a\"b") << "one enclosing pair only";
    // A lone quote is not a pair, so it stays.
    EXPECT_EQ(stripEnclosingQuotes("\""), "\"");
}

TEST(PathParts, SplittersTakeTheLastSeparatorButNeverTheFirstCharacter) {
    // The separator itself is dropped, but a colon is kept with the drive, as in "c:". The size
    // leaves one place for a terminator: six characters need a size of 7, and a part that does not
    // fit is refused, not cut.
    EXPECT_EQ(splitDirectory("c:\\dir\\file.chr", 260), "c:\\dir");
    EXPECT_EQ(splitDirectory("c:x", 260), "c:");
    EXPECT_EQ(splitDirectory("/home/x.chr", 260), "/home");
    EXPECT_FALSE(splitDirectory("\\x.chr", 260)) << "the first character never counts";
    EXPECT_FALSE(splitDirectory("x.chr", 260));
    EXPECT_FALSE(splitDirectory("abcdef/x", 6)) << "six characters do not fit in a size of 6";
    EXPECT_EQ(splitFileName("c:\\dir\\file.chr", 260), "file.chr");
    EXPECT_EQ(splitFileName("file.chr", 260), "file.chr");
    // A slash in first place does not separate, so the whole text is the file name.
    EXPECT_EQ(splitFileName("/x", 260), "/x");
    EXPECT_FALSE(splitFileName("dir/longname", 5));
    // Sizes count characters: a part of five Hangul syllables (15 bytes) fits a size of 6.
    const std::string five = "\xED\x95\x9C\xED\x95\x9C\xED\x95\x9C\xED\x95\x9C\xED\x95\x9C";
    EXPECT_EQ(splitFileName("dir/" + five, 6), five);
    EXPECT_EQ(splitDirectory(five + "/x.chr", 6), five);
    EXPECT_FALSE(splitFileName("dir/" + five, 5));
}

TEST(PathParts, JoinAddsOneSeparatorAndUntitledNamesCount) {
    EXPECT_EQ(joinPath("", "a.chr"), "a.chr");
    EXPECT_EQ(joinPath("dir\\", "a.chr"), "dir\\a.chr");
    // A slash is added when the folder ends in no separator; a backslash already there is accepted
    // as one.
    EXPECT_EQ(joinPath("dir", "a.chr"), "dir/a.chr");
    // The count is kept for the whole process. The first name has no number, so this test expects
    // that nothing in the same run has asked for an untitled name before.
    std::string first = makeUntitledName();
    EXPECT_EQ(first, "Untitled");
    EXPECT_EQ(makeUntitledName(), "Untitled 1");
    EXPECT_EQ(makeUntitledName(), "Untitled 2");
}

}  // namespace
}  // namespace scrivan::test
