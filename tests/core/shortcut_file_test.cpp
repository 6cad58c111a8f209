// Shortcut files: tokens, sections and entries, what each entry runs, and the reader's messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "files/shortcut_file.h"
#include "support/scripted_host.h"

namespace scrivan::test {
namespace {

// Records what the entries ask for.
struct Runner final : ShortcutRunner {
    // Calls are appended in the order they arrive, and the tests compare the whole vector, so a
    // missing, extra or reordered call fails them.
    std::vector<std::string> log;
    void toggleMenu(ShortcutMenu& menu) override { log.push_back("toggle " + menu.name); }
    void sendCommand(int id, const std::string& argument) override {
        // The space comes only with a non-empty argument, so a bare command logs as "command 1056"
        // and one with an argument as "command 1042 /home/ana/x.chr".
        log.push_back("command " + std::to_string(id) + (argument.empty() ? "" : " " + argument));
    }
    void runScriptText(const std::string& name, const std::string& script) override {
        log.push_back("text " + name + ": " + script);
    }
    void runScriptFile(const std::string& name, const std::string& file, const std::string& entry) override {
        log.push_back("file " + name + ": " + file + (entry.empty() ? "" : " at " + entry));
    }
};

// The entries of a section as "depth name", menus with their children after them.
void listEntries(const std::vector<std::unique_ptr<Shortcut>>& entries, std::vector<std::string>& out) {
    for (const auto& entry : entries) {
        // The depth is the one stored in the entry, not counted by this recursion, so the expected
        // lists also check the depths set by the reader.
        out.push_back(std::to_string(entry->depth) + " " + entry->name);
        // The cast gives null for anything but a menu, which ends the recursion there.
        if (auto* menu = dynamic_cast<ShortcutMenu*>(entry.get()))
            listEntries(menu->children, out);
    }
}

// Runs each entry depth first, a menu before its children, and returns the log. Running a menu is
// expected to log only its toggle; the children are run by the walk, so an entry logged twice
// would mean the menu ran them too.
std::vector<std::string> runAll(const ShortcutSection& section) {
    Runner runner;
    std::vector<const std::vector<std::unique_ptr<Shortcut>>*> levels{&section.entries};
    // A named std::function captured by reference lets the lambda call itself for nested menus.
    std::function<void(const std::vector<std::unique_ptr<Shortcut>>&)> walk =
        [&](const std::vector<std::unique_ptr<Shortcut>>& entries) {
            for (const auto& entry : entries) {
                entry->run(runner);
                if (auto* menu = dynamic_cast<ShortcutMenu*>(entry.get()))
                    walk(menu->children);
            }
        };
    walk(section.entries);
    return runner.log;
}

TEST(ShortcutFile, EveryEntryKindReadsAndRunsAsWritten) {
    // Stands ready before the read, so that messages shown by the reader are collected in it.
    ScriptedHost host;
    ShortcutFile file("main.sct");
    // The text mixes a comment, blank lines, indentation, an upper-case keyword, names with spaces
    // and a brace block running over a line break, all of which must read without a message.
    ASSERT_TRUE(file.readText(R"(# the frame's shortcuts
[Dialog:Main]

menu Combat Skills ;
  menuitem Print {FilePrint}
  menu Inner;
    MENUITEM Open {FileOpen : /home/ana/x.chr}
  endmenu
endmenu
command Recompute {message "hi"
done}
script Make NPC : npc.scp ;
script Gen : gen.scp {Main}
[main]
menuitem Pack {windowpackwindows}
)",
                              "/data/main.sct"));
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
    // Lookup ignores case, while the section's name keeps the spelling of the file.
    const ShortcutSection* dialog = file.findSection("DIALOG:main");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->name, "Dialog:Main");
    std::vector<std::string> names;
    listEntries(dialog->entries, names);
    EXPECT_EQ(names, (std::vector<std::string>{"0 Combat Skills", "1 Print", "1 Inner", "2 Open", "0 Recompute",
                                               "0 Make NPC", "0 Gen"}));
    // The argument of FileOpen loses the spaces around its colon. The braces of a "command" entry
    // are run as script text with the line break kept, and a script ended by a semicolon has no
    // entry point.
    EXPECT_EQ(runAll(*dialog), (std::vector<std::string>{
                                   "toggle Combat Skills", "command 1056", "toggle Inner",
                                   "command 1042 /home/ana/x.chr", "text Recompute: message \"hi\"\ndone",
                                   "file Make NPC: npc.scp", "file Gen: gen.scp at Main"}));
    ASSERT_NE(file.findSection("Main"), nullptr);
    EXPECT_EQ(runAll(*file.findSection("Main")), (std::vector<std::string>{"command 1576"}));
    EXPECT_EQ(file.findSection("nothing"), nullptr);
}

