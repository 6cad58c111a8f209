// Dialog field values: display texts, committing typed values through the range check, the
// dialog check and formula entry, check boxes, combo boxes, buttons, stepping and resetting, and
// the change callback that redisplays a shown field.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/message_style.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "items/dialog_field_binding.h"
#include "items/dialog_field_values.h"
#include "item_values_test_support.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_state.h"
#include "support/scripted_host.h"

namespace scrivan::test {
namespace {

// Drives the dialog field functions against one small sheet parsed from text, with a scripted host
// standing in for the user. Each test commits a value as if typed, pressed or picked, then reads
// back the display text, the variable or the stored text, and what the host was shown. Answers to
// questions are queued before the commit that raises them, because the question is asked inside
// that call. The fields depend on each other through formulas, so a commit to Score also shows up
// in Double and Total.
constexpr const char* kDialog = R"sheet(dialog "Main" 300 200
	fontlist 1
		font "Sans Serif" 265
		end
	end
	checkexp "Total<=100"
	checkmsg "The total must stay at 100 or below."
	defcheckexp "x>=0"
	editvar "10" 10 10 40 12 default "10" checkexp "x>=1 and x<=20" checkmsg "From 1 to 20." Score
	editvar "5" 10 30 40 12 Other
	formula "Score*2" 60 10 40 10 right Double
	formula "Score+Other" 60 30 40 10 right Total
	editvar "57" 10 50 100 12 format "concat(integer(x/12), concat(' ft ', x mod 12))" formula "$1*12+$2" Height
	editvar "30+10" 10 70 40 12 forceconst Purse
	checkbox "Sworn" 10 90 60 12 Sworn 0
	combobox "0" 10 110 80 60 sort Home "Stilt Town;2;Ferry Folk;1;"
	edittext "" 10 130 200 12 Tale
	button "Light" 10 150 40 20 Light "" "" ""
	begin formula "Score" 60 50 40 10 right Shown
		fontexp "Score>15 ? 4 : 1"
	end
end
)sheet";

class DialogFieldValues : public ::testing::Test {
protected:
    // A fatal assertion here also skips the test body, so no test runs on a null sheet. Parsing
    // must leave no message, since later tests count messages from zero, and the modified mark is
    // cleared so that only the test's own commits can set it.
    void SetUp() override {
        sheet = readEngineSheet(sheetText(kDialog));
        ASSERT_TRUE(sheet);
        ASSERT_EQ(host.messages.size(), 0u) << host.lastText();
        markModified(sheet.get(), 0);
    }
    // Walks the first dialog's linked list and returns the first field of that name. An unknown
    // name records a failure but still returns the first field, because a reference has to refer
    // to something; the list must therefore not be empty.
    DialogField& field(const char* name) {
        for (DialogField* f = sheet->dialogs[0].fields; f; f = f->next)
            if (f->name == name)
                return *f;
        ADD_FAILURE() << "no field " << name;
        return *sheet->dialogs[0].fields;
    }
    std::string shown(const char* name) { return formatFieldValue(sheet.get(), field(name)); }

    // Members are destroyed in reverse order, so the sheet goes first, while the host and the
    // settings still exist.
    ScopedSettings settings;
    ScriptedHost host;
    EngineSheet sheet;
};

TEST_F(DialogFieldValues, ACommittedValueRecomputesItsDependants) {
    // Score starts at 10, so Double shows 10*2. Height holds 57, and its format splits that into
    // 57/12 = 4 and 57 mod 12 = 9.
    EXPECT_EQ(shown("Double"), "20");
    EXPECT_EQ(shown("Height"), "4 ft 9");
    FieldValueResult result = setFieldValue(sheet.get(), field("Score"), "12", true, true);
    EXPECT_TRUE(result.taken);
    EXPECT_EQ(shown("Double"), "24");
    EXPECT_EQ(shown("Total"), "17");
    EXPECT_TRUE(isModified(sheet.get()));

    // Clearing the mark again lets the next commit be judged alone.
    markModified(sheet.get(), 0);
    EXPECT_TRUE(setFieldValue(sheet.get(), field("Score"), "12", true, true).taken);
    EXPECT_FALSE(isModified(sheet.get())) << "the same number again changes nothing";
    // 6*2 is the 12 already held, but the stored text changes from a number to an expression, and
    // that is enough to mark the sheet modified. The display still shows the result.
    EXPECT_TRUE(setFieldValue(sheet.get(), field("Score"), "6*2", true, true).taken);
    EXPECT_TRUE(isModified(sheet.get())) << "an expression is evaluated and stored";
    EXPECT_EQ(field("Score").text, "6*2");
    EXPECT_EQ(shown("Score"), "12");
}

TEST_F(DialogFieldValues, TheRangeCheckAsksAndRemembersAnAcceptedAnswer) {
    // 25 breaks the field's own x<=20. Cancel refuses the value, and Score keeps its 10.
    host.queueAnswer(ResultCancel);
    FieldValueResult refused = setFieldValue(sheet.get(), field("Score"), "25", true, true);
    EXPECT_FALSE(refused.taken);
    EXPECT_TRUE(refused.badValue);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, "Unacceptable Value");
    EXPECT_EQ(host.messages[0].text, "From 1 to 20.");
    EXPECT_EQ(host.messages[0].style, MsgIconInformation | MsgOkCancel);
    EXPECT_EQ(shown("Score"), "10");

