// Random sequences of cut, copy, paste, move, delete and undo on a sample character (fixed seeds):
// after every step each item stands once in a consistent tree that its list boxes show, the undo
// stack takes back exactly the deletions since the last plain change, and the sheet saves and reads
// back the same bytes with every variable at the value its items give afresh.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/message_style.h"
#include "base/numbers.h"
#include "formula/value_conversion.h"
#include "base/registry_settings.h"
#include "items/item_values.h"
#include "item_transfer_test_support.h"
#include "rules/item_clipboard_ops.h"
#include "rules/item_delete.h"
#include "rules/item_paths.h"
#include "rules/item_transfer.h"
#include "rules/item_undo.h"
#include "rules/list_view.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_state.h"
#include "sheet/sheet_writer.h"
#include "sheet/undo_stack.h"

namespace scrivan::test {
namespace {

namespace fs = std::filesystem;

std::map<const ListWindow*, std::unique_ptr<MemoryListBox>>* theBoxes = nullptr;

ListBox* shownBox(FileInfo*, ListWindow* list) {
    auto found = theBoxes->find(list);
    return found == theBoxes->end() ? nullptr : found->second.get();
}

// What undo must bring back: the lists, the variables and the modified flag before a deletion.
struct Snapshot {
    std::string lists;
    std::string values;
    bool modified = false;
};

class ItemOperationsProperty : public TransferWorld {
protected:
    void SetUp() override {
        TransferWorld::SetUp();
        theBoxes = &boxes;
        previous_ = setUndoListShower(shownBox);
        settings.store.write("scrivan", "MaxUndo", "4");
        folder_ = fs::temp_directory_path() / ("scrivan_ops_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        setUndoListShower(previous_);
        theBoxes = nullptr;
        fs::remove_all(folder_);
        TransferWorld::TearDown();
    }

    std::vector<ListWindow*> lists(FileInfo* sheet) {
        std::vector<ListWindow*> out;
        for (int i = 0; i < sheet->listCount; ++i)
            out.push_back(&sheet->lists[static_cast<size_t>(i)]);
        return out;
    }
    // Every item with its level and total cost, in tree order, list by list.
    std::string itemValues(FileInfo* sheet) {
        std::string out;
        for (ListWindow* list : lists(sheet)) {
            out += list->name.str() + ":";
            walkItemTree(list->items, [&](ListItem* node) {
                out += " " + std::string(node->depth, '>') + node->name + "=" + valueToText(node->level) + "/" +
                       formatDouble(node->totalCost);
                return ItemWalk::Continue;
            });
            out += " total " + formatDouble(list->total) + "\n";
        }
        return out;
    }
    // The sheet's own variables carry every effect and total; an item's own variable may be named
    // afresh when it comes back (a second "Debt" is "Debt1" or "Debt4" by the order of arrival).
    Snapshot snapshot(FileInfo* sheet) { return {itemValues(sheet), defineVariables(*sheet), isModified(sheet)}; }
    std::multiset<std::string> itemNames(FileInfo* sheet) {
        std::multiset<std::string> out;
        for (ListWindow* list : lists(sheet))
            walkItemTree(list->items, [&](ListItem* node) {
                out.insert(node->name);
                return ItemWalk::Continue;
            });
        return out;
    }

    // Each item once, linked to its parent, list, sheet, depth and position; each box in line.
    void expectConsistentTree(FileInfo* sheet, const std::string& step) {
        std::set<const ListItem*> seen;
        for (ListWindow* list : lists(sheet)) {
            std::vector<std::pair<ListItem*, ListItem*>> chains{{list->items, nullptr}};
            while (!chains.empty()) {
                auto [chain, parent] = chains.back();
                chains.pop_back();
                int32_t position = 0;
                for (ListItem* item = chain; item; item = item->next, ++position) {
                    ASSERT_TRUE(seen.insert(item).second) << step << ": " << item->name << " twice";
                    EXPECT_EQ(item->parent, parent) << step << ": " << item->name;
                    EXPECT_EQ(item->depth, parent ? parent->depth + 1 : 0) << step << ": " << item->name;
                    EXPECT_EQ(item->position, position) << step << ": " << item->name;
                    EXPECT_EQ(item->sheet, sheet) << step << ": " << item->name;
                    if (!parent)
                        EXPECT_EQ(item->list, list) << step << ": " << item->name;
                    if (item->isSublist())
                        chains.push_back({item->children, item});
                }
            }
            ListBox& box = *boxes.at(list);
            std::vector<ListItem*> shown = shownItems(list->items);
            ASSERT_EQ(static_cast<size_t>(box.count()), shown.size()) << step << ": " << list->name.str();
            for (size_t row = 0; row < shown.size(); ++row)
                EXPECT_EQ(rowItem(box, static_cast<int>(row)), shown[row]) << step << ": " << list->name.str();
        }
    }

    // The saved bytes read back into a sheet whose items give every variable the same value, and
    // which saves the same bytes again.
    void expectSameAfterReading(FileInfo* sheet, const std::string& step) {
        std::optional<std::vector<uint8_t>> bytes = writeSheetBytes(*sheet, TokenForm::Text);
        ASSERT_TRUE(bytes) << step;
        fs::path path = folder_ / "round.chr";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        SheetReadHooks saved = sheetReadHooks();
        installItemValueEngine();
        auto back = loadSheetFile(path);
        sheetReadHooks() = saved;
        ASSERT_NE(back, nullptr) << step;
        EXPECT_EQ(itemValues(back.get()), itemValues(sheet)) << step;
        // Item variables are named afresh as items are added (a second "Luck" is "Luck0"), so the
        // sheet's own variables, which every effect and total reaches, are compared.
        EXPECT_EQ(defineVariables(*back), defineVariables(*sheet)) << step;
        EXPECT_EQ(writeSheetBytes(*back, TokenForm::Text), bytes) << step;
    }

    // Selects one to three random rows of the list's box, the first as the caret.
    void selectRandom(ListBox& box, std::mt19937& random) {
        box.setCurSel(-1);
        if (box.count() == 0)
            return;
        box.setCurSel(static_cast<int>(random() % static_cast<unsigned>(box.count())));
        for (unsigned extra = random() % 3; extra > 0; --extra)
            box.setSel(static_cast<int>(random() % static_cast<unsigned>(box.count())), true);
    }

    void run(unsigned seed, int steps);

    fs::path folder_;

private:
    UndoListShower previous_ = nullptr;
};

void ItemOperationsProperty::run(unsigned seed, int steps) {
    FileInfo* sheet = open(kDravikCharacters[1]);
    ASSERT_NE(sheet, nullptr);
    for (ListWindow* list : lists(sheet))
        show(sheet, list->name.view());
    std::mt19937 random(seed);
    std::vector<Snapshot> model;  // what each record of the undo stack takes back to, oldest first
    const size_t limit = static_cast<size_t>(settingValue(setting::MaxUndo));
    const char* names[] = {"cut", "copy", "paste", "up", "down", "delete", "undo"};
    for (int step = 0; step < steps; ++step) {
        std::vector<ListWindow*> all = lists(sheet);
        ListWindow* list = all[random() % all.size()];
        ListBox& box = *boxes.at(list);
        selectRandom(box, random);
        // Pastes and deletions come twice as often as cuts, copies and moves, and undo three
        // times: the lists keep items to work on and deletions are often taken back.
        static const int ops[] = {0, 1, 2, 2, 3, 4, 5, 5, 6, 6, 6};
        int op = ops[random() % std::size(ops)];
        std::string context = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " " + names[op] +
                              " in " + list->name.str();
        Snapshot before = snapshot(sheet);
        std::multiset<std::string> namesBefore = itemNames(sheet);
        const UndoRecord* topBefore = sheet->undoStack ? sheet->undoStack->top() : nullptr;
        bool withAssociated = random() % 2 == 0;
        switch (op) {
        case 0:
        case 1: {
            auto set = std::make_unique<ItemTransferSet>(sheet);
            if (!set->collect(sheet, box))
                break;
            if (op == 0)
                cutItems(sheet, list, &box, std::move(set), withAssociated);
            else
                copyItems(sheet, list, &box, std::move(set), withAssociated);
            break;
        }
        case 2: {
            int row = box.curSel();
            if (pasteItems(sheet, list, &box, row) > 0)
                markModified(sheet, 1);  // as the list command does
            break;
        }
        case 3:
        case 4:
            if (ListItem* caret = rowItem(box, box.curSel()))
                moveItem(sheet, list, &box, caret, op == 3 ? -1 : 1);
            break;
        case 5: {
            ItemTransferSet probe(sheet);
            if (probe.collect(sheet, box) && probe.hasAssociated())
                host.queueAnswer(withAssociated ? ResultYes : ResultNo);
            deleteItems(nullptr, sheet, list, &box);
            break;
        }
        default:
            undoLast(sheet);
            break;
        }
        host.messages.clear();
        const UndoRecord* topAfter = sheet->undoStack ? sheet->undoStack->top() : nullptr;
        if (op == 6) {
            if (model.empty()) {
                EXPECT_EQ(itemValues(sheet), before.lists) << context << ": nothing to undo";
            } else {
                Snapshot expected = model.back();
                model.pop_back();
                EXPECT_EQ(itemValues(sheet), expected.lists) << context;
                EXPECT_EQ(defineVariables(*sheet), expected.values) << context;
                EXPECT_EQ(isModified(sheet), expected.modified) << context;
            }
        } else if (op == 5 && topAfter != topBefore && topAfter) {
            if (model.size() > limit)
                model.erase(model.begin());
            model.push_back(before);
        } else if (!canUndo(sheet)) {
            model.clear();
        }
        if (op == 1)
            EXPECT_EQ(snapshot(sheet).lists, before.lists) << context << ": a copy changes nothing";
        if (op == 3 || op == 4)
            EXPECT_EQ(itemNames(sheet), namesBefore) << context << ": a move keeps every item";
        ASSERT_EQ(model.size(), static_cast<size_t>(sheet->undoStack ? sheet->undoStack->count() : 0)) << context;
        ASSERT_NO_FATAL_FAILURE(expectConsistentTree(sheet, context));
        ASSERT_NO_FATAL_FAILURE(expectSameAfterReading(sheet, context));
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST_F(ItemOperationsProperty, RandomSequencesLoseNothingAndUndoExactly) {
    // A fresh character every 250 steps, the clipboard kept from the last one.
    for (unsigned seed : {11u, 23u, 37u, 41u})
        for (unsigned round = 0; round < 3; ++round)
            run(seed * 10 + round, 250);
}

}  // namespace
}  // namespace scrivan::test
