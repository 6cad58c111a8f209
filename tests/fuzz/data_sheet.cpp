// Fuzz target of the data-sheet reader and of loading and unloading data sheets. Input: a mode byte
// (0: a macro data sheet ".mds"; a NUL byte in its text starts the include file "fuzz.inc" written
// beside it; 1: keyword text or binary tokens packed into the block container as a ".cds"; 2: a
// ".cds" file as it stands), then the data. Each run loads a fixed base data sheet first, then the
// input, then unloads every data sheet again. A failed load must leave every game system as it was,
// and an unload must take away everything its tag marks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/host.h"
#include "base/message_style.h"
#include "base/settings.h"
#include "files/paths.h"
#include "format/block_container.h"
#include "formula/interpreter.h"
#include "gamesystem/data_sheet_dump.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/data_sheet_reader.h"
#include "gamesystem/game_systems.h"
#include "sheet/game_system_records.h"
#include "sheet/records.h"
#include "sheet/sheet_read_support.h"

namespace {

namespace fs = std::filesystem;
using namespace scrivan;

// Longer inputs add nothing but time.
constexpr size_t MaxInputBytes = 1 << 16;

int pollsLeft = 0;
bool budgetSpent() { return --pollsLeft < 0; }

// Answers Yes, so the interrupt question of a long loop in a definition ends it, and shows nothing.
class SilentHost final : public Host {
public:
    int runMessageDialog(const MessageRequest&) override { return ResultYes; }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
    bool cancelRequested() override { return budgetSpent(); }
};

// The base shares its game system with most seeds, so the input's lists, sublists, folders and
// definitions merge into what it holds.
constexpr std::string_view BaseSheet =
    "\"Data Sheet file v. 1\"\n"
    "gamesystem Fuzz\nlevel 2\n"
    "define var Strength \"10\" func \"Double(x)\" \"x * 2\" end\n"
    "cat Weapons sort 0\n"
    " item Sword cost 10\n"
    " item Dagger cost 2 priority 2\n"
    " sublist Bows memlist item Longbow cost 15 end\n"
    "end\n"
    "strings Greeting \"Hello\" end\n"
    "options list Edges adj Keen \"Keen edge\" \"+1\" end text Note x end\n"
    "end\n";

struct Folder {
    fs::path dir;

    Folder() {
        std::random_device random;
        std::error_code error;
        for (;;) {
            dir = fs::temp_directory_path() / ("scrivan_fuzz_data_sheet_" + std::to_string(random()));
            if (fs::create_directory(dir, error))
                break;
        }
    }
    ~Folder() {
        std::error_code error;
        fs::remove_all(dir, error);
    }
};

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

struct Setup {
    SilentHost host;
    MemorySettingsStore store;
    Folder folder;
    std::string basePath;

