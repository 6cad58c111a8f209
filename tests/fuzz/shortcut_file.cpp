// Fuzz target of the shortcut-file reader. Input: the file's text. Reading never crashes or hangs;
// every section read is found again by its name; entries sit one level deeper than their menu;
// menu items carry a command of the table; running every entry reaches the runner only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/host.h"
#include "base/text.h"
#include "files/shortcut_file.h"

namespace {

using namespace scrivan;

class SilentHost final : public Host {
public:
    int runMessageDialog(const MessageRequest&) override { return 1; }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
};

struct CountingRunner final : ShortcutRunner {
    int runs = 0;
    void toggleMenu(ShortcutMenu&) override { ++runs; }
    void sendCommand(int id, const std::string&) override {
        if (id < 1041 || id > 1577)
            std::abort();
        ++runs;
    }
    void runScriptText(const std::string&, const std::string&) override { ++runs; }
    void runScriptFile(const std::string&, const std::string&, const std::string&) override { ++runs; }
};

void check(const std::vector<std::unique_ptr<Shortcut>>& entries, int depth, CountingRunner& runner) {
    for (const auto& entry : entries) {
        if (!entry || entry->depth != depth)
            std::abort();
        int before = runner.runs;
        entry->run(runner);
        if (runner.runs != before + 1)
            std::abort();
        if (auto* menu = dynamic_cast<ShortcutMenu*>(entry.get()))
            check(menu->children, depth + 1, runner);
        else if (entry->hasChildren())
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SilentHost host;
    setHost(&host);
    if (size > (1 << 16))
        return 0;
    std::string text = decodeTextFile(std::string_view(reinterpret_cast<const char*>(data), size));
    ShortcutFile file("fuzz.sct");
    file.readText(text, "fuzz.sct");
    CountingRunner runner;
    for (const auto& [name, section] : file.sections()) {
        if (file.findSection(section->name) != section.get() || name != foldCase(section->name))
            std::abort();
        check(section->entries, 0, runner);
    }
    return 0;
}
