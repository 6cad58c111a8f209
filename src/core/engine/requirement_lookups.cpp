// The sheet look-ups that requirements and selection rules read through.
#include "engine/requirement_lookups.h"

#include <cstring>
#include <string>

#include "engine/values.h"
#include "foundation/game_system_records.h"
#include "foundation/messages.h"
#include "foundation/sheet_records.h"
#include "foundation/text.h"
#include "foundation/text_utils.h"

namespace scrivan::reqlookup {
namespace {

// A category token is compared up to this many characters.
constexpr size_t MaxCategoryEntryChars = 127;

// An item answers to its original name as well as its current one.
bool nameMatches(const ListItem* item, std::string_view name) {
    return equalsNoCase(item->original, name) || equalsNoCase(item->name, name);
}

// A sublist with this flag is treated by the name searches as one item: it can match itself, and
// its children are not searched.
bool addsAsWholeList(const ListItem* item) { return (item->flags2 & ItemAddWholeList) != 0; }

std::string_view withoutStar(std::string_view text) {
    return (!text.empty() && text.front() == '*') ? text.substr(1) : text;
}

}  // namespace

// The sheet's own lists take precedence over those inside dialogs, and the first match in that
// order wins. `field` and `dialog` are written only for a list found in a dialog, so a caller that
// needs to tell the cases apart must set them beforehand.
ListWindow* findList(FileInfo* sheet, std::string_view name, DialogField** field, DialogWindow** dialog) {
    if (!sheet)
        return nullptr;
    for (int i = 0; i < sheet->listCount && i < MaxSheetLists; ++i)
        if (startsWithNoCase(sheet->lists[i].name.view(), name))
            return &sheet->lists[i];
    for (int d = 0; d < sheet->dialogCount && d < MaxSheetDialogs; ++d) {
        DialogWindow& window = sheet->dialogs[d];
        for (DialogField* f = window.fields; f; f = f->next) {
            if (f->kind != FieldList || !f->list || !startsWithNoCase(f->list->name.view(), name))
                continue;
            if (field)
                *field = f;
            if (dialog)
                *dialog = &window;
            return f->list;
        }
    }
    return nullptr;
}

bool findNamedDialogField(FileInfo* sheet, std::string_view dialogName, std::string_view fieldName,
                          DialogWindow** dialog, DialogField** field) {
    if (!sheet)
        return false;
    for (int d = 0; d < sheet->dialogCount && d < MaxSheetDialogs; ++d) {
        DialogWindow& window = sheet->dialogs[d];
        if (!startsWithNoCase(window.name.view(), dialogName))
            continue;
        for (DialogField* f = window.fields; f; f = f->next) {
            if (equalsNoCase(f->name, fieldName)) {
                if (dialog)
                    *dialog = &window;
                if (field)
                    *field = f;
                return true;
            }
        }
        // The first dialog whose name matches settles the search: if it lacks the field, later
        // dialogs with a matching name are not tried.
        return false;
    }
    return false;
}

// Searches depth first in chain order, so a match inside an earlier sublist comes before a later
// item on the same level. An ordinary sublist is only a container and cannot be the result.
ListItem* findItemByAnyName(ListItem* chain, std::string_view name) {
    for (ListItem* item = chain; item; item = item->next) {
        if (item->isSublist() && !addsAsWholeList(item)) {
            if (ListItem* found = findItemByAnyName(item->children, name))
                return found;
            continue;
        }
        if (nameMatches(item, name))
            return item;
    }
    return nullptr;
}

namespace {

// Unlike the searches by name alone, this one enters every sublist, even one added as a whole, and
// never returns the sublist itself. The name ignores case, but the id must match exactly.
ListItem* findItemByNameAndDsid(ListItem* chain, std::string_view name, std::string_view id) {
    for (ListItem* item = chain; item; item = item->next) {
        if (item->isSublist()) {
            if (ListItem* found = findItemByNameAndDsid(item->children, name, id))
                return found;
            continue;
        }
        if (equalsNoCase(item->name, name) && item->dataSheetId.view() == id)
            return item;
    }
    return nullptr;
}

ListItem* findItemByName(ListItem* chain, std::string_view name) {
    for (ListItem* item = chain; item; item = item->next) {
        if (item->isSublist() && !addsAsWholeList(item)) {
            if (ListItem* found = findItemByName(item->children, name))
                return found;
            continue;
        }
        if (equalsNoCase(item->name, name))
            return item;
    }
    return nullptr;
}

}  // namespace

// The id is a preference, not a condition: when no item has both name and id, the first item with
// the name is returned, whatever its id.
ListItem* findItemFromDataSheet(ListItem* chain, std::string_view name, std::string_view dataSheetId) {
    if (!dataSheetId.empty())
        if (ListItem* found = findItemByNameAndDsid(chain, name, dataSheetId))
            return found;
    return findItemByName(chain, name);
}

// An item without a formula is measured by its total cost, any other by its level. For example,
// level 3 with op 4 and value 2 passes, since the order is above 0.
bool compareItemvalue(const ListItem* item, int op, int value) {
    TypedValue own = item->formula.empty() ? floatValue(item->totalCost) : item->level;
    int order = compareValues(own, integerValue(value));
    switch (op) {
    case 1: return order < 0;
    case 2: return order <= 0;
    case 3: return order == 0;
    case 4: return order >= 0;
    case 5: return order > 0;
    default:
        showMessage("error in compareItemvalue");
        return false;
    }
}

int countItems(const ListItem* chain, const ListItem* leaveOut, const char* category, int op, int value) {
    std::string_view wanted = category ? withoutStar(category) : std::string_view();
    int count = 0;
    for (const ListItem* item = chain; item; item = item->next) {
        // The children are counted first and the sublist is then tested as an item too. Because
        // this comes before the `leaveOut` check, leaving out a sublist still counts its children.
        if (item->isSublist())
            count += countItems(item->children, leaveOut, category, op, value);
        if (item == leaveOut)
            continue;
        // An op of 0 means no value test; it must not reach compareItemvalue, which would report
        // it as an error.
        if (op != 0 && !compareItemvalue(item, op, value))
            continue;
        if (!category || itemInCategory(item, wanted))
            ++count;
    }
    return count;
}

bool inCategoryList(std::string_view categories, std::string_view name) {
    std::string_view wanted = withoutStar(name);
    size_t pos = 0;
    // The loop also runs with pos equal to the size, so an empty list or a closing ";" yields one
    // last empty entry. In "Magic;*Fire" the first entry ends at 5 and the second starts at 6;
    // without its star it matches "fire".
    while (pos <= categories.size()) {
        size_t end = categories.find(';', pos);
        if (end == std::string_view::npos)
            end = categories.size();
        std::string_view entry = withoutStar(categories.substr(pos, end - pos));
        if (equalsNoCase(utf8Cut(entry, MaxCategoryEntryChars), wanted))
            return true;
        pos = end + 1;
    }
    return false;
}

// Empty category texts are skipped, as their single empty entry would otherwise match an empty
// name. An item also belongs to the categories of its options.
bool itemInCategory(const ListItem* item, std::string_view name) {
    if (!item->category.empty() && inCategoryList(item->category, name))
        return true;
    for (const ItemOption* option = item->options; option; option = option->next)
        if (!option->category.empty() && inCategoryList(option->category, name))
            return true;
    return false;
}

MasterList* findMasterList(GameSystem* gameSystem, std::string_view name) {
    if (!gameSystem)
        return nullptr;
    for (MasterList* list = gameSystem->masterLists; list; list = list->next)
        if (equalsNoCase(list->name.view(), name))
            return list;
    return nullptr;
}

}  // namespace scrivan::reqlookup
