// The data sheets a sheet's items and values come from, and their naming when the sheet is saved.
#include "gamesystem/sheet_data_sheets.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/text.h"
#include "files/files.h"
#include "files/paths.h"
#include "gamesystem/game_systems.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// The data sheet of each master item of a master list by its name and by its original name
// (without case), the first one of a name winning, with and without its data-sheet id: built once
// for a walk over the whole sheet rather than searched item by item.
class MasterTags {
public:
    // Only a reference is kept, so the sheet must outlive this object. The maps are filled on
    // first use and not refreshed: after a change to the master lists, make a new one.
    explicit MasterTags(const FileInfo& sheet) : sheet_(sheet) {}

    // Tries three keys from the most to the least exact: data-sheet id with original name,
    // original name alone, then the present name. Returns 0 when the category has no master list
    // or no key matches; callers take that as no data sheet.
    int32_t of(std::string_view category, const ListItem& item) {
        const Index* index = indexOf(category);
        if (!index)
            return 0;
        const std::string& original = item.original.empty() ? item.name : item.original;
        std::string key = foldCase(original);
        // The \x1f between the parts keeps them apart: id "ab" with name "c" cannot give the same
        // key as id "a" with name "bc".
        if (auto found = index->byId.find(std::string(item.dataSheetId.view()) + '\x1f' + key); found != index->byId.end())
            return found->second;
        if (auto found = index->byName.find(key); found != index->byName.end())
            return found->second;
        if (auto found = index->byName.find(foldCase(item.name)); found != index->byName.end())
            return found->second;
        return 0;
    }

    // The data sheets the master list's items come from, each once (a walk without names).
    const std::vector<int32_t>& tagsOf(std::string_view category) {
        std::string key = foldCase(category);
        if (auto found = listTags_.find(key); found != listTags_.end())
            return found->second;
        // The entry is made before the master list is looked up, so a category without one keeps
        // an empty vector and is not searched again. The reference handed out stays valid when
        // later categories are added, as unordered_map does not move its elements.
        std::vector<int32_t>& tags = listTags_[key];
        if (MasterList* master = findSheetMasterList(&sheet_, category))
            walkItemTree(master->items, [&tags](ListItem* node) {
                // Tags of 0 count as well: a list mixing untagged items with those of data sheet 5
                // gives two tags, so masterListTagsOf does not take it for a list of one data
                // sheet.
                if (!node->isSublist() && std::find(tags.begin(), tags.end(), node->dataSheetTag) == tags.end())
                    tags.push_back(node->dataSheetTag);
                return ItemWalk::Continue;
            });
        return tags;
    }

private:
    struct Index {
        std::unordered_map<std::string, int32_t> byId, byName;
    };

    const Index* indexOf(std::string_view category) {
        std::string key = foldCase(category);
        if (auto found = indexes_.find(key); found != indexes_.end())
            return found->second.get();
        // Without a master list the null entry stays under the key, and the next call returns null
        // from the first lookup.
        std::unique_ptr<Index>& index = indexes_[key];
        MasterList* master = findSheetMasterList(&sheet_, category);
        if (!master)
            return nullptr;
        index = std::make_unique<Index>();
        walkItemTree(master->items, [&](ListItem* node) {
            if (node->isSublist())
                return ItemWalk::Continue;
            std::string name = foldCase(node->name);
            std::string original = node->original.empty() ? name : foldCase(node->original);
            index->byId.emplace(std::string(node->dataSheetId.view()) + '\x1f' + original, node->dataSheetTag);
            index->byName.emplace(original, node->dataSheetTag);
            // Original and present names share this map, and emplace leaves a taken key alone. If
            // "Blade" renamed to "Sword" (tag 3) stands before an item whose original name is
            // "Sword" (tag 7), looking up "sword" here gives 3.
            index->byName.emplace(name, node->dataSheetTag);
            return ItemWalk::Continue;
        });
        return index.get();
    }

    const FileInfo& sheet_;
    std::unordered_map<std::string, std::unique_ptr<Index>> indexes_;
    std::unordered_map<std::string, std::vector<int32_t>> listTags_;
};

