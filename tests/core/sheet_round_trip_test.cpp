// Every sheet fixture and sample sheet opened as the program opens it (core services installed, data
// sheets loaded, every item computed), saved in each token form and opened again: the canonical dump
// and the variables' values come back the same, no new message appears, and a second save gives
// the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>

#include "base/settings.h"
#include "core_services.h"
#include "files/paths.h"
#include "format/block_container.h"
#include "formula/builtins.h"
#include "formula/symbol_table.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "items/item_symbols.h"
#include "sheet/sheet_dump.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps each byte as stored, so a line ending or a zero byte passes through unchanged.
// A file that can't be opened gives an empty string, not an error.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> fileBytes(const fs::path& path) {
    std::string text = fileText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Replaces whatever the file held. The stream is a temporary that closes at the end of the
// statement, so the bytes are written out before the caller goes on to open a sheet that needs
// them.
void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool endsWith(const std::string& text, std::string_view end) { return text.ends_with(end); }

// A sheet to open: its stored bytes, the name it is opened under, and the folder its data sheets
// come from.
struct SheetCase {
    // The label only names the case in a failure trace. The name does more: its ending decides
    // whether the bytes are opened as a template or as a character sheet.
    std::string label;
    std::string name;
    std::vector<uint8_t> bytes;
    fs::path source;
};

// A folder that lives as long as the object. The process id and the given name keep test processes
// running side by side apart, and leftovers under the same path are cleared before use.
struct TempFolder {
    fs::path path;
    explicit TempFolder(std::string_view name)
        : path(fs::temp_directory_path() / (std::string("scrivan_round_trip_") + std::to_string(::getpid()) + "_" + std::string(name))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
};

// The sheet fixtures are keyword text; each folder's data sheets are packed into a source folder of
// its own under the temporary folder.
std::vector<SheetCase> fixtureCases(const fs::path& sources) {
    std::vector<SheetCase> cases;
    const fs::path root = SCRIVAN_FIXTURES;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string file = entry.path().filename().string();
        bool sheet = endsWith(file, ".chr.txt") || endsWith(file, ".chr") || endsWith(file, ".cst");
        if (!entry.is_regular_file() || !sheet)
            continue;
        fs::path folder = entry.path().parent_path();
        // The source folder mirrors the fixture's place below the root, so data sheets with the
        // same file name in two fixture folders don't overwrite each other.
        fs::path source = sources / fs::relative(folder, root);
        fs::create_directories(source);
        // This runs once for each sheet, so a folder with two sheets has its data sheets packed
        // twice, the second time over the first with the same content.
        for (const auto& other : fs::directory_iterator(folder)) {
            std::string ext = other.path().extension().string();
            if (ext == ".cds" || ext == ".mds")
                writeBytes(source / other.path().filename(), packBlocks(fileText(other.path())));
        }
        // Dropping the four characters of ".txt" turns "hero.chr.txt" into "hero.chr", the name
        // the sheet is opened under.
        std::string name = endsWith(file, ".txt") ? file.substr(0, file.size() - 4) : file;
        cases.push_back({fs::relative(entry.path(), root).string(), name, packBlocks(fileText(entry.path())),
                         source});
    }
    return cases;
}

std::vector<SheetCase> sampleCases() {
    std::vector<SheetCase> cases;
    const fs::path root = SCRIVAN_SAMPLE_DIR;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string ext = entry.path().extension().string();
        // Sample files are already in stored form, so their bytes are taken as they are. Every
        // sample uses the sample root as its source folder, even one found in a subfolder.
        if (entry.is_regular_file() && (ext == ".chr" || ext == ".cst"))
            cases.push_back({"sample/" + fs::relative(entry.path(), root).string(), entry.path().filename().string(),
                             fileBytes(entry.path()), root});
    }
    return cases;
}

// The lines of the second text that differ from the first ("-" first, "+" second), at most a few.
std::string lineDifferences(const std::string& first, const std::string& second) {
    // Only text ended by a newline counts as a line: "a\nb\n" gives two lines, while "a\nb" gives
    // just "a".
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(text.substr(start, end - start));
        return out;
    };
    std::vector<std::string> a = lines(first), b = lines(second);
    std::string out;
    int shown = 0;
    // Lines are paired by position, so one inserted line makes the lines after it show up as
    // different too. The output stops after 12 differing pairs; an empty result means that no pair
    // differs.
    for (size_t i = 0; i < std::max(a.size(), b.size()) && shown < 12; ++i) {
        std::string left = i < a.size() ? a[i] : "(none)", right = i < b.size() ? b[i] : "(none)";
        if (left == right)
            continue;
        out += "- " + left + "\n+ " + right + "\n";
        ++shown;
    }
    return out;
}

std::string messageTexts(const std::vector<MessageRequest>& messages) {
    std::string all;
    for (const MessageRequest& message : messages)
        all += "[" + message.caption + "] " + message.text + "\n";
    return all;
}

