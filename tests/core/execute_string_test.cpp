// Execute strings: groups, arguments, the four commands and where a string fails.
#include <gtest/gtest.h>

#include "files/execute_string.h"

namespace scrivan::test {
namespace {

// Runs the string with actions that record what they were asked; FileOpen opens "good" files only.
struct Recorder {
    std::vector<std::string> log;
    bool run(std::string_view text) {
        ExecuteActions actions;
        actions.openFile = [this](const std::string& path) {
            log.push_back("open " + path);
            return path.find("good") != std::string::npos;
        };
        actions.printActive = [this] { log.push_back("print"); };
        actions.exitProgram = [this] { log.push_back("exit"); };
        actions.closeActive = [this] { log.push_back("close"); };
        actions.pathTooLong = [this](const std::string& path) { log.push_back("too long " + path); };
        return service ? runServiceRequest(text, actions) : runExecuteString(text, actions);
    }
    bool service = false;  // read as the program's service reads a request
};

TEST(ExecuteString, GroupsRunInOrderAndAFailureStopsAfterTheGroupsBefore) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<std::string> log;
    };
    std::string eleven = "[Other(1,2,3,4,5,6,7,8,9,10,11)]";
    std::string ten = "[Other(1 2 3 4 5 6 7 8 9 10)]";
    for (const Case& c : {
             Case{"[FileOpen(\"/d/good sheet.chr\")]", true, {"open /d/good sheet.chr"}},
             Case{"[FileOpen(/d/good sheet.chr)]", false, {}},
             Case{"[FileOpen(/d/good.chr)] [FileExit]", false, {"open /d/good.chr"}},
             Case{"[FileExit] ", false, {"exit"}},
             Case{"[]", true, {}},
             Case{"[FileOpen()]", false, {}},
             Case{"[FileOpen(a_good, b_good)]", false, {}},
             Case{"[FileOpen(/x/bad.chr)][FileExit]", false, {"open /x/bad.chr"}},
             Case{"[NoSuchCommand(1)][fileclose]", true, {"close"}},
             Case{"", true, {}},
             Case{"[ FilePrint ][FileExit( )]", true, {"print", "exit"}},
             Case{"[FileOpen(\"unclosed)]", false, {}},
             Case{"[FileOpen(good", false, {}},
             Case{"[FileExit", false, {}},
             Case{"x[FileExit]", false, {}},
             Case{eleven.c_str(), false, {}},
             Case{ten.c_str(), true, {}},
         }) {
        SCOPED_TRACE(c.text);
        Recorder recorder;
        EXPECT_EQ(recorder.run(c.text), c.ok);
        EXPECT_EQ(recorder.log, c.log);
    }
}

TEST(ExecuteString, ArgumentsAreQuotedOrBareAndSeparatedByCommasOrBlanks) {
    std::optional<std::vector<ExecuteGroup>> groups =
        parseExecuteString("[Cmd( a ,\"b c\" d,,\"\" )][Next]");
    ASSERT_TRUE(groups);
    ASSERT_EQ(groups->size(), 2u);
    EXPECT_EQ((*groups)[0].command, "Cmd");
    EXPECT_EQ((*groups)[0].arguments, (std::vector<std::string>{"a", "b c", "d", "", ""}))
        << "a comma right after a separating comma starts an empty bare argument";
    EXPECT_TRUE((*groups)[1].arguments.empty());

    std::vector<std::string> arguments;
    std::string_view text = "Name  (x)]";
    EXPECT_EQ(parseExecuteArguments(text, 4, arguments), 9u);
    arguments.clear();
    EXPECT_EQ(parseExecuteArguments("Name  ]", 4, arguments), 6u) << "no list: the first non-blank";
    EXPECT_TRUE(arguments.empty());
}

TEST(ExecuteString, LongNamesAreCutAndLongPathsRefused) {
    std::string name(200, 'n');
    std::optional<std::vector<ExecuteGroup>> groups = parseExecuteString("[" + name + "]");
    ASSERT_TRUE(groups);
    EXPECT_EQ(groups->front().command.size(), MaxExecuteCommandChars);
    // A path is as long as its characters: 260 of them are refused before opening, and said so.
    std::string hangul;
    for (int i = 0; i < 256; ++i)
        hangul += "\xED\x95\x9C";
    for (const std::string& letters : {std::string(256, 'g'), hangul}) {
        Recorder recorder;
        EXPECT_FALSE(recorder.run("[FileOpen(\"" + letters + "good\")]"));
        EXPECT_EQ(recorder.log, std::vector<std::string>{"too long " + letters + "good"});
        recorder.log.clear();
        std::string shorter = letters.substr(letters.size() / 256);  // one letter fewer
        EXPECT_TRUE(recorder.run("[FileOpen(\"" + shorter + "good\")]"));
        EXPECT_EQ(recorder.log, std::vector<std::string>{"open " + shorter + "good"});
    }
}

TEST(ExecuteString, TheForwardedOpenReadsBackAsOnePath) {
    std::string text = fileOpenExecuteString("/home/ana/My Sheets, old/good hero.chr");
    Recorder recorder;
    EXPECT_TRUE(recorder.run(text));
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"open /home/ana/My Sheets, old/good hero.chr"}));
}

// A second start hands any path over, and the running program reads back that path whole: the
// execute string where the path can be written in one, the hand-over form where it holds a double
// quote. Neither form is read as the other, and the hand-over's path is checked as FileOpen's is.
TEST(ExecuteString, AHandedOverPathReadsBackWholeWhateverItHolds) {
    std::string longQuoted = "/d/" + std::string(250, 'x') + "\"good\".chr";
    for (std::string path : {"/home/ana/My Sheets, old/good hero.chr", "/w/Tam \"Reed\" Water good.chr",
                             "/w/it's a \"test\" folder/good.chr", "/w/\"good\"", "/w/good \")] [FileExit] [(\""}) {
        std::string request = handOverRequest(path);
        bool quoted = path.find('"') != std::string::npos;
        EXPECT_EQ(request == fileOpenExecuteString(path), !quoted) << path;
        Recorder recorder;
        recorder.service = true;
        EXPECT_TRUE(recorder.run(request)) << path;
        EXPECT_EQ(recorder.log, std::vector<std::string>{"open " + path});
        std::optional<std::vector<ExecuteGroup>> groups = parseServiceRequest(request);
        ASSERT_TRUE(groups && groups->size() == 1) << path;
        EXPECT_EQ(groups->front().arguments, std::vector<std::string>{path});
        // A program that reads execute strings only refuses the hand-over form rather than open another path.
        Recorder plain;
        EXPECT_EQ(plain.run(request), !quoted) << path;
        EXPECT_EQ(plain.log.empty(), quoted) << path;
    }
    Recorder recorder;
    recorder.service = true;
    EXPECT_FALSE(recorder.run(handOverRequest(longQuoted)));
    EXPECT_EQ(recorder.log, std::vector<std::string>{"too long " + longQuoted});
    recorder.log.clear();
    // An execute string is read as one still, by the service too.
    EXPECT_TRUE(recorder.run("[FileOpen(\"/d/good.chr\")][FileExit]"));
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"open /d/good.chr", "exit"}));
    EXPECT_FALSE(parseServiceRequest(" FileOpen:/d/good.chr"));
}

}  // namespace
}  // namespace scrivan::test
