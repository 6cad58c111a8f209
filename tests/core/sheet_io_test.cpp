// Reading and writing character sheets: round trips through both token forms, the fields each
// keyword fills, the reader's messages on bad input, file kinds, and safe saving.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <iterator>
#include <unistd.h>

#include "base/registry_settings.h"
#include "base/settings.h"
#include "files/paths.h"
#include "format/block_container.h"
#include "format/file_tokenizer.h"
#include "formula/value_conversion.h"
#include "items/item_symbols.h"
#include "items/item_values.h"
#include "sheet/game_system_records.h"
#include "sheet/records.h"
#include "sheet/sheet_dump.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_sections.h"
#include "sheet/sheet_writer.h"
#include "support/scripted_host.h"
#include "support/tool_run.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

using SheetPtr = std::unique_ptr<FileInfo, void (*)(FileInfo*)>;

// Read in binary so that line endings arrive as stored. A fixture that cannot be opened gives an
// empty string, and the test then stops where it asserts that a sheet was read.
std::string fixtureText(const char* name) {
    std::ifstream file(fs::path(SCRIVAN_FIXTURES) / "sheets" / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> toBytes(std::string_view text) { return packBlocks(text); }

// The payload is plain text; it is packed into blocks first because the loader takes stored bytes.
// The name is the one that shows up in messages.
SheetPtr readPacked(std::string_view payload, const char* name = "test.chr") {
    return loadSheetBytes(toBytes(payload), name);
}

// A sheet around the given top-level keywords.
std::string sheetText(std::string_view body) {
    return "\"Character Sheet file v. 1\"\ngamesystem Test\n" + std::string(body) + "\nend\n";
}

std::string allMessageText(const test::ScriptedHost& host) {
    std::string all;
    for (const MessageRequest& message : host.messages)
        all += message.text + "\n";
    return all;
}

size_t countOf(const std::string& text, std::string_view part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

struct TempDir {
    // The test's own name is part of the path, so this can only be made inside a running test. The
    // path is set before the constructor body creates the folder.
    fs::path path = fs::temp_directory_path() / ("sheet_io_test_" + std::to_string(::getpid()) + "_" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// ---- round trips

TEST(SheetRoundTrip, EveryFieldSurvivesTextThenBinaryAndSavesAreStable) {
    test::ScriptedHost host;
    SheetPtr first = readPacked(fixtureText("full.chr.txt"), "full.chr");
    ASSERT_TRUE(first) << host.lastText();
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
    // The dump is the yardstick for the whole test: two sheets count as equal when their dumps
    // are.
    std::string dump = dumpSheet(*first);

    std::string error;
    // The text form goes first and the binary form is made from the sheet read back, so a field
    // lost in either step is missing from the last dump.
    auto text = writeSheetBytes(*first, TokenForm::Text, &error);
    ASSERT_TRUE(text) << error;
    SheetPtr second = loadSheetBytes(*text, "full.chr");
    ASSERT_TRUE(second) << host.lastText();
    EXPECT_EQ(dumpSheet(*second), dump);

    auto binary = writeSheetBytes(*second, TokenForm::Binary, &error);
    ASSERT_TRUE(binary) << error;
    SheetPtr third = loadSheetBytes(*binary, "full.chr");
    ASSERT_TRUE(third) << host.lastText();
    // The reader finds the form out from the bytes and marks the sheet with it; nobody passes it
    // in.
    EXPECT_TRUE(third->flags & SheetBinary);
    EXPECT_EQ(dumpSheet(*third), dump);

    // Saving an unchanged sheet again gives the same bytes, in either form.
    EXPECT_EQ(writeSheetBytes(*second, TokenForm::Text), text);
    EXPECT_EQ(writeSheetBytes(*third, TokenForm::Binary), binary);
    // The sheet that has been through both forms still gives the first text byte for byte, so the
    // binary form loses nothing the text form holds.
    EXPECT_EQ(writeSheetBytes(*third, TokenForm::Text), text);
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST(SheetRoundTrip, SavedFilesReadBackAndASecondSaveIsByteIdentical) {
    test::ScriptedHost host;
    TempDir dir;
    SheetPtr sheet = readPacked(fixtureText("full.chr.txt"), "full.chr");
    ASSERT_TRUE(sheet);
    for (TokenForm form : {TokenForm::Text, TokenForm::Binary}) {
        // Both forms use the same path, so the second round also replaces a text file with a
        // binary one.
        fs::path target = dir.path / "hero.chr";
        ASSERT_TRUE(saveSheet(*sheet, target.string(), form));
        std::string once = readFile(target);
        SheetPtr again = loadSheetFile(target);
        ASSERT_TRUE(again) << host.lastText();
        EXPECT_EQ(dumpSheet(*again), dumpSheet(*sheet));
        // The copy read back is saved, not the first sheet, so the check covers what reading does
        // to the sheet as well as what writing does.
        ASSERT_TRUE(saveSheet(*again, target.string(), form));
        EXPECT_EQ(readFile(target), once);
    }
}

// A sheet keeps the creation stamp it was read with, an empty one too; one read without a stamp
// keeps the stamp its record was given.
TEST(SheetRoundTrip, TheCreationStampComesBackAsRead) {
    test::ScriptedHost host;
    for (const char* body : {"", "info end", "info created \"\" end", "info created \"05/07/2024 21:03:15\" end"}) {
        SCOPED_TRACE(body);
        SheetPtr first = readPacked(sheetText(body));
        ASSERT_TRUE(first);
        // Only the third body holds two quotes side by side, so only there is the stamp empty. The
        // first two give no stamp and the record keeps its own; the last gives a real one.
        EXPECT_EQ(first->created.empty(), std::string_view(body).find("\"\"") != std::string_view::npos);
        for (TokenForm form : {TokenForm::Text, TokenForm::Binary}) {
            SheetPtr again = loadSheetBytes(*writeSheetBytes(*first, form), "test.chr");
            ASSERT_TRUE(again);
            EXPECT_EQ(again->created.view(), first->created.view());
        }
    }
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST(SheetRoundTrip, TheBinarySettingChoosesTheForm) {
    test::ScriptedHost host;
    MemorySettingsStore store;
    // The store in use is swapped for one in memory, so the user's settings are neither read nor
    // changed; the old one goes back at the end.
    SettingsStore* previous = setSettingsStore(&store);
    EXPECT_EQ(sheetSaveForm(), TokenForm::Binary);  // on by default
    {
        // The key lives only in this block, so it is closed before the setting is read again.
        auto key = openProgramKey();
        writeSetting(key.get(), setting::Binary, 0);
    }
    EXPECT_EQ(sheetSaveForm(), TokenForm::Text);
    setSettingsStore(previous);
}

// ---- what the keywords fill

TEST(SheetReader, KeywordsFillTheirFields) {
    test::ScriptedHost host;
    SheetPtr sheet = readPacked(fixtureText("full.chr.txt"), "full.chr");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->gameSystemName, "Test System");
    EXPECT_EQ(sheet->level, 3);
    EXPECT_TRUE(sheet->flags2 & SheetCompletelyRead);
    // A sheet that has been read can be found by its number while it is held.
    EXPECT_EQ(findOpenSheet(sheet->id), sheet.get());

    const DialogWindow& main = sheet->dialogs[0];
    ASSERT_EQ(sheet->dialogCount, 2);
    EXPECT_EQ(main.fontColor, 255);  // "fontcolor" followed by another keyword reads only the colour
    ASSERT_EQ(main.fontList.size(), 2u);
    EXPECT_EQ(main.fontList[0].face, "Times");
    EXPECT_EQ(main.fontList[0].color, 65280);
    // The fields form a chain; copying the pointers into a vector lets the checks below name them
    // by position.
    std::vector<const DialogField*> fields;
    for (const DialogField* field = main.fields; field; field = field->next)
        fields.push_back(field);
    ASSERT_EQ(fields.size(), 14u);
    EXPECT_EQ(fields[1]->fontIndex, 1);
    // Comparing the masked flags with the full mask demands all three bits; a plain truth test
    // would pass with one.
    EXPECT_EQ(fields[1]->flags & (FieldNoBorder | FieldTransparent | FieldOwnBackground),
              FieldNoBorder | FieldTransparent | FieldOwnBackground);
    EXPECT_EQ(fields[5]->comboSelection, 1);
    EXPECT_TRUE(fields[5]->flags & FieldSorted);
    EXPECT_EQ(fields[6]->name, "size");  // a keyword in the name position is the name
    ASSERT_TRUE(fields[8]->list);
    EXPECT_EQ(fields[8]->list->name, "Pack");
    // A field that shows a list shares the list's own total variable; it does not get a copy,
    // hence the comparison of pointers.
    EXPECT_EQ(fields[8]->variable, fields[8]->list->totalVariable);
    EXPECT_EQ(fields[11]->text, "5");  // forceconst keeps the value of "2 + 3"
    EXPECT_EQ(fields[13]->picture.raw.size(), 6u);

    const ListWindow& skills = sheet->lists[0];
    EXPECT_EQ(sheet->listCount, 2);
    EXPECT_EQ(skills.totalPrompt, "Skill points");
    EXPECT_EQ(skills.altFormats.count(), 2);
    // The dialog number is packed into three bits of the flags, which hold 0 to 7.
    EXPECT_EQ(bitField(static_cast<uint32_t>(skills.flags), ListEditDialogShift, 3), 5u);
    EXPECT_EQ(sheet->lists[1].totalPrompt, "Total");
    const ListItem* climbing = skills.items;
    ASSERT_TRUE(climbing);
    EXPECT_EQ(climbing->category, "Physical;Outdoor");
    EXPECT_EQ(climbing->adjustments, "+1 DX;-1 IQ");
    EXPECT_EQ(climbing->itemClass, "Advanced");
    EXPECT_EQ(climbing->dataSheetId, "ABCD");
    // The field is nine bits wide and holds up to 511; 300 would not fit in eight, so a field read
    // too narrow would show.
    EXPECT_EQ(bitField(climbing->flags, ItemRandShift, 9), 300u);
    EXPECT_EQ(bitField(climbing->flags2, ItemPriorityShift, 4), 9u);
    EXPECT_TRUE(climbing->flags & ItemNotInTotal);
    int options = 0;
    for (const ItemOption* option = climbing->options; option; option = option->next)
        ++options;
    EXPECT_EQ(options, 11);
    const ListItem* swimming = climbing->next;
    EXPECT_FALSE(swimming->flags & ItemNotInTotal);
    EXPECT_FLOAT_EQ(swimming->totalCost, 1.0f);  // a total cost still 0 takes the cost
    const ListItem* weapons = swimming->next;
    ASSERT_TRUE(weapons && weapons->isSublist());
    EXPECT_TRUE(weapons->flags & ItemOpen);
    // children is the first item of a sublist and next the one after it, so this is the second
    // item of the sublist that stands second in the weapons.
    EXPECT_EQ(weapons->children->next->children->next->name, "Shortbow");
    EXPECT_EQ(weapons->children->next->children->next->depth, 2);
    // Equal sublist names make two sublists on a sheet; the item after the second one follows it.
    EXPECT_EQ(weapons->next->name, "Weapons");
    EXPECT_EQ(weapons->next->next->name, "Last item");
    // Positions count from 0 along the top level only: climbing 0, swimming 1, the two sublists 2
    // and 3, the last item 4. What is inside the sublists does not count.
    EXPECT_EQ(weapons->next->next->position, 4);

    ASSERT_EQ(sheet->windowMenuCount, 3);
    EXPECT_EQ(sheet->windowMenu[2].kind, MenuEntryList);
}

TEST(SheetReader, WithoutAMenuOrderDialogsASeparatorAndListsAreListed) {
    test::ScriptedHost host;
    SheetPtr sheet = readPacked(sheetText("dialog D 1 1 end\nlist A end\nlist B end"));
    ASSERT_TRUE(sheet) << host.lastText();
    // One dialog, one separator and two lists make four entries, in that order.
    ASSERT_EQ(sheet->windowMenuCount, 4);
    EXPECT_EQ(sheet->windowMenu[0].kind, MenuEntryDialog);
    EXPECT_EQ(sheet->windowMenu[1].kind, MenuEntrySeparator);
    EXPECT_EQ(sheet->windowMenu[3].kind, MenuEntryList);
    // The index counts within the kind, from 0, so the second list has 1 although it is the fourth
    // entry.
    EXPECT_EQ(sheet->windowMenu[3].index, 1);
}

TEST(SheetReader, MoreThanThirtyMenuEntriesKeepTheFirstThirtyAndStayInStep) {
    test::ScriptedHost host;
    std::string entries = "menuposition 32";
    // Each entry is a pair of a kind and an index. The two pairs past the limit still have to be
    // read and dropped, or their numbers would be taken for keywords.
    for (int i = 0; i < 32; ++i)
        entries += " 1 " + std::to_string(i);
    SheetPtr sheet = readPacked(sheetText(entries + "\nlevel 9"));
    ASSERT_TRUE(sheet) << host.lastText();
    EXPECT_EQ(sheet->windowMenuCount, MaxWindowMenuEntries);
    EXPECT_EQ(sheet->windowMenu[29].index, 29);
    EXPECT_EQ(sheet->level, 9);  // the keyword after the entries is read as a keyword
}

// Two spellings are two files where the file system tells letter case apart, else one.
TEST(SheetReader, AssociatedFilesKeepTheirSpellingAndMergeOnlyWhereTheFileSystemHasNoCase) {
    test::ScriptedHost host;
    SheetPtr sheet = readPacked(sheetText("assocfiles Maps/Dungeon.PNG maps/dungeon.png Notes.txt end"));
    ASSERT_TRUE(sheet) << host.lastText();
    std::vector<std::string> names(sheet->associatedFiles.begin(), sheet->associatedFiles.end());
    // The first spelling is kept where two names merge, and the order is that of the file.
    std::vector<std::string> expected = {"Maps/Dungeon.PNG", "Notes.txt"};
    if (FileNamesHaveCase)
        expected.insert(expected.begin() + 1, "maps/dungeon.png");
    EXPECT_EQ(names, expected);
}

TEST(SheetReader, DataFileReferencesKeepTheFileNameOnce) {
    test::ScriptedHost host;
    // The folder is dropped from the name, and case does not tell two data files apart, so
    // "sub/Core.cds" and "core.CDS" are one entry under the first spelling.
    SheetPtr sheet = readPacked(sheetText("datafile sub/Core.cds core.CDS magic.cds end"));
    ASSERT_TRUE(sheet) << host.lastText();
    ASSERT_TRUE(sheet->dataFiles && sheet->dataFiles->next);
    EXPECT_EQ(sheet->dataFiles->name, "Core.cds");
    EXPECT_EQ(sheet->dataFiles->next->name, "magic.cds");
    EXPECT_FALSE(sheet->dataFiles->next->next);
}

TEST(SheetReader, WithoutNotesPlacementTheNotesWindowIsUnplaced) {
    test::ScriptedHost host;
    SheetPtr sheet = readPacked(sheetText("info notes \"hi\" end"));
    ASSERT_TRUE(sheet) << host.lastText();
    // A negative width is the mark for a window that was never placed; it has to come through a
    // save as well, which is checked below.
    EXPECT_LT(sheet->notesPlacement.width, 0);
    auto again = loadSheetBytes(*writeSheetBytes(*sheet, TokenForm::Binary), "test.chr");
    ASSERT_TRUE(again);
    EXPECT_LT(again->notesPlacement.width, 0);
}

TEST(SheetReader, VersionAboveTheKnownOneIsRefused) {
    test::ScriptedHost host;
    // 244 is the highest version the reader takes and 245 the first it refuses, so the two lines
    // pin the bound from both sides.
    EXPECT_TRUE(readPacked(sheetText("version 244")));
    EXPECT_FALSE(readPacked(sheetText("version 245")));
    EXPECT_NE(host.lastText().find("This character sheet (version 245) cannot be read by this version of the "
                                   "application (244)"),
              std::string::npos);
}

TEST(SheetReader, ASheetWithoutGameSystemFailsAfterReadingEverything) {
    test::ScriptedHost host;
    EXPECT_FALSE(readPacked("\"Character Sheet file v. 1\"\nlevel 2\nlist A end\nend\n"));
    // The level and the list are read without complaint, and the missing game system is reported
    // once, at the end.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.lastText(), "No game system specified for this character sheet");
}

TEST(SheetReader, EditVarForceConstKeepsTheValue) {
    test::ScriptedHost host;
    // The field is written with a formula, "2 + 3", but forceconst works it out once at reading
    // and stores the result, so the text is "5" from then on.
    SheetPtr sheet = readPacked(sheetText("dialog D 1 1 editvar \"2 + 3\" 0 0 1 1 forceconst five end"));
    ASSERT_TRUE(sheet) << host.lastText();
    EXPECT_EQ(sheet->dialogs[0].fields->text, "5");
    EXPECT_EQ(sheet->dialogs[0].fields->name, "five");
}

TEST(SheetReader, ADefinitionTheEngineRefusesStaysWithoutSymbol) {
    test::ScriptedHost host;
    // "1 +" is an unfinished formula. Its definition stays in the chain without a symbol, so it is
    // not lost, and the definition after it is still read and gets one.
    SheetPtr sheet = readPacked(sheetText("define var bad \"1 +\" var good \"2\" end"));
    ASSERT_TRUE(sheet);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.lastText().rfind("Error: '", 0), 0u);
    ASSERT_TRUE(sheet->definitions && sheet->definitions->next);
    EXPECT_EQ(sheet->definitions->symbol, nullptr);
    EXPECT_NE(sheet->definitions->next->symbol, nullptr);
}

TEST(SheetReader, SublistsMergeInMasterLists) {
    test::ScriptedHost host;
    FileInfo record;
    // This runs the item reader without a whole sheet around it: the bytes hold only items, and
    // the last "end" stops the loop below.
    openStoredBytes(record.reader, toBytes("sublist A memlist item x end sublist a memlist item y end end"), "m.cds");
    // The form of the tokens has to be settled before the first keyword is read.
    ASSERT_EQ(detectBinaryMode(record.reader, BinaryMark), ReadOk);
    ListItem* chain = nullptr;
    ItemChain items(chain);
    ItemPlace place;
    // With merge on, "sublist A" and "sublist a" become one sublist holding x and y. On a sheet,
    // where it is off, equal names stay two sublists.
    place.merge = true;
    std::string word;
    int code = readKeyword(record.reader, word, 127);
    // readItem leaves the keyword after the item in code and word, which is what moves the loop
    // on. Both a closing "end" and the end of the data stop it.
    while (code != KwEnd && code != ReadEnd)
        ASSERT_TRUE(readItem(record, code, word, place, items)) << host.lastText();
    ASSERT_TRUE(chain);
    EXPECT_FALSE(chain->next);
    EXPECT_EQ(chain->children->next->name, "y");
    EXPECT_EQ(chain->children->sheet, nullptr);  // a record without a symbol table gives items no sheet
    // The chain was built outside any sheet, so the test has to free it itself.
    freeItemChain(chain);
}

// ---- a file without its closing "end"

// The end of the file ends the sheet as "end" does, in either form, with a warning that names the
// file; a binary file cut inside a block is still refused as damaged. The first save keeps the file
// as it was for a backup, even with backups off.
TEST(SheetReader, AFileWithoutItsClosingEndIsReadWithAWarningAndKeptAtItsFirstSave) {
    test::ScriptedHost host;
    MemorySettingsStore store;
    SettingsStore* previous = setSettingsStore(&store);
    {
        auto key = openProgramKey();
        // Backups are switched off, so the .bak file found later can only come from the rule for
        // files cut short.
        writeSetting(key.get(), setting::MakeBackups, 0);
    }
    // Two "end" words are lacking, the list's and the sheet's; the complete text below adds both
    // and gives the sheet to compare with.
    const std::string text = "\"Character Sheet file v. 1\"\nversion 244\ngamesystem T\ndialog Main 10 10 end\nlist A item x";
    SheetPtr whole = readPacked(text + "\nend\nend\n");
    ASSERT_TRUE(whole) << host.lastText();
    std::string binary = *writeSheetPayload(*whole, TokenForm::Binary);
    ASSERT_GE(binary.size(), 2u);
    // The word takes two bytes in the binary form. The payload is cut before it is packed again,
    // so its blocks are whole and only the closing word is gone.
    binary.resize(binary.size() - 2);  // the closing "end" of the binary form
    std::vector<uint8_t> cut = toBytes(binary);
    // Here the stored bytes themselves lose their last three, so a block is broken. That is
    // damage, and not a file that merely ends early.
    cut.resize(cut.size() - 3);
    struct Case {
        const char* form;
        std::vector<uint8_t> bytes;
        bool read;
    };
    const Case cases[] = {{"text", toBytes(text), true}, {"binary", toBytes(binary), true}, {"cut short", cut, false}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        host.messages.clear();
        fs::path path = dir.path / "hero.chr";
        // The case before left its backup under the same name; without this the check could pass
        // on the old one.
        fs::remove(dir.path / "hero.bak");
        {
            // The block closes the stream, so the bytes are on disk before the sheet is loaded.
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        }
        SheetPtr sheet = loadSheetFile(path);
        // A damaged file gets one message as well: the refusal is not followed by the warning
        // about a file cut short.
        ASSERT_EQ(host.messages.size(), 1u) << allMessageText(host);
        if (!c.read) {
            EXPECT_FALSE(sheet);
            EXPECT_NE(host.lastText().find("damaged"), std::string::npos) << host.lastText();
            continue;
        }
        ASSERT_TRUE(sheet);
        EXPECT_EQ(dumpSheet(*sheet), dumpSheet(*whole));
        EXPECT_EQ(host.messages[0].style & MsgIconMask, MsgIconWarning);
        EXPECT_EQ(countOf(host.lastText(), "hero.chr"), 1u) << host.lastText();
        EXPECT_NE(host.lastText().find("may have been cut short"), std::string::npos) << host.lastText();
        // The bytes have to be taken before the save below replaces the file, as the backup is
        // compared with them.
        const std::string original = readFile(path);
        ASSERT_TRUE(saveSheet(*sheet, path.string(), TokenForm::Text));
        EXPECT_EQ(readFile(dir.path / "hero.bak"), original);
        // The saved file is whole; the backup stays the file as it was read.
        host.messages.clear();
        SheetPtr again = loadSheetFile(path);
        ASSERT_TRUE(again);
        EXPECT_TRUE(host.messages.empty()) << allMessageText(host);
        // The second save of the same sheet must make no backup: the file is whole by now, and a
        // new copy would take the place of the only one of the original.
        ASSERT_TRUE(saveSheet(*sheet, path.string(), TokenForm::Binary));
        EXPECT_EQ(readFile(dir.path / "hero.bak"), original);
    }
    setSettingsStore(previous);
}

// ---- bad input

struct BadCase {
    std::string body;
    const char* message;  // the start of one of the messages shown
    bool open = false;    // the file ends after the body, without the closing "end"
    size_t messages = 1;  // a failure in a dialog adds "Error reading dialog definition"
};

TEST(SheetReader, BadInputFailsWithItsMessageAndPlace) {
    const BadCase cases[] = {
        {"lists", "Keyword expected, found lists instead"},
        {"cost 3", "File inconsistency: cost"},
        {"list A item x memlist end end", "Error reading list: memlist (line 3)"},
        {"list A item x opt adj a b " + std::string(512, 'v') + " end end", "Option value too long (a)"},
        {"list A item x opt bogus end end", "Unknown option (bogus) in item (-6, line 3)"},
        {"list A item x opt begin add a b bogus end end end", "Bad keyword: bogus (line 3)"},
        {"list A item x opt begin add a b level end end end", "Unexpected keyword: level"},
        {"list A cost 1", "Unexpected token: cost (line 3)"},
        {"dialog D 1 1 fontlist 2 font A 1 end font B 2 end font C 3 end end end", "Missing end for fontlist", false, 2},
        {"dialog D 1 1 fontlist 1 font A 1", "Error reading dialog definition D", false, 2},
        {"dialog D 1 1 text x 1 2 3 4 middle end", "Error reading dialog definition D"},
        {"dialog D 1 1 begin text x 1 2 3 4 left level end end", "Unexpected keyword reading dialog item: level", false, 2},
        {"dialog D 1 1 begin level end", "Unexpected keyword: level", false, 2},
        {"dialog D 1 1 edittxt x 1 2 3 4 end", "Unexpected keyword: edittxt", false, 2},
        {"dialog D 1 1 fontlist -1 end end", "Impossible count of fonts: -1", false, 2},
        {"dialog D 1 1 fontlist 30000 end end", "Impossible count of fonts: 30000", false, 2},
        {"dialog D 1 1 dispbm x 1 1 1 1 v 20000 a end", "Impossible count of bitmaps: 20000", false, 2},
        {"dialog D 1 1 picture p 1 1 1 1 -5 \"ab\" end", "Can't allocate memory for picture", false, 2},
        // A file that ends inside a picture is a file cut short, however large the picture.
        {"dialog D 1 1 picture p 1 1 1 1 447 \"\x89PNG", "The file ends before its closing \"end\": it is cut short",
         true},
        {"dialog D 1 1 picture p 1 1 1 1 2000000000 \"ab\" end", "The file ends before its closing \"end\""},
        {"menuposition 20000 1 1", "Impossible count of Window menu entries: 20000"},
        {"info bogus end", "Data file format error: bogus"},
        {"info notesloc 1 2", "Data file format error: notesloc"},
        {"define var", "Can't add name to define", true},
        {"define var x", "Error reading definition of 'x'", true},
        {"define level", "Unexpected token: level"},
        {"datafile a.cds", "Error reading data file list.", true},
        {"assocfiles a.txt", "Error reading associated file list.", true},
        {"list A comment", "Error reading list: comment (line 4)", true},
        {"level \"unterminated", "Unterminated string on line 3 of test.chr", true},
        // A token reader's own message is the only one: no "Error reading" follows it.
        {"description \"cut\nlist A end", "Unterminated string on line 3 of test.chr"},
        {"list A item x notes \"cut\nend end", "Unterminated string on line 3 of test.chr"},
        {"list A comment \"cut\nend", "Unterminated string on line 3 of test.chr"},
        {"dialog D 1 1 text \"cut\n 1 2 3 4 left end", "Unterminated string on line 3 of test.chr"},
    };
    for (const BadCase& bad : cases) {
        // A new host for each case keeps the messages of one body from being counted for the next.
        test::ScriptedHost host;
        std::string text = "\"Character Sheet file v. 1\"\ngamesystem Test\n" + bad.body + "\n";
        if (!bad.open)
            text += "end\n";
        EXPECT_FALSE(readPacked(text)) << bad.body;
        bool found = false;
        // rfind from position 0 can only match at the start, so this tests what a message begins
        // with; the rest, with file and line, is left open.
        for (const MessageRequest& message : host.messages)
            found = found || message.text.rfind(bad.message, 0) == 0;
        EXPECT_TRUE(found) << bad.body << ": " << host.lastText();
        // The exact count catches both a second message about the same failure and a failure that
        // stays silent.
        EXPECT_EQ(host.messages.size(), bad.messages) << bad.body << ": " << allMessageText(host);
        // Each message names the file and its line once.
        for (const MessageRequest& message : host.messages) {
            EXPECT_EQ(countOf(message.text, "test.chr"), 1u) << message.text;
            EXPECT_EQ(countOf(message.text, "line "), 1u) << message.text;
        }
    }
}

TEST(SheetReader, TooManyListsAndDialogs) {
    for (const char* section : {"list L end\n", "dialog D 1 1 end\n"}) {
        test::ScriptedHost host;
        std::string body;
        // Thirteen sections are more than a sheet takes of either kind; the read has to fail
        // instead of dropping the last.
        for (int i = 0; i < 13; ++i)
            body += section;
        EXPECT_FALSE(readPacked(sheetText(body)));
        // The first letter of the section, l or d, tells which of the two messages belongs to it.
        EXPECT_EQ(host.lastText().rfind(section[0] == 'l' ? "Too many lists." : "Too many dialogs!", 0), 0u);
    }
}

TEST(SheetReader, EmptyAndForeignFiles) {
    test::ScriptedHost host;
    // No bytes, two letters and four odd bytes are too little for a header; they all count as
    // empty, not as foreign files.
    EXPECT_FALSE(loadSheetBytes({}, "none.chr"));
    EXPECT_FALSE(readPacked("ab", "short.chr"));
    EXPECT_FALSE(readPacked("\x37\x57\x03\x05", "mark.chr"));
    ASSERT_EQ(host.messages.size(), 3u);
    for (const MessageRequest& message : host.messages) {
        EXPECT_EQ(message.caption, "Empty File");
        EXPECT_NE(message.text.find("is empty."), std::string::npos);
    }
    // A proper header of another kind gets a different message from a file without content.
    EXPECT_FALSE(readPacked("\"Data Sheet file v. 1\"\nend\n", "other.chr"));
    EXPECT_EQ(host.lastText(), "File other.chr is not a character sheet file.");

    // An editor's UTF-8 byte-order mark before the header of the text form is passed over.
    host.messages.clear();
    // The mark is put into the text before packing, so it is the first thing the token reader
    // meets.
    std::vector<uint8_t> marked = toBytes("\xEF\xBB\xBF" + sheetText("level 3"));
    SheetPtr sheet = loadSheetBytes(marked, "marked.chr");
    ASSERT_TRUE(sheet) << host.lastText();
    EXPECT_EQ(sheet->level, 3);
    EXPECT_TRUE(host.messages.empty()) << allMessageText(host);
    TempDir dir;
    std::ofstream(dir.path / "marked.chr", std::ios::binary)
        .write(reinterpret_cast<const char*>(marked.data()), static_cast<std::streamsize>(marked.size()));
    std::string system;
    // The quick look at a file's kind reads the header by itself, so it has to pass over the mark
    // too and still find the game system.
    EXPECT_EQ(getFileKind((dir.path / "marked.chr").string(), &system, 64, nullptr), FileCharacterSheet);
    EXPECT_EQ(system, "Test");
}

// Sizes a file cannot hold honestly are refused before anything is built from them: a file too large
// to be a sheet (not even read into memory) and sublists nested past the bound.
TEST(SheetReader, OversizedFilesAndNestingAreRefused) {
    test::ScriptedHost host;
    TempDir dir;
    fs::path huge = dir.path / "huge.chr";
    { std::ofstream(huge, std::ios::binary) << "x"; }
    // The file has 269,484,032 bytes. Refusing it by its size alone keeps the program from asking
    // for that much memory.
    fs::resize_file(huge, 257ull * 1024 * 1024);  // sparse: costs no disk
    EXPECT_FALSE(loadSheetFile(huge));
    EXPECT_NE(host.lastText().find("too large to be a character sheet"), std::string::npos) << host.lastText();

    // The text is well formed: 120 sublists are opened and closed, and one more "end" closes the
    // list. Only the depth can make the read fail.
    std::string nested = "list Deep\n";
    for (int i = 0; i < 120; ++i)
        nested += "sublist \"S" + std::to_string(i) + "\" memlist\n";
    for (int i = 0; i < 120; ++i)
        nested += "end\n";
    nested += "end";
    EXPECT_FALSE(readPacked(sheetText(nested), "deep.chr"));
    EXPECT_NE(allMessageText(host).find("Sublists are nested deeper than"), std::string::npos) << allMessageText(host);
}

// A top-level value that fails after its own message fails the read: the sheet is not opened
// truncated, where its next save would lose the rest of the file.
TEST(SheetReader, AnErrorShownInsideATokenFailsTheRead) {
    test::ScriptedHost host;
    std::vector<uint8_t> bytes = toBytes(sheetText("description \"a\"\nlist A item x end\nlist B item y end"));
    // The length byte of the block in the middle of the file says 0: the file is damaged there.
    size_t at = 0;
    // The loop goes from block to block. Bits 3 to 6 of a block's first byte say how many bytes
    // stand before the length byte, and bits 1 to 5 of that say how many follow it. With 3 and 5
    // the block takes 2 + 3 + 5 = 10 bytes. It stops at the first block that starts in or after
    // the middle.
    while (at < bytes.size() / 2)
        at += 2 + ((bytes[at] >> 3) & 15) + ((bytes[at + 1 + ((bytes[at] >> 3) & 15)] >> 1) & 31);
    // The mask clears bits 1 to 5 and leaves the others, so only the length changes, to 0.
    bytes[at + 1 + ((bytes[at] >> 3) & 15)] &= static_cast<uint8_t>(~0x3E);
    SheetPtr sheet = loadSheetBytes(bytes, "damaged.chr");
    EXPECT_FALSE(sheet);
    EXPECT_FALSE(host.messages.empty());
}

// Every cut of a stored file either fails with a message, still holds the whole sheet (a cut after
// the last "end"), or is read with the warning that it may have been cut short: a partial sheet is
// never read as if it were whole.
TEST(SheetReader, AFileCutShortAtAnyByteIsNeverReadAsWholeUnwarned) {
    test::ScriptedHost host;
    SheetPtr whole = readPacked(fixtureText("full.chr.txt"), "full.chr");
    ASSERT_TRUE(whole);
    std::string dump = dumpSheet(*whole);
    for (TokenForm form : {TokenForm::Text, TokenForm::Binary}) {
        std::vector<uint8_t> bytes = *writeSheetBytes(*whole, form);
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            // Messages pile up over all the cuts, so each cut is judged by whether the count grew.
            size_t before = host.messages.size();
            SheetPtr part = loadSheetBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), "cut.chr");
            // A sheet that comes back equal to the whole one needs no warning, since the cut took
            // nothing of it. Any difference in the dump does.
            if (part && dumpSheet(*part) != dump) {
                ASSERT_GT(host.messages.size(), before) << "cut at " << cut;
                EXPECT_NE(host.lastText().find("may have been cut short"), std::string::npos) << "cut at " << cut;
            } else if (!part) {
                // When no sheet comes back there has to be a message, whatever it says: a cut may
                // end in the header, in a block or in a value.
                EXPECT_GT(host.messages.size(), before) << "cut at " << cut;
            }
        }
    }
}

// ---- file kinds

TEST(FileKind, HeadersAndExtensions) {
    test::ScriptedHost host;
    TempDir dir;
    // Writes a file of the given name and hands back its full path, so that it can stand inside
    // the calls below.
    auto put = [&dir](const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir.path / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               static_cast<std::streamsize>(bytes.size()));
        return (dir.path / name).string();
    };
    std::vector<uint8_t> sheet = toBytes("\"Character Sheet file v. 1\"\nversion 12\nlevel 4\ngamesystem \"Long Game System Name Here\"\n"
                                         "copyright c\ntitle \"The title\"\nlist A end\nend\n");
    std::string gameSystem;
    std::unique_ptr<FileHeader> header;
    EXPECT_EQ(getFileKind(put("hero.chr", sheet), &gameSystem, 8, &header), FileCharacterSheet);
    // The size given is 8 and counts the closing zero, so seven characters of the long name are
    // left.
    EXPECT_EQ(gameSystem, "Long Ga");
    ASSERT_TRUE(header);
    // The description in the header comes from the title, which stands after the game system; the
    // quick look therefore reads on past the name.
    EXPECT_EQ(header->description, "The title");
    EXPECT_EQ(header->level, 4);
    EXPECT_EQ(header->version, 12);
    // The header keeps a longer piece than the caller's limit of 8 allowed: 23 characters,
    // whatever size was asked for.
    EXPECT_EQ(header->gameSystem, "Long Game System Name H");
    // The same bytes as hero.chr give another kind here, so the extension decides between sheet
    // and template, without regard to case.
    EXPECT_EQ(getFileKind(put("hero.CST", sheet), nullptr, 0, nullptr), FileCharacterTemplate);
    EXPECT_EQ(getFileKind(put("other.chr", toBytes("\"Something else\"\nend\n")), nullptr, 0, nullptr),
              FileNotRecognised);
    EXPECT_EQ(getFileKind(put("data.cds", toBytes("\"Data Sheet file v. 1\"\nend\n")), nullptr, 0, &header),
              FileDataSheet);
    // The header of the earlier call is replaced; -1 stands for a file that names no version.
    EXPECT_EQ(header->version, -1);
    EXPECT_EQ(getFileKind(put("macro.mds", toBytes("\"Macro Data Sheet file v. 1\"\n")), nullptr, 0, nullptr),
              FileMacroDataSheet);
    // A text file needs no header and is known by its extension alone.
    EXPECT_EQ(getFileKind(put("notes.TXT", {'h', 'i'}), nullptr, 0, nullptr), FileIncludeOrText);
    EXPECT_EQ(getFileKind(put("page.flt", {'@', 'x'}), nullptr, 0, nullptr), FileNotRecognised);
    EXPECT_EQ(getFileKind((dir.path / "missing.chr").string(), nullptr, 0, nullptr), FileCannotOpen);
    // Asking for a file's kind stays silent, even for a file that cannot be opened or is not
    // known; the answer alone says so.
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

// ---- the writer

// A data sheet's copy is its data sheet's whatever the game system holds now (its data sheet may be
// out, after an unload or a failed reload): only the sheet's own and a script's are written.
TEST(SheetWriter, WritesOwnAndScriptAddedDefinitionsNotDataSheetCopies) {
    test::ScriptedHost host;
    SheetPtr sheet = readPacked(sheetText("define var own \"1\" end"));
    ASSERT_TRUE(sheet);
    GameSystem system;
    // The system holds "changed" as 3 while the sheet's copy below holds 4, so a writer that
    // compared the two values would take the copy for the sheet's own.
    system.definitions = new Definition{nullptr, DefineVar, 0, 5, "shared", "2", nullptr};
    system.definitions->next = new Definition{nullptr, DefineVar, 0, 5, "changed", "3", nullptr};
    sheet->gameSystem = &system;
    Definition* copy = new Definition{nullptr, DefineVar, 0, 5, "shared", "2", nullptr};
    copy->next = new Definition{nullptr, DefineVar, 0, 5, "changed", "4", nullptr};
    // Only the flag marks this one as added by a script; otherwise it is built like the two copies
    // before it.
    copy->next->next = new Definition{nullptr, DefineVar, DefinitionScriptAdded, 5, "added", "5", nullptr};
    sheet->definitions->next = copy;
    std::string payload = *writeSheetPayload(*sheet, TokenForm::Text);
    // The game system is a local made after the sheet and so goes first; the sheet must not point
    // to it any longer.
    sheet->gameSystem = nullptr;
    freeDefinitionList(system.definitions);
    EXPECT_NE(payload.find("var own 1"), std::string::npos);
    EXPECT_EQ(payload.find("shared"), std::string::npos);
    EXPECT_EQ(payload.find("changed"), std::string::npos);
    // The flag is written out as a word, so the definition is still known as a script's when the
    // file is read again.
    EXPECT_NE(payload.find("var added 5 scriptadded"), std::string::npos);
}

// A list total without a variable is computed, not stored; a file that stored one under the empty
// name reads without defining a variable of that name.
TEST(SheetWriter, AListTotalWithoutVariableIsNotStoredAsAnEmptyName) {
    test::ScriptedHost host;
    // The engine is installed for the whole process, so the hooks in place before are kept and put
    // back once they have served.
    SheetReadHooks saved = sheetReadHooks();
    installItemValueEngine();
    SheetPtr sheet = readPacked(sheetText("list A item a cost 3 end list B item b cost 4 end"));
    ASSERT_TRUE(sheet);
    // The second list is the one to check: if both totals went to one variable without a name,
    // list B could not be told from list A, whose total is 3.
    EXPECT_EQ(sheet->lists[1].total, 4);
    for (TokenForm form : {TokenForm::Text, TokenForm::Binary}) {
        auto bytes = writeSheetBytes(*sheet, form);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(writeSheetPayload(*sheet, TokenForm::Text)->find("var"), std::string::npos);
        SheetPtr again = loadSheetBytes(*bytes, "test.chr");
        ASSERT_TRUE(again) << host.lastText();
        EXPECT_EQ(again->lists[1].total, 4);
        EXPECT_EQ(findItemSymbol(again->symbolTable, ""), nullptr);
    }
    sheetReadHooks() = saved;
    // A name that is empty once it is kept (up to its first zero byte) is no name either.
    using namespace std::string_literals;
    // The s suffix keeps the zero byte inside the second string; an ordinary literal would end
    // there and leave an open quote.
    for (const std::string& name : {"\"\""s, "\"\0x\""s}) {
        SheetPtr older = readPacked(sheetText("list A var " + name + " 3 item a cost 3 end list B var " + name +
                                              " 4 item b cost 4 end"));
        ASSERT_TRUE(older);
        EXPECT_EQ(older->lists[1].total, 4);
        EXPECT_EQ(findItemSymbol(older->symbolTable, ""), nullptr);
    }
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

// A list that names its total variable twice keeps the last, without a message and without
// leaving the first behind.
TEST(SheetReader, AListReadWithTwoTotalVariablesKeepsTheLast) {
    test::ScriptedHost host;
    // The first round repeats the same name, the second gives a different one. Only in the second
    // is there an old variable to be gone.
    for (const char* second : {"total", "sum"}) {
        SheetPtr sheet = readPacked(sheetText(std::string("list A var total 3 var ") + second + " 5 end"));
        ASSERT_TRUE(sheet) << second;
        EXPECT_EQ(sheet->lists[0].totalVariableName.view(), second);
        ASSERT_NE(sheet->lists[0].totalVariable, nullptr) << second;
        // 5 is the number stored with the second name; 3 would mean that the first had stayed.
        EXPECT_EQ(valueToDouble(symbolValue(sheet->lists[0].totalVariable)), 5) << second;
        if (std::string_view(second) != "total")
            EXPECT_EQ(findItemSymbol(sheet->symbolTable, "total"), nullptr);
    }
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

// A stored total that is no number gives its variable 0, not a formula naming "nan".
TEST(SheetReader, ATotalThatIsNoNumberDefinesItsVariableAsZero) {
    test::ScriptedHost host;
    // These words read as numbers that are not finite. Put into a formula as text they would be
    // taken for names, which the two lookups below rule out.
    for (const char* total : {"nan", "inf", "-inf"}) {
        SheetPtr sheet = readPacked(sheetText(std::string("list A var t ") + total + " end"));
        ASSERT_TRUE(sheet) << total;
        Symbol* variable = findItemSymbol(sheet->symbolTable, "t");
        ASSERT_NE(variable, nullptr) << total;
        EXPECT_EQ(valueToDouble(symbolValue(variable)), 0) << total;
        EXPECT_EQ(findItemSymbol(sheet->symbolTable, "nan"), nullptr) << total;
        EXPECT_EQ(findItemSymbol(sheet->symbolTable, "inf"), nullptr) << total;
    }
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST(SheetWriter, TheHeaderKeywordsComeFirst) {
    test::ScriptedHost host;
    SheetPtr sheet = readPacked(fixtureText("full.chr.txt"), "full.chr");
    ASSERT_TRUE(sheet);
    std::string payload = *writeSheetPayload(*sheet, TokenForm::Text);
    // The expected text is matched from the very start, with \r\n line ends. It breaks off after
    // "description", so the test does not depend on what the description says.
    EXPECT_EQ(payload.rfind("\"Character Sheet file v. 1\"\r\nversion 244\r\ngamesystem \"Test System\"\r\nlevel 3\r\n"
                            "sheettype Hero\r\ndescription",
                            0),
              0u);
}

TEST(SheetWriter, WhatAFormCannotHoldFailsTheSaveAndKeepsTheOldFile) {
    test::ScriptedHost host;
    TempDir dir;
    SheetPtr sheet = readPacked(sheetText("list A item x end"));
    ASSERT_TRUE(sheet);
    fs::path target = dir.path / "keep.chr";
    ASSERT_TRUE(saveSheet(*sheet, target.string(), TokenForm::Text));
    // The bytes are kept so that a failed save can be shown to leave the file alone, not just to
    // report an error.
    std::string before = readFile(target);

    // 6000 lies between the two limits, so the text form refuses what the binary form below takes.
    sheet->lists[0].items->notes.assign(6000, 'n');  // over the text form's 4,999 characters
    EXPECT_FALSE(saveSheet(*sheet, target.string(), TokenForm::Text));
    EXPECT_EQ(host.messages.back().caption, "Save Error");
    EXPECT_EQ(readFile(target), before);
    ASSERT_TRUE(saveSheet(*sheet, target.string(), TokenForm::Binary));  // the binary form holds it
    SheetPtr again = loadSheetFile(target);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->lists[0].items->notes.size(), 6000u);

    sheet->lists[0].items->notes.assign(40000, 'n');  // over the binary form's 32,767 bytes
    // The file has changed since the first copy was taken, as the binary save went through, so it
    // is read anew.
    before = readFile(target);
    EXPECT_FALSE(saveSheet(*sheet, target.string(), TokenForm::Binary));
    EXPECT_EQ(readFile(target), before);

    sheet->lists[0].items->notes.clear();
    // The sheet was read without a dialog; raising the count makes the writer look at the first
    // place in the array, which is filled in below.
    sheet->dialogCount = 1;
    auto* field = new DialogField;
    field->kind = FieldComboBox;
    field->name = "sort";
    sheet->dialogs[0].fields = field;
    // The text form has only the word itself to tell a name from a keyword. The binary form keeps
    // the two apart, so the same sheet can be saved there.
    EXPECT_FALSE(writeSheetBytes(*sheet, TokenForm::Text));  // read back as the "sort" keyword
    EXPECT_TRUE(writeSheetBytes(*sheet, TokenForm::Binary));

    // A sublist's name of 127 characters (of up to four bytes each) comes back whole; a longer one
    // would come back cut, so it fails the save.
    SheetPtr named = readPacked(sheetText("list A sublist \"S\" memlist item x end end"));
    ASSERT_TRUE(named);
    ListItem* sublist = named->lists[0].items;
    ASSERT_TRUE(sublist && sublist->isSublist());
    std::string name;
    // Two-byte and four-byte characters take turns: 64 of four and 63 of two make 382 bytes. The
    // limit of 127 has to count characters, or this name would be refused.
    for (int i = 0; i < 127; ++i)
        name += i % 2 ? "\xC5\xBC" : "\xF0\x9F\x90\x89";
    sublist->name = name;
    for (TokenForm form : {TokenForm::Text, TokenForm::Binary}) {
        ASSERT_TRUE(saveSheet(*named, target.string(), form));
        SheetPtr back = loadSheetFile(target);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->lists[0].items->name, name);
    }
    // One more letter makes 128 characters, the first length that is refused.
    sublist->name += "x";
    before = readFile(target);
    for (TokenForm form : {TokenForm::Text, TokenForm::Binary}) {
        EXPECT_FALSE(saveSheet(*named, target.string(), form));
        EXPECT_NE(host.messages.back().text.find("is longer than 127 characters"), std::string::npos)
            << host.messages.back().text;
        // Both forms have to leave the file as it was, since the name would be cut in either.
        EXPECT_EQ(readFile(target), before);
    }
}

}  // namespace
}  // namespace scrivan

namespace scrivan {
namespace {

// ---- the services of later layers, called at their points of the read

struct HookRecord {
    // The hooks are plain functions with no object of their own, so what they see is kept in
    // static members. These last from test to test, and a test has to reset what it relies on.
    static inline std::vector<std::string> levelled;
    static inline bool flagSetWhileLevelling = true;
    static inline GameSystem system;
};

int recordLevel(FileInfo&, ListItem& item) {
    HookRecord::levelled.push_back(item.name);
    // The flag has to be set on every call: one call without it turns the value false, and no
    // later one turns it back.
    HookRecord::flagSetWhileLevelling = HookRecord::flagSetWhileLevelling && (item.flags & ItemApplyingLevel);
    item.level.type = TypeInteger;
    // The length of the text stands in for a computed level: "12" gives 2. A result that is not
    // the written number shows that the hook's value is the one used.
    item.level.i = static_cast<int32_t>(item.levelText.size());
    // Zero tells the reader that the item could not be set; only the name "refused" gets it.
    return item.name != "refused";
}

GameSystem* testGameSystem(std::string_view) { return &HookRecord::system; }

struct InstalledHooks {
    // The copy is made when the object is created, so it has to stand before the first hook is
    // changed. The destructor puts the hooks back even when an assertion leaves the test early.
    SheetReadHooks saved = sheetReadHooks();
    ~InstalledHooks() { sheetReadHooks() = saved; }
};

TEST(SheetReaderHooks, ItemLevelsAreSetInOrderThroughTheItemValueEngine) {
    test::ScriptedHost host;
    InstalledHooks installed;
    sheetReadHooks().setItemLevel = recordLevel;
    HookRecord::levelled.clear();
    SheetPtr sheet = readPacked(sheetText("list A item a level \"12\" sublist s memlist item b end item c end\n"
                                          "dialog D 1 1 list F 0 0 1 1 list L item d end end"));
    ASSERT_TRUE(sheet) << host.lastText();
    // The order is that of the file: a sublist comes before its own items, and the list inside the
    // dialog follows because the dialog does.
    EXPECT_EQ(HookRecord::levelled, (std::vector<std::string>{"a", "s", "b", "c", "d"}));
    EXPECT_TRUE(HookRecord::flagSetWhileLevelling);
    // The flag belongs to the time of the call only; left set, it would make the item look as if
    // its level were still being worked out.
    EXPECT_FALSE(sheet->lists[0].items->flags & ItemApplyingLevel);
    // The reader takes the level over from what the hook stored, here the 2 characters of "12".
    EXPECT_FLOAT_EQ(sheet->lists[0].items->levelValue, 2.0f);

    // An item the engine cannot set is reported once; the sheet opens and keeps it and what follows.
    host.messages.clear();
    SheetPtr kept = readPacked(sheetText("list Skills item refused item after end"));
    ASSERT_TRUE(kept);
    // The refusal is told once, and the sheet is not given up for it: both the refused item and
    // the one after it are checked below.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.lastText(), "Unable to set list item 'refused' for list 'Skills'");
    ASSERT_NE(kept->lists[0].items, nullptr);
    EXPECT_EQ(kept->lists[0].items->name, "refused");
    ASSERT_NE(kept->lists[0].items->next, nullptr);
    EXPECT_EQ(kept->lists[0].items->next->name, "after");
}

TEST(SheetReaderHooks, TheLevelIsCheckedAgainstTheGameSystem) {
    InstalledHooks installed;
    sheetReadHooks().findGameSystem = testGameSystem;
    // The system is shared by the whole process, so its level is set back to none before the first
    // read.
    HookRecord::system.level = -1;
    {
        test::ScriptedHost host;
        SheetPtr sheet = readPacked(sheetText("level 5"));
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->gameSystem, &HookRecord::system);
        EXPECT_EQ(HookRecord::system.level, 5);  // a game system without a level takes the sheet's
        EXPECT_TRUE(host.messages.empty());
    }
    // The system's level is 5 from the read above; 3 lies below it and 7 above, so each of the two
    // warnings is met once.
    for (int level : {3, 7}) {
        test::ScriptedHost host;
        EXPECT_TRUE(readPacked(sheetText("level " + std::to_string(level))));  // reading goes on
        ASSERT_EQ(host.messages.size(), 1u);
        // The two warnings lead to different help pages, so a swapped comparison would show in the
        // number as well as in the text.
        EXPECT_EQ(host.messages[0].helpContext, level < 5 ? 120 : 131);
        EXPECT_EQ(host.messages[0].style & MsgIconMask, MsgIconWarning);
        EXPECT_NE(host.lastText().find(level < 5 ? "(3) is less than the level of the game system (5).\r\n\r\nYou may"
                                                 : "(7) is greater than the level of the game system (5).\r\n\r\nItems"),
                  std::string::npos)
            << host.lastText();
    }
}

// ---- the tool verbs

TEST(SheetVerbs, SaveAndDumpGiveTheSameFieldsAsTheLibrary) {
    test::ScriptedHost host;
    TempDir dir;
    fs::path stored = dir.path / "full.chr";
    {
        std::vector<uint8_t> bytes = toBytes(fixtureText("full.chr.txt"));
        std::ofstream(stored, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
    }
    // Runs the tool as a separate program through the shell; 0 means it ended well. The paths are
    // quoted by the callers because a folder's name may hold blanks.
    auto run = [](const std::string& arguments) {
        return std::system((scrivan::test::toolPrefix() + " " + arguments).c_str());
    };
    fs::path binary = dir.path / "binary.chr";
    fs::path dump = dir.path / "dump.txt";
    ASSERT_EQ(run("save --binary \"" + stored.string() + "\" \"" + binary.string() + "\""), 0);
    // The dump is taken from the binary copy, while the sheet below is read from the stored text
    // file. Equal dumps thus also show that the save verb lost nothing.
    ASSERT_EQ(run("dump \"" + binary.string() + "\" > \"" + dump.string() + "\""), 0);
    // The dump verb reads with the item value engine, so that it shows the computed values.
    SheetReadHooks saved = sheetReadHooks();
    // The engine is needed only while the sheet is read, so the old hooks go back right after the
    // load.
    installItemValueEngine();
    SheetPtr sheet = loadSheetFile(stored);
    sheetReadHooks() = saved;
    ASSERT_TRUE(sheet);
    EXPECT_EQ(readFile(dump), dumpSheet(*sheet) + dumpVariableValues(sheet->symbolTable));
    EXPECT_NE(run("dump \"" + (dir.path / "missing.chr").string() + "\" 2> \"" + (dir.path / "err").string() + "\""),
              0);
    // An option the verb does not know has to fail the run; its message goes to a file to keep the
    // test's output clear.
    EXPECT_NE(run("save --json a b 2> \"" + (dir.path / "err").string() + "\""), 0);
}

}  // namespace
}  // namespace scrivan
