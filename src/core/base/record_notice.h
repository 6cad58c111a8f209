// The "record going" notice: whoever frees a core record (an item, a list's items, a sheet, a game
// system's lists, a print template's page or object) or takes an item out of its sheet's lists says
// so first, and every holder of a pointer to it (windows, dialogs, rulers, script runs, the
// selection context) hears it while the record is still whole, and lets go of it. The notice is
// sent always, whether anyone listens or not; with nobody listening it costs one test.
#pragma once

#include <functional>

namespace scrivan {

enum class RecordKind {
    Item,            // a ListItem is freed (a sublist's children each have their own notice)
    ItemUnlinked,    // a ListItem leaves its list (its `next` still names the item that followed it);
                     // Undo may bring the record back, so holders let go of it as of one freed
    List,            // a ListWindow's items are freed (the record itself may stay)
    Sheet,           // a FileInfo is freed
    MasterList,      // a MasterList with its items is freed
    GameSystem,      // a GameSystem's contents (master lists, option lists, definitions) are freed
    TemplatePage,    // a TemplatePage leaves its print template
    TemplateObject,  // a TemplateObject leaves its page
};

// Tells every watcher that the record goes. Watchers may stop watching, or start, while they hear it.
void announceRecordGoing(RecordKind kind, const void* record);

// Hears every notice for as long as it lives.
class RecordWatch {
public:
    using Callback = std::function<void(RecordKind kind, const void* record)>;
    explicit RecordWatch(Callback callback);
    ~RecordWatch();
    RecordWatch(const RecordWatch&) = delete;
    RecordWatch& operator=(const RecordWatch&) = delete;

private:
    friend void announceRecordGoing(RecordKind kind, const void* record);
    Callback callback_;
};

}  // namespace scrivan
