// The "record going" notice: every free function says what goes before it frees it, and watchers
// may come and go while a notice is being heard.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/record_notice.h"
#include "sheet/records.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

using Heard = std::vector<std::pair<RecordKind, const void*>>;

ListItem* namedItem(const char* name) {
    auto* item = new ListItem;
    item->name = name;
    return item;
}

// A sublist "Pack" holding "Rope" and "Lamp", followed by "Sword".
ListItem* packAndSword(ListItem*& rope, ListItem*& lamp, ListItem*& sword) {
    ListItem* pack = namedItem("Pack");
    pack->kind = ItemSublist;
    rope = namedItem("Rope");
    lamp = namedItem("Lamp");
    rope->next = lamp;
    rope->parent = lamp->parent = pack;
    pack->children = rope;
    sword = namedItem("Sword");
    pack->next = sword;
    return pack;
}

TEST(RecordNotice, EveryFreeAnnouncesWhatGoesWhileItIsWhole) {
    Heard heard;
    std::vector<std::string> names;
    RecordWatch watch([&](RecordKind kind, const void* record) {
        heard.emplace_back(kind, record);
        // The record is still whole when the notice comes.
        if (kind == RecordKind::Item)
            names.push_back(static_cast<const ListItem*>(record)->name);
    });

    ListItem *rope, *lamp, *sword;
    ListItem* pack = packAndSword(rope, lamp, sword);
    freeItemChain(pack);
    EXPECT_EQ(names, (std::vector<std::string>{"Pack", "Rope", "Lamp", "Sword"}));

    // A single sublist with its children: each child has its own notice.
    names.clear();
    pack = packAndSword(rope, lamp, sword);
    sword->next = nullptr;
    pack->next = nullptr;
    freeItem(sword, true);
    freeItem(pack, true);
    EXPECT_EQ(names, (std::vector<std::string>{"Sword", "Pack", "Rope", "Lamp"}));

    // A list's items, a game system's master lists and the game system, a sheet.
    heard.clear();
    auto system = std::make_unique<GameSystem>();
    auto* master = new MasterList;
    master->items = namedItem("Club");
    system->masterLists = master;
    freeGameSystemContents(system.get());
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0], std::make_pair(RecordKind::GameSystem, static_cast<const void*>(system.get())));
    EXPECT_EQ(heard[1], std::make_pair(RecordKind::MasterList, static_cast<const void*>(master)));
    EXPECT_EQ(heard[2].first, RecordKind::Item);

    heard.clear();
    auto* sheet = new FileInfo;
    ListWindow& list = sheet->lists[0];
    list.sheet = sheet;
    list.items = namedItem("Dagger");
    ListItem* dagger = list.items;
    freeSheet(sheet);
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard[0], std::make_pair(RecordKind::Sheet, static_cast<const void*>(sheet)));
    EXPECT_EQ(heard[1], std::make_pair(RecordKind::List, static_cast<const void*>(&list)));
    EXPECT_EQ(heard[2], std::make_pair(RecordKind::Item, static_cast<const void*>(dagger)));
}

TEST(RecordNotice, WatchersMayComeAndGoWhileANoticeIsHeard) {
    auto item = std::make_unique<ListItem>();
    int firstHeard = 0, lateHeard = 0, thirdHeard = 0;
    std::unique_ptr<RecordWatch> third;
    std::unique_ptr<RecordWatch> late;
    // The first watcher ends the third one and starts another; the third is not told after it
    // ended, the new one only of later notices.
    RecordWatch first([&](RecordKind, const void*) {
        ++firstHeard;
        third.reset();
        if (!late)
            late = std::make_unique<RecordWatch>([&](RecordKind, const void*) { ++lateHeard; });
    });
    third = std::make_unique<RecordWatch>([&](RecordKind, const void*) { ++thirdHeard; });
    announceRecordGoing(RecordKind::Item, item.get());
    EXPECT_EQ(firstHeard, 1);
    EXPECT_EQ(thirdHeard, 0);
    EXPECT_EQ(lateHeard, 0);
    announceRecordGoing(RecordKind::Item, item.get());
    EXPECT_EQ(firstHeard, 2);
    EXPECT_EQ(lateHeard, 1);
    // A watcher that ends itself while it hears a notice.
    std::unique_ptr<RecordWatch> once;
    int onceHeard = 0;
    once = std::make_unique<RecordWatch>([&](RecordKind, const void*) {
        ++onceHeard;
        once.reset();
    });
    announceRecordGoing(RecordKind::Sheet, item.get());
    announceRecordGoing(RecordKind::Sheet, item.get());
    EXPECT_EQ(onceHeard, 1);
    // Nothing is announced for no record.
    announceRecordGoing(RecordKind::Item, nullptr);
    EXPECT_EQ(firstHeard, 4);
}

}  // namespace
}  // namespace scrivan