    // The cancelled question was not remembered, so the same value asks again. Only the OK given
    // here silences the message, which is why 30 passes with no answer queued and the count stays
    // at 2.
    host.queueAnswer(ResultOk);
    EXPECT_TRUE(setFieldValue(sheet.get(), field("Score"), "25", true, true).taken);
    EXPECT_EQ(shown("Score"), "25");
    EXPECT_TRUE(setFieldValue(sheet.get(), field("Score"), "30", true, true).taken);
    EXPECT_EQ(host.messages.size(), 2u) << "the same message is not asked again in the same field";

    forgetUnacceptableAnswers(&field("Other"));  // the focus moved on: the answers are forgotten
    host.queueAnswer(ResultCancel);
    EXPECT_TRUE(setFieldValue(sheet.get(), field("Score"), "", true, true).badValue) << "an empty text is checked as 0";
    EXPECT_EQ(host.lastText(), "From 1 to 20.");
    // Other has no check of its own, so the dialog's default x>=0 applies. No message is written
    // for it either, so the text is built from the typed value and the field's name.
    host.queueAnswer(ResultCancel);
    EXPECT_TRUE(setFieldValue(sheet.get(), field("Other"), "-3", true, true).badValue);
    EXPECT_EQ(host.lastText(), "The value entered (-3) is not in the acceptable range for Other.");
}

TEST_F(DialogFieldValues, WithoutTheQuestionARefusedValueBeepsAndWithDisallowOKIsNotEnough) {
    // 0 is below Score's minimum of 1. With the dialog switched off the refusal is only a beep,
    // and no message reaches the host.
    settings.set("NoBadValueDlg", "1");
    EXPECT_TRUE(setFieldValue(sheet.get(), field("Score"), "0", true, true).badValue);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_TRUE(host.messages.empty());
    settings.set("NoBadValueDlg", "0");
    // The box now offers OK alone, and the queued OK acknowledges the refusal instead of
    // overriding it.
    settings.set("DisallowIfNotSatisfied", "1");
    host.queueAnswer(ResultOk);
    EXPECT_TRUE(setFieldValue(sheet.get(), field("Score"), "0", true, true).badValue);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].style, MsgIconInformation | MsgOk);
    settings.set("CheckReq", "0");
    EXPECT_TRUE(setFieldValue(sheet.get(), field("Score"), "0", true, true).taken) << "no checks without CheckReq";
}

TEST_F(DialogFieldValues, TheDialogCheckPutsTheOldValueBackWhenRefused) {
    // 95 passes the field check x>=0 but brings Total to 10+95 = 105, above the dialog's limit of
    // 100. Cancel must therefore restore both Other and the formula fields that follow it.
    host.queueAnswer(ResultCancel);
    FieldValueResult result = setFieldValue(sheet.get(), field("Other"), "95", true, true);
    EXPECT_TRUE(result.badValue);
    EXPECT_EQ(host.lastText(), "The total must stay at 100 or below.");
    EXPECT_EQ(shown("Other"), "5");
    EXPECT_EQ(shown("Total"), "15");
    host.queueAnswer(ResultOk);
    EXPECT_TRUE(setFieldValue(sheet.get(), field("Other"), "95", true, true).taken);
    EXPECT_EQ(shown("Total"), "105");
}

TEST_F(DialogFieldValues, FormulaEntryCombinesTheTypedNumbers) {
    DialogField& height = field("Height");
    // The numbers found in the text fill $1 and $2 in order and the words between them are
    // ignored: 5*12+10 = 70.
    EXPECT_EQ(extractFormulaValue(sheet.get(), height, "5 feet 10"), "70");
    EXPECT_EQ(extractFormulaValue(sheet.get(), height, "7 ft"), "84") << "a missing second number counts as 0";
    EXPECT_EQ(extractFormulaValue(sheet.get(), height, "no numbers"), "0");
    // Eleven numbers are more than the formula takes, and the nine digits below are too long for
    // one number. Both give an empty result along with a message.
    EXPECT_FALSE(extractFormulaValue(sheet.get(), height, "1 2 3 4 5 6 7 8 9 10 11"));
    EXPECT_EQ(host.lastText(), "Too many values in dialog item formula");
    EXPECT_FALSE(extractFormulaValue(sheet.get(), height, "123456789"));
    EXPECT_EQ(host.lastText(), "Value too long");
    // Entry and display mirror each other: 6*12+1 = 73 is stored, and the format turns it back
    // into 6 ft 1.
    EXPECT_TRUE(setFieldValue(sheet.get(), height, "6 ft 1", true, true).taken);
    EXPECT_EQ(shown("Height"), "6 ft 1");
    EXPECT_EQ(extractFormulaValue(sheet.get(), field("Score"), "3 4"), "3 4") << "no display format: unchanged";
}

