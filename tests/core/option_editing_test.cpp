// The option dialogs' models: value drafts and their refusals, check expressions, the editor's view
// and commit, the kind chooser, and editing the options of a live item with Cancel restoring the sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/value_conversion.h"
#include "item_values_test_support.h"
#include "items/option_editing.h"
#include "items/option_values.h"
#include "rules/option_edit_session.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

TEST(OptionValueDraft, OpensAndWritesEachFormBack) {
    test::ScriptedHost host;
    // Reading a value and writing the draft back untouched must give the same text, down to the
    // spaces after a comma and an empty cost field. No symbol table is needed for that.
    for (const char* value : {"?:2;dull, 0;keen, +2", "?!weight * 2", "?+1;sharp; and light", "?+0;", "plain text",
                              "??1;;x*5;;"}) {
        OptionValueDraft draft = readValueDraft(value);
        EXPECT_EQ(writeValueDraft(draft, value, nullptr), value) << value;
    }
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
    OptionValueDraft list = readValueDraft("?:2;a;b");
    EXPECT_EQ(list.form, ValueFormList);
    EXPECT_EQ(list.entries, (std::vector<std::string>{"a", "b"}));
    // The stored choice number counts from 1, the draft's selection from 0.
    EXPECT_EQ(list.selected, 1);
    // A choice number at the integer limit selects the first entry.
    EXPECT_EQ(readValueDraft("?:-2147483648;a;b").selected, 0);
}

TEST(OptionValueDraft, ListEntriesSplitAndJoinAtTheFirstComma) {
    EXPECT_EQ(listEntryText("keen", "+2"), "keen, +2");
    EXPECT_EQ(listEntryText("keen", ""), "keen");
    // A value without a label is written without a comma. A text without a comma is read as a
    // label alone, so "+2" would come back as the label.
    EXPECT_EQ(listEntryText("", "+2"), "+2");
    // Spaces after the first comma are dropped. Later commas belong to the value.
    EXPECT_EQ(splitListEntry("keen,   +2, more"), (std::pair<std::string, std::string>{"keen", "+2, more"}));
    EXPECT_EQ(splitListEntry("label only"), (std::pair<std::string, std::string>{"label only", ""}));
}

TEST(OptionValueDraft, ListOperationsKeepTheSelection) {
    OptionValueDraft d = readValueDraft("?:1;a;b;c");
    // A new entry goes in behind the selected one and becomes the selection: a, x, b, c.
    addListEntry(d, "x");
    EXPECT_EQ(d.entries, (std::vector<std::string>{"a", "x", "b", "c"}));
    EXPECT_EQ(d.selected, 1);
    // A move takes the selection along, so x is still the selected entry after changing places
    // with b.
    moveListEntry(d, 1);
    EXPECT_EQ(d.entries[2], "x");
    EXPECT_EQ(d.selected, 2);
    changeListEntry(d, "y");
    EXPECT_EQ(d.entries[2], "y");
    // Deleting the last of four entries leaves no entry at 3, so the selection falls back to 2.
    d.selected = 3;
    deleteListEntry(d);
    EXPECT_EQ(d.selected, 2) << "the new last entry";
    moveListEntry(d, 1);
    EXPECT_EQ(d.selected, 2) << "no place below the last";
    // Both entry fields are empty, so there is nothing to add or to change to. Down is off because
    // the selection is the last entry.
    ValueDialogButtons b = valueDialogButtons(d, "", "");
    EXPECT_TRUE(b.ok && b.remove && b.up);
    EXPECT_FALSE(b.down || b.add || b.change);
    EXPECT_TRUE(valueDialogButtons(d, "z", "").change);
}

