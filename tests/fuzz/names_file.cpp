// Fuzz target of the names-file reader. Input: the file's bytes. A file that reads must hold only
// what its header and the file allow: the table of its count, names carrying indices within the
// table, UTF-8 texts; and the finder's matching, information and search must run over it. A file
// that fails shows one message and leaves nothing read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "base/host.h"
#include "base/message_style.h"
#include "base/text.h"
#include "media/name_finder.h"
#include "media/names_file.h"

namespace {

namespace fs = std::filesystem;
using namespace scrivan;

constexpr size_t MaxInputBytes = 1 << 16;

class SilentHost final : public Host {
public:
    // Counts the dialogs so that the entry point can tell a silent read from one that reported a
    // failure; system message boxes are not counted.
    int runMessageDialog(const MessageRequest&) override {
        ++messages;
        return ResultOk;
    }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
    int messages = 0;
};

// Built once as a static of the entry point, so all runs of a process share one host and rewrite
// one file in the same folder.
struct Setup {
    SilentHost host;
    fs::path dir;
    std::string path;

    Setup() {
        setHost(&host);
        std::random_device random;
        std::error_code error;
        // create_directory returns false for a folder that already exists, so the loop draws
        // another number until the folder is new and the destructor removes only what this process
        // made.
        do
            dir = fs::temp_directory_path() / ("scrivan_fuzz_names_" + std::to_string(random()));
        while (!fs::create_directory(dir, error));
        path = (dir / "fuzz.nam").string();
    }
    ~Setup() {
        // The overload taking an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code error;
        fs::remove_all(dir, error);
    }
};

void check(const NamesFile& names, const uint8_t* data, size_t size) {
    if (!names.loaded || names.attributes.size() != static_cast<size_t>(names.header.attributeCount))
        std::abort();
    // Lengths count characters, not bytes, so accented text may take more bytes than the limit and
    // still pass.
    for (const std::string& attribute : names.attributes)
        if (!isValidUtf8(attribute) || utf8Length(attribute) > NamesAttributeEntrySize)
            std::abort();
    if (names.notes && (!isValidUtf8(*names.notes) || utf8Length(*names.notes) > size))
        std::abort();
    for (int index : primaryAttributes(names))
        if (index < 1 || index > names.header.primaryCount)
            std::abort();
    // Index 0 belongs to neither group. With 10 table entries and a primary count of 4, primary
    // indices lie in 1 to 4 and secondary ones in 5 to 9.
    for (int index : secondaryAttributes(names))
        if (index <= names.header.primaryCount || static_cast<size_t>(index) >= names.attributes.size())
            std::abort();
    std::vector<std::string_view> rows;
    for (const NameRecord& record : names.names) {
        if (record.name.empty() || !isValidUtf8(record.name) || !isValidUtf8(record.information))
            std::abort();
        for (uint8_t index : record.attributes)
            if (index < 1 || index >= names.attributes.size())
                std::abort();
        if (utf8Length(nameInformation(names, record)) > 255)
            std::abort();
        rows.push_back(record.name);
    }
    // Selections taken from the first bytes of the file.
    AttributeSet primary, secondary;
    // Even positions feed the primary set and odd ones the secondary: bytes 3, 7, 5, 9 select
    // primary 3 and 5, secondary 7 and 9.
    for (size_t i = 0; i < size && i < 8; ++i)
        (i % 2 ? secondary : primary).set(data[i]);
    std::vector<size_t> matches = matchNames(names, primary, secondary);
    // Two empty selections must filter nothing out.
    if (matches.size() > names.names.size() || matchNames(names, {}, {}).size() != names.names.size())
        std::abort();
    // The added 1 avoids a modulo by zero when there are no names and lets the start fall one past
    // the last row: with 3 rows, a first byte of 7 gives 7 % 4 = 3.
    size_t row = nextRowStartingWith(rows, size > 0 ? data[0] % (rows.size() + 1) : 0, size > 1 ? data[1] : 'a');
    if (row != std::string_view::npos && row >= rows.size())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size > MaxInputBytes)
        return 0;
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the reader opens it.
    std::ofstream(setup.path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    NamesFile names;
    // The host outlives the run, so the count of the previous input must be cleared before
    // reading.
    setup.host.messages = 0;
    if (readNamesFile(setup.path, names)) {
        if (setup.host.messages != 0)
            std::abort();
        check(names, data, size);
    } else if (setup.host.messages != 1 || names.loaded || !names.names.empty() || !names.attributes.empty() ||
               names.notes) {
        std::abort();
    }
    return 0;
}