// Goes through the sheet's own list windows first, then the list fields of its dialogs. This order
// decides the order of the tags in SheetDataSheetUse.
template <class Visit>
void forEachListOf(FileInfo& sheet, Visit&& visit) {
    for (int i = 0; i < sheet.listCount && i < MaxSheetLists; ++i)
        visit(sheet.lists[static_cast<size_t>(i)]);
    for (int d = 0; d < sheet.dialogCount && d < MaxSheetDialogs; ++d)
        for (DialogField* field = sheet.dialogs[static_cast<size_t>(d)].fields; field; field = field->next)
            if (field->kind == FieldList && field->list)
                visit(*field->list);
}

std::string joinedNames(const std::vector<std::string>& names) {
    std::string text;
    // Three names become "A, B and C", two become "A and B", and one stands alone because the
    // first-name test comes before the last-name test.
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

}  // namespace

SheetDataSheetUse dataSheetUseOf(FileInfo& sheet) {
    auto named = [&sheet](int32_t tag) {
        std::string file = dataSheetFileOfTag(tag);
        for (const DataFileRef* ref = sheet.dataFiles; ref; ref = ref->next)
            if (equalsNoCase(ref->name, file))
                return true;
        return false;
    };
    return dataSheetUseOf(sheet, named);
}

// Items are noted before definitions, and both share one set of tags met. A tag found through the
// master lists is only reported here, not written to the item; keepItemsDataSheet is what stores
// it.
SheetDataSheetUse dataSheetUseOf(FileInfo& sheet, const std::function<bool(int32_t)>& known) {
    SheetDataSheetUse use;
    std::unordered_set<int32_t> met;
    // A tag is collected once, but its file is checked at every call, so that several items of one
    // unknown data sheet are all named. An equal name is listed once.
    auto note = [&](int32_t tag, std::vector<std::string>& unknown, const std::string& what) {
        if (tag <= 0)
            return;
        if (met.insert(tag).second)
            use.tags.push_back(tag);
        if (dataSheetFileOfTag(tag).empty() &&
            std::find(unknown.begin(), unknown.end(), what) == unknown.end())
            unknown.push_back(what);
    };
    MasterTags masters(sheet);
    forEachListOf(sheet, [&](ListWindow& list) {
        walkItemTree(list.items, [&](ListItem* item) {
            if (item->isSublist() || (item->flags & ItemGeneric))
                return ItemWalk::Continue;
            int32_t tag = item->dataSheetTag;
            // An item with an original category is looked up in that category's master list, even
            // when it stands in a list window of another category.
            std::string_view category = item->originalCategory.empty() ? list.category.view()
                                                                       : std::string_view(item->originalCategory);
            // Where every data sheet of the master list is one already known, so is the item's.
            if (tag <= 0) {
                const std::vector<int32_t>& tags = masters.tagsOf(category);
                // all_of is true for an empty vector, so a category without master items skips the
                // lookup too and the item stays without a tag. Skipping also saves building the
                // name index.
                if (!std::all_of(tags.begin(), tags.end(), known))
                    tag = masters.of(category, *item);
            }
            note(tag, use.unknownItems, item->name);
            return ItemWalk::Continue;
        });
    });
    // Definitions added by scripts are left out. The reported name ends before the first "[" or
    // "(": "Cost(2)" and "Cost(3)" both give "Cost" and so one entry, while a name without either
    // is kept whole.
    for (const Definition* definition = sheet.definitions; definition; definition = definition->next)
        if (!(definition->flags & DefinitionScriptAdded))
            note(definition->dataSheetTag, use.unknownValues,
                 definition->name.substr(0, definition->name.find_first_of("[(")));
    return use;
}

void keepItemsDataSheet(FileInfo& sheet, int32_t tag) {
    MasterTags masters(sheet);
    forEachListOf(sheet, [&](ListWindow& list) {
        walkItemTree(list.items, [&](ListItem* item) {
            // A tag already set is left alone, so calls for several data sheets in turn do not
            // overwrite each other's results.
            if (item->isSublist() || (item->flags & ItemGeneric) || item->dataSheetTag > 0)
                return ItemWalk::Continue;
            std::string_view category = item->originalCategory.empty() ? list.category.view()
                                                                       : std::string_view(item->originalCategory);
            const std::vector<int32_t>& tags = masters.tagsOf(category);
            // The list's tags are tested first, so that the name index is built only for
            // categories this data sheet has items in. The item must then resolve to this very
            // tag: where a namesake from another data sheet wins the lookup, the item is not
            // claimed.
            if (std::find(tags.begin(), tags.end(), tag) != tags.end() && masters.of(category, *item) == tag)
                item->dataSheetTag = tag;
            return ItemWalk::Continue;
        });
    });
}

