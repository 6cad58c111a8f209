// Shortcut files (".sct"): named sections of entries for the shortcuts panel. An entry sends a
// menu command, runs a script text or a script file on the panel's sheet, or is a menu that groups
// entries and opens and closes in the panel. The reader shows its errors as it meets them and
// keeps every section read before an error.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

class ShortcutMenu;

// The deepest an entry of a shortcut file may stand (the top level is depth 0): a menu whose
// children would stand deeper ends the file's reading with an entry error.
constexpr int MaxShortcutMenuDepth = 32;

// What running an entry needs from the panel that shows it.
class ShortcutRunner {
public:
    virtual ~ShortcutRunner() = default;
    // Opens a menu's entries under it, or closes them.
    virtual void toggleMenu(ShortcutMenu& menu) = 0;
    // Sends the frame the command, with its argument (empty: none).
    virtual void sendCommand(int commandId, const std::string& argument) = 0;
    // Runs a script text on the panel's sheet; nothing without one.
    virtual void runScriptText(const std::string& name, const std::string& script) = 0;
    // Runs a script file on the panel's sheet (with an entry text: that entry of the file).
    virtual void runScriptFile(const std::string& name, const std::string& file, const std::string& entryText) = 0;
};

class Shortcut {
public:
    virtual ~Shortcut() = default;
    virtual void run(ShortcutRunner& runner) = 0;
    virtual bool hasChildren() const { return false; }

    std::string name;
    int depth = 0;  // 0 at the top level, one more per enclosing menu
};

class ShortcutMenu final : public Shortcut {
public:
    void run(ShortcutRunner& runner) override { runner.toggleMenu(*this); }
    bool hasChildren() const override { return true; }

    std::vector<std::unique_ptr<Shortcut>> children;
    bool expanded = true;
};

class ShortcutMenuItem final : public Shortcut {
public:
    void run(ShortcutRunner& runner) override { runner.sendCommand(commandId, argument); }

    int commandId = 0;
    std::string argument;
};

class ShortcutCommand final : public Shortcut {
public:
    void run(ShortcutRunner& runner) override { runner.runScriptText(name, script); }

    std::string script;
};

class ShortcutScript final : public Shortcut {
public:
    void run(ShortcutRunner& runner) override { runner.runScriptFile(name, file, entryText); }

    std::string file;
    std::string entryText;
};

struct ShortcutSection {
    std::string name;  // as written
    std::vector<std::unique_ptr<Shortcut>> entries;
};

class ShortcutFile {
public:
    explicit ShortcutFile(std::string fileName) : fileName_(std::move(fileName)) {}

    // Reads the whole file at the path. True when it was read (also when an entry or token error
    // ended it early: the sections before stay); false when it could not be opened or did not
    // begin with a section header. Every error is shown as it is met.
    bool readSection(const std::string& path);
    // The same over a text, with the path the messages name.
    bool readText(std::string_view text, const std::string& path);
    // The section of that name (without case), or null.
    const ShortcutSection* findSection(std::string_view name) const;

    const std::string& fileName() const { return fileName_; }
    // The sections by lower-cased name.
    const std::map<std::string, std::unique_ptr<ShortcutSection>>& sections() const { return sections_; }

private:
    std::string fileName_;
    std::map<std::string, std::unique_ptr<ShortcutSection>> sections_;
};

// The menu command a shortcut names ("FileOpen": 1042), compared without case; none when unknown.
std::optional<int> shortcutCommandId(std::string_view name);
// Every command name of the table, in order (for the sample and the tests).
std::vector<std::string_view> shortcutCommandNames();

}  // namespace scrivan
