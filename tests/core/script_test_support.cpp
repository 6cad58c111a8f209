// The script tests' shared base.
#include "script_test_support.h"

#include <atomic>
#include <fstream>

#include <unistd.h>

#include "files/paths.h"
#include "script/run_state.h"

namespace scrivan::test {

ScriptTestBase::ScriptTestBase() {
    static std::atomic<int> counter{0};
    folder_ = std::filesystem::temp_directory_path() /
              ("scrivan_script_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    previousSource_ = sourceDirectory();
    setSourceDirectory(folder_.string());
    ScriptRunState& run = runState();
    run = ScriptRunState();
    run.position.fileName = internScriptName("test.scp");
}

ScriptTestBase::~ScriptTestBase() {
    runState() = ScriptRunState();
    setSourceDirectory(previousSource_);
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
}

std::string ScriptTestBase::writeScript(const std::string& name, std::string_view text) {
    std::filesystem::path path = folder_ / name;
    std::filesystem::create_directories(path.parent_path());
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
    size_t suffix = text.find("\r\n\r\nFile:");
    return suffix == std::string::npos ? text : text.substr(0, suffix);
}

std::string withCrLf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

}  // namespace scrivan::test
