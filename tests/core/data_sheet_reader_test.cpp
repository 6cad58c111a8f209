// The data-sheet reader: master lists, strings, options and definitions from macro and plain data
// sheets, merging across data sheets, the splash, bad input that leaves the game system as it was,
// and a character sheet read as a data sheet.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "core/data_sheet_test_support.h"
#include "format/file_token_writer.h"
#include "format/keyword_table.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/data_sheet_reader.h"
#include "sheet/sheet_reader.h"
#include "support/tool_run.h"

namespace scrivan::test {
namespace {

using DataSheetReader = DataSheetTest;

TEST_F(DataSheetReader, ReadsListsStringsOptionsAndDefinitionsIntoTheGameSystem) {
    install("base.mds");
    ASSERT_EQ(load("base.mds"), 1) << allMessages();
    EXPECT_TRUE(host.messages.empty()) << allMessages();
    // The expected order is by name without regard to case, with sublists standing among the
    // items: axe, Bows, Dagger, Sword.
    EXPECT_EQ(state(),
              "game system \"Testland\" level 3\n"
              "data sheet \"base.mds\" tag A\n"
              "master list \"Weapons\" sort 0\n"
              "  item \"axe\" cost 5 priority 0 tag A\n"
              "  sublist \"Bows\" cost 0 priority 0 tag A\n"
              "    item \"Longbow\" cost 15 priority 0 tag A\n"
              "  item \"Dagger\" cost 2 priority 2 tag A\n"
              "  item \"Sword\" cost 10 priority 0 tag A\n"
              "options\n"
              "  folder \"Edges\" tag A\n"
              "    option 18 \"Keen\" \"+1\" tag A\n"
              "  option 29 \"Note\" \"x\" tag A\n"
              "string Greeting \"Hello\"\n"
              "define 25 Strength \"10\"\n"
              "define 27 Double(x) \"x * 2\"\n");
    EXPECT_TRUE(defines("Strength"));
    EXPECT_TRUE(defines("Double"));
    ASSERT_EQ(host.splashShows.size(), 1u);
    EXPECT_EQ(host.splashShows[0].title, "Testland Basics");
    EXPECT_EQ(host.splashShows[0].copyright, "(c) Testland makers");
    ASSERT_EQ(host.splashCloses.size(), 1u);
    // The first data sheet of a game system holds the splash for 1500 ms; during start-up without input.
    EXPECT_GT(host.splashCloses[0].waitMs, 1000);
    EXPECT_FALSE(host.splashCloses[0].takeInput);
    EXPECT_FALSE(dataSheetReadInProgress());
}

// A data sheet stored in the binary token form loads as its keyword text would.
TEST_F(DataSheetReader, TheBinaryTokenFormLoadsLikeTheText) {
    // The tokens follow the keyword text written further down word for word; a change to one of
    // the two must be made in the other as well.
    StoredFileWriter out(TokenForm::Binary);
    out.writeString("Data Sheet file v. 1");
    out.writeKeyword(KwGamesystem);
    out.writeString("Testland");
    out.writeKeyword(KwCat);
    out.writeString("Weapons");
    out.writeKeyword(KwItem);
    out.writeString("Whip");
    out.writeKeyword(KwCost);
    out.writeFloat(1);
    out.writeKeyword(KwSublist);
    out.writeString("Bows");
    out.writeKeyword(KwMemlist);
    out.writeKeyword(KwItem);
    out.writeString("Longbow");
    out.writeKeyword(KwCost);
    out.writeFloat(15);
    // The three ends close the sublist, the category and the data sheet, in that order.
    out.writeKeyword(KwEnd);
    out.writeKeyword(KwEnd);
    out.writeKeyword(KwEnd);
    ASSERT_FALSE(out.hasError()) << out.errorString();
    std::vector<uint8_t> bytes = out.finish();
    // Both forms are stored under the same file name, since the dump made by state() names the
    // data sheet and the two dumps are compared as a whole.
    writePacked("weapons.cds", "\"Data Sheet file v. 1\"\ngamesystem Testland\ncat Weapons\nitem \"Whip\" cost 1\n"
                            "sublist \"Bows\" memlist\nitem \"Longbow\" cost 15\nend\nend\nend\n");
    ASSERT_EQ(load("weapons.cds"), 1) << allMessages();
    std::string fromText = state();
    // Without this the second load would meet the game system filled by the first, and the
    // comparison would not show what the binary form gives by itself.
    freeAllGameSystems();
    // The bytes from finish() are written as they are, not through writePacked. The temporary
    // stream is closed at the end of the statement, so the file is complete before it is loaded.
    std::ofstream(dir / "weapons.cds", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(load("weapons.cds"), 1) << allMessages();
    EXPECT_EQ(state(), fromText);
    // Keeps the comparison from passing on two dumps that are equal only because both lack the
    // items.
    EXPECT_NE(fromText.find("item \"Longbow\" cost 15"), std::string::npos) << fromText;
}

TEST_F(DataSheetReader, ASecondDataSheetMergesSublistsFoldersAndResolvesDuplicatesByPriority) {
    install("base.mds");
    install("extra.mds");
    // The order of loading decides the tags in the dump: base.mds gets A and extra.mds gets B.
    ASSERT_EQ(load("base.mds"), 1);
    ASSERT_EQ(load("extra.mds"), 1) << allMessages();
    std::string text = state();
    // "dagger" of priority 5 replaces "Dagger" of priority 2; both "Club"s of priority 3 stay.
    EXPECT_NE(text.find("  item \"Club\" cost 1 priority 3 tag B\n  item \"club\" cost 2 priority 3 tag B\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  item \"dagger\" cost 3 priority 5 tag B\n"), std::string::npos) << text;
    // The search is case-sensitive and includes the quotes, so it finds the replaced "Dagger" but
    // not the "dagger" that took its place.
    EXPECT_EQ(text.find("\"Dagger\""), std::string::npos) << text;
    // The merged sublist keeps the tag of the data sheet that made it, while each item in it
    // carries the tag of its own data sheet.
    EXPECT_NE(text.find("  sublist \"Bows\" cost 0 priority 0 tag A\n"
                        "    item \"Longbow\" cost 15 priority 0 tag A\n"
                        "    item \"Shortbow\" cost 8 priority 0 tag B\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  folder \"Edges\" tag A\n"
                        "    option 18 \"Balanced\" \"+1\" tag B\n"
                        "    option 18 \"Keen\" \"+1\" tag A\n"),
              std::string::npos)
        << text;
    // A list whose name differs only in case must join "Weapons" and not appear as a second master
    // list.
    EXPECT_EQ(text.find("master list \"weapons\""), std::string::npos);
    // The second data sheet of the game system closes the splash as soon as it is read.
    ASSERT_EQ(host.splashCloses.size(), 2u);
    EXPECT_EQ(host.splashCloses[1].waitMs, 0);
}

TEST_F(DataSheetReader, SplashDelayComesFromTheSettingOrTheDataSheetAndAPressEndsIt) {
    store.write("scrivan", "CopyrightDelay", "300");
    install("base.mds");
    install("extra.mds");
    // Once start-up is finished the splash accepts input, which is what lets the simulated press
    // count; in the first test of this file takeInput is false.
    setStartupFinished(true);
    host.pressDuringSplash = true;
    ASSERT_EQ(load("base.mds"), 1);
    ASSERT_EQ(host.splashCloses.size(), 1u);
    // The wait is checked as a range, above 0 and up to the 300 of the setting, so the test does
    // not depend on an exact time.
    EXPECT_LE(host.splashCloses[0].waitMs, 300);
    EXPECT_GT(host.splashCloses[0].waitMs, 0);
    EXPECT_TRUE(host.splashCloses[0].takeInput);
    EXPECT_EQ(splashDelay(), 0);  // the press
    EXPECT_GT(host.pendingEventRuns, 0);

    // With the setting gone and no press simulated, the cdelay of 700 in the data sheet is what
    // remains to decide the wait.
    store.remove("scrivan", "CopyrightDelay");
    host.pressDuringSplash = false;
    writePacked("delayed.mds", "\"Data Sheet file v. 1\" gamesystem Testland cdelay 700 end");
    ASSERT_EQ(load("delayed.mds"), 1);
    // Testland already has a data sheet here, and one without a cdelay would close its splash at
    // once, as extra.mds does in the test above. The cdelay gives this one a wait of its own.
    EXPECT_GT(host.splashCloses.back().waitMs, 500);
    EXPECT_LE(host.splashCloses.back().waitMs, 700);
}

TEST_F(DataSheetReader, ALevelOtherThanTheGameSystemsIsReportedAndTheDataSheetStillLoads) {
    install("base.mds");
    ASSERT_EQ(load("base.mds"), 1);
    // The first data sheet sets the level of the game system, and later ones are compared with it.
    EXPECT_EQ(testland()->level, 3);
    writePacked("higher.cds", "\"Data Sheet file v. 1\" gamesystem Testland level 5 end");
    writePacked("lower.cds", "\"Data Sheet file v. 1\" gamesystem Testland level 1 end");
    EXPECT_EQ(load("higher.cds"), 1);
    EXPECT_EQ(load("lower.cds"), 1);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].caption, "Level Mismatch");
    EXPECT_EQ(host.messages[0].text, "The level of this data sheet (5) is greater than the level of the data sheets "
                                     "already loaded (3).\r\n\r\nItems may not be compatible with the character sheets.");
    EXPECT_EQ(host.messages[1].text, "The level of this data sheet (1) is less than the level of the data sheets "
                                     "already loaded (3).\r\n\r\nItems may not be compatible with the character sheets.");
    // The level stays at 3 after the sheet of level 5. That is also why the second message
    // compares 1 with 3 and not with 5.
    EXPECT_EQ(testland()->level, 3);
}

// One case: the data sheet to load and a piece of text that must occur in the messages shown. The
// rest of the message is left open.
struct BadInput {
    const char* fixture;
    const char* message;
};

// GoogleTest finds this function by argument-dependent lookup and uses it to print a parameter, so
// a failure shows the file name instead of the raw bytes of the struct.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.fixture; }

class DataSheetBadInput : public DataSheetTest, public ::testing::WithParamInterface<BadInput> {};

// Each bad data sheet adds items, lists, strings, options or definitions before its fault; the read
// fails with its message, and the game system is as it was before the load.
TEST_P(DataSheetBadInput, FailsWithItsMessageAndLeavesTheGameSystemAsItWas) {
    install("base.mds");
    ASSERT_EQ(load("base.mds"), 1);
    // Taken after the good data sheet is loaded, so the comparison below also shows that its own
    // content survives the failed read.
    std::string before = state();
    install(GetParam().fixture);
    host.messages.clear();
    EXPECT_EQ(load(GetParam().fixture), 0);
    EXPECT_NE(allMessages().find(GetParam().message), std::string::npos) << allMessages();
    // A place may be added at several levels of the reader. Searching again one character after
    // the first "line " makes sure that no message carries two of them.
    for (const MessageRequest& message : host.messages) {
        size_t line = message.text.find("line ");
        EXPECT_TRUE(line == std::string::npos || message.text.find("line ", line + 1) == std::string::npos)
            << "the place is named twice: " << message.text;
    }
    EXPECT_EQ(state(), before);
    // The good data sheet defines only Strength and Double, so finding Dexterity would mean that a
    // failed read left a definition behind.
    EXPECT_FALSE(defines("Dexterity"));
    EXPECT_EQ(findOpenDataSheet(GetParam().fixture, nullptr), nullptr);
    // A failed read must also undo what it switched on for its duration: the reading flag, the
    // splash and the wait count.
    EXPECT_FALSE(dataSheetReadInProgress());
    EXPECT_FALSE(host.splashOpen);
    EXPECT_EQ(host.waitCount, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataSheetBadInput,
    ::testing::Values(
        BadInput{"bad_keyword.mds", "Improper data sheet format: bad_keyword.mds (line 20, token: bogus)"},
        BadInput{"bad_option.mds", "Bad option type: cost (line 9)"},
        BadInput{"missing_include.mds", "Unable to open include file 'nothere.inc' (line 6)"},
        BadInput{"cat_first.cds", "Game system not specified for data sheet file cat_first.cds"},
        BadInput{"string_conflict.mds", "String def Greeting inconsistent in file string_conflict.mds"},
        BadInput{"no_end.cds", "End missing"},
        BadInput{"new_version.cds", "This datasheet (version 245) cannot be read by this version of the "
                                    "application (244)"},
        BadInput{"not_a_data_sheet.cds", "File not_a_data_sheet.cds is not a data sheet file."}),
    [](const ::testing::TestParamInfo<BadInput>& info) {
        // Test names may hold only letters, digits and underscores, so bad_keyword.mds becomes
        // bad_keyword_mds. Two fixtures whose names differ only in other characters would collide.
        std::string name = info.param.fixture;
        // The character is cast to unsigned char before isalnum, whose behaviour is undefined for
        // negative values other than EOF.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// Names read as keyword tokens keep the spelling the data sheet gives them, keyword or not.
TEST_F(DataSheetReader, AStringNamedLikeAKeywordKeepsItsSpelling) {
    writePacked("coins.cds", "\"Data Sheet file v. 1\"\ngamesystem Testland\n"
                             "strings Coin \"groats\" Weight \"stone\" LEVEL \"third\" end\nend\n");
    ASSERT_EQ(load("coins.cds"), 1) << allMessages();
    for (const char* name : {"Coin", "Weight", "LEVEL"})
        EXPECT_NE(findStringDef(testland(), name), nullptr) << name;
    EXPECT_EQ(*findStringDef(testland(), "Weight"), "stone");
    // String names are looked up with regard to case, unlike the names of lists and items:
    // "Weight" is found and "weight" is not.
    EXPECT_EQ(findStringDef(testland(), "weight"), nullptr);
    EXPECT_EQ(findStringDef(testland(), "level"), nullptr);
}

// A UTF-8 byte-order mark before the header, as an editor leaves it, is passed over: the data sheet
// reads and is known for what it is.
TEST_F(DataSheetReader, AByteOrderMarkBeforeTheHeaderIsPassedOver) {
    // The escaped quote also ends the last hex escape. A hex digit in its place would be read as
    // part of \xBF.
    std::string path = writePacked("marked.cds", "\xEF\xBB\xBF\"Data Sheet file v. 1\"\ngamesystem Testland\n"
                                                 "strings Coin \"groats\" end\nend\n");
    std::string system;
    // Finding the kind of a file and loading it are two separate calls, so the mark is tried with
    // both.
    EXPECT_EQ(getFileKind(path, &system, 64, nullptr), FileDataSheet);
    EXPECT_EQ(system, "Testland");
    ASSERT_EQ(load("marked.cds"), 1) << allMessages();
    EXPECT_EQ(*findStringDef(testland(), "Coin"), "groats");
}

// A message names the line of the word it is about, also when that word ends its line (the line
// end after it is not counted yet): includes, includes inside includes, macro expansions, item
// keywords and template fields.
TEST_F(DataSheetReader, MessagesNameTheLineOfTheWordTheyAreAbout) {
    std::ofstream(dir / "loop_a.inc") << "# includes the other\n$$include loop_b.inc\n";
    std::ofstream(dir / "loop_b.inc") << "$$include loop_a.inc\n";
    std::ofstream(dir / "syntax.inc") << "# one\n# two\n$$macro Broken a {{}}\n";
    std::ofstream(dir / "token.inc") << "cat Skills\nitem \"Tracking\"\n  cost 2\n  clss 3\nend\n";
    // The wrong keyword is on the third line of the macro. As the macro's text can stand in the
    // data sheet itself or in traits.inc, the cases can compare the place reported for both.
    const std::string trait = "$$macro Trait(name) {{\nitem \"$(name)\"\n  clss 2\n}}\n";
    std::ofstream(dir / "traits.inc") << trait;
    std::ofstream(dir / "skills.inc") << "# skills\n\n$$macro Deep(title, basis) {{\n$$ifnull(basis)\n"
                                         "$$error(A skill needs a basis)\n$$endiff\nitem \"$(title)\"\n}}\n";
    std::ofstream(dir / "rate.inc") << "$$macro Rate(title) {{\nitem \"$(title)\"\n  cost $(rate\n}}\n";
    const std::string own = "$$macro Own(title) {{\nitem \"$(title)\"\n$$nope()\n}}\n";
    const std::string head = "\"Macro Data Sheet file v. 1\"\ngamesystem Testland\n";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> messages;  // each found in the messages shown
    };
    const Case cases[] = {
        {"a.mds", head + "$$include nothere.inc\nend\n", {"Unable to open include file 'nothere.inc' (line 3)\n\n(a.mds)"}},
        // Inside an include file its own name and line; inside an expansion the macro and its call.
        {"d.mds", head + "$$include loop_a.inc\nend\n", {"Include files may not be nested (line 2)\n\n(loop_a.inc)"}},
        {"s.mds", head + "$$include syntax.inc\nend\n", {"Macro syntax error in 'Broken' (line 3)\n\n(syntax.inc)"}},
        {"t.mds", head + "$$include token.inc\nend\n", {"Unexpected token: clss (line 4, in item Tracking)\n\n(token.inc)"}},
        {"e.mds", head + trait + "cat Skills\n$$Trait(Might)\nend\nend\n",
         {"Unexpected token: clss (line 8, in item Might)\n\n(e.mds, macro Trait)"}},
        {"f.mds", head + trait + "cat Skills\n$$Trait\tMight\nend\nend\n",
         {"Unexpected token: clss (line 8, in item Might)\n\n(f.mds, macro Trait)"}},
        {"g.mds", head + "$$include traits.inc\ncat Skills\n$$Trait(Might)\nend\nend\n",
         {"Unexpected token: clss (line 5, in item Might)\n\n(g.mds, macro Trait)"}},
        {"i.mds", head + "cat Skills\nitem \"Tracking\"\n  cost 2\n  setlistcst\n  cat Wild\nend\nend\n",
         {"Unexpected token: setlistcst (line 6, in item Tracking)"}},
        // A fault inside a macro's body: the body's own line, in the file that defines the macro.
        {"k.mds", head + "$$include skills.inc\ncat Skills\n$$Deep(Salvage, GRP/2)\nend\nend\n",
         {"Undefined macro: 'endiff' (line 6)\n\n(skills.inc, macro Deep, called on line 5 of k.mds)"}},
        {"r.mds", head + "$$include rate.inc\ncat Skills\n$$Rate(Salvage)\nend\nend\n",
         {"')' missing in Rate after $(rate), line 3\n\n(rate.inc, macro Rate, called on line 5 of r.mds)"}},
        {"o.mds", head + own + "cat Skills\n$$Own(Salvage)\nend\nend\n",
         {"Undefined macro: 'nope' (line 5)\n\n(o.mds, macro Own, called on line 8)"}},
        // The author's own message is for the caller.
        {"x.mds", head + "$$include skills.inc\ncat Skills\n$$Deep(Salvage)\nend\nend\n",
         {"A skill needs a basis (Deep, line 5)\n\n(x.mds)"}},
    };
    for (const Case& c : cases) {
        // Adds the name of the data sheet to a failure, which would otherwise point to the same
        // source line for every case.
        SCOPED_TRACE(c.name);
        writePacked(c.name, c.text);
        host.messages.clear();
        EXPECT_EQ(load(c.name), 0);
        for (const std::string& message : c.messages)
            EXPECT_NE(allMessages().find(message), std::string::npos) << message << " in\n" << allMessages();
        // One box: the reader that meets the end of the text a failed statement left says nothing more.
        EXPECT_EQ(host.messages.size(), 1u) << allMessages();
    }
    // A template field whose formula does not compile, its name last on its line.
    host.messages.clear();
    auto sheet = loadSheetBytes(packBlocks("\"Character Sheet file v. 1\"\ngamesystem Testland\ndialog Main 100 100\n"
                                           "  formula \"1+\" 1 1 10 10 right Bad\nend\nend\n"),
                                "t1.cst", FileCharacterTemplate);
    EXPECT_NE(allMessages().find("(t1.cst, line 4)"), std::string::npos) << allMessages();
}

// An unterminated string is reported once, by the read (a probe of the file's kind says nothing),
// naming the file it stands in.
TEST_F(DataSheetReader, AnUnterminatedStringIsReportedOnceInTheFileItStandsIn) {
    std::ofstream(dir / "open.inc") << "strings\n  Coin \"groats\n";
    const std::string head = "\"Macro Data Sheet file v. 1\"\ngamesystem Testland\n";
    const std::pair<std::string, std::string> cases[] = {
        {head + "title \"Open\ncat Skills\nend\nend\n", "Unterminated string on line 3 of u0.mds"},
        {head + "$$include open.inc\nend\n", "Unterminated string on line 2 of open.inc"},
    };
    // Numbers the files u0.mds and u1.mds. The first expected message contains u0.mds, so that
    // case has to stay first.
    int n = 0;
    for (const auto& [text, message] : cases) {
        std::string name = "u" + std::to_string(n++) + ".mds";
        SCOPED_TRACE(name);
        std::string path = writePacked(name, text);
        host.messages.clear();
        std::string system;
        // The result is of no interest; the call is made only to see that it shows no message
        // before the load does.
        getFileKind(path, &system, 64, nullptr);
        EXPECT_EQ(allMessages(), "");
        EXPECT_EQ(load(name), 0);
        std::string all = allMessages();
        size_t first = all.find(message);
        EXPECT_NE(first, std::string::npos) << all;
        // If the message is not found at all, first + 1 wraps round to 0 and this search covers
        // the whole text again, so only the check above fails.
        EXPECT_EQ(all.find(message, first + 1), std::string::npos) << all;
    }
}

TEST_F(DataSheetReader, ADamagedBlockFailsTheReadAndLeavesTheGameSystemAsItWas) {
    install("base.mds");
    ASSERT_EQ(load("base.mds"), 1);
    std::string before = state();
    // Uncut, this data sheet would fail on its unknown keyword. The message expected below names
    // the damage instead, so the two causes stay distinguishable.
    std::vector<uint8_t> bytes = packBlocks(fixtureText("bad_keyword.mds"));
    bytes.resize(bytes.size() - 40);  // cuts a block short in the middle of the option lists
    std::ofstream(dir / "damaged.mds", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    host.messages.clear();
    EXPECT_EQ(load("damaged.mds"), 0);
    EXPECT_NE(allMessages().find("The file damaged.mds is damaged"), std::string::npos) << allMessages();
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(defines("Dexterity"));
}

TEST_F(DataSheetReader, AnEmptyFileIsReportedInItsOwnBox) {
    // A file of nothing but spaces and line ends counts as empty, just like one without any text.
    for (const char* text : {"", "  \n\n  "}) {
        host.messages.clear();
        writePacked("empty.cds", text);
        EXPECT_EQ(load("empty.cds"), 0);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].caption, "Empty File");
        EXPECT_EQ(host.messages[0].text, "The data sheet empty.cds is empty.");
    }
}

TEST_F(DataSheetReader, ACharacterSheetReadAsADataSheetMergesItsListsIntoTheMasterLists) {
    install("base.mds");
    install("sheet_lists.chr");
    ASSERT_EQ(load("base.mds"), 1);
    ASSERT_EQ(load("sheet_lists.chr"), 1) << allMessages();
    std::string text = state();
    EXPECT_NE(text.find("  item \"Net\" cost 2 priority 0 tag B\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    item \"Crossbow\" cost 20 priority 0 tag B\n"), std::string::npos) << text;
    // The second search starts after the first match, so it fails only if the sheet's Bows were
    // added as a second sublist instead of joining the existing one.
    EXPECT_EQ(text.find("sublist \"Bows\"", text.find("sublist \"Bows\"") + 1), std::string::npos) << text;
    EXPECT_NE(text.find("  item \"Sling\" cost 1 priority 0 tag B\n"), std::string::npos) << "a dialog's list field";
    // Unloading takes its items back out of the merged sublist, those of its dialog's list too; a
    // reload brings each back once.
    for (int round = 0; round < 2; ++round) {
        // Both names are given in another case than they were loaded with, since unloading matches
        // them without regard to case.
        ASSERT_EQ(unloadDataSheet("testland", "SHEET_LISTS.CHR"), 1);
        EXPECT_EQ(state().find("Crossbow"), std::string::npos);
        EXPECT_EQ(state().find("Sling"), std::string::npos);
        // Longbow belongs to base.mds and shares the merged sublist with Crossbow, so it must stay
        // when the character sheet's items go.
        EXPECT_NE(state().find("Longbow"), std::string::npos);
        ASSERT_EQ(load("sheet_lists.chr"), 1) << allMessages();
        text = state();
        // Looks for a second "Sling", which would appear if the reload added to items that the
        // unload had left.
        EXPECT_EQ(text.find("\"Sling\"", text.find("\"Sling\"") + 1), std::string::npos) << text;
    }
}

TEST_F(DataSheetReader, PageInfoIsReadAndAnUnknownKeywordInItIsReportedWithoutFailing) {
    writePacked("page.cds",
                "\"Data Sheet file v. 1\"\ngamesystem Testland\n"
                "pageinfo lm 720 facename Arial tabs 2 100 0 200 1 cost end\nend\n");
    EXPECT_EQ(load("page.cds"), 1);
    ASSERT_EQ(host.messages.size(), 1u);
    // The first 35 characters are the message up to and including its line break. What follows is
    // not compared.
    EXPECT_EQ(host.messages[0].text.substr(0, 35), "Unexpected token in pageInfo: cost\n");
}

// Holds the sheets that listOpenWindows reports as open. It is at namespace scope because the
// lister is a plain function without access to the test's locals. The pointers do not own the
// sheets.
std::vector<FileInfo*> openWindows;
std::vector<FileInfo*> listOpenWindows() { return openWindows; }

// A definition read again that neither the game system nor an open sheet can make: every box names
// the data sheet's file and line, the open sheet's too (the data sheet is not registered yet then).
TEST_F(DataSheetReader, ADefinitionAnOpenSheetCannotMakeAtAReadAgainNamesTheDataSheetLine) {
    const std::string text = "\"Data Sheet file v. 1\"\ngamesystem Testland\nlevel 1\ndefine\n"
                             "\tfunc \"Step(n)\" \"{ return n*n; }\"\nend\nend\n";
    writePacked("steps.cds", text);
    std::string path = writePacked("ione.chr", "\"Character Sheet file v. 1\"\nversion 244\ngamesystem Testland\n"
                                               "level 1\ndatafile \"steps.cds\" end\nend\n");
    // Opening the character sheet also brings in steps.cds, which it names as its datafile, so the
    // later load is a second read of a data sheet in use.
    auto sheet = loadSheetFile(path);
    ASSERT_NE(sheet, nullptr) << allMessages();
    // The pointer is valid only while the local sheet lives, so the list is emptied again after
    // the load and before the test ends.
    openWindows = {sheet.get()};
    setOpenSheetLister(listOpenWindows);
    host.messages.clear();
    std::string recursive = text;
    // Turns the body into a function that calls itself, Step(n-1)+1, which is the definition that
    // can no longer be made.
    recursive.replace(recursive.find("n*n"), 3, "Step(n-1)+1");
    writePacked("steps.cds", recursive);
    loadDataSheet((dir / "steps.cds").string(), "steps.cds");
    openWindows.clear();
    std::vector<std::string> named;
    for (const MessageRequest& message : host.messages)
        if (message.text.find("Step(n)") != std::string::npos)
            named.push_back(message.text);
    // The game system reports first and the open sheet second. The check on ione.chr below relies
    // on this order.
    ASSERT_EQ(named.size(), 2u) << allMessages();  // the game system's, the open sheet's
    EXPECT_NE(named[1].find("ione.chr"), std::string::npos) << named[1];
    for (const std::string& message : named)
        EXPECT_NE(message.find("(steps.cds, line 5)"), std::string::npos) << message;
}

TEST_F(DataSheetReader, DataSheetsThatNameEachOtherLoadOnceEach) {
    install("circle_a.mds");
    install("circle_b.mds");
    ASSERT_EQ(load("circle_a.mds"), 1) << allMessages();
    EXPECT_NE(findOpenDataSheet("circle_a.mds", nullptr), nullptr);
    EXPECT_NE(findOpenDataSheet("circle_b.mds", nullptr), nullptr);
    // The list ends after two entries, so neither data sheet was entered again when the other one
    // named it.
    EXPECT_EQ(testland()->dataSheets->next->next, nullptr);
}

}  // namespace
}  // namespace scrivan::test

