// The options of a live item being edited (the options area of the item edit dialog): inserting,
// deleting, editing and stepping options with the item's effects taken back and applied again and
// its costs and the sheet's totals recomputed; the display lines; a snapshot that Cancel restores.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "items/option_application.h"
#include "sheet/sheet_records.h"

namespace scrivan {

// The options of an item as they stood, for Cancel of the enclosing edit: restoring takes the
// effects of the present options back and applies those of the saved ones at the saved level.
class OptionSnapshot {
public:
    OptionSnapshot(FileInfo* sheet, ListItem* item);
    ~OptionSnapshot();
    OptionSnapshot(const OptionSnapshot&) = delete;
    OptionSnapshot& operator=(const OptionSnapshot&) = delete;
    void restore();

private:
    FileInfo* sheet_;
    ListItem* item_;
    ItemOption* saved_;
    std::string levelText_;
};

class OptionEditSession {
public:
    // The sheet may be null (an item copy that is not bound: nothing is recomputed).
    OptionEditSession(FileInfo* sheet, ListItem* item) : sheet_(sheet), item_(item) {}

    FileInfo* sheet() const { return sheet_; }
    ListItem* item() const { return item_; }
    int count() const;
    ItemOption* at(int index) const;
    // The display line of each option (an option that cannot be shown gives its name).
    std::vector<std::string> lines() const;

    // Inserts a copy of the option after the line (-1: at the top; past the end: at the end) and
    // recomputes. The new index, or -1 after a message. An insertion always counts as a change.
    int insertOption(const OptionFields& option, int after);
    // Removes the option with its effects, handing a distributed share back. False after a message.
    bool deleteOption(int index);
    // The outcome of an edit applied from a buffer.
    enum class Edit { Unchanged, Changed, Failed };
    // The item edit dialog's value field, checked after an edit that changed an option's text or
    // value: the level text it holds, and whether the item was moved to a valid level (the text is
    // then the item's new value text).
    struct LevelField {
        std::string text;
        bool moved = false;
    };
    Edit applyBuffer(int index, const OptionEditBuffer& buffer, LevelField* level = nullptr);
    // The buffer of the option stepped by the amount; nothing for an Expression option (nothing to
    // do) and a buffer with needsEditor for an empty value (the editor opens instead).
    struct Stepped {
        OptionEditBuffer buffer;
        bool needsEditor = false;
    };
    std::optional<Stepped> stepBuffer(int index, int step) const;

    // Copies of the options at the lines, in line order, as a chain the caller owns.
    ItemOption* copyOptions(const std::vector<int>& indexes) const;

private:
    void removeEffects();
    void applyEffects();
    void checkLevel(LevelField& level);
    int whole(int32_t kind) const;

    FileInfo* sheet_;
    ListItem* item_;
};

// Frees a chain of options.
void freeOptionChain(ItemOption* chain);

}  // namespace scrivan
