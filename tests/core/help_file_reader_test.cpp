// The help-file keyword reader over help files built here byte by byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/message_style.h"
#include "base/settings.h"
#include "files/help_file_reader.h"
#include "files/help_files.h"
#include "files/paths.h"
#include "support/scripted_host.h"

namespace scrivan::test {
namespace {

// Builds small help files in memory and checks what HelpFile finds in them. Numbers go in low byte
// first, entries fill 64-byte pages, and helpFile sets a directory tree and a keyword tree behind
// a 16-byte header, so the offsets are known in advance. Damage to the header or the directory
// makes openBytes fail, while damage to the keyword pages shows later, as -1 from findKeyword. The
// last test writes such a file to disk and reaches it through showItemInfo.
void put16(std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void put32(std::string& out, uint32_t value) {
    put16(out, static_cast<uint16_t>(value & 0xFFFF));
    put16(out, static_cast<uint16_t>(value >> 16));
}

void putAt16(std::string& out, size_t at, uint16_t value) {
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>(value >> 8);
}

constexpr uint16_t PageSize = 64;

struct Page {
    bool index = false;
    uint16_t firstChild = 0;
    std::vector<std::pair<std::string, std::string>> entries;  // key, the bytes after it
    // At -1 the true number of entries is written. A value of 0 or more replaces it, so a page can
    // claim 40 entries and hold one.
    int countOverride = -1;
};

std::string child(uint16_t page) {
    std::string out;
    put16(out, page);
    return out;
}

std::string keyword(uint16_t topics) {
    std::string out;
    put16(out, topics);
    put32(out, 0x1234);
    return out;
}

std::string fileOffset(uint32_t offset) {
    std::string out;
    put32(out, offset);
    return out;
}

// A leaf's entries begin at byte 8 and an index page's at byte 6, since a leaf has a second 0xFFFF
// word. The resize pads a short page with zeros and also cuts a long one at 64 bytes, which the
// damaged entries below rely on.
std::string pageBytes(const Page& page) {
    std::string out;
    put16(out, 0);
    put16(out, static_cast<uint16_t>(page.countOverride >= 0 ? page.countOverride : page.entries.size()));
    put16(out, page.index ? page.firstChild : 0xFFFF);
    if (!page.index)
        put16(out, 0xFFFF);
    for (const auto& [key, after] : page.entries)
        out += key + std::string(1, '\0') + after;
    out.resize(PageSize, '\0');
    return out;
}

// A tree: its 47-byte head (a 9-byte internal-file header first) and its pages.
std::string tree(uint16_t root, uint16_t levels, const std::vector<Page>& pages) {
    std::string out(9, '\0');
    put16(out, 0x293B);
    put16(out, 0);
    put16(out, PageSize);
    // Bytes 15 to 34 stay zero, so that the root number lands at byte 35 and the pages begin at
    // byte 47.
    out.resize(35, '\0');
    put16(out, root);
    put16(out, 0);
    put16(out, static_cast<uint16_t>(pages.size()));
    put16(out, levels);
    put32(out, 0);
    for (const Page& page : pages)
        out += pageBytes(page);
    return out;
}

// A help file: header, the directory tree naming "|KWBTREE", then the keyword tree.
std::string helpFile(uint16_t keywordRoot, uint16_t keywordLevels, const std::vector<Page>& keywordPages,
                     const std::string& directoryKey = "|KWBTREE") {
    const uint32_t directoryAt = 16;
    // The directory tree is one head and one page, so the keyword tree starts at 16 + 47 + 64 =
    // 127. The directory entry needs this number before the keyword tree is written.
    const uint32_t keywordsAt = directoryAt + 47 + PageSize;
    std::string out;
    put32(out, 0x00035F3F);
    put32(out, directoryAt);
    put32(out, 0);
    put32(out, 0);
    out += tree(0, 1, {Page{false, 0, {{"|CONTEXT", fileOffset(9999)}, {directoryKey, fileOffset(keywordsAt)}}}});
    out += tree(keywordRoot, keywordLevels, keywordPages);
    return out;
}

TEST(HelpFileReader, ARootLeafIsScannedAndKeywordsMatchWithoutCase) {
    HelpFile file;
    ASSERT_TRUE(file.openBytes(helpFile(0, 1, {Page{false, 0, {{"apple", keyword(3)}, {"Banana", keyword(1)}}}})));
    EXPECT_EQ(file.findKeyword("APPLE"), 3);
    EXPECT_EQ(file.findKeyword("banana"), 1);
    EXPECT_EQ(file.findKeyword("aardvark"), -1) << "sorts before every key";
    EXPECT_EQ(file.findKeyword("cherry"), -1) << "sorts after every key";
    EXPECT_FALSE(file.openBytes(helpFile(0, 1, {}))) << "a reader already open answers false";
}

TEST(HelpFileReader, IndexPagesLeadToTheFirstChildOrTheLastEntryAtOrBeforeTheKey) {
    // Keys before "melon" belong to page 1, those from "melon" up to "stone" to page 2, the rest
    // to page 3. "MELON" equals an index key and so leads to page 2; "lime" leads to page 1, where
    // it sorts after "kiwi" and gives -1.
    Page root{true, 1, {{"melon", child(2)}, {"stone", child(3)}}};
    Page low{false, 0, {{"apple", keyword(4)}, {"kiwi", keyword(5)}}};
    Page middle{false, 0, {{"melon", keyword(6)}, {"plum", keyword(7)}}};
    Page high{false, 0, {{"stone", keyword(8)}, {"zebra", keyword(9)}}};
    HelpFile file;
    ASSERT_TRUE(file.openBytes(helpFile(0, 2, {root, low, middle, high})));
    struct Case {
        const char* key;
        int topics;
    };
    for (const Case& c : {Case{"apple", 4}, Case{"Kiwi", 5}, Case{"MELON", 6}, Case{"plum", 7}, Case{"stone", 8},
                          Case{"zebra", 9}, Case{"aaa", -1}, Case{"lime", -1}, Case{"zzz", -1}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(file.findKeyword(c.key), c.topics);
    }
}

TEST(HelpFileReader, BadFilesAreFormatErrorsNeverReadsOutsideTheirPage) {
    std::string good = helpFile(0, 1, {Page{false, 0, {{"apple", keyword(3)}}}});
    // Each check uses a new HelpFile, because a reader already open would answer false whatever
    // the bytes are.
    ASSERT_TRUE(HelpFile().openBytes(good));

    std::string badMagic = good;
    badMagic[0] = 'X';
    EXPECT_FALSE(HelpFile().openBytes(badMagic));
    EXPECT_FALSE(HelpFile().openBytes(good.substr(0, 10))) << "a header shorter than 16 bytes";
    std::string badTreeMagic = good;
    // The directory tree starts at 16 and its magic number follows the 9-byte internal-file
    // header, at byte 25.
    putAt16(badTreeMagic, 16 + 9, 0x1111);
    EXPECT_FALSE(HelpFile().openBytes(badTreeMagic));
    EXPECT_FALSE(HelpFile().openBytes(helpFile(0, 1, {Page{false, 0, {{"apple", keyword(3)}}}}, "|TOPIC")))
        << "no keyword index";
    EXPECT_FALSE(HelpFile().openBytes(good.substr(0, 16 + 47 + 20))) << "a short directory page";

    struct Case {
        const char* what;
        std::vector<Page> pages;
        uint16_t root;
        uint16_t levels;
    };
    Page overCount{false, 0, {{"apple", keyword(3)}}, 40};
    // The 8-byte leaf head and 56 letters fill the 64 bytes, so the cut in pageBytes drops the
    // zero that would end the key.
    Page unended{false, 0, {{std::string(PageSize - 8, 'k'), ""}}};
    // The 52 letters and their zero end at byte 61, which leaves 3 of the entry's 6 number bytes
    // inside the page.
    Page fieldsCut{false, 0, {{std::string(PageSize - 8 - 4, 'k'), keyword(3)}}};
    for (const Case& c : {Case{"a count beyond the page", {overCount}, 0, 1},
                          Case{"a key without its end", {unended}, 0, 1},
                          Case{"an entry's numbers past the page end", {fieldsCut}, 0, 1},
                          Case{"a root beyond the page count", {Page{false, 0, {{"apple", keyword(3)}}}}, 5, 1},
                          Case{"an index page that links to itself", {Page{true, 0, {{"a", child(0)}}}}, 0, 3},
                          Case{"no levels", {Page{false, 0, {{"apple", keyword(3)}}}}, 0, 0}}) {
        SCOPED_TRACE(c.what);
        HelpFile file;
        // These files still open, since their header and directory are whole; the damage is met
        // when the lookup reaches the pages.
        ASSERT_TRUE(file.openBytes(helpFile(c.root, c.levels, c.pages)));
        EXPECT_EQ(file.findKeyword("apple"), -1);
    }
    std::string truncated = good.substr(0, good.size() - 10);
    HelpFile cut;
    ASSERT_TRUE(cut.openBytes(truncated));
    EXPECT_EQ(cut.findKeyword("apple"), -1) << "a keyword page shorter than the page size";
}

// Info on an item asks first when the help file's index has no entry for it.
TEST(HelpFileReader, ItemInfoAsksWhenTheIndexLacksTheItem) {
    ScriptedHost host;
    MemorySettingsStore store;
    SettingsStore* previousStore = setSettingsStore(&store);
    std::string previousSource = sourceDirectory();
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("scrivan-item-info-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    setSourceDirectory(folder.string());
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before showItemInfo reads it. The keyword joins list and item name as "Skills: Sling".
    std::ofstream(folder / "items.hlp", std::ios::binary)
        << helpFile(0, 1, {Page{false, 0, {{"Skills: Sling", keyword(1)}}}});

    EXPECT_EQ(showItemInfo("", "Skills", "Sling"), 0);
    EXPECT_EQ(showItemInfo("items.hlp", "Skills", "Sling"), 1);
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
    struct Case {
        int answer;
        int result;
    };
    for (Case c : {Case{ResultCancel, 0}, Case{ResultOk, 1}}) {
        host.queueAnswer(c.answer);
        EXPECT_EQ(showItemInfo("items.hlp", "Skills", "Boatwright"), c.result);
        ASSERT_FALSE(host.messages.empty());
        EXPECT_EQ(host.messages.back().caption, "No Information Available");
        EXPECT_EQ(host.messages.back().text.rfind("There is no information available in the help file for "
                                                  "\"Boatwright.\" Items with no",
                                                  0),
                  0u);
    }

    // The store is a local of this test, so the earlier one goes back before it is destroyed.
    setSourceDirectory(previousSource);
    setSettingsStore(previousStore);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace scrivan::test
