// The script tests' shared base.
#include "script_test_support.h"

#include <atomic>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "files/paths.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "script/run_state.h"
#include "script/script_runs.h"
#include "script/script_services.h"
#include "sheet/sheet_records.h"

namespace scrivan::test {

// Gives each test a temporary folder of its own as the source directory and a fresh run state;
// when the fixture ends, the old directory is restored and the state is reset again. A test runs
// script text through runText, then reads the outcome from the sheet's variables and the host's
// recorded messages. The run state and source directory are reached through free functions, not
// held by the object, so two fixtures must not be alive at once.
ScriptTestBase::ScriptTestBase() {
    static std::atomic<int> counter{0};
    // The process id keeps test programs running side by side apart, and the counter separates the
    // fixtures within one process.
    folder_ = std::filesystem::temp_directory_path() /
              ("scrivan_script_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // A process id can come round again, so a folder left by an earlier run is emptied first.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    installScriptServices();
    previousSource_ = sourceDirectory();
    setSourceDirectory(folder_.string());
    ScriptRunState& run = runState();
    run = ScriptRunState();
    run.position.fileName = internScriptName("test.scp");
}

ScriptTestBase::~ScriptTestBase() {
    runState() = ScriptRunState();
    setSourceDirectory(previousSource_);
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
}

std::string ScriptTestBase::writeScript(const std::string& name, std::string_view text) {
    std::filesystem::path path = folder_ / name;
    // The name may hold subfolders, as in "sub/a.scp".
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps LF and CR LF exactly as the test wrote them.
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return path.string();
}

std::vector<std::string> ScriptTestBase::messageTexts() const {
    std::vector<std::string> texts;
    for (const MessageRequest& message : host.messages)
        texts.push_back(message.text);
    return texts;
}

std::string ScriptTestBase::lastError() const {
    std::string text = host.lastText();
    // A message without this suffix is returned whole.
    size_t suffix = text.find("\r\n\r\nFile:");
    return suffix == std::string::npos ? text : text.substr(0, suffix);
}

int ScriptTestBase::runText(FileInfo& sheet, const std::string& text, ListItem* item) {
    return runSheetScript(&sheet, item, "test.scp", text);
}

EngineSheet loadScriptSheet() {
    std::ifstream file(std::filesystem::path(SCRIVAN_FIXTURES) / "scripts" / "script_sheet.chr.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return readEngineSheet(text);
}

namespace {
std::string variableText(SymbolTable* table, const std::string& name) {
    // A missing table and an unknown name both read as "none".
    Symbol* symbol = table ? findSymbol(table, name) : nullptr;
    if (!symbol)
        return "none";
    if (symbol->kind == KindArray)
        return "array";
    return valueToText(symbol->value);
}
}  // namespace

std::string scriptVariable(FileInfo& sheet, const std::string& name) {
    return variableText(sheet.scriptSymbolTable, name);
}

std::string sheetVariable(FileInfo& sheet, const std::string& name) { return variableText(sheet.symbolTable, name); }

std::string withCrLf(std::string_view text) {
    std::string out;
    for (char c : text) {
        // A CR already present is not noticed: "a\r\n" would become "a\r\r\n", so pass LF text.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

}  // namespace scrivan::test
