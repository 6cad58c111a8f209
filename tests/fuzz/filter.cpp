// Fuzz target of filter files and runs. Input: a mode byte (bit 0: formatting lines dropped, bit 1:
// blank-sheet mode, bit 2: read as stored, without macros, bit 3: over the sample's character), then
// the filter text; a NUL byte in it starts the include file "fuzz.inc" that the text may "$$include".
// The filter is read, run over a small sheet (lists, sublists, options, dialog fields, a picture) or
// the sample character with its game system, written back and read again; a runaway loop ends on the
// budget of the host's cancel poll. Nothing may crash, hang or leak, and a filter read as stored must
// read again from what the writer makes of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "base/host.h"
#include "base/message_style.h"
#include "base/settings.h"
#include "core_services.h"
#include "files/paths.h"
#include "filters/filter_file.h"
#include "filters/filter_run.h"
#include "filters/filter_writer.h"
#include "format/block_container.h"
#include "gamesystem/data_sheet_loading.h"
#include "items/builtins_items.h"
#include "items/item_values.h"
#include "sheet/records.h"
#include "sheet/sheet_reader.h"

namespace {

namespace fs = std::filesystem;
using namespace scrivan;

// Longer inputs add nothing but time.
constexpr size_t MaxInputBytes = 1 << 16;

int pollsLeft = 0;

// Answers Yes (so an interrupted formula aborts) and shows nothing.
class SilentHost final : public Host {
public:
    int runMessageDialog(const MessageRequest&) override { return ResultYes; }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
    // A bounded loop budget: a runaway "@while" or formula is asked to stop past it.
    bool cancelRequested() override { return --pollsLeft < 0; }
};

constexpr std::string_view SheetText =
    "\"Character Sheet file v. 1\"\nversion 244\ngamesystem \"Fuzz\"\nsheettype \"Hero\"\nlevel 2\n"
    "define\n  var Gold \"12\"\n  var Title \"'Knight'\"\n  array Costs[3] \"1, 2.5, 'x'\"\nend\n"
    "info\n  created \"05/06/2024 18:12:40\"\n  notes \"Line one.\\nLine two.\"\nend\n"
    "dialog \"Main\" 200 100\n"
    "  edittext \"Ada <Lovel> & co\" 1 1 10 10 CharName\n"
    "  editvar \"7\" 1 1 10 10 format \"concat(x, ' pts')\" Luck\n"
    "  combobox \"1\" 1 1 10 10 Home \"North;1;South;2;\"\n"
    "  checkbox \"Brave\" 1 1 10 10 Brave 1\n"
    "  formula \"Gold*2\" 1 1 10 10 right Wealth\n"
    "  picture \"Portrait\" 1 1 10 10 12 \"\x89PNG\r\n\x1a\nfake\"\n"
    "  dispbm \"Gold\" 1 1 10 10 Face 2 \"fuzz_a.png\" \"fuzz.inc\"\n"
    "  list \"Friends\" 1 1 10 10\n  list \"Friends\"\n    item \"Bob\"\n  end\n"
    "end\n"
    "list \"Skills\"\n  var SkillCost 0\n"
    "  item \"Climbing\"\n    varname \"CLIMB\"\n    level \"2\"\n    formula \"x*2\"\n"
    "    opt\n      text \"Note\" \"steep\"\n      begin text \"Hidden\" \"secret\"\n        noprint\n      end\n"
    "      text \"Off\" \"?+0\"\n      mult \"Grade\" \"?:1;Low,1;High,2;\"\n    end\n"
    "  item \"Riding\"\n    cost 3\n"
    "  sublist \"Weapons\"\n    inheritopts\n    opt\n      text \"Grip\" \"firm\"\n    end\n"
    "    memlist\n      item \"Sword\"\n        cost 4\n      sublist \"Bows\"\n        memlist\n"
    "          item \"Longbow\"\n        end\n    end\n"
    "end\n"
    "list \"Empty\"\nend\n"
    "end\n";

#ifdef SCRIVAN_SAMPLE_DIR
const fs::path SampleCharacter = fs::path(SCRIVAN_SAMPLE_DIR) / "Examples" / "Dravik" / "osric_fenmoor.chr";
#endif

struct Setup {
    SilentHost host;
    MemorySettingsStore store;
    fs::path folder;
    bool sample = false;  // the sample character and its game system are there

    Setup() {
        setHost(&host);
        setSettingsStore(&store);
        installItemBuiltins();
        installItemValueEngine();
        loadSample();
        std::random_device random;
        std::error_code error;
        do
            folder = fs::temp_directory_path() / ("scrivan_fuzz_filter_" + std::to_string(random()));
        while (!fs::create_directory(folder, error));
        setSourceDirectory(folder.string());
        setFilterOutputFolder(folder.string());
    }
    ~Setup() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    static Setup& setup();

    // Reads the sample character once from the sample folder, so that its game system stays loaded
    // for the runs; the runs read it again by its full path.
    void loadSample() {
#ifdef SCRIVAN_SAMPLE_DIR
        setSourceDirectory(SCRIVAN_SAMPLE_DIR);
        installGameSystemHooks();
        installCoreServices();
        sample = loadSheetFile(SampleCharacter) != nullptr;
#endif
    }
};

Setup& Setup::setup() {
    static Setup instance;
    return instance;
}

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A filter read as stored reads again from its rewrite; without lines of macro text (which keep
// their macros deciding, after the lines the writer makes) the rewrite of that is the same text.
void checkRewrite(const Filter& filter) {
    std::string written = formatFilterFile(filter);
    Filter again;
    if (!loadFilterText(nullptr, written, "rewritten.flt", again, false))
        std::abort();
    bool macroLines = false;
    for (const KeptHeaderLine& line : filter.keptLines)
        macroLines = macroLines || line.macroText;
    if (!macroLines && formatFilterFile(again) != written)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup& setup = Setup::setup();
    if (size == 0 || size > MaxInputBytes)
        return 0;
    int mode = data[0];
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t split = input.find('\0');
    std::string_view text = input.substr(0, split);
    writeFile(setup.folder / "fuzz.inc", split == std::string_view::npos ? std::string_view() : input.substr(split + 1));

    pollsLeft = 2000;
    std::unique_ptr<FileInfo, void (*)(FileInfo*)> sheet(nullptr, freeSheet);
#ifdef SCRIVAN_SAMPLE_DIR
    if ((mode & 8) && setup.sample)
        sheet = loadSheetFile(SampleCharacter);
#endif
    if (!sheet)
        sheet = loadSheetBytes(packBlocks(SheetText), "fuzz.chr");
    if (!sheet)
        std::abort();
    bool stored = mode & 4;
    setBlankSheet(mode & 2);
    Filter filter;
    if (loadFilterText(nullptr, text, (setup.folder / "fuzz.flt").string(), filter, !stored)) {
        if (stored)
            checkRewrite(filter);
        runFilter(sheet.get(), filter, mode & 1);
    }
    setBlankSheet(false);
    return 0;
}
