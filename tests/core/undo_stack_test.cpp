// The undo stack: its limit, the types that keep or empty it, the kept modified flag, groups
// applied last first; and the field edits it takes back: the committed text itself, steps, the
// field shown again, Reset All Fields as one record.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/message_style.h"
#include "base/registry_settings.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "item_values_test_support.h"
#include "items/field_undo.h"
#include "sheet/sheet_state.h"
#include "sheet/undo_stack.h"
#include "support/scripted_host.h"

namespace scrivan::test {
namespace {

// Writes what happens to it into a shared log.
class LoggedAction final : public UndoAction {
public:
    // The log is held by reference and the destructor still writes to it, so it must outlive the
    // action.
    LoggedAction(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    ~LoggedAction() override { log_.push_back("delete " + name_); }
    void discard() override { log_.push_back("discard " + name_); }
    void apply(FileInfo*) override { log_.push_back("apply " + name_); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class UndoStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty sheet is enough here, because the actions do nothing but write to the log.
        sheet = readEngineSheet(sheetText(""));
        ASSERT_TRUE(sheet);
    }
    bool push(const std::string& name, int type = UndoFieldEdit) {
        std::unique_ptr<UndoAction> action = std::make_unique<LoggedAction>(name, log);
        // pushUndo is handed the named pointer itself, not a temporary, which is why the action is
        // first stored in a variable.
        return pushUndo(sheet.get(), type, nullptr, action);
    }
    int records() const { return sheet->undoStack ? sheet->undoStack->count() : 0; }

    ScriptedHost host;
    ScopedSettings settings;
    std::vector<std::string> log;  // outlives the sheet, whose stack writes into it as it goes
    // Members are destroyed in reverse order, so being declared last makes the sheet go first,
    // while the log is still there.
    EngineSheet sheet;
};

TEST_F(UndoStackTest, TheLimitKeepsMaxUndoPlusOneRecordsDroppingTheOldest) {
    // With MaxUndo at 2 the stack holds three records; the fourth push discards and deletes the
    // oldest, a.
    settings.store.write("scrivan", "MaxUndo", "2");
    EXPECT_EQ(sheet->undoStack, nullptr) << "made on the first push";
    for (const char* name : {"a", "b", "c"})
        ASSERT_TRUE(push(name));
    EXPECT_EQ(records(), 3);
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(push("d"));
    EXPECT_EQ(records(), 3);
    EXPECT_EQ(log, (std::vector<std::string>{"discard a", "delete a"}));
    log.clear();
    undoLast(sheet.get());
    EXPECT_EQ(log, (std::vector<std::string>{"apply d", "delete d"})) << "applied, not discarded";
}

TEST_F(UndoStackTest, APlainChangeEmptiesTheStackAndTheUndoTypesKeepIt) {
    struct Case {
        int type;
        bool keeps;
    };
    // The record is a field edit in each round; what decides whether the stack survives is the
    // type given to setModified. Types 2 and 4 to 8 keep it.
    for (Case c : {Case{1, false}, Case{2, true}, Case{3, false}, Case{4, true}, Case{5, true}, Case{6, true},
                   Case{7, true}, Case{8, true}, Case{9, false}, Case{0, false}}) {
        ASSERT_TRUE(push("x"));
        setModified(sheet.get(), 1, c.type);
        EXPECT_EQ(canUndo(sheet.get()), c.keeps) << "type " << c.type;
        // Kept records are cleared so that the next round starts from an empty stack; otherwise
        // canUndo could report a record left from an earlier type.
        clearUndo(sheet.get());
    }
    EXPECT_TRUE(isModified(sheet.get()));
}

TEST_F(UndoStackTest, UndoGivesBackTheFlagKeptAtThePushAndGroupsApplyLastFirst) {
    markModified(sheet.get(), 0);
    auto group = std::make_unique<UndoGroup>();
    group->add(std::make_unique<LoggedAction>("first", log));
    // A null action is ignored and not counted, so the count below is 2.
    group->add(nullptr);
    group->add(std::make_unique<LoggedAction>("second", log));
    EXPECT_EQ(group->count(), 2);
    // pushUndo is given a pointer to the base type, so the group is moved into one after its
    // members have been added.
    std::unique_ptr<UndoAction> action = std::move(group);
    ASSERT_TRUE(pushUndo(sheet.get(), UndoResetAllFields, nullptr, action));
    setModified(sheet.get(), 1, UndoResetAllFields);
    ASSERT_TRUE(push("edit"));  // pushed after its change set the flag: it keeps 1
    // The first undo restores the 1 kept with "edit"; the second restores the 0 kept with the
    // group, because that was pushed before the flag was set.
    undoLast(sheet.get());
    EXPECT_TRUE(isModified(sheet.get()));
    log.clear();
    undoLast(sheet.get());
    EXPECT_FALSE(isModified(sheet.get()));
    // Both members are applied before either is deleted, and no discard appears, since an applied
    // record is not discarded.
    EXPECT_EQ(log, (std::vector<std::string>{"apply second", "apply first", "delete first", "delete second"}));
    undoLast(sheet.get());  // nothing left: nothing happens
    EXPECT_FALSE(canUndo(sheet.get()));
}

TEST_F(UndoStackTest, AGoingWindowIsForgottenAndFreeingTheSheetDiscardsEveryRecordNewestFirst) {
    ASSERT_TRUE(push("old"));
    auto* window = reinterpret_cast<HostWindow*>(&log);  // any address stands for a window
    std::unique_ptr<UndoAction> action = std::make_unique<LoggedAction>("new", log);
    ASSERT_TRUE(pushUndo(sheet.get(), UndoFieldEdit, window, action));
    EXPECT_EQ(sheet->undoStack->top()->window, window);
    // The record stays on the stack and can still be undone; only its window pointer is cleared,
    // so it does not point at a window that is gone.
    forgetUndoWindow(sheet.get(), window);
    EXPECT_EQ(sheet->undoStack->top()->window, nullptr);
    sheet.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"discard new", "delete new", "discard old", "delete old"}));
}

