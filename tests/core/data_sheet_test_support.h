// Shared set-up of the data-sheet and game-system tests: a source directory of its own with fixtures
// packed into the block container, a memory settings store, the scripted host and the reader hooks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "base/settings.h"
#include "files/paths.h"
#include "format/block_container.h"
#include "gamesystem/data_sheet_dump.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/data_sheet_reader.h"
#include "gamesystem/game_system_bridge.h"
#include "gamesystem/game_systems.h"
#include "sheet/sheet_read_support.h"
#include "support/scripted_host.h"

namespace scrivan::test {

class DataSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousStore_ = setSettingsStore(&store);
        previousSource_ = sourceDirectory();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              (std::string("scrivan_ds_") + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        setSourceDirectory(dir.string());
        // Tests that count or look up game systems start from none, whatever ran before them.
        freeAllGameSystems();
        sheetReadHooks() = SheetReadHooks{};
        installGameSystemHooks();
        setStartupFinished(false);
    }

    void TearDown() override {
        freeAllGameSystems();
        sheetReadHooks() = SheetReadHooks{};
        setStartupFinished(false);
        setOpenSheetLister(nullptr);
        setSourceDirectory(previousSource_);
        setSettingsStore(previousStore_);
        std::filesystem::remove_all(dir);
    }

    static std::string fixtureText(const std::string& name) {
        std::ifstream in(std::string(SCRIVAN_FIXTURES) + "/datasheets/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Writes the text packed into the container as a file of the source directory (or another path).
    std::string writePacked(const std::string& name, const std::string& text) {
        std::filesystem::path path = dir / name;
        std::filesystem::create_directories(path.parent_path());
        std::vector<uint8_t> bytes = packBlocks(text);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    std::string install(const std::string& fixture, const std::string& as = {}) {
        return writePacked(as.empty() ? fixture : as, fixtureText(fixture));
    }

    // Loads a data sheet of the source directory as a sheet naming it would.
    int load(const std::string& name) { return ensureDataSheetLoaded(nullptr, name, false); }

    GameSystem* testland() {
        for (GameSystem* system = allGameSystems(); system; system = system->next)
            if (system->name.view() == std::string_view("Testland"))
                return system;
        return nullptr;
    }
    // The game system's contents with each data-sheet tag shown as the letter of its first
    // appearance, since tags count up over the whole run.
    std::string state() {
        std::string text = testland() ? describeGameSystem(*testland()) : std::string();
        std::vector<std::string> tags;
        std::string out;
        for (size_t at = 0;;) {
            size_t found = text.find(" tag ", at);
            if (found == std::string::npos) {
                out.append(text, at);
                return out;
            }
            size_t end = text.find_first_not_of("0123456789", found + 5);
            std::string tag = text.substr(found + 5, end - found - 5);
            auto known = std::find(tags.begin(), tags.end(), tag);
            if (known == tags.end())
                known = tags.insert(tags.end(), tag);
            out.append(text, at, found + 5 - at);
            out += static_cast<char>('A' + (known - tags.begin()));
            at = end;
        }
    }
    bool defines(const char* name) { return testland() && tableDefines(testland()->sheet.symbolTable, name); }

    // Every message text, joined, for assertions on a sequence of messages.
    std::string allMessages() const {
        std::string all;
        for (const MessageRequest& message : host.messages)
            all += message.text + "\n";
        return all;
    }

    ScriptedHost host;
    MemorySettingsStore store;
    std::filesystem::path dir;

private:
    SettingsStore* previousStore_ = nullptr;
    std::string previousSource_;
};

}  // namespace scrivan::test
