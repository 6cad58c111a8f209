// The filter fixture sheet, read with its portrait embedded.
#include "filter_test_support.h"

#include "format/block_container.h"
#include "items/item_values.h"
#include "sheet/sheet_read_support.h"
#include "sheet/sheet_reader.h"

namespace scrivan::test {

// The marker's 10 characters become the portrait's byte count and its quoted bytes, 21 "...". If
// loading fails, the returned sheet is empty and the caller must check it.
EngineSheet readFilterSheet(const std::string& name) {
    std::string text = fileBytes(std::filesystem::path(SCRIVAN_FIXTURES) / "filters" / name);
    std::string portrait = fixturePortrait();
    size_t marker = text.find("@PORTRAIT@");
    if (marker != std::string::npos)
        text.replace(marker, 10, std::to_string(portrait.size()) + " \"" + portrait + "\"");
    // Installing the engine changes these shared hooks, so they're put back after the read.
    SheetReadHooks saved = sheetReadHooks();
    installItemValueEngine();
    auto loaded = loadSheetBytes(packBlocks(text), "party.chr");
    sheetReadHooks() = saved;
    return EngineSheet(loaded.release());
}

}  // namespace scrivan::test