TEST_F(DialogFieldValues, ForceConstKeepsTheValueAndTextsStayWhole) {
    DialogField& purse = field("Purse");
    // The sheet text says 30+10, but a forceconst field stores the result. A commit does the same:
    // 1+2 leaves the text 3 and no code in the variable, whereas Score above keeps 6*2.
    EXPECT_EQ(purse.text, "40");
    EXPECT_TRUE(setFieldValue(sheet.get(), purse, "1+2", true, true).taken);
    EXPECT_EQ(purse.text, "3");
    EXPECT_FALSE(field("Purse").variable->hasCode());

    std::string tale(80, 'x');
    EXPECT_TRUE(setFieldValue(sheet.get(), field("Tale"), tale, true, true).taken);
    EXPECT_EQ(field("Tale").text, tale);
    // The expression yields a text of 40 characters, so this shows that forceconst also stores a
    // text result without cutting it.
    std::string longText = "concat('" + std::string(40, 'y') + "', '')";
    EXPECT_TRUE(setFieldValue(sheet.get(), purse, longText, true, true).taken);
    EXPECT_EQ(purse.text, std::string(40, 'y')) << "the value's text is kept whole";
}

TEST_F(DialogFieldValues, UninterpretableTextsAreRefusedWithTheirCause) {
    EXPECT_FALSE(setFieldValue(sheet.get(), field("Other"), "3+*", true, true).taken);
    EXPECT_EQ(host.lastText(), "Bad check expression in Other") << "the range check meets the text first";
    // With the range check off, the same text gets as far as the commit itself, which reports it
    // under its own caption and quotes what was typed.
    settings.set("CheckReq", "0");
    EXPECT_FALSE(setFieldValue(sheet.get(), field("Other"), "3+*", true, true).taken);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back().caption, "Uninterpretable Value");
    EXPECT_NE(host.lastText().find("The value entered (3+*) cannot be interpreted."), std::string::npos);
    EXPECT_EQ(shown("Other"), "5");
}

// A typed number beyond the 32-bit range is refused as it stands, with its cause, whether or not a
// range check meets it first; it never becomes another number.
TEST_F(DialogFieldValues, NumbersBeyondTheirRangeAreRefusedNotWrapped) {
    for (const char* check : {"1", "0"}) {
        settings.set("CheckReq", check);
        // Cut to 32 bits, 4294967396 would become 100, a believable value. 2147483648 is one more
        // than the largest signed 32-bit number.
        for (const char* typed : {"4294967396", "99999999999999999999999", "2147483648"}) {
            host.messages.clear();
            EXPECT_FALSE(setFieldValue(sheet.get(), field("Other"), typed, true, true).taken) << typed;
            ASSERT_EQ(host.messages.size(), 1u) << typed;
            EXPECT_EQ(host.messages.back().caption, "Uninterpretable Value") << typed << " " << host.lastText();
            EXPECT_NE(host.lastText().find(std::string("(") + typed + ")"), std::string::npos) << host.lastText();
            EXPECT_NE(host.lastText().find("(Cause: Number too large)"), std::string::npos) << host.lastText();
            EXPECT_EQ(shown("Other"), "5");
        }
    }
    // Both operands fit, the first being the largest value allowed, so the subtraction is accepted
    // and gives 7.
    EXPECT_TRUE(setFieldValue(sheet.get(), field("Other"), "2147483647 - 2147483640", true, true).taken);
    EXPECT_EQ(shown("Other"), "7");
}