// A display format that rounds: formula entry of the shown text would not give the value back.
constexpr const char* kFieldDialog = R"sheet(dialog "Main" 300 200
	editvar "57" 10 10 100 12 default "10" format "concat('about ', round(x/10)*10)" formula "$1" Weight
	editvar "5" 10 30 40 12 default "5" checkexp "x>=1 and x<=20" checkmsg "From 1 to 20." Score
	edittext "Once" 10 50 200 12 Tale
end
)sheet";

class FieldUndo : public ::testing::Test {
protected:
    void SetUp() override {
        sheet = readEngineSheet(sheetText(kFieldDialog));
        ASSERT_TRUE(sheet);
        // A message at this point would mean that the dialog text was not read as intended, which
        // would make the later checks meaningless.
        ASSERT_TRUE(host.messages.empty()) << host.lastText();
        markModified(sheet.get(), 0);
        // The list is static and would otherwise carry names over from the test before.
        shown.clear();
        // The lambda captures nothing and reaches the list because it is static. The previous
        // shower is kept so that TearDown can put it back for other tests.
        previous_ = setFieldUndoShower([](FileInfo*, DialogField* field) { shown.push_back(field->name); });
    }
    void TearDown() override { setFieldUndoShower(previous_); }
    DialogField& field(const char* name) {
        for (DialogField* f = sheet->dialogs[0].fields; f; f = f->next)
            if (f->name == name)
                return *f;
        // A function that returns a reference cannot use an ASSERT macro, so the failure is
        // recorded and the first field is returned to let the test go on.
        ADD_FAILURE() << "no field " << name;
        return *sheet->dialogs[0].fields;
    }
    std::string value(const char* name) { return valueToText(field(name).variable->value); }
    int records() const { return sheet->undoStack ? sheet->undoStack->count() : 0; }

    static inline std::vector<std::string> shown;
    ScriptedHost host;
    ScopedSettings settings;
    EngineSheet sheet;

private:
    FieldUndoShower previous_ = nullptr;
};