TEST(ShortcutFile, ALaterSectionOfTheSameNameReplacesTheEarlier) {
    ScriptedHost host;
    ShortcutFile file("x.sct");
    // The second section replaces the first rather than adding to it: merged sections would log
    // 1041 for FileNew ahead of 1042.
    ASSERT_TRUE(file.readText("[Main]\nmenuitem A {FileNew}\n[MAIN]\nmenuitem B {FileOpen}\n", "x.sct"));
    EXPECT_EQ(runAll(*file.findSection("main")), (std::vector<std::string>{"command 1042"}));
}

TEST(ShortcutFile, ErrorsAreShownAndEndTheFileKeepingTheSectionsRead) {
    struct Case {
        const char* what;
        const char* text;
        // An error alone doesn't make the read fail: of these cases, only the text without a
        // section returns false.
        bool read;
        // Empty for the missing brackets and the missing section, whose messages also carry no
        // file and line.
        const char* caption;
        const char* message;
        std::vector<std::string> kept;  // names of the sections left
    };
    // Lines count from 1 and include blank ones: "item X" follows an empty third line and is
    // reported at 4. The [B] after it is never read, so only "a" is kept.
    for (const Case& c : {
             // The word Script is itself a keyword, so the menu name stops before it and no
             // semicolon is found. [B] stays because its header was already read.
             Case{"a keyword ends a name", "[A]\nmenuitem X {FileNew}\n[B]\nmenu Script Tools ;\n", true,
                  "Shortcut File Error", "Semicolon expected after menu name\r\n\r\nFile: f.sct, line: 4",
                  {"a", "b"}},
             Case{"an unknown type", "[A]\nmenuitem X {FileNew}\n\nitem X {..}\n[B]\n", true, "Shortcut File Error",
                  "Unknown shortcut type: item X\r\n\r\nFile: f.sct, line: 4", {"a"}},
             Case{"a missing ]", "[A]\n[B\nmenuitem X {FileNew}\n", true, "", "Missing ] in section declaration",
                  {"a"}},
             Case{"a missing }", "[A]\nmenuitem X {FileNew\n", true, "", "Missing } in command list declaration",
                  {"a"}},
             Case{"no section first", "menuitem X {FileNew}\n", false, "", "Section not found", {}},
             Case{"a menu item without its braces", "[A]\nmenuitem X ;", true, "Shortcut File Error",
                  "Command list missing after command\r\n\r\nFile: f.sct, line: 2", {"a"}},
             Case{"a script without its colon", "[A]\nscript X {a}", true, "Shortcut File Error",
                  "Missing colon after script command name\r\n\r\nFile: f.sct, line: 2", {"a"}},
             Case{"a script without its end", "[A]\nscript X : a.scp : b", true, "Shortcut File Error",
                  "Missing semicolon or command after script command.\r\n\r\nFile: f.sct, line: 2", {"a"}},
         }) {
        SCOPED_TRACE(c.what);
        ScriptedHost host;
        ShortcutFile file("f.sct");
        EXPECT_EQ(file.readText(c.text, "f.sct"), c.read);
        // Exactly one message shows that an error doesn't set off others. It is an ASSERT because
        // the next lines index the first message.
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].caption, c.caption);
        EXPECT_EQ(host.messages[0].text, c.message);
        std::vector<std::string> kept;
        // The keys are lower case, unlike the names in the text, and their order counts in the
        // comparison below.
        for (const auto& [name, section] : file.sections())
            kept.push_back(name);
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(ShortcutFile, UnknownCommandsAreSkippedWithTheirOwnBox) {
    ScriptedHost host;
    ShortcutFile file("f.sct");
    // Nothing stands before the colon, so no command matches. Only that entry is dropped and
    // reading goes on to Next. The message quotes the path given here, not the name given to the
    // constructor.
    ASSERT_TRUE(file.readText("[A]\nmenuitem Open {:x}\nmenuitem Next {FileNew}\n", "/d/f.sct"));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "");
    EXPECT_EQ(host.messages[0].text, "Unable to find command :x in shortcut file /d/f.sct");
    EXPECT_EQ(runAll(*file.findSection("a")), (std::vector<std::string>{"command 1041"}));
}