// Looks at the sheet's own list windows only, not at the lists in dialogs that forEachListOf also
// visits.
std::vector<int32_t> masterListTagsOf(const FileInfo& sheet) {
    std::vector<int32_t> tags;
    std::unordered_set<std::string> lists;
    for (int i = 0; i < sheet.listCount && i < MaxSheetLists; ++i) {
        std::string_view category = sheet.lists[static_cast<size_t>(i)].category.view();
        MasterList* master = findSheetMasterList(&sheet, category);
        // Several windows may show one category; its master list is walked for the first of them
        // only.
        if (!master || !lists.insert(foldCase(category)).second)
            continue;
        // A list of one data sheet's items needs no names: that data sheet gives them all.
        MasterTags own(sheet);
        const std::vector<int32_t>& listTags = own.tagsOf(category);
        if (listTags.size() <= 1) {
            for (int32_t tag : listTags)
                if (tag > 0 && std::find(tags.begin(), tags.end(), tag) == tags.end())
                    tags.push_back(tag);
            continue;
        }
        std::unordered_set<std::string> names;
        walkItemTree(master->items, [&](ListItem* item) {
            if (item->isSublist())
                return ItemWalk::Continue;
            // The name is claimed before the tag is tested, so an untagged item also hides its
            // later namesakes. With "Rope" of tag 4 before "Rope" of tag 9, only 4 is added, and 9
            // comes in only through another name.
            if (names.insert(foldCase(item->name)).second && item->dataSheetTag > 0 &&
                std::find(tags.begin(), tags.end(), item->dataSheetTag) == tags.end())
                tags.push_back(item->dataSheetTag);
            return ItemWalk::Continue;
        });
    }
    return tags;
}

// Does nothing for a file without a game system or one that is neither a character sheet nor a
// character template.
std::vector<std::string> nameSheetDataSheets(FileInfo& sheet) {
    std::vector<std::string> added;
    if (!sheet.gameSystem || (sheet.kind != FileCharacterSheet && sheet.kind != FileCharacterTemplate))
        return added;
    SheetDataSheetUse use = dataSheetUseOf(sheet);
    for (int32_t tag : use.tags) {
        std::string file = dataSheetFileOfTag(tag);
        // A file gone since it was loaded (renamed or merged by its author) would only be missed at
        // every opening: the update names where its items went.
        const OpenDataSheet* loaded = file.empty() ? nullptr : findOpenDataSheet(file, nullptr);
        // The file must exist at its source path or at the path the loaded data sheet came from. A
        // tag without a file name is passed over here and reported by the box below.
        if (file.empty() || !(fileExists(sourceFilePath(file)) || (loaded && !loaded->path.empty() &&
                                                                   fileExists(loaded->path))))
            continue;
        // use.tags also holds data sheets the sheet already names, since an item's own tag is
        // noted without asking whether it is known. Without this search they would be added again.
        bool named = false;
        for (const DataFileRef* ref = sheet.dataFiles; ref && !named; ref = ref->next)
            named = equalsNoCase(ref->name, file);
        if (named)
            continue;
        addDataFileRef(sheet, file);
        added.push_back(file);
    }
    if (!use.unknownItems.empty() || !use.unknownValues.empty()) {
        // One unknown item "Rope" and two unknown values "A" and "B" read "the item Rope and the
        // values A and B". The box only informs: the names added above are returned all the same.
        std::string held;
        if (!use.unknownItems.empty())
            held = (use.unknownItems.size() == 1 ? "the item " : "the items ") + joinedNames(use.unknownItems);
        if (!use.unknownValues.empty())
            held += (held.empty() ? "" : " and ") +
                    std::string(use.unknownValues.size() == 1 ? "the value " : "the values ") +
                    joinedNames(use.unknownValues);
        showMessageBox(captionForStyle(MsgIconWarning), MsgIconWarning,
                       "%s holds %s of a data sheet it does not name, whose file is not known. Where that data "
                       "sheet is not loaded, the sheet opens without them.",
                       sheet.name.c_str(), held.c_str());
    }
    return added;
}

}  // namespace scrivan
