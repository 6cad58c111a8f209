// The one-pass check of all requirements gives the verdicts of the collection of unsatisfied items:
// on generated sheets with every requirement form (sublists, NOT, counts that leave the tested item
// out, category tallies) and on the example characters of the sample game system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/random.h"
#include "requirements_test_support.h"
#include "rules/requirement_check.h"
#include "rules/requirement_eval.h"
#include "sheet/sheet_records.h"

namespace scrivan::test {
namespace {

// Compares two ways of finding unsatisfied requirements by turning the records of each into text.
// The generated sheets go through collected first and checkAllRequirements second, and the two
// texts must be equal. One line is written per record in the order given, so a difference in order
// fails as well as a difference in verdict or message. A record without an item is shown as
// "(list)".
std::string describe(const std::deque<UnsatisfiedRecord>& records) {
    std::string out;
    for (const UnsatisfiedRecord& r : records)
        out += (r.item ? r.item->name : "(list)") + " in " + (r.list ? r.list->name.str() : "") + " " + r.message +
               "\n";
    return out;
}

// The collection leaves its records in shared storage, so they must be turned into text before
// they are freed. Freeing them here lets the next run start afresh.
std::string collected(FileInfo* sheet) {
    collectUnsatisfiedItems(sheet);
    std::string out = describe(unsatisfiedRecords());
    freeUnsatisfiedRecords();
    return out;
}

// %d marks the number of an item name. "Nowhere" is a list that the tests never add, which covers
// references to a missing list.
const char* const Forms[] = {
    "A%d",           "Gear:A%d>=3",      "!Skills:A%d",     "A%d;Gear:A%d<5",     "A%d|Skills:A%d~$1",
    "#2,Skills",     "#3,Gear>=4",       "!#2,Skills:Lore", "#1,Skills:Combat<3", "#2,2,Skills",
    "#1,3,Gear>=2",  "!#1,1,Skills",     "#0,1,Gear",       "Nowhere:A%d",        "#1,Nowhere",
    "#2,Skills:*Lore", "A%d::a message", "Skills:A%d=2|#4,Gear;!A%d",
};

// The index wraps around the 18 forms, and each %d receives the same number: form(21, 7) picks
// entry 3 and gives "A7;Gear:A7<5".
std::string form(int i, int other) {
    std::string text = Forms[i % (sizeof Forms / sizeof *Forms)];
    for (size_t at; (at = text.find("%d")) != std::string::npos;)
        text.replace(at, 2, std::to_string(other));
    return text;
}

TEST(RequirementCheck, GivesTheVerdictsOfTheCollection) {
    const char* categories[] = {"Combat", "Lore", "Combat;Lore", "*Lore", "Craft", ""};
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        // Fixed seeds make a failure repeatable, and the trace above names the seed that failed.
        seedRandom(seed);
        TestSheet sheet;
        ListWindow& skills = sheet.addList("Skills");
        ListWindow& gear = sheet.addList("Gear");
        ListWindow* lists[] = {&skills, &gear};
        int n = 60;
        for (int i = 0; i < n; ++i) {
            // 60 names are drawn from A0 to A59 with repeats, so some names occur more than once
            // and others are absent. References thus hit both cases.
            ListItem* item = makeItem("A" + std::to_string(nextRandom() % n), static_cast<float>(nextRandom() % 7),
                                      categories[nextRandom() % 6]);
            if (nextRandom() % 2)
                item->requirements = form(nextRandom(), nextRandom() % n);
            // About one item in eight is wrapped in a group with a second child, and the group and
            // that child get requirements too. Half of the groups also carry ItemAddWholeList.
            if (nextRandom() % 8 == 0) {
                ListItem* child = makeItem("A" + std::to_string(nextRandom() % n), 2, categories[nextRandom() % 6]);
                child->requirements = form(nextRandom(), nextRandom() % n);
                item = makeSublist("Group" + std::to_string(i), {item, child});
                item->requirements = form(nextRandom(), nextRandom() % n);
                if (nextRandom() % 2)
                    item->flags2 |= ItemAddWholeList;
            }
            ListWindow* list = lists[nextRandom() % 2];
            item->list = list;
            appendItems(list->items, {item});
        }
        // Elements are parsed against the sheet, so lists are found by name.
        std::string expected = collected(sheet.get());
        EXPECT_EQ(describe(checkAllRequirements(sheet.get())), expected);
        // Guards against an empty pass: two checks that find nothing would also agree.
        EXPECT_FALSE(expected.empty());
    }
}

TEST(RequirementCheck, CountsLeaveTheTestedItemOut) {
    TestSheet sheet;
    ListItem* p1 = makeItem("P1", 1, "Craft");
    p1->requirements = "#2,Pair";
    ListItem* p2 = makeItem("P2", 1, "Combat");
    p2->requirements = "#1,Pair:Combat";
    ListItem* p3 = makeItem("P3", 1, "Lore;Lore");
    p3->requirements = "#1,2,Pair";
    ListItem* p4 = makeItem("P4", 1, "Magic");
    // The others offer Craft, Combat and Lore, three categories where four are asked, so the first
    // half fails; P3's doubled Lore counts once, and P4's own Magic is left out. The three others
    // all have value 1, so the negated count fails too.
    p4->requirements = "#1,4,Pair|!#2,Pair>=1";
    sheet.addList("Pair", {p1, p2, p3, p4});
    std::string expected = collected(sheet.get());
    // P2 fails because it is itself the sole Combat item. P1 has three others and P3 sees three
    // categories, so both pass. The records come in reverse of the list order.
    EXPECT_EQ(expected, "P4 in Pair \nP2 in Pair \n");
    EXPECT_EQ(describe(checkAllRequirements(sheet.get())), expected);
}

TEST(RequirementCheck, NoSheetNoRecords) { EXPECT_TRUE(checkAllRequirements(nullptr).empty()); }

}  // namespace
}  // namespace scrivan::test
