// Values read from other sheet files: one cached value per file and expression whatever the case
// of the path, the held sheets released 30 seconds after the latest new value, missing files, and
// names relative to the asking sheet's folder.
#include <gtest/gtest.h>

#include "core/data_sheet_test_support.h"
#include "core/expression_test_support.h"
#include "formula/builtins.h"
#include "sheet/cross_file_values.h"

namespace scrivan::test {
namespace {

// Stands in for the clock in milliseconds. SetUp puts it back to 1000 before each test, so a test
// that moves it forward does not affect the next one.
int64_t fakeNow = 0;
int64_t fakeClock() { return fakeNow; }

class CrossFileValues : public DataSheetTest {
protected:
    void SetUp() override {
        DataSheetTest::SetUp();
        setExternalValueClock(fakeClock);
        fakeNow = 1000;
        writePacked("party/ally.chr", "\"Character Sheet file v. 1\"\ngamesystem Testland\n"
                                      "define var Strength \"14\" var Title \"\\\"Sir\\\"\" end\nend\n");
        asking.path = (dir / "party" / "hero.chr").string();
        // The id is what the cache records as the referrer of a value; the first test looks it up
        // again in referrers.
        asking.id = 4242;
        // The count of opened sheets runs on from test to test, so the tests compare against this
        // starting value through opens().
        opensBefore = externalSheetOpenCount();
        savedServices = builtinServices();
        BuiltinServices services = savedServices;
        // Only this one service is replaced in a copy of the current ones. It lets getfilevalue
        // inside a formula reach the code under test, also when the formula is computed for
        // another sheet, as with relay.chr below.
        services.externalValue = getExternalValue;
        setBuiltinServices(services);
        table.sheet = &asking;
    }
    void TearDown() override {
        // The services and the clock are shared by the whole process, and the held sheets outlive
        // the test body, so each of them is undone here before the base class cleans up.
        setBuiltinServices(savedServices);
        freeExternalSheets();
        setExternalValueClock(nullptr);
        DataSheetTest::TearDown();
    }

    // The call is expected to return 1 even for a missing file or a broken expression. Failure
    // therefore shows only in the result, as integer 0.
    TypedValue value(const std::string& file, const std::string& expression) {
        TypedValue result;
        EXPECT_EQ(getExternalValue(&asking, file, expression, &result), 1);
        return result;
    }

    int64_t opens() const { return externalSheetOpenCount() - opensBefore; }

