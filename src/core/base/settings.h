// Settings: one store below the program key, read and written as texts by (section, name).
// The program installs a QSettings store; tests and the tool use the in-memory store.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace scrivan {

// Sections and names are compared without case, as the program always has; a section may be
// nested with "\" ("Rules\Dravik").
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The stored text, or nothing when the setting does not exist.
    virtual std::optional<std::string> read(const std::string& section, const std::string& name) = 0;
    // Stores the text; false when the store refused it.
    virtual bool write(const std::string& section, const std::string& name, const std::string& text) = 0;
    virtual bool remove(const std::string& section, const std::string& name) = 0;
    // Makes the writes so far lasting (the end of a group of reads and writes).
    virtual void flush() {}
};

// A store held in memory (tests, the tool).
class MemorySettingsStore final : public SettingsStore {
public:
    std::optional<std::string> read(const std::string& section, const std::string& name) override;
    bool write(const std::string& section, const std::string& name, const std::string& text) override;
    bool remove(const std::string& section, const std::string& name) override;
    // Makes every later write fail (to test the failure path).
    void setFailWrites(bool fail) { failWrites_ = fail; }

private:
    // Keyed by the folded section and name.
    std::map<std::pair<std::string, std::string>, std::string> values_;
    bool failWrites_ = false;
};

// The installed store; an in-memory store serves until one is installed.
SettingsStore& settingsStore();
// Installs a store (not owned); null restores the built-in memory store. Returns the previous one.
SettingsStore* setSettingsStore(SettingsStore* store);

}  // namespace scrivan