TEST(OptionValueDraft, RefusesWhatTheStoredFormCannotHold) {
    struct Case {
        OptionValueDraft draft;
        const char* message;
    };
    OptionValueDraft semicolon = readValueDraft("?:1;a");
    // The entry is set directly, because reading it from a stored text would already split it at
    // the semicolon.
    semicolon.entries = {"a;b, 1"};
    OptionValueDraft comma = readValueDraft("?:1;a");
    comma.entries = {"a, b, c"};  // label "a", value "b, c": the value holds a comma, the label none
    OptionValueDraft labelComma = readValueDraft("?:1;a");
    labelComma.entries = {"a"};
    OptionValueDraft costSemicolon = readValueDraft("??1;;;;");
    costSemicolon.costExpression = "x;2";
    OptionValueDraft tooLong = readValueDraft("plain");
    tooLong.plain = std::string(600, 'p');
    for (Case& c : std::vector<Case>{{semicolon, "A list entry may not contain \";\""},
                                      {costSemicolon, "A cost or check expression may not contain \";\""},
                                      {tooLong, "Option value is too long"}}) {
        // A host for each case, so lastText can only be the message of that case.
        test::ScriptedHost host;
        EXPECT_FALSE(writeValueDraft(c.draft, "", nullptr));
        EXPECT_EQ(host.lastText(), c.message);
    }
    test::ScriptedHost host;
    // Joined, this would read "a,b, 1" and split at the first comma into the label "a" and the
    // value "b, 1".
    EXPECT_FALSE(listEntryAllowed("a,b", "1"));
    EXPECT_EQ(host.lastText(), "A list label may not contain \",\"");
    EXPECT_TRUE(listEntryAllowed("a,b", "")) << "an entry of a label alone reads back whole";
    EXPECT_TRUE(writeValueDraft(comma, "", nullptr));
}

TEST(OptionValueDraft, ANewExpressionEvaluatesItsWholeCost) {
    test::ScriptedHost host;
    test::EngineSheet sheet = test::readEngineSheet(test::itemFixture("sample.chr.txt"));
    OptionValueDraft d;
    d.form = ValueFormExpression;
    d.costExpression = "x*5";
    // The value before was plain and has no amount to take over, so the expression starts from 1:
    // 1 * 5 = 5.
    EXPECT_EQ(writeValueDraft(d, "plain before", sheet->symbolTable), "??1;5;x*5;;");
    // Longer than the 63 characters a cut would keep: evaluated whole.
    d.costExpression = "x*5" + std::string(70, ' ') + "+ 1";
    EXPECT_EQ(writeValueDraft(d, "??2;;;;", sheet->symbolTable), "??2;11;" + d.costExpression + ";;");
    d.form = ValueFormPlain;
    d.plain = "gone";
    EXPECT_EQ(writeValueDraft(readValueDraft("?:1;a;b"), "", nullptr), "?:1;a;b");
    EXPECT_EQ(writeValueDraft(d, "?:1;a;b", nullptr), "gone") << "list to plain drops the entries";
    d.form = ValueFormExpression;
    // An expression that breaks off cannot be evaluated, so no text comes back and nothing is
    // stored.
    d.costExpression = "x +";
    EXPECT_FALSE(writeValueDraft(d, "", sheet->symbolTable));
    EXPECT_FALSE(host.messages.empty()) << "the error is reported";
}

TEST(CheckExpression, SplitsAndJoinsWithTheReferenceMark) {
    // Only the first semicolon divides the expression from the message; the message keeps any
    // later one.
    CheckExpressionParts p = splitCheckExpression("?!x > 2;Too small; really");
    EXPECT_TRUE(p.referenceItem);
    EXPECT_EQ(p.expression, "x > 2");
    EXPECT_EQ(p.message, "Too small; really");
    EXPECT_EQ(joinCheckExpression(p), "?!x > 2;Too small; really");
    // Without a message no semicolon is written.
    EXPECT_EQ(joinCheckExpression({"x", false, ""}), "x");
    test::ScriptedHost host;
    // The limit is on the joined text, expression and message together.
    EXPECT_FALSE(joinCheckExpression({std::string(300, 'x'), false, std::string(300, 'm')}));
    EXPECT_EQ(host.lastText(), "Check expression and message are too long");
}