    FileInfo asking;
    SymbolTable table;  // the asking sheet's formulas
    int64_t opensBefore = 0;
    BuiltinServices savedServices;
};

TEST_F(CrossFileValues, OneValuePerFileAndExpressionWhateverTheCaseOfThePath) {
    TypedValue first = value("ally.chr", "Strength + 1");
    EXPECT_EQ(first.type, TypeInteger);
    EXPECT_EQ(first.i, 15);
    // An absolute path in other case must meet the entry made by the relative name: 14 + 1 is
    // again 15, and the file is opened once.
    TypedValue again = value((dir / "PARTY" / "Ally.CHR").string(), "Strength + 1");
    EXPECT_EQ(again.i, 15);
    EXPECT_EQ(opens(), 1);
    // A new expression is computed on the sheet still held from the first request, so the count of
    // opens stays at 1.
    TypedValue title = value("ally.chr", "Title");
    ASSERT_EQ(title.type, TypeString);
    EXPECT_STREQ(title.s, "Sir");
    EXPECT_EQ(opens(), 1);
    // Entries are keyed by the case-folded full path, not by the name the formula gave.
    const ExternalRef* ref = findExternalRef(foldCase((dir / "party" / "ally.chr").string()));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->values.size(), 2u);
    EXPECT_EQ(ref->referrers.count(4242), 1u);
}

TEST_F(CrossFileValues, HeldSheetsGoAtTheFirstCachedRequestThirtySecondsAfterTheLatestNewValue) {
    EXPECT_EQ(value("ally.chr", "Strength").i, 14);
    fakeNow += ExternalSheetHoldMs;  // not yet more than 30 s
    EXPECT_EQ(value("ally.chr", "Strength").i, 14);
    EXPECT_EQ(heldExternalSheetCount(), 1u);
    fakeNow += 1;
    // The value comes from the cache, and the same request drops the sheet, now held one
    // millisecond beyond the limit.
    EXPECT_EQ(value("ally.chr", "Strength").i, 14);
    EXPECT_EQ(heldExternalSheetCount(), 0u);
    // A new expression needs the sheet itself, so the file is opened a second time: 14 * 2 = 28.
    EXPECT_EQ(value("ally.chr", "Strength * 2").i, 28);
    EXPECT_EQ(opens(), 2);
}

TEST_F(CrossFileValues, AMissingFileOrAFailingExpressionGivesZeroWithoutAMessage) {
    EXPECT_EQ(value("nobody.chr", "Strength").i, 0);
    EXPECT_EQ(value("nobody.chr", "Strength + 2").i, 0);
    EXPECT_EQ(opens(), 0);
    EXPECT_EQ(heldExternalSheetCount(), 0u);
    TypedValue failed = value("ally.chr", "Strength +");
    EXPECT_EQ(failed.type, TypeInteger);
    EXPECT_EQ(failed.i, 0);
    EXPECT_TRUE(host.messages.empty()) << allMessages();
    TypedValue none;
    EXPECT_EQ(getExternalValue(&asking, "", "Strength", &none), 1);
    EXPECT_EQ(none.i, 0);
}

TEST_F(CrossFileValues, AnArrayOfTheOtherSheetIsNoValue) {
    writePacked("party/armory.chr", "\"Character Sheet file v. 1\"\ngamesystem Testland\n"
                                    "define array \"arr[]\" \"10, 20, 30\" end\nend\n");
    EXPECT_EQ(evaluate(&table, "getfilevalue('armory.chr', 'arr')"), Outcome::integer(0));
    // The caller receives the integer 0 and not the array, so sizeof fails on its type. A single
    // element does pass: arr[2] is 20, counting from 1.
    EXPECT_EQ(evaluate(&table, "sizeof(getfilevalue('armory.chr', 'arr'))"),
              Outcome::failure(ErrWrongTypeForIndexing));
    EXPECT_EQ(evaluate(&table, "getfilevalue('armory.chr', 'arr[2]')"), Outcome::integer(20));
    releaseExternalSheets();
    EXPECT_EQ(evaluate(&table, "getfilevalue('armory.chr', 'arr') + 1"), Outcome::integer(1));
}

TEST_F(CrossFileValues, NoSheetIsReleasedWhileItComputesANewValue) {
    writePacked("party/relay.chr", "\"Character Sheet file v. 1\"\ngamesystem Testland\n"
                                   "define var Strength \"3\" end\nend\n");
    EXPECT_EQ(value("ally.chr", "Strength").i, 14);
    fakeNow += ExternalSheetHoldMs + 1;
    // relay.chr's expression asks for a cached value of ally.chr long after the latest new value.
    EXPECT_EQ(value("relay.chr", "getfilevalue('ally.chr', 'Strength') + Strength").i, 17);
    // The sum is 14 + 3. The inner request came after the hold time had run out, yet ally.chr
    // stays held beside relay.chr, because a new value was being computed.
    EXPECT_EQ(heldExternalSheetCount(), 2u);
    fakeNow += ExternalSheetHoldMs + 1;
    // The new value for relay.chr restarted the hold time, so it takes another full period before
    // a cached request lets both sheets go.
    EXPECT_EQ(evaluate(&table, "getfilevalue('ally.chr', 'Strength')"), Outcome::integer(14));
    EXPECT_EQ(heldExternalSheetCount(), 0u);
}

TEST_F(CrossFileValues, ARelativeNameIsLookedUpInTheAskingSheetsFolder) {
    // A second ally.chr, one folder up and with Strength 3 instead of 14, shows by its value which
    // file was read.
    writePacked("ally.chr", "\"Character Sheet file v. 1\"\ngamesystem Testland\ndefine var Strength \"3\" end\nend\n");
    EXPECT_EQ(value("ally.chr", "Strength").i, 14);  // party/ally.chr, beside the asking sheet
    FileInfo elsewhere;
    elsewhere.path = (dir / "hero.chr").string();
    TypedValue result;
    ASSERT_EQ(getExternalValue(&elsewhere, "ally.chr", "Strength", &result), 1);
    EXPECT_EQ(result.i, 3);
}

}  // namespace
}  // namespace scrivan::test