// The variables' values as the dump shows them, without the placeholders that compiling left for
// names nothing defines (a forced constant evaluates its text once, and keeps no formula naming them).
std::string definedVariableValues(SymbolTable* table) {
    std::set<std::string> placeholders;
    if (table)
        table->forEach([&](const Symbol* symbol) {
            // The prefix includes the colon and space, so a placeholder "ab" drops the line
            // "value.ab: 0" but leaves "value.abc: 0" alone.
            if (symbol->is(SymbolPlaceholder))
                placeholders.insert("value." + symbol->name + ": ");
        });
    std::string all = dumpVariableValues(table), out;
    for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = all.substr(start, end + 1 - start);
        bool placeholder = false;
        for (const std::string& prefix : placeholders)
            placeholder |= line.starts_with(prefix);
        if (!placeholder)
            out += line;
    }
    return out;
}

// Each test runs with the game system hooks and core services installed, and the process-wide
// settings it replaces are put back afterwards.
class SheetRoundTripWithEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous values must be taken before the two install calls below; taken later, they
        // could already be the installed ones, and TearDown would restore those.
        previousStore_ = setSettingsStore(&store_);
        previousSource_ = sourceDirectory();
        previousHooks_ = sheetReadHooks();
        previousServices_ = builtinServices();
        installGameSystemHooks();
        installCoreServices();
    }
    void TearDown() override {
        // Game systems are freed while the hooks and services they were loaded with are still in
        // place. The settings store is put back before store_ is destroyed, so no pointer to a
        // dead member stays behind.
        freeAllGameSystems();
        setBuiltinServices(previousServices_);
        sheetReadHooks() = previousHooks_;
        setSourceDirectory(previousSource_);
        setSettingsStore(previousStore_);
    }

    using SheetPtr = std::unique_ptr<FileInfo, void (*)(FileInfo*)>;

    // The kind comes from the name's ending alone: ".cst" opens a template, and any other name a
    // character sheet.
    SheetPtr open(const std::vector<uint8_t>& bytes, const std::string& name) {
        int32_t kind = endsWith(name, ".cst") ? FileCharacterTemplate : FileCharacterSheet;
        return loadSheetBytes(bytes, name, kind);
    }

    // Joins the sheet's dump and its variables' values into one text, so a single comparison
    // covers both.
    static std::string state(const FileInfo& sheet) {
        return dumpSheet(sheet) + definedVariableValues(sheet.symbolTable);
    }

    // A failed ASSERT leaves only this function, so the calling loop still goes on to the next
    // case.
    void roundTrip(const SheetCase& c) {
        for (TokenForm form : {TokenForm::Text, TokenForm::Binary}) {
            SCOPED_TRACE(form == TokenForm::Text ? "text form" : "binary form");
            // Must be set before the sheet is opened, since opening it loads its data sheets from
            // this folder.
            setSourceDirectory(c.source.string());
            host_.messages.clear();
            SheetPtr first = open(c.bytes, c.name);
            ASSERT_TRUE(first) << messageTexts(host_.messages);
            // The first opening may raise messages of its own. They are kept as the expected text,
            // and the list is cleared after saving so that only those of the second opening are
            // compared with them.
            std::string firstMessages = messageTexts(host_.messages);
            std::string error;
            auto saved = writeSheetBytes(*first, form, &error);
            ASSERT_TRUE(saved) << error;

            host_.messages.clear();
            SheetPtr second = open(*saved, c.name);
            ASSERT_TRUE(second) << messageTexts(host_.messages);
            EXPECT_EQ(messageTexts(host_.messages), firstMessages);
            EXPECT_EQ(lineDifferences(state(*first), state(*second)), "");
            // The whole results are compared, so a second save that fails counts as a difference
            // as well.
            EXPECT_TRUE(writeSheetBytes(*second, form) == saved) << "a second save differs";
            // Both sheets are released before the game systems, and the next token form then
            // starts with none loaded.
            second.reset();
            first.reset();
            freeAllGameSystems();
        }
    }

    test::ScriptedHost host_;
    MemorySettingsStore store_;
    SettingsStore* previousStore_ = nullptr;
    std::string previousSource_;
    SheetReadHooks previousHooks_;
    BuiltinServices previousServices_;
};

TEST_F(SheetRoundTripWithEngine, EveryFixtureSheetReadsBackAsItWasRead) {
    // Has to outlive the loop, because the cases refer to data sheets packed into this folder and
    // its destructor deletes them.
    TempFolder sources("fixtures");
    std::vector<SheetCase> cases = fixtureCases(sources.path);
    // Without a minimum, a wrong or empty fixture folder would give no cases and the loop would
    // pass without testing anything.
    ASSERT_GE(cases.size(), 5u);
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.label);
        roundTrip(c);
    }
}

TEST_F(SheetRoundTripWithEngine, EverySampleSheetReadsBackAsItWasRead) {
    std::vector<SheetCase> cases = sampleCases();
    // Three characters, the template and its second version.
    ASSERT_EQ(cases.size(), 5u);
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.label);
        roundTrip(c);
    }
}

}  // namespace
}  // namespace scrivan