TEST(OptionEditor, ShowsEachValueForm) {
    OptionValueView choice = viewOptionValue("?:2;a;b;c");
    EXPECT_EQ(choice.choices, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(choice.selected, 1);
    // Here a choice number at the integer limit selects nothing, while the value draft falls back
    // to its first entry.
    EXPECT_LT(viewOptionValue("?:-2147483648;a;b").selected, 0);
    EXPECT_EQ(viewOptionValue("?+1;light").field, "light");
    // field is the amount that was typed and side the cost stored beside it.
    OptionValueView fill = viewOptionValue("??3;15;x*5;;");
    EXPECT_EQ(fill.field, "3");
    EXPECT_EQ(fill.side, "15");
    EXPECT_EQ(viewOptionValue("?!weight").field, "weight");
    EXPECT_EQ(viewOptionValue("12").field, "12");
    EXPECT_EQ(optionKindName(OptionAdjDistCost), "Distributed Cost Adjustment");
    // A number that is no option kind gives a fixed text instead of failing.
    EXPECT_EQ(optionKindName(77), "Missing case in editAdjDlg");
    EXPECT_TRUE(optionKindHasExpression(OptionFrac));
    EXPECT_FALSE(optionKindHasExpression(OptionExp));
}

TEST(OptionEditor, CommitStepsAChoiceAndKeepsAToggleState) {
    test::ScriptedHost host;
    OptionEditBuffer b;
    b.kind = OptionAdd;
    b.value = "?:2;a, 1;b, 2;c, 3";
    OptionEditorInput in;
    in.name = "Edge";
    // Counted from 0, so the third entry. The stored choice is 2, which makes a step of one and
    // leaves the entries as they were.
    in.choiceSelected = 2;
    in.display = false;
    in.keepOnConversion = true;
    ASSERT_TRUE(commitOptionEditor(nullptr, nullptr, in, b)) << host.lastText();
    EXPECT_EQ(b.value.view(), "?:3;a, 1;b, 2;c, 3");
    // From a stored choice number at the integer limit the step stays within the range.
    OptionEditBuffer limit = b;
    limit.value = "?:-2147483648;a, 1;b, 2;c, 3";
    commitOptionEditor(nullptr, nullptr, in, limit);
    EXPECT_EQ(b.name.view(), "Edge");
    // display is the opposite of its flag: false sets BufferNoPrint. BufferNoEdit is in the mask
    // to show that it stays clear.
    EXPECT_EQ(b.flags & (BufferNoPrint | BufferNoEdit | BufferKeepOld), BufferNoPrint | BufferKeepOld);

    OptionEditBuffer t;
    t.kind = OptionText;
    // The value field holds only the text. The "?+0;" in front has to come from the value before,
    // or an edit of the text would lose the off state.
    t.value = "?+0;old";
    OptionEditorInput ti;
    ti.name = "Note";
    ti.valueField = "new text";
    ASSERT_TRUE(commitOptionEditor(nullptr, nullptr, ti, t));
    EXPECT_EQ(t.value.view(), "?+0;new text");

    OptionEditBuffer r;
    r.kind = OptionText;
    r.value = "?!weight";
    r.itemRef = "old";
    OptionEditorInput ri;
    ri.name = "Ref";
    ri.valueField = "cost";
    // An empty choice is a choice too and must clear "old" rather than leave it.
    ri.itemRefChoice = "";
    ASSERT_TRUE(commitOptionEditor(nullptr, nullptr, ri, r));
    EXPECT_EQ(r.value.view(), "?!cost");
    EXPECT_EQ(r.itemRef.view(), "") << "(None) clears the reference";
}

TEST(KindChooser, OffersAFolderOnlyInTheOptionListEditor) {
    OptionEditBuffer b;
    KindChooserState plain = openKindChooser(b, false);
    EXPECT_FALSE(plain.offerFolder);
    EXPECT_EQ(plain.kind, OptionExp);
    EXPECT_TRUE(plain.okEnabled()) << "OK enabled from the start";
    KindChooserState folder = openKindChooser(b, true);
    EXPECT_TRUE(folder.offerFolder);
    // A folder needs a name, so OK goes off with the kind and comes back with the name. The other
    // kinds can be named later in their editor.
    folder.kind = OptionFolderKind;
    EXPECT_FALSE(folder.okEnabled());
    folder.folderName = "Weapons";
    EXPECT_TRUE(folder.okEnabled());
    commitKindChooser(folder, b);
    EXPECT_EQ(b.kind, OptionFolderKind);
    EXPECT_EQ(b.name.view(), "Weapons");
    // The negative folder kind in the buffer takes the offer away even in the option-list editor.
    b.kind = -OptionFolderKind;
    EXPECT_FALSE(openKindChooser(b, true).offerFolder);
    EXPECT_EQ(kindChoices().size(), 11u);
}

// ---- a live item

struct LiveItem {
    // The host stands before the sheet because members are made in this order: messages from
    // reading the sheet already find it, and it outlives the sheet.
    test::ScriptedHost host;
    test::EngineSheet sheet = test::readEngineSheet(test::itemFixture("sample.chr.txt"));
    ListItem* item(const char* name) { return test::findTestItem(*sheet, name); }
    std::string variables() { return test::allVariables(*sheet); }
    // The bonus of a variable ("name value bonus" lines).
    double bonus(const char* name) {
        // The added line break lets the first line be found like the others, and the blank after
        // the name keeps "DX" from matching a longer name that starts the same way. The bonus is
        // what follows the last blank of the line. An unknown name gives -1e9, which no expected
        // bonus comes near.
        std::string all = "\n" + variables();
        size_t at = all.find("\n" + std::string(name) + " ");
        if (at == std::string::npos)
            return -1e9;
        std::string line = all.substr(at + 1, all.find('\n', at + 1) - at - 1);
        return std::atof(line.substr(line.rfind(' ') + 1).c_str());
    }
};

ItemOption adjustment(const char* name, const char* formula, const char* value) {
    ItemOption o;
    o.kind = OptionAdj;
    o.name = name;
    o.text = formula;
    o.value = value;
    return o;
}

TEST(OptionEditSession, InsertEditDeleteFollowTheTotalsAndCancelRestoresEveryVariable) {
    LiveItem live;
    ASSERT_TRUE(live.sheet);
    ListItem* fencing = live.item("Fencing");
    std::string before = live.variables();
    double dx = live.bonus("DX");
    // Taken before the first change, since restore goes back to the state at this moment.
    OptionSnapshot snapshot(live.sheet.get(), fencing);
    OptionEditSession session(live.sheet.get(), fencing);
    EXPECT_EQ(session.lines().size(), 1u);

    // The second argument is the position to insert behind, and the result is where the option
    // ended up.
    int index = session.insertOption(adjustment("More", "DX+x", "3"), 0);
    EXPECT_EQ(index, 1);
    EXPECT_NE(live.variables(), before) << "DX follows the new option";
    EXPECT_EQ(live.bonus("DX"), dx + 3) << live.variables();

    OptionEditBuffer buffer;
    optionToEditBuffer(*session.at(1), buffer);
    // A buffer filled from the option and not touched must count as no change.
    EXPECT_EQ(session.applyBuffer(1, buffer), OptionEditSession::Edit::Unchanged);
    buffer.value = "1";
    EXPECT_EQ(session.applyBuffer(1, buffer), OptionEditSession::Edit::Changed);
    // The old 3 is taken back before the 1 is given. Without that DX would stand at dx + 4.
    EXPECT_EQ(live.bonus("DX"), dx + 1) << live.variables();
    // Flags or display expression alone: the effects taken back and applied once.
    buffer.flags |= BufferNoPrint;
    buffer.displayExpression = "x";
    EXPECT_EQ(session.applyBuffer(1, buffer), OptionEditSession::Edit::Changed);
    EXPECT_EQ(live.bonus("DX"), dx + 1) << live.variables();

    // Position 0 is the item's own "Bonus", so only the inserted "More" is left. After the restore
    // the count is 1 again, but the option is "Bonus": both the insert and the delete are undone,
    // for the same session.
    EXPECT_TRUE(session.deleteOption(0));
    EXPECT_EQ(session.count(), 1);
    snapshot.restore();
    EXPECT_EQ(live.variables(), before);
    EXPECT_EQ(session.count(), 1);
    EXPECT_EQ(session.at(0)->name, "Bonus");
    EXPECT_TRUE(live.host.messages.empty()) << live.host.lastText();
}

TEST(OptionEditSession, DistributedSharesOnInsertAndDelete) {
    LiveItem live;
    ListItem* climbing = live.item("Climbing");
    OptionEditSession session(live.sheet.get(), climbing);
    ItemOption cost;
    cost.kind = OptionAdjDistCost;
    cost.name = "Cost share";
    cost.text = "points+0*x";
    EXPECT_EQ(session.insertOption(cost, 5), 2) << "past the end: at the end";
    // The first cost share gets the whole total cost, here of an item that had two options before.
    EXPECT_EQ(session.at(2)->value, std::to_string(static_cast<int>(climbing->totalCost)));
    // The same local object is inserted a second time, so the session keeps its own copy. It gets
    // 0 because the first share already holds the whole total, and -1 puts it in front.
    EXPECT_EQ(session.insertOption(cost, -1), 0);
    EXPECT_EQ(session.at(0)->value, "0") << "a second of the kind gets 0";
    ItemOption level;
    level.kind = OptionAdjDistLevel;
    level.name = "Share C";
    level.text = "shares+x";
    int added = session.insertOption(level, 1);
    EXPECT_EQ(session.at(added)->value, "0");
    // Deleting "Share A" (5 of 13) hands its share to the others of the kind.
    int shareA = -1;
    // The inserts have moved the positions, so the share is looked up by its name.
    for (int i = 0; i < session.count(); ++i)
        if (session.at(i)->name == "Share A")
            shareA = i;
    ASSERT_GE(shareA, 0);
    EXPECT_TRUE(session.deleteOption(shareA));
    int sum = 0;
    for (int i = 0; i < session.count(); ++i)
        if (session.at(i)->kind == OptionAdjDistLevel)
            sum += std::atoi(session.at(i)->value.c_str());
    // The new share of 0 did not change the total, and the 5 of the deleted one went to the
    // others, so the sum is still 13.
    EXPECT_EQ(sum, 13);
}

// A total cost beyond the integer range (as a cost formula may give) starts the first cost share at the
// integer limit, which the recomputed total then shares out.
TEST(OptionEditSession, AFirstCostShareFromATotalBeyondTheIntegerRange) {
    for (float total : {1e10f, -1e10f}) {
        LiveItem live;
        ListItem* climbing = live.item("Climbing");
        climbing->totalCost = total;
        OptionEditSession session(live.sheet.get(), climbing);
        ItemOption cost;
        cost.kind = OptionAdjDistCost;
        cost.name = "Cost share";
        cost.text = "0*x";
        int added = session.insertOption(cost, -1);
        ASSERT_GE(added, 0);
        // Compared with the total cost as it stands after the insert, which is recomputed and no
        // longer the 1e10 set above.
        EXPECT_EQ(session.at(added)->value, std::to_string(static_cast<int>(climbing->totalCost))) << total;
    }
}

// A share stored at or beyond the integer limits, deleted or edited, moves the others within the range.
TEST(OptionEditSession, SharesAtTheIntegerLimitsAreDeletedAndEditedWithinTheRange) {
    // One value at each end of the int range and one beyond it. Taking such a share away from a
    // total, or working out the difference of an edit, would leave the range in plain int
    // arithmetic.
    for (const char* stored : {"-2147483648", "2147483647", "-99999999999"}) {
        for (bool edit : {false, true}) {
            LiveItem live;
            ListItem* climbing = live.item("Climbing");
            climbing->totalCost = 10;
            OptionEditSession session(live.sheet.get(), climbing);
            ItemOption cost;
            cost.kind = OptionAdjDistCost;
            cost.name = "Cost share";
            cost.text = "0*x";
            int added = session.insertOption(cost, -1);
            ASSERT_GE(added, 0);
            // Written straight into the option, past the session, so the odd value is already
            // there when the delete or the edit begins.
            session.at(added)->value = stored;
            if (edit) {
                OptionEditBuffer buffer;
                optionToEditBuffer(*session.at(added), buffer);
                buffer.value = "-2147483648";
                session.applyBuffer(added, buffer, nullptr);
            } else {
                EXPECT_TRUE(session.deleteOption(added)) << stored;
            }
        }
    }
}

TEST(OptionEditSession, AnEditChangingAValueChecksTheLevelFieldAndMovesTheItemToAValidLevel) {
    // field is the text in the dialog's level field before the edit, shown the text expected in it
    // afterwards.
    struct Case {
        const char* what;
        const char* check;
        const char* field;
        bool changeValue;
        bool moved;
        const char* shown;
    };
    // 14 and 10 are both two away from 12 and the higher one is taken. In the third case only 12
    // is valid, so a field showing 13 moves there. In the fourth, 12 would fail x = 14, but a
    // change of flags does not bring the check about.
    const Case cases[] = {
        {"a failing level moves to the nearest valid one", "x = 14 or x = 10", "12", true, true, "14"},
        {"a passing level stays", "x > 0", "12", true, false, "12"},
        {"the field's text is what is checked", "x = 12", "13", true, true, "12"},
        {"flags alone check nothing", "x = 14", "12", false, false, "12"},
        {"no check expression, no check", "", "12", true, false, "12"},
    };
    for (const Case& c : cases) {
        LiveItem live;
        ListItem* fencing = live.item("Fencing");
        fencing->checkExpression = c.check;
        OptionEditSession session(live.sheet.get(), fencing);
        OptionEditBuffer buffer;
        optionToEditBuffer(*session.at(0), buffer);
        if (c.changeValue)
            buffer.value = "2";
        else
            buffer.flags |= BufferNoPrint;
        OptionEditSession::LevelField field{c.field, false};
        EXPECT_EQ(session.applyBuffer(0, buffer, &field), OptionEditSession::Edit::Changed) << c.what;
        EXPECT_EQ(field.moved, c.moved) << c.what;
        EXPECT_EQ(field.text, c.shown) << c.what;
        // The item's own level text is compared only after a move, when the item must have gone to
        // the level the field shows.
        if (c.moved)
            EXPECT_EQ(fencing->levelText, c.shown) << c.what;
    }
}

TEST(OptionEditSession, LinesShowEachOptionsDisplayTextWithItsValue) {
    LiveItem live;
    ListItem* fencing = live.item("Fencing");
    OptionEditSession session(live.sheet.get(), fencing);
    ItemOption expression;
    expression.kind = OptionExp;
    expression.name = "Strain";
    expression.value = "x+1";
    session.insertOption(expression, 0);
    // Inserted behind "Strain", so the lines come out in chain order. The line of a choice list
    // shows the chosen entry, label and value, not the stored form.
    session.insertOption(adjustment("Reach", "DX+x", "?:2;Near, 1;Far, 2"), 1);
    std::vector<std::string> lines = session.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Bonus: 1");
    EXPECT_EQ(lines[1], "Strain: " + std::to_string(valueToInt(fencing->level) + 1));
    EXPECT_EQ(lines[2], "Reach: Far, 2");
    EXPECT_TRUE(live.host.messages.empty()) << live.host.lastText();
}

TEST(OptionEditSession, StepsAndCopies) {
    LiveItem live;
    ListItem* fencing = live.item("Fencing");
    OptionEditSession session(live.sheet.get(), fencing);
    double iq = live.bonus("IQ");
    // Stepping fills a buffer and leaves the item alone. The 1 of "Bonus" becomes 6 there, and IQ
    // moves by 5 only when the buffer is applied.
    std::optional<OptionEditSession::Stepped> stepped = session.stepBuffer(0, 5);
    ASSERT_TRUE(stepped);
    EXPECT_EQ(stepped->buffer.value.view(), "6");
    EXPECT_EQ(session.applyBuffer(0, stepped->buffer), OptionEditSession::Edit::Changed);
    EXPECT_EQ(live.bonus("IQ"), iq + 5) << live.variables();
    ItemOption expression;
    expression.kind = OptionExp;
    expression.name = "E";
    expression.value = "2";
    int e = session.insertOption(expression, 0);
    EXPECT_FALSE(session.stepBuffer(e, 1)) << "an Expression option does not step";
    ItemOption empty = adjustment("Empty", "IQ+x", "");
    int emptyAt = session.insertOption(empty, e);
    ASSERT_TRUE(session.stepBuffer(emptyAt, 1));
    // An empty value has no number to step, so the step reports that the editor has to be opened.
    EXPECT_TRUE(session.stepBuffer(emptyAt, 1)->needsEditor);
    // The positions are now Bonus, E, Empty. The copies come in the order asked for, 2 before 0,
    // and form a chain of their own that the caller frees.
    ItemOption* copies = session.copyOptions({2, 0});
    ASSERT_TRUE(copies && copies->next);
    EXPECT_EQ(copies->name, "Empty");
    EXPECT_EQ(copies->next->name, "Bonus");
    freeOptionChain(copies);
}

}  // namespace
}  // namespace scrivan
