// The in-memory settings store and the installed-store pointer.
#include "base/settings.h"

#include "base/text.h"

namespace scrivan {

// Keeps settings in a map keyed by case-folded section and name, and holds the pointer to the
// store that the program's settings go through. Reads, writes and removals must fold alike, or a
// setting written as "MaxUndo" would not be found as "maxundo".
std::optional<std::string> MemorySettingsStore::read(const std::string& section, const std::string& name) {
    auto it = values_.find({foldCase(section), foldCase(name)});
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

bool MemorySettingsStore::write(const std::string& section, const std::string& name, const std::string& text) {
    if (failWrites_)
        return false;
    values_[{foldCase(section), foldCase(name)}] = text;
    return true;
}

bool MemorySettingsStore::remove(const std::string& section, const std::string& name) {
    if (failWrites_)
        return false;
    // Erasing a missing setting does nothing and still counts as success.
    values_.erase({foldCase(section), foldCase(name)});
    return true;
}

namespace {
MemorySettingsStore builtInStore;
SettingsStore* installedStore = &builtInStore;
}  // namespace

SettingsStore& settingsStore() { return *installedStore; }

SettingsStore* setSettingsStore(SettingsStore* store) {
    SettingsStore* previous = installedStore;
    // The built-in store keeps its contents while another is installed, so null brings back the
    // earlier values.
    installedStore = store ? store : &builtInStore;
    return previous;
}

}  // namespace scrivan