TEST(ShortcutFile, TheCommandTableKeepsItsOddSpelling) {
    // Changes whenever a command is added to or removed from the table.
    EXPECT_EQ(shortcutCommandNames().size(), 65u);
    EXPECT_EQ(shortcutCommandId("FilePrintPreviewThrough Filter"), 1054);
    // The space is part of the name, so the spelling without it finds nothing; case, as the next
    // line shows, doesn't matter.
    EXPECT_FALSE(shortcutCommandId("FilePrintPreviewThroughFilter"));
    EXPECT_EQ(shortcutCommandId("utilitiesshowtipswindow"), 1305);
}

TEST(ShortcutFile, AFileThatCannotBeOpenedSaysSo) {
    ScriptedHost host;
    ShortcutFile file("none.sct");
    // The parent directory isn't expected to exist, so the open fails whatever the temporary
    // directory holds.
    std::string path = (std::filesystem::temp_directory_path() / "scrivan_no_such_dir" / "none.sct").string();
    EXPECT_FALSE(file.readSection(path));
    EXPECT_EQ(host.lastText(), "Unable to open shorcut file " + path);
}

// Menus nested past the limit end the file with an entry error, however deep the file goes
// (a stack's worth of levels once crashed the reader); every entry read before stays, also
// when an error meets the reader inside a menu.
TEST(ShortcutFile, AnErrorInsideMenusKeepsWhatWasRead) {
    std::string deep = "[Main]\nmenuitem Top {FileNew}\n";
    for (int i = 0; i < 50000; ++i)
        deep += "menu M" + std::to_string(i) + ";\n";
    struct Case {
        const char* what;
        std::string text;
        // Empty where the caption and text aren't compared; the count of messages still is.
        const char* message;
        size_t entries;  // entries kept in the section, menus and their children counted
        int deepest;
    };
    // In the second case Outer, A, Inner and B stay, with B at depth 2. In the third, Outer and A
    // stay, and the unclosed B is dropped.
    for (const Case& c : {
             Case{"menus nested without end", deep,
                  "Menus nested more than 32 deep\r\n\r\nFile: f.sct, line: 35", 1 + 32, 31},
             Case{"an error inside a menu", "[Main]\nmenu Outer;\n  menuitem A {FileNew}\n  menu Inner;\n"
                                            "    menuitem B {FileOpen}\n    item C\n",
                  "Unknown shortcut type: item C\r\n\r\nFile: f.sct, line: 7", 4, 2},
             Case{"a missing } inside a menu", "[Main]\nmenu Outer;\n  menuitem A {FileNew}\n  command B {x\n", "",
                  2, 1},
         }) {
        SCOPED_TRACE(c.what);
        ScriptedHost host;
        ShortcutFile file("f.sct");
        EXPECT_TRUE(file.readText(c.text, "f.sct"));
        ASSERT_EQ(host.messages.size(), 1u);
        if (*c.message) {
            EXPECT_EQ(host.messages[0].caption, "Shortcut File Error");
            EXPECT_EQ(host.messages[0].text, c.message);
        }
        const ShortcutSection* section = file.findSection("main");
        ASSERT_NE(section, nullptr);
        std::vector<std::string> names;
        listEntries(section->entries, names);
        EXPECT_EQ(names.size(), c.entries);
        int deepest = 0;
        for (const std::string& name : names)
            deepest = std::max(deepest, std::stoi(name));
        EXPECT_EQ(deepest, c.deepest);
    }
}

}  // namespace
}  // namespace scrivan::test
