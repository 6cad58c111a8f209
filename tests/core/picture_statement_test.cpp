// The `picturelibrary` statement: the names it accepts, what it hands to the interface, and its
// messages for a missing dialog or a field that is not a picture field.
#include <gtest/gtest.h>

#include <string>

#include "script/script_host.h"
#include "script_test_support.h"
#include "sheet/sheet_records.h"

namespace scrivan::test {
namespace {

// Runs `picturelibrary` scripts on a loaded sheet and checks which dialog and field reach the
// interface. The fixture swaps the openPictureLibrary hook for one that records its arguments, and
// TearDown restores the hooks, which outlive the test. run() resets the record before each script,
// so a dialog of -2 afterwards means that the hook was not called, while -1 is what it receives
// when no dialog is chosen.
struct Opened {
    FileInfo* sheet = nullptr;
    int dialog = -2;
    DialogField* field = nullptr;
};
// Lives outside the fixture because the hook captures nothing and can reach only static data.
Opened opened;

class PictureStatement : public ::testing::Test, public ScriptTestBase {
protected:
    void SetUp() override {
        sheet = loadScriptSheet();
        ASSERT_NE(sheet, nullptr) << host.lastText();
        previous_ = scriptHostHooks();
        scriptHostHooks().openPictureLibrary = [](FileInfo* s, int d, DialogField* f) { opened = {s, d, f}; };
    }
    void TearDown() override { scriptHostHooks() = previous_; }

    std::string run(const std::string& text) {
        opened = {};
        host.messages.clear();
        return runText(*sheet, text) ? std::string("ok") : lastError();
    }
    EngineSheet sheet;
    ScriptHostHooks previous_;
};

TEST_F(PictureStatement, OpensForTheSheetADialogOrAPictureField) {
    EXPECT_EQ(run("picturelibrary;"), "ok");
    EXPECT_EQ(opened.dialog, -1);
    EXPECT_EQ(opened.field, nullptr);
    EXPECT_EQ(run("picturelibrary \"other\";"), "ok");
    EXPECT_EQ(opened.dialog, 1);
    EXPECT_EQ(opened.field, nullptr);
    // Neither the blanks around the dot nor the case of the names matter.
    EXPECT_EQ(run("picturelibrary 'Main . portrait';"), "ok");
    EXPECT_EQ(opened.dialog, 0);
    ASSERT_NE(opened.field, nullptr);
    EXPECT_EQ(opened.field->name, "Portrait");
    EXPECT_EQ(opened.sheet, &*sheet);
    // Skills is accepted but arrives as -1, just as if no name had been given.
    EXPECT_EQ(run("picturelibrary Skills;"), "ok");
    EXPECT_EQ(opened.dialog, -1);
}

TEST_F(PictureStatement, RefusesUnknownDialogsAndOtherFields) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"picturelibrary Nowhere;", "No dialog named Nowhere exists in this character sheet."},
        {"picturelibrary Main.Name;", "No picture dialog item named Name in Main."},
        {"picturelibrary Main.Missing;", "No picture dialog item named Missing in Main."},
        {"picturelibrary Skills.Portrait;", "No picture dialog item named Portrait in Skills."},
    };
    // A field of another type and a missing field give the same message.
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.script), c.message) << c.script;
        EXPECT_EQ(opened.dialog, -2) << c.script;  // nothing was opened
    }
}

}  // namespace
}  // namespace scrivan::test