TEST_F(DialogFieldValues, CheckBoxesComboBoxesAndButtons) {
    DialogField& sworn = field("Sworn");
    // A click has to keep the variable and the field's check state in step, so both are read.
    EXPECT_TRUE(clickCheckbox(sheet.get(), sworn, true));
    EXPECT_EQ(valueToInt(sworn.variable->value), 1);
    EXPECT_EQ(sworn.checkState, 1);
    EXPECT_TRUE(isModified(sheet.get()));
    setCheckboxValue(sheet.get(), sworn, "0");
    EXPECT_EQ(valueToInt(sworn.variable->value), 0);

    DialogField& home = field("Home");
    // The field is marked sort, yet the rows come back in the order written; sorted, Ferry Folk
    // would be first.
    auto rows = comboRowsOf(home);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[1].label, "Ferry Folk");
    EXPECT_EQ((*rows)[1].pair, 1);
    EXPECT_TRUE(selectComboEntry(sheet.get(), home, 1, &home));
    EXPECT_EQ(valueToInt(home.variable->value), 1) << "the chosen label's own pair";
    EXPECT_EQ(home.text, "1") << "the selection is what the sheet stores";
    // Labels match without regard to case, and an unknown label is reported as false.
    EXPECT_TRUE(setComboByLabel(sheet.get(), home, "stilt town", true));
    EXPECT_EQ(valueToInt(home.variable->value), 2);
    EXPECT_FALSE(setComboByLabel(sheet.get(), home, "Reed Hut", true));
    home.comboEntries = "A;1;B";
    EXPECT_FALSE(comboRowsOf(home)) << "a label without its ';' cannot be filled";

    DialogField& light = field("Light");
    // Two presses leave 2, so a button counts its presses and does not toggle.
    pressFieldButton(sheet.get(), light);
    pressFieldButton(sheet.get(), light);
    EXPECT_EQ(valueToInt(light.variable->value), 2);
}

TEST_F(DialogFieldValues, StepAndResetGoThroughTheRangeCheck) {
    DialogField& score = field("Score");
    // The step starts from the text passed in: 10+5 = 15, still within 1 to 20.
    auto stepped = stepFieldValue(sheet.get(), score, "10", 5);
    ASSERT_TRUE(stepped);
    EXPECT_TRUE(stepped->taken);
    EXPECT_EQ(shown("Score"), "15");
    EXPECT_TRUE(fieldDiffersFromDefault(score));
    EXPECT_FALSE(fieldShowsDefault(score));
    EXPECT_TRUE(resetFieldValue(sheet.get(), score).taken);
    EXPECT_EQ(shown("Score"), "10");
    EXPECT_TRUE(fieldShowsDefault(score));
    // For a field with a display format the text goes through its formula first: 5*12+11 = 71,
    // plus 1 is 72, shown as 6 ft 0.
    EXPECT_EQ(stepFieldValue(sheet.get(), field("Height"), "5 ft 11", 1)->taken, true);
    EXPECT_EQ(shown("Height"), "6 ft 0");
}

// The display hook is a free function with no state of its own, so it leaves the names here. A
// test has to clear the list before relying on it.
std::vector<std::string> redisplayed;
void recordDisplay(DialogField* field) { redisplayed.push_back(field->name); }

TEST_F(DialogFieldValues, ABoundFieldIsRedisplayedWhenItsValueChanges) {
    redisplayed.clear();
    setFieldDisplayHook(recordDisplay);
    for (DialogField* f = sheet->dialogs[0].fields; f; f = f->next)
        bindFieldVariable(*f);
    EXPECT_TRUE(fieldVariableBound(field("Double")));
    EXPECT_FALSE(fieldVariableBound(field("Tale"))) << "an edit text has no variable to follow";
    setFieldValue(sheet.get(), field("Score"), "11", true, true);
    EXPECT_NE(std::find(redisplayed.begin(), redisplayed.end(), "Double"), redisplayed.end());
    EXPECT_NE(std::find(redisplayed.begin(), redisplayed.end(), "Total"), redisplayed.end());
    EXPECT_EQ(std::find(redisplayed.begin(), redisplayed.end(), "Purse"), redisplayed.end());
    // Once unbound, the fields no longer report: Score changes from 11 to 12 below and nothing is
    // recorded.
    for (DialogField* f = sheet->dialogs[0].fields; f; f = f->next)
        unbindFieldVariable(*f);
    redisplayed.clear();
    setFieldValue(sheet.get(), field("Score"), "12", true, true);
    EXPECT_TRUE(redisplayed.empty());
    // The hook is not part of the fixture, so it is taken out here before other tests run.
    setFieldDisplayHook(nullptr);
}

TEST_F(DialogFieldValues, TheFontExpressionChoosesAClampedIndex) {
    // At 10 the expression yields 1. At 18 it yields 4, but the font list has a single entry.
    // Double has no font expression and gets 0.
    EXPECT_EQ(fieldFontIndex(sheet.get(), field("Shown")), 1);
    setFieldValue(sheet.get(), field("Score"), "18", true, false);
    EXPECT_EQ(fieldFontIndex(sheet.get(), field("Shown")), 1) << "index 4 is clamped to the one entry";
    EXPECT_EQ(fieldFontIndex(sheet.get(), field("Double")), 0);
}

}  // namespace
}  // namespace scrivan::test