TEST_F(FieldUndo, UndoPutsBackTheCommittedTextItselfAndShowsTheField) {
    DialogField& weight = field("Weight");
    // The shown text differs from the value on purpose: 57/10 is 5.7, which rounds to 6 and shows
    // as 60.
    ASSERT_EQ(formatFieldValue(sheet.get(), weight), "about 60");
    ASSERT_TRUE(setFieldValueWithUndo(sheet.get(), weight, "83", true, true, nullptr).taken);
    ASSERT_TRUE(setFieldValueWithUndo(sheet.get(), field("Tale"), "Twice", true, true, nullptr).taken);
    EXPECT_EQ(records(), 2);
    undoLast(sheet.get());
    EXPECT_EQ(field("Tale").text, "Once");
    undoLast(sheet.get());
    EXPECT_EQ(weight.text, "57");
    EXPECT_EQ(value("Weight"), "57") << "not 60, the shown text read back";
    // The newest edit is undone first, so Tale is shown before Weight.
    EXPECT_EQ(shown, (std::vector<std::string>{"Tale", "Weight"}));
    EXPECT_TRUE(isModified(sheet.get())) << "field edits keep the flag as they set it";
}

TEST_F(FieldUndo, OnlyTakenChangesAreRecordedAndStepsAreFieldEdits) {
    DialogField& score = field("Score");
    settings.set("DisallowIfNotSatisfied", "1");
    // The refused value brings up a message, and this queued answer closes it. 40 breaks the rule
    // x<=20.
    host.queueAnswer(ResultOk);
    EXPECT_FALSE(setFieldValueWithUndo(sheet.get(), score, "40", true, true, nullptr).taken);
    // Setting the text the field already has counts as taken but changes nothing, so it makes no
    // record; an undo step without effect would confuse the user.
    EXPECT_TRUE(setFieldValueWithUndo(sheet.get(), score, "5", true, true, nullptr).taken);
    EXPECT_EQ(records(), 0) << "refused, and unchanged";
    // Stepping adds 5 to the given text "5", and the resulting 10 still meets the field's
    // condition.
    ASSERT_TRUE(stepFieldValueWithUndo(sheet.get(), score, "5", 5, nullptr));
    EXPECT_EQ(value("Score"), "10");
    ASSERT_EQ(records(), 1);
    EXPECT_EQ(sheet->undoStack->top()->type, UndoFieldEdit);
    undoLast(sheet.get());
    EXPECT_EQ(value("Score"), "5");
}

TEST_F(FieldUndo, ResetAllFieldsIsOneRecordAndNothingWhenEveryFieldShowsItsDefault) {
    std::vector<DialogField*> fields;
    for (DialogField* f = sheet->dialogs[0].fields; f; f = f->next)
        fields.push_back(f);
    ASSERT_TRUE(setFieldValueWithUndo(sheet.get(), field("Score"), "7", true, true, nullptr).taken);
    // The edit that prepared Score is removed from the stack, so the count below covers the reset
    // alone.
    clearUndo(sheet.get());
    std::vector<DialogField*> reset = resetFieldsWithUndo(sheet.get(), fields, nullptr);
    // Weight goes from 57 to 10 and Score from 7 to 5. Tale has no default and is left out of the
    // result.
    EXPECT_EQ(reset.size(), 2u);
    EXPECT_EQ(value("Weight"), "10");
    EXPECT_EQ(value("Score"), "5");
    ASSERT_EQ(records(), 1);
    EXPECT_EQ(sheet->undoStack->top()->type, UndoResetAllFields);
    // With both fields now at their defaults, a second reset returns an empty list and pushes no
    // empty group.
    EXPECT_TRUE(resetFieldsWithUndo(sheet.get(), fields, nullptr).empty());
    EXPECT_EQ(records(), 1) << "nothing differed from its default";
    // One undo brings back both fields, since the reset was stored as a single record.
    undoLast(sheet.get());
    EXPECT_EQ(value("Weight"), "57");
    EXPECT_EQ(value("Score"), "7");
    EXPECT_EQ(field("Tale").text, "Once") << "an edit text has no default to reset to";
}

}  // namespace
}  // namespace scrivan::test