namespace scrivan::test {
namespace {

#if defined(SCRIVAN_TOOL) && !defined(_WIN32)
// Runs the real program through the shell, which is why the test is built only where the tool is
// available and not on Windows.
TEST_F(DataSheetReader, TheDumpVerbPrintsTheMasterListsOfADataSheetAndWhatItNames) {
    install("base.mds");
    // Only top.mds is given on the command line; base.mds has to be found through its datafile
    // entry in the --source folder.
    std::string top = writePacked("top.mds", "\"Macro Data Sheet file v. 1\" gamesystem Testland level 3 "
                                             "datafile base.mds end end");
    std::string out = (dir / "out.txt").string();
    std::string command = scrivan::test::toolPrefix() + " dump --source \"" + dir.string() + "\" \"" + top +
                          "\" >\"" + out + "\" 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The dump lists base.mds first although its tag is 2 and that of top.mds is 1. The items from
    // base.mds carry the tag 2, which ties them to their data sheet.
    EXPECT_NE(text.find("data sheet \"base.mds\" tag 2\ndata sheet \"top.mds\" tag 1\nmaster list \"Weapons\" sort 0\n"
                        "  item \"axe\" cost 5 priority 0 tag 2\n"),
              std::string::npos)
        << text;
    writePacked("broken.mds", fixtureText("bad_option.mds"));
    // Both output streams are discarded, because for a data sheet that cannot be read only the
    // exit status is checked.
    command = scrivan::test::toolPrefix() + " dump --source \"" + dir.string() + "\" \"" +
              (dir / "broken.mds").string() + "\" >/dev/null 2>&1";
    EXPECT_NE(std::system(command.c_str()), 0);
}
#endif

}  // namespace
}  // namespace scrivan::test
