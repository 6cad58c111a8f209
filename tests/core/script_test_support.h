// What the script tests share: a clean run state with a scripted host, a folder of script files
// made for one test, and the text of the messages shown.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "item_values_test_support.h"
#include "support/scripted_host.h"

namespace scrivan::test {

// Resets the run state (position at line 1 of "test.scp", no flags, no items) and installs a
// scripted host for the test's lifetime; the source directory becomes a fresh folder.
class ScriptTestBase {
public:
    ScriptTestBase();
    ~ScriptTestBase();

    // Writes a file into the folder (made for this test) and returns its full path.
    std::string writeScript(const std::string& name, std::string_view text);
    const std::filesystem::path& folder() const { return folder_; }
    // The texts of every message shown, in order.
    std::vector<std::string> messageTexts() const;
    // The first line of the last message (the text before "\r\n\r\nFile:").
    std::string lastError() const;

    // Runs the text as a script of the sheet (no header), named "test.scp".
    int runText(FileInfo& sheet, const std::string& text, ListItem* item = nullptr);

    ScriptedHost host;

private:
    std::filesystem::path folder_;
    std::string previousSource_;
};

// The sheet of tests/fixtures/scripts/script_sheet.chr.txt, read with the item value engine.
EngineSheet loadScriptSheet();
// The text of a script variable of the sheet (its script table), a sheet variable, or "none".
std::string scriptVariable(FileInfo& sheet, const std::string& name);
std::string sheetVariable(FileInfo& sheet, const std::string& name);

// The text with every LF turned into CR LF.
std::string withCrLf(std::string_view text);

}  // namespace scrivan::test
