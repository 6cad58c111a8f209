// An item on the stack that owns the options added to it, for tests of option values and variables.
#pragma once

#include <string>

#include "sheet/records.h"

namespace scrivan::test {

struct OwnedItem : ListItem {
    ~OwnedItem() { freeOptionList(options); }

    // Appends an option and returns it.
    ItemOption* add(const std::string& name, const std::string& value, int kind = OptionText) {
        auto* option = new ItemOption;
        option->name = name;
        option->value = value;
        option->kind = kind;
        ItemOption** tail = &options;
        while (*tail)
            tail = &(*tail)->next;
        *tail = option;
        return option;
    }
};

}  // namespace scrivan::test
