// StringSet: membership without case, the first spelling kept, iteration and removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/containers.h"

namespace scrivan {
namespace {

TEST(StringSet, MembershipDoesNotDependOnCase) {
    StringSet set;
    set.add("c:\\games\\runes\\hero.chr");
    EXPECT_TRUE(set.contains("C:\\GAMES\\RUNES\\HERO.CHR"));
    // Adding a name that is present in another case changes nothing, so the count stays 1 and a
    // single remove empties the set.
    set.add("C:\\Games\\Runes\\Hero.chr");
    EXPECT_EQ(set.count(), 1u);
    set.remove("C:\\GAMES\\runes\\hero.CHR");
    EXPECT_FALSE(set.contains("c:\\games\\runes\\hero.chr"));
    EXPECT_EQ(set.count(), 0u);
}

TEST(StringSet, CaseFoldingReachesBeyondAscii) {
    StringSet set;
    set.add("/Bücher/Ärger.chr");
    // Folding changes case but keeps the accents: the umlauts match in either case, while plain u
    // and A are different names.
    EXPECT_TRUE(set.contains("/BÜCHER/ärger.CHR"));
    EXPECT_FALSE(set.contains("/Bucher/Arger.chr"));
}

TEST(StringSet, IterationGivesEveryEntryInItsFirstSpelling) {
    StringSet set;
    set.add("/home/Ann/Zed.chr");
    set.add("/home/Ann/alpha.chr");
    set.add("/HOME/ANN/ALPHA.CHR");
    std::vector<std::string> seen;
    // next() fills in the text and returns the following position, so the loop header has no step
    // of its own.
    for (StringSet::Position at = set.first(); !set.atEnd(at);) {
        std::string text;
        at = set.next(at, text);
        seen.push_back(text);
    }
    // Entries come in order of their folded names, so alpha precedes Zed although a capital Z
    // sorts before a small a by bytes. The capital spelling added later did not replace the first.
    EXPECT_EQ(seen, (std::vector<std::string>{"/home/Ann/alpha.chr", "/home/Ann/Zed.chr"}));
    std::vector<std::string> ranged(set.begin(), set.end());
    EXPECT_EQ(ranged, seen);
    set.clear();
    EXPECT_TRUE(set.atEnd(set.first()));
}

}  // namespace
}  // namespace scrivan
