// Copying dialog fields deeply, and the dialog-field chain held on the program's clipboard.
#include "items/dialog_field_copy.h"

#include <memory>
#include <new>

#include "base/messages.h"
#include "base/program_clipboard.h"
#include "media/pictures.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"

namespace scrivan {
namespace {

// A list record owned by nothing until it is given to a field.
struct ListDeleter {
    void operator()(ListWindow* list) const {
        freeListWindowContents(list);
        delete list;
    }
};
using OwnedList = std::unique_ptr<ListWindow, ListDeleter>;

struct FieldDeleter {
    void operator()(DialogField* field) const { freeDialogField(field); }
};
using OwnedField = std::unique_ptr<DialogField, FieldDeleter>;

// Clears the variable links of the items and their children, so that freeing them later touches
// no sheet.
void unbindItems(ListItem* items) {
    for (ListItem* item = items; item; item = item->next) {
        item->levelVariable = nullptr;
        item->costVariable = nullptr;
        item->sheet = nullptr;
        unbindItems(item->children);
    }
}

// Clears what ties a list to a sheet and its window; its items stay.
void detachList(ListWindow& list) {
    list.sheet = nullptr;
    list.window = nullptr;
    list.font = nullptr;
    list.totalVariable = nullptr;
    unbindItems(list.items);
}

void freeCategoryBonusChain(CategoryBonus* chain) {
    while (chain) {
        CategoryBonus* next = chain->next;
        delete chain;
        chain = next;
    }
}

CategoryBonus* copyCategoryBonuses(const CategoryBonus* chain) {
    CategoryBonus* first = nullptr;
    CategoryBonus** tail = &first;
    try {
        for (; chain; chain = chain->next) {
            *tail = new CategoryBonus(*chain);
            (*tail)->next = nullptr;
            tail = &(*tail)->next;
        }
    } catch (const std::bad_alloc&) {
        freeCategoryBonusChain(first);
        throw;
    }
    return first;
}

// A copy of one item of a list field: a sublist with its children, else the item with its name and
// level text; unlinked from the source's chain, parent, list and variables.
ListItem* copyListItem(const ListItem& item) {
    ListItem* copy = item.isSublist() ? copySublist(&item, true) : copyItem(&item, item.name, item.levelText);
    if (!copy)
        return nullptr;
    copy->levelVariable = nullptr;
    copy->costVariable = nullptr;
    copy->sheet = nullptr;
    copy->parent = nullptr;
    copy->next = nullptr;
    copy->list = nullptr;
    unbindItems(copy->children);
    return copy;
}

// The field's own list copied: every text and the category bonuses duplicated, the items copied
// in order, nothing tying it to the source's sheet or window.
OwnedList copyFieldList(const ListWindow& source) {
    OwnedList list(new ListWindow(source));
    list->items = nullptr;
    list->categoryBonuses = nullptr;
    detachList(*list);
    list->categoryBonuses = copyCategoryBonuses(source.categoryBonuses);
    ListItem** tail = &list->items;
    for (const ListItem* item = source.items; item; item = item->next) {
        ListItem* copy = copyListItem(*item);
        if (!copy)
            throw std::bad_alloc();
        copy->list = list.get();
        *tail = copy;
        tail = &copy->next;
    }
    return list;
}

// What the field's kind holds beyond its texts: run-time images are not the copy's.
void copyKindParts(const DialogField& source, DialogField& copy) {
    switch (source.kind) {
    case FieldList:
        if (source.list)
            copy.list = copyFieldList(*source.list).release();
        break;
    case FieldPicture:
        copy.picture = Picture{};
        copyPicture(source.picture, copy.picture);
        break;
    case FieldBitmap:
        copy.bitmapImages.assign(source.bitmapNames.size(), nullptr);
        break;
    default: break;
    }
}

// Copies of the chain's fields in order; none (the copies made so far freed) when one fails.
DialogField* copyDialogFieldChain(const DialogField* chain, DialogFieldCopier copier) {
    DialogField* first = nullptr;
    DialogField** tail = &first;
    for (; chain; chain = chain->next) {
        DialogField* copy = copier(*chain);
        if (!copy) {
            freeDialogFields(nullptr, first);
            return nullptr;
        }
        *tail = copy;
        tail = &copy->next;
    }
    return first;
}

}  // namespace

DialogField* copyDialogField(const DialogField& field) {
    try {
        OwnedField copy(new DialogField(field));
        copy->next = nullptr;
        copy->dialog = nullptr;
        copy->sheet = nullptr;
        copy->control = nullptr;
        copy->controlState = 0;
        copy->variable = nullptr;
        copy->brush = nullptr;
        copy->list = nullptr;
        copy->upImage = copy->downImage = nullptr;
        copy->bitmapImages.clear();
        copy->shownBitmap = nullptr;
        copy->shownBitmapName.clear();
        copyKindParts(field, *copy);
        return copy.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int putClipboardDialogFields(DialogField* chain) {
    if (!chain || !putClipboardObject(ClipFormat::DialogFields, chain,
                                      +[](DialogField* held) { freeDialogFields(nullptr, held); }))
        return 0;
    for (DialogField* field = chain; field; field = field->next) {
        field->dialog = nullptr;
        field->sheet = nullptr;
        field->control = nullptr;
        field->controlState = 0;
        field->variable = nullptr;
        field->checkState = 0;
        if (field->kind == FieldList && field->list)
            detachList(*field->list);
    }
    return 1;
}

DialogField* getClipboardDialogFields(DialogFieldCopier copier) {
    const DialogField* held = heldClipboardObject<DialogField>(ClipFormat::DialogFields);
    if (!held)
        return nullptr;
    DialogField* copies = copyDialogFieldChain(held, copier);
    if (!copies)
        showOutOfMemory();
    return copies;
}

}  // namespace scrivan
