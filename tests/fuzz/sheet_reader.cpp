// Fuzz target of the character-sheet reader and writer, opened as the program opens sheets (the core
// services installed, so every item's level, cost and total is computed). Input: a mode byte (bit 0:
// the rest is a stored file as it stands, else keyword text or binary tokens that are packed into
// the block container first), then the data. A sheet that reads is written in both forms and read
// again; the dumps and the variables' values (placeholders aside) must agree and a second save must give the same bytes,
// or the writer, the reader and the engine have drifted apart.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "base/host.h"
#include "base/message_style.h"
#include "base/random.h"
#include "core_services.h"
#include "format/block_container.h"
#include "format/file_tokenizer.h"
#include "formula/interpreter.h"
#include "formula/symbol_table.h"
#include "items/item_symbols.h"
#include "sheet/sheet_dump.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"

namespace {

int pollsLeft = 0;

// Answers Yes, so the interrupt question of a long loop in a formula ends it, and shows nothing.
class SilentHost final : public scrivan::Host {
public:
    int runMessageDialog(const scrivan::MessageRequest&) override { return scrivan::ResultYes; }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
    bool openWithDesktop(const std::string&) override { return false; }
    void setWaitCursor(bool) override {}
    scrivan::FileChoice chooseFile(const scrivan::FileDialogRequest&) override { return {}; }
    bool showHelp(const std::string&, const std::string&) override { return false; }
    // A bounded loop budget: a formula that loops past it is asked to stop.
    bool cancelRequested() override { return --pollsLeft < 0; }
};

// Each read starts from the same random seed and loop budget, so that the same sheet computes the
// same values.
std::unique_ptr<scrivan::FileInfo, void (*)(scrivan::FileInfo*)> open(std::vector<uint8_t> bytes) {
    scrivan::seedRandom(1);
    pollsLeft = 20000;
    return scrivan::loadSheetBytes(std::move(bytes), "fuzz.chr");
}

// The variables' values as the dump shows them, without the placeholders that compiling left for
// names nothing defines (a forced constant evaluates its text once, and keeps no formula naming them).
std::string definedVariableValues(scrivan::SymbolTable* table) {
    std::set<std::string> placeholders;
    if (table)
        table->forEach([&](const scrivan::Symbol* symbol) {
            if (symbol->is(scrivan::SymbolPlaceholder))
                placeholders.insert("value." + symbol->name + ": ");
        });
    std::string all = scrivan::dumpVariableValues(table), out;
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

std::string state(const scrivan::FileInfo& sheet) {
    return scrivan::dumpSheet(sheet) + definedVariableValues(sheet.symbolTable);
}

void checkRoundTrip(const scrivan::FileInfo& sheet, scrivan::TokenForm form) {
    using namespace scrivan;
    auto bytes = writeSheetBytes(sheet, form);
    if (!bytes)
        return;  // something the form cannot hold; the save would have said so
    auto again = open(*bytes);
    if (!again || state(*again) != state(sheet))
        std::abort();
    if (writeSheetBytes(*again, form) != bytes)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace scrivan;
    static SilentHost silent;
    static bool installed = [] {
        setHost(&silent);
        installCoreServices();
        return true;
    }();
    (void)installed;
    if (size < 1)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (!(data[0] & 1))
        bytes = packBlocks(std::span<const uint8_t>(bytes));
    auto sheet = open(std::move(bytes));
    if (sheet) {
        checkRoundTrip(*sheet, TokenForm::Text);
        checkRoundTrip(*sheet, TokenForm::Binary);
    }
    sheet.reset();
    freeReadBuffer();
    return 0;
}
