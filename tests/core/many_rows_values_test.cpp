// Work on many rows at once leaves the sheet's values as the same sheet saved and read again gives
// them: a paste of copies of rows the list already holds (the items whose variables the copies'
// formulas and adjustments name among them), wherever it goes, the undo of a large deletion, and
// Search and Change of the texts the items' values come from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/value_conversion.h"
#include "item_transfer_test_support.h"
#include "items/item_symbols.h"
#include "rules/item_clipboard_ops.h"
#include "rules/item_transfer.h"
#include "rules/item_delete.h"
#include "rules/list_view.h"
#include "rules/search_change.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_writer.h"
#include "sheet/undo_stack.h"

namespace scrivan::test {
namespace {

constexpr int kBases = 20;

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// One list of `items` items: the bases B00.. (level 10), then items whose cost reads one base and
// its bonus; every 50th adjusts the base its own cost reads.
std::string generatedSheet(int items) {
    std::string text = "\"Character Sheet file v. 1\"\ngamesystem Scale\nlevel 1\n"
                       "dialog \"Sheet\" 200 60\n\tfont \"Sans Serif\" 9\n"
                       "\tformula \"LC00\" 8 8 60 10 right Total\nend\n"
                       "list \"L00\"\n\tcatname \"L00\"\n\tlistheader \"%0l!Item%-8r!Points\"\n"
                       "\tformat \"%0ln%-8rc\"\n\tvar LC00 0\n";
    for (int i = 0; i < kBases; ++i)
        text += "\titem \"Base " + twoDigits(i) + "\"\n\t\tvarname \"B" + twoDigits(i) +
                "\"\n\t\tlevel \"10\"\n\t\tformula \"(x-10)*5\"\n\t\tcheckexp \"x>=1 and x<=40\"\n";
    for (int i = kBases + 10; i < items + 10; ++i) {
        std::string base = "B" + twoDigits(i % kBases);
        text += "\titem \"Item " + std::to_string(i) + "\"\n\t\tvarname \"V" + std::to_string(i) +
                "\"\n\t\tlevel \"1\"\n\t\tformula \"x*2+integer((" + base + "+&" + base +
                ")/4)\"\n\t\tcheckexp \"x>=1 and x<=9\"\n";
        if (i % 50 == 7)
            text += "\t\tadj \"" + base + "+1\"\n";

    }
    return text + "end\nend\n";
}

// Each item's cost, the list's total and the dialog's formula field, as the sheet shows them.
std::string shownValues(FileInfo* sheet) {
    std::string out;
    ListWindow& list = sheet->lists[0];
    for (ListItem* item = list.items; item; item = item->next)
        out += item->name + " " + std::to_string(static_cast<int>(item->totalCost)) + "\n";
    out += "total " + std::to_string(static_cast<int>(list.total)) + "\n";
    for (DialogField* field = sheet->dialogs[0].fields; field; field = field->next)
        if (field->kind == FieldFormula && field->variable)
            out += field->name + " " + valueToText(symbolValue(field->variable)) + "\n";
    return out;
}

class ManyRowsValuesTest : public TransferWorld {
protected:
    FileInfo* read(const std::string& text) {
        sheets.push_back(readEngineSheet(text));
        return sheets.back().get();
    }
    // The sheet written and read again: what a save and a reopen show.
    std::string reopened(FileInfo* sheet) {
        std::optional<std::string> text = writeSheetPayload(*sheet, TokenForm::Text);
        FileInfo* again = text ? read(*text) : nullptr;
        EXPECT_NE(again, nullptr);
        return again ? shownValues(again) : std::string();
    }
    void selectAll(ListBox& box) {
        box.setCurSel(0);
        box.selectRange(0, box.count() - 1);
    }
};

TEST_F(ManyRowsValuesTest, PastingCopiesOfTheWholeListAnywhereGivesTheSavedValues) {
    // After the first rows (the copies of most bases then stand before the bases they copy), in the
    // middle and at the end; a small list and one large enough for adjustments on both sides.
    for (int rows : {100, 320}) {
        for (int caret : {1, rows / 2, rows - 1}) {
            SCOPED_TRACE(testing::Message() << rows << " rows, after row " << caret);
            FileInfo* sheet = read(generatedSheet(rows));
            ASSERT_NE(sheet, nullptr);
            ListBox& box = show(sheet, "L00");
            selectAll(box);
            auto set = std::make_unique<ItemTransferSet>(sheet);
            ASSERT_TRUE(set->collect(sheet, box));
            ASSERT_EQ(copyItems(sheet, &sheet->lists[0], &box, std::move(set), false), 1);
            host.queueAnswer(ResultYes);  // "already listed"
            int row = caret;
            ASSERT_EQ(pasteItems(sheet, &sheet->lists[0], &box, row), rows);
            EXPECT_EQ(shownValues(sheet), reopened(sheet));
        }
    }
}

TEST_F(ManyRowsValuesTest, UndoingTheDeletionOfEveryRowGivesTheSavedValues) {
    FileInfo* sheet = read(generatedSheet(1000));
    ASSERT_NE(sheet, nullptr);
    std::string before = shownValues(sheet);
    ListBox& box = show(sheet, "L00");
    selectAll(box);
    deleteItems(nullptr, sheet, &sheet->lists[0], &box);
    ASSERT_EQ(sheet->lists[0].items, nullptr);
    ASSERT_TRUE(canUndo(sheet));
    undoLast(sheet);
    EXPECT_EQ(shownValues(sheet), before);
    EXPECT_EQ(shownValues(sheet), reopened(sheet));
}

TEST_F(ManyRowsValuesTest, SearchAndChangeOfTheTextsValuesComeFromGivesTheSavedValues) {
    // Every level (the items that adjust a base among them); the cost formula of every item, or of
    // one; the variable name that other items' formulas read; the adjustments.
    struct Case {
        const char* what;
        int field;
        const char* find;
        const char* replace;
        bool all;
        int changes;
    };
    for (const Case& c : {Case{"every level", FieldValue, "1", "2", true, 100},
                          Case{"every cost formula", FieldCostExpression, "x*2", "x*3", true, 80},
                          Case{"one cost formula", FieldCostExpression, "x*2", "x*3", false, 1},
                          Case{"the bases' formulas", FieldCostExpression, "(x-10)*5", "(x-9)*5", true, 20},
                          Case{"a variable name read by others", FieldVariableName, "B03", "B33", false, 1},
                          Case{"the adjustments", FieldAdjustment, "+1", "+5", true, 2}}) {
        SCOPED_TRACE(c.what);
        FileInfo* sheet = read(generatedSheet(100));
        ASSERT_NE(sheet, nullptr);
        std::string before = shownValues(sheet);
        SearchState state;
        state.findText = c.find;
        state.newValue = c.replace;
        state.searchField = 1 + c.field;
        ASSERT_TRUE(startSearch(state, sheet, &sheet->lists[0], sheet->lists[0].items));
        ASSERT_TRUE(findNextMatch(state));
        EXPECT_EQ(c.all ? changeAllMatches(state) : (applySearchChange(state) ? 1 : 0), c.changes);
        std::string shown = shownValues(sheet);
        EXPECT_NE(shown, before);
        EXPECT_EQ(shown, reopened(sheet));
        refreshListTexts(sheet);
        EXPECT_EQ(shownValues(sheet), shown);
    }
}

TEST_F(ManyRowsValuesTest, APastedCopysCheckReadsTheTotalTheCopiesBeforeItMade) {
    // Two pieces of 10 points whose check allows one more while the list totals under 25: of their
    // two copies the first goes in and the second, seeing 30, does not.
    std::string text = "\"Character Sheet file v. 1\"\ngamesystem Scale\nlevel 1\n"
                       "dialog \"Sheet\" 200 60\n\tfont \"Sans Serif\" 9\n"
                       "\tformula \"LC00\" 8 8 60 10 right Total\nend\n"
                       "list \"L00\"\n\tcatname \"L00\"\n\tformat \"%0ln%-8rc\"\n\tvar LC00 0\n";
    for (const char* name : {"Piece A", "Piece B"})
        text += std::string("\titem \"") + name + "\"\n\t\tlevel \"1\"\n\t\tformula \"x*10\"\n"
                "\t\tcheckexp \"LC00 < 25\"\n";
    FileInfo* sheet = read(text + "end\nend\n");
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(static_cast<int>(sheet->lists[0].total), 20);
    settings.set("CheckReq", "1");
    ListBox& box = show(sheet, "L00");
    selectAll(box);
    auto set = std::make_unique<ItemTransferSet>(sheet);
    ASSERT_TRUE(set->collect(sheet, box));
    ASSERT_EQ(copyItems(sheet, &sheet->lists[0], &box, std::move(set), false), 1);
    host.queueAnswer(ResultYes);  // "already listed"
    int row = 1;
    EXPECT_EQ(pasteItems(sheet, &sheet->lists[0], &box, row), 1);
    EXPECT_EQ(static_cast<int>(sheet->lists[0].total), 30);
    EXPECT_EQ(shownValues(sheet), reopened(sheet));
}

TEST_F(ManyRowsValuesTest, APastedCopysRequirementSeesTheValuesTheCopiesBeforeItChanged) {
    // Lift raises B's bonus by one (11 with it, as read); Twice and Quad are computed from B, CTwice
    // from another base. The copy of Lift makes it 12 before the copy of Gate is checked: a
    // requirement that reads what B's change recomputes sees it, one that reads B itself or
    // something else needs no wait.
    struct Case {
        const char* requirement;
        int pasted;
    };
    for (const Case& c : {Case{"$Twice>=24", 2}, Case{"$Twice<24", 1}, Case{"$Quad>=48", 2}, Case{"$B+&B>=12", 2},
                          Case{"$CTwice>=20", 2}, Case{"$CTwice>20", 1}}) {
        SCOPED_TRACE(c.requirement);
        std::string text = "\"Character Sheet file v. 1\"\ngamesystem Scale\nlevel 1\n"
                           "dialog \"Sheet\" 200 60\n\tfont \"Sans Serif\" 9\n"
                           "\tformula \"(B+&B)*2\" 8 8 60 10 right Twice\n"
                           "\tformula \"Twice*2\" 8 20 60 10 right Quad\n"
                           "\tformula \"C*2\" 8 32 60 10 right CTwice\nend\n"
                           "list \"L00\"\n\tcatname \"L00\"\n\tformat \"%0ln%-8rc\"\n\tvar LC00 0\n"
                           "\titem \"Base\"\n\t\tvarname \"B\"\n\t\tlevel \"10\"\n\t\tformula \"(x-10)*5\"\n"
                           "\titem \"Other\"\n\t\tvarname \"C\"\n\t\tlevel \"10\"\n\t\tformula \"(x-10)*5\"\n"
                           "\titem \"Lift\"\n\t\tcost 1\n\t\tadj \"B+1\"\n"
                           "\titem \"Gate\"\n\t\tcost 1\n\t\tprereq \"" +
                           std::string(c.requirement) + "::Not yet.\"\nend\nend\n";
        FileInfo* sheet = read(text);
        ASSERT_NE(sheet, nullptr);
        settings.set("CheckReq", "1");
        ListBox& box = show(sheet, "L00");
        box.setCurSel(2);
        box.selectRange(2, 3);
        auto set = std::make_unique<ItemTransferSet>(sheet);
        ASSERT_TRUE(set->collect(sheet, box));
        ASSERT_EQ(set->selected().size(), 2u);
        ASSERT_EQ(copyItems(sheet, &sheet->lists[0], &box, std::move(set), false), 1);
        host.queueAnswer(ResultYes);  // "already listed"
        int row = 3;
        EXPECT_EQ(pasteItems(sheet, &sheet->lists[0], &box, row), c.pasted);
        EXPECT_EQ(shownValues(sheet), reopened(sheet));
    }
}

TEST_F(ManyRowsValuesTest, OpeningASheetTheChecksAfterAnAdjustmentSeeWhatItChanged) {
    // Lift, in the second list, raises B's bonus after the first list was set; the checks of the
    // items after it read what that change recomputes (Twice, and Quad from Twice), or B itself.
    std::string text = "\"Character Sheet file v. 1\"\ngamesystem Scale\nlevel 1\n"
                       "dialog \"Sheet\" 200 60\n\tfont \"Sans Serif\" 9\n"
                       "\tformula \"(B+&B)*2\" 8 8 60 10 right Twice\n"
                       "\tformula \"Twice*2\" 8 20 60 10 right Quad\nend\n"
                       "list \"L00\"\n\tcatname \"L00\"\n\tformat \"%0ln%-8rc\"\n\tvar LC00 0\n"
                       "\titem \"Base\"\n\t\tvarname \"B\"\n\t\tlevel \"10\"\n\t\tformula \"(x-10)*5\"\nend\n"
                       "list \"L01\"\n\tcatname \"L01\"\n\tformat \"%0ln%-8rc\"\n\tvar LC01 0\n"
                       "\titem \"Lift\"\n\t\tcost 1\n\t\tadj \"B+1\"\n";
    const char* checks[] = {"Twice>=22", "Quad>=44", "B+&B>=11", "x>=1 and Quad>43"};
    for (int i = 0; i < 4; ++i)
        text += "\titem \"Gate " + std::to_string(i) + "\"\n\t\tlevel \"1\"\n\t\tformula \"x\"\n\t\tcheckexp \"" +
                checks[i] + "\"\n";
    FileInfo* sheet = read(text + "end\nend\n");
    ASSERT_NE(sheet, nullptr);
    std::string fields;
    for (DialogField* field = sheet->dialogs[0].fields; field; field = field->next)
        if (field->kind == FieldFormula && field->variable)
            fields += field->name + " " + valueToText(symbolValue(field->variable)) + "\n";
    EXPECT_EQ(fields, "Twice 22\nQuad 44\n");
    for (ListItem* item = sheet->lists[1].items; item; item = item->next)
        EXPECT_FALSE(item->flags2 & ItemViolation) << item->name;
}

TEST_F(ManyRowsValuesTest, OpeningASheetTheCostsInAnEarlierListSeeALaterListsAdjustment) {
    // Reader's cost reads B's bonus (or a later item's value), which an item after it sets: the sheet
    // as opened shows what every item set again shows, not the value from before that item.
    auto list = [](const char* name, const std::string& items) {
        return std::string("list \"") + name + "\"\n\tcatname \"" + name + "\"\n\tformat \"%0ln%-8rc\"\n\tvar LC" +
               (name + 1) + " 0\n" + items + "end\n";
    };
    const std::string base = "\titem \"Base\"\n\t\tvarname \"B\"\n\t\tlevel \"10\"\n\t\tformula \"(x-10)*5\"\n";
    const std::string readers = "\titem \"Reader\"\n\t\tlevel \"1\"\n\t\tformula \"x+B+&B\"\n"
                                "\titem \"Named\"\n\t\tvarname \"N\"\n\t\tlevel \"1\"\n\t\tformula \"x+B+&B\"\n";
    const std::string lift = "\titem \"Lift\"\n\t\tcost 1\n\t\tadj \"B+1\"\n";
    const std::string later = "\titem \"Later\"\n\t\tvarname \"M\"\n\t\tlevel \"3\"\n\t\tformula \"0\"\n";
    const std::string forward = "\titem \"Forward\"\n\t\tlevel \"1\"\n\t\tformula \"x+M\"\n";
    struct Case {
        const char* what;
        std::string lists;
        const char* shown;
    };
    for (const Case& c : {Case{"in a later list", list("L00", base + readers) + list("L01", lift),
                               "Base 0\nReader 12\nNamed 12\ntotal 24\nTotal 24\n"},
                          Case{"later in the list", list("L00", base + readers + lift),
                               "Base 0\nReader 12\nNamed 12\nLift 1\ntotal 25\nTotal 25\n"},
                          Case{"a later item's value", list("L00", base + forward) + list("L01", later),
                               "Base 0\nForward 4\ntotal 4\nTotal 4\n"}}) {
        SCOPED_TRACE(c.what);
        FileInfo* sheet = read("\"Character Sheet file v. 1\"\ngamesystem Scale\nlevel 1\n"
                               "dialog \"Sheet\" 200 60\n\tfont \"Sans Serif\" 9\n"
                               "\tformula \"LC00\" 8 8 60 10 right Total\nend\n" +
                               c.lists + "end\n");
        ASSERT_NE(sheet, nullptr);
        std::string opened = shownValues(sheet);
        refreshListTexts(sheet);
        EXPECT_EQ(opened, shownValues(sheet));
        EXPECT_EQ(opened, c.shown);
    }
}

}  // namespace
}  // namespace scrivan::test
