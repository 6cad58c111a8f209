// The requirement dialogs' rows: the description of every element form, the rows of an item with
// their marks and separators, the offer of the next element, re-evaluation after satisfying (which
// leaves the display rows alone), exclusions, and the rows of the sheet-wide collection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auto_items_test_support.h"
#include "requirements_test_support.h"
#include "rules/requirement_rows.h"
#include "rules/requirements.h"
#include "rules/satisfy_requirements.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "support/scripted_host.h"

namespace scrivan::test {
namespace {

// One text with the description expected from a parse with the sheet and from a parse with a null
// sheet.
struct DescribeCase {
    const char* text;
    const char* withSheet;
    const char* withoutSheet;  // nullptr: the same
};

TEST(DescribePrereq, EveryElementForm) {
    ScriptedHost host;
    TestSheet sheet;
    sheet.addList("Skills", {makeItem("Lore", 2, "Lore")});
    sheet.addList("Advantages");
    // A list found on the sheet is shown under the sheet's own name, so "skills" becomes "Skills",
    // while without a sheet it stays as typed. A negated category count N reads as the highest
    // number still allowed: "!#3,Skills:Lore" gives "No more than 2", and N of 1 gives "No". A
    // message after "::" replaces the whole description, even the NOT. If it starts with "$" it is
    // evaluated, which needs the sheet.
    const DescribeCase cases[] = {
        {"$GLM+WIT>=20", "GLM+WIT>=20", nullptr},
        {"Fog-Sight", "Fog-Sight", nullptr},
        {"skills:Lampwright", "Skills: Lampwright", "skills: Lampwright"},
        {"!Advantages:Fog-Sight", "NOT Advantages: Fog-Sight", nullptr},
        {"Skills:Lampwright>=2", "Skills: Lampwright>=2", nullptr},
        {"Skills:Lore<3", "Skills: Lore<3", nullptr},
        {"!Skills:Lore=1", "NOT Skills: Lore=1", nullptr},
        {"#2,Skills", "2 Skills", nullptr},
        {"#2,Skills>=3", "2 Skills>=3", nullptr},
        {"!#2,Skills", "NOT 2 Skills", nullptr},
        {"#1,Skills:Lore", "1 Lore Skills", nullptr},
        {"#1,Skills:Lore>2", "1 Lore Skills>2", nullptr},
        {"!#1,Skills:Lore", "No Lore Skills", nullptr},
        {"!#3,Skills:Lore", "No more than 2 Lore Skills", nullptr},
        {"#2,1,Skills", "2 item(s) in 1 categories in Skills", nullptr},
        {"#2,1,Skills<=4", "2 item(s) in 1 categories in Skills<=4", nullptr},
        {"Skills:Lampwright>=1::Lamplighters learn the wick first.", "Lamplighters learn the wick first.", nullptr},
        {"!Skills:X::Not with X", "Not with X", nullptr},
        {"$1::$\"Evaluated\"", "Evaluated", "$\"Evaluated\""},
        {"$1::$42", "$42", nullptr},  // not a string: shown as written
    };
    for (const DescribeCase& c : cases) {
        SCOPED_TRACE(c.text);
        PrereqElement element;
        ASSERT_TRUE(parsePrereq(sheet.get(), c.text, 0, element)) << host.lastText();
        EXPECT_EQ(describePrereq(sheet.get(), element), c.withSheet);
        PrereqElement bare;
        ASSERT_TRUE(parsePrereq(nullptr, c.text, 0, bare));
        // Elements with a comparison value are left out of the check without a sheet.
        // "$GLM+WIT>=20" is still checked, as its ">=" belongs to the expression and sets no op.
        if (bare.kind != PrereqComparison && bare.op == CompareNone)
            EXPECT_EQ(describePrereq(nullptr, bare), c.withoutSheet ? c.withoutSheet : c.withSheet);
    }
    // These two kinds are filled in by hand, as they stand for a finding about the item and not
    // for a piece of requirement text.
    PrereqElement excluded;
    excluded.kind = PrereqExcludedLine;
    excluded.listName = "Advantages";
    excluded.text = "Fog-Sight";
    EXPECT_EQ(describePrereq(nullptr, excluded), "Advantages:Fog-Sight excludes this item.");
    PrereqElement message;
    message.kind = PrereqMessageLine;
    message.message = "The value is not allowed.";
    EXPECT_EQ(describePrereq(nullptr, message), "The value is not allowed.");
    // The size counts one place beyond the text, so 9 leaves the 8 characters of "Advantag".
    EXPECT_EQ(describePrereq(nullptr, excluded, 9), "Advantag");
    EXPECT_TRUE(host.messages.empty()) << host.lastText();

    EXPECT_EQ(insertPrereq(CompareGreaterEqual), ">=");
    // A number that is no comparison yields a placeholder and a reported error, so the caller
    // still gets text to show.
    EXPECT_EQ(insertPrereq(9), "??");
    EXPECT_EQ(host.lastText(), "error in insertPrereq");
}

class Rows : public AutoItemsWorld {
protected:
    // A tester in Traits (not added) with the requirement text.
    ListItem* tester(const std::string& text, uint32_t flags = 0) {
        // Call this once per test: the fixture keeps a single pointer, and TearDown frees just
        // that item.
        testerItem = makeItem("Tester");
        testerItem->requirements = text;
        testerItem->flags |= flags;
        return testerItem;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const PrereqRow& row : rows.rows())
            out.push_back(row.text());
        return out;
    }
    // The tester is in no list of the sheet, so the fixture owns it and has to free it itself.
    void TearDown() override {
        freeItemChain(testerItem);
        AutoItemsWorld::TearDown();
    }