    Setup() {
        setHost(&host);
        setSettingsStore(&store);
        setSourceDirectory(folder.dir.string());
        installGameSystemHooks();
        basePath = (folder.dir / "base.cds").string();
        writeFile(basePath, packBlocks(BaseSheet));
    }
};

Setup& setup() {
    static Setup instance;
    return instance;
}

// Every game system, the default record last: none is freed during a run, so the pointers stay.
std::vector<GameSystem*> gameSystems() {
    std::vector<GameSystem*> systems;
    for (GameSystem* system = allGameSystems(); system; system = system->next)
        systems.push_back(system);
    systems.push_back(&defaultGameSystem());
    return systems;
}

struct Loaded {
    GameSystem* system;
    int32_t tag;
    std::string fileName;
};

std::vector<Loaded> loadedSheets() {
    std::vector<Loaded> loaded;
    for (GameSystem* system : gameSystems())
        for (OpenDataSheet* sheet = system->dataSheets; sheet; sheet = sheet->next)
            loaded.push_back({system, sheet->dataSheetTag, sheet->fileName});
    return loaded;
}

bool itemsHoldTag(const ListItem* chain, int32_t tag) {
    std::vector<const ListItem*> pending{chain};
    while (!pending.empty()) {
        const ListItem* item = pending.back();
        pending.pop_back();
        for (; item; item = item->next) {
            if (item->dataSheetTag == tag)
                return true;
            pending.push_back(item->children);
        }
    }
    return false;
}

bool optionsHoldTag(const OptionListNode* chain, int32_t tag) {
    std::vector<const OptionListNode*> pending{chain};
    while (!pending.empty()) {
        const OptionListNode* node = pending.back();
        pending.pop_back();
        for (; node; node = node->next) {
            if (node->dataSheetTag == tag)
                return true;
            pending.push_back(node->children);
        }
    }
    return false;
}

bool holdsTag(const GameSystem& system, int32_t tag) {
    for (const MasterList* list = system.masterLists; list; list = list->next)
        if (itemsHoldTag(list->items, tag))
            return true;
    for (const Definition* def = system.definitions; def; def = def->next)
        if (def->dataSheetTag == tag)
            return true;
    return optionsHoldTag(system.optionLists, tag);
}

// The record of the empty name is not among the game systems that unloading finds by name.
void unload(const Loaded& sheet) {
    if (sheet.system != &defaultGameSystem()) {
        if (!unloadDataSheet(sheet.system->name.view(), sheet.fileName))
            std::abort();
    } else {
        removeDataSheetContents(*sheet.system, sheet.tag);
        OpenDataSheet** link = &sheet.system->dataSheets;
        while ((*link)->dataSheetTag != sheet.tag)
            link = &(*link)->next;
        OpenDataSheet* gone = *link;
        *link = gone->next;
        delete gone;
    }
    if (holdsTag(*sheet.system, sheet.tag))
        std::abort();
}

struct State {
    GameSystem* system;
    std::string text;
};

std::vector<State> describeAll() {
    std::vector<State> states;
    for (GameSystem* system : gameSystems())
        states.push_back({system, describeGameSystem(*system)});
    return states;
}

// After a failed load that loaded nothing else, the game systems hold what they held before; one
// that the read made is empty.
void checkUnchanged(const std::vector<State>& before) {
    for (GameSystem* system : gameSystems()) {
        std::string now = describeGameSystem(*system);
        std::string expected = "game system \"" + std::string(system->name.view()) + "\" level -1\n";
        for (const State& state : before)
            if (state.system == system)
                expected = state.text;
        if (now != expected)
            std::abort();
    }
}

// The default record is never freed; what a data sheet of the empty game-system name put there goes.
void resetDefaultRecord() {
    GameSystem& record = defaultGameSystem();
    freeGameSystemContents(&record);
    record.rules = nullptr;
    record.flags = 0;
    record.level = 0;
}

void removeInputFiles(const fs::path& dir) {
    std::error_code error;
    for (const char* name : {"fuzz.mds", "fuzz.cds", "fuzz.inc"})
        fs::remove(dir / name, error);
}

// The input's file (and include file) in the source directory; its file name comes back.
std::string writeInput(const fs::path& dir, uint8_t mode, std::string_view data) {
    removeInputFiles(dir);
    switch (mode % 3) {
    case 0: {
        size_t split = data.find('\0');
        if (split != std::string_view::npos)
            writeFile(dir / "fuzz.inc", data.substr(split + 1));
        writeFile(dir / "fuzz.mds", packBlocks(data.substr(0, split)));
        return "fuzz.mds";
    }
    case 1:
        writeFile(dir / "fuzz.cds", packBlocks(data));
        return "fuzz.cds";
    default:
        writeFile(dir / "fuzz.cds", data);
        return "fuzz.cds";
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup& s = setup();
    if (size < 1 || size > MaxInputBytes)
        return 0;
    s.store = MemorySettingsStore();
    pollsLeft = 20000;
    std::string fileName =
        writeInput(s.folder.dir, data[0], std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

    if (!loadDataSheet(s.basePath, "base.cds"))
        std::abort();
    std::vector<Loaded> base = loadedSheets();
    std::vector<State> before = describeAll();
    int loaded = loadDataSheet((s.folder.dir / fileName).string(), fileName);
    std::vector<Loaded> all = loadedSheets();
    if (!loaded && all.size() == base.size())
        checkUnchanged(before);

    // The newest first, the base last.
    std::sort(all.begin(), all.end(), [](const Loaded& a, const Loaded& b) { return a.tag > b.tag; });
    for (const Loaded& sheet : all)
        unload(sheet);
    if (!loadedSheets().empty())
        std::abort();

    if (!freeAllGameSystems())
        std::abort();
    resetDefaultRecord();
    return 0;
}