    RequirementRows rows;
    ListItem* testerItem = nullptr;
};

TEST_F(Rows, SatisfyingReevaluatesButKeepsTheDisplayRows) {
    addMaster("Skills", "Skills", "Swords");
    ListItem* item = tester("Skills:Swords>=3|Skills:Riding~Skills:Reading", ItemCheckOnInsert);
    ASSERT_TRUE(rows.fill(sheet.get(), list("Traits"), item, false)) << messages();
    // A "*" before the tab marks an unmet row. Separators take rows of their own, so the indexes
    // used below are 0 for the note, 1 Swords, 2 OR, 3 Riding, 4 THEN and 5 Reading.
    EXPECT_EQ(texts(), (std::vector<std::string>{"\tRequirements checked only when item first added.",
                                                 "*\tSkills: Swords>=3", "--- OR ---", "*\tSkills: Riding",
                                                 "--- THEN ---", "*\tSkills: Reading"}));
    EXPECT_TRUE(rows.anyMarked());
    EXPECT_FALSE(rows.allSatisfied());
    // The argument says whether unmet requirements block the OK button. With false the marks are
    // shown but do not hold the user back.
    EXPECT_FALSE(rows.okAllowed(true));
    EXPECT_TRUE(rows.okAllowed(false));
    EXPECT_EQ(rows.firstUnsatisfiedRow(), 1);
    // Just element rows can be satisfied: 0 is the note, 2 a separator, and 99 lies past the end
    // and is refused without an error.
    EXPECT_FALSE(rows.canSatisfy(0));
    EXPECT_TRUE(rows.canSatisfy(1));
    EXPECT_FALSE(rows.canSatisfy(2));
    EXPECT_FALSE(rows.canSatisfy(99));

    // The outermost link names the item whose requirements are being satisfied, so that a
    // candidate which itself needs that item can be recognised.
    SatisfyChain chain{nullptr, item->name};
    EXPECT_TRUE(rows.satisfyRow(1, &chain)) << messages();
    EXPECT_EQ(value("SWD"), "3");
    // The result is the number of rows still marked, here down from three to two. Row 1 loses its
    // "*" but keeps its place, so row indexes stay valid.
    EXPECT_EQ(rows.reevaluate(), 2);  // Riding, Reading
    EXPECT_EQ(texts()[0], "\tRequirements checked only when item first added.");
    EXPECT_EQ(texts()[1], "\tSkills: Swords>=3");
    // The OR choice holds, so the next offer is the THEN stage.
    EXPECT_EQ(rows.firstUnsatisfiedRow(), 5);

    EXPECT_TRUE(rows.satisfyEverything(&chain)) << messages();
    // Riding keeps its mark because Swords already fulfils the OR, yet allSatisfied judges the
    // stages and not the marks.
    EXPECT_EQ(rows.reevaluate(), 1);  // Riding was never needed
    EXPECT_EQ(names("Skills"), "Swords, Reading");
    EXPECT_TRUE(rows.allSatisfied());
    EXPECT_TRUE(rows.okAllowed(true));
    // Row 0 is a valid index, so "nothing left" needs an empty optional.
    EXPECT_EQ(rows.firstUnsatisfiedRow(), std::nullopt);
    EXPECT_TRUE(rows.rows()[0].satisfied());
}

TEST_F(Rows, AnExcludedItemCannotBeConfirmed) {
    ListItem* hater = addMaster("Skills", "Skills", "Swords");
    hater->requirements = "!Traits:Tester";
    ListItem* item = tester("");
    // The tester has no requirements of its own, so the one row comes from the requirement of
    // Swords. The last argument says that the item is being added.
    ASSERT_TRUE(rows.fill(sheet.get(), list("Traits"), item, true));
    EXPECT_EQ(texts(), (std::vector<std::string>{"*\tSkills:Swords excludes this item."}));
    EXPECT_EQ(rows.rows()[0].kind, PrereqRowKind::Exclusion);
    EXPECT_FALSE(rows.canSatisfy(0));
    // Satisfying cannot lift an exclusion, so the row is still marked afterwards and OK stays
    // blocked.
    rows.satisfyEverything(nullptr);
    EXPECT_EQ(rows.reevaluate(), 1);
    EXPECT_FALSE(rows.okAllowed(true));

    ASSERT_TRUE(rows.fill(sheet.get(), list("Traits"), item, false));  // not being added: no exclusion
    EXPECT_TRUE(rows.rows().empty());
    EXPECT_FALSE(rows.anyMarked());
    EXPECT_TRUE(rows.okAllowed(true));
}

// The row read before the failing element stays in place, so a false result from fill does not
// mean that the rows are empty.
TEST_F(Rows, ASyntaxErrorEndsTheFilling) {
    ListItem* item = tester("Skills:Swords;#x,Skills");
    EXPECT_FALSE(rows.fill(sheet.get(), list("Traits"), item, false));
    EXPECT_EQ(texts(), (std::vector<std::string>{"*\tSkills: Swords"}));
    EXPECT_NE(host.lastText().find("Syntax error in requirement"), std::string::npos) << messages();
}

TEST(UnsatisfiedRows, SortedWithTheirCount) {
    TestSheet sheet;
    ListWindow& skills = sheet.addList("Skills", {makeItem("tide lore"), makeItem("Old Script")});
    ListWindow& gear = sheet.addList("Gear");
    // A record without an item stands for a message about its list. The records are given out of
    // order so that the sorting shows.
    std::deque<UnsatisfiedRecord> records = {
        {skills.items, &skills, {}}, {nullptr, &gear, "Too heavy"}, {skills.items->next, &skills, {}}};
    std::vector<UnsatisfiedRow> rows = unsatisfiedRows(records);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, "Gear: Too heavy");
    // The record travels with its text through the sort, so a row still leads to its item or, as
    // here, to none.
    EXPECT_EQ(rows[0].record.item, nullptr);
    EXPECT_EQ(rows[1].text, "Skills: Old Script");
    EXPECT_EQ(rows[2].text, "Skills: tide lore");
    EXPECT_EQ(unsatisfiedCountText(0), "No unsatisfied requirements");
    EXPECT_EQ(unsatisfiedCountText(1), "1 item with unsatisfied requirements");
    EXPECT_EQ(unsatisfiedCountText(3), "3 items with unsatisfied requirements");
}

}  // namespace
}  // namespace scrivan::test
