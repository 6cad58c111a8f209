// Fuzz target of the picture description (".pdsc") reader. Input: the file's bytes. Whatever reads
// answers queries with entries of the database, best first; and the text the writer makes of it
// reads back into the same pictures with the same keywords.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "base/host.h"
#include "base/message_style.h"
#include "media/picture_keywords.h"

namespace {

namespace fs = std::filesystem;
using namespace scrivan;

// The limit counts the whole input, and one of exactly 16384 bytes still runs.
constexpr size_t MaxInputBytes = 1 << 14;

class SilentHost final : public Host {
public:
    int runMessageDialog(const MessageRequest&) override { return ResultOk; }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
};

// One instance serves the whole process: its host must outlive every read, since setHost keeps
// only a pointer, and its directory goes when the process exits normally.
struct Setup {
    SilentHost host;
    fs::path dir;
    Setup() {
        setHost(&host);
        std::random_device random;
        std::error_code error;
        // create_directory returns false for a directory that already exists, so the loop ends
        // only with one this process made itself, and parallel jobs never share files.
        do
            dir = fs::temp_directory_path() / ("scrivan_fuzz_pdsc_" + std::to_string(random()));
        while (!fs::create_directory(dir, error));
    }
    ~Setup() {
        std::error_code error;
        fs::remove_all(dir, error);
    }
    std::string write(const char* name, const std::string& bytes) {
        std::string path = (dir / name).string();
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the reader gets the path.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
};

void checkQuery(PictureKeywordDb& db, std::string_view text, bool allWords) {
    std::vector<PictureEntry*> found = db.query(text, allWords);
    if (found.size() > db.entries().size())
        std::abort();
    // An entry's index must lead back to the same object in entries(). The range is tested first,
    // which keeps the lookup inside the list.
    for (PictureEntry* entry : found)
        if (!entry || entry->index < 0 || static_cast<size_t>(entry->index) >= db.entries().size() ||
            db.entries()[static_cast<size_t>(entry->index)].get() != entry)
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size > MaxInputBytes)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    PictureKeywordDb db;
    std::string error;
    bool read = db.readDescriptionFile(setup.write("fuzz.pdsc", bytes), error);
    // A failed read must give a message and a good one none; either way the database lists the one
    // file.
    if (read != error.empty() || db.files().size() != 1)
        std::abort();
    // Even-numbered words ask with allWords off and odd ones with it on, so one query a word
    // covers both ways.
    for (size_t i = 0; i < db.wordCount(); ++i)
        checkQuery(db, db.word(static_cast<int>(i)).text, i % 2 == 1);
    checkQuery(db, bytes.substr(0, 64), false);
    checkQuery(db, bytes.substr(0, 64), true);
    checkQuery(db, "", false);
    if (!read)
        return 0;
    PictureKeywordDb again;
    std::string text = db.descriptionFileText(*db.files().front());
    // Equal counts are required before the loop below, which uses one index for both databases.
    if (!again.readDescriptionFile(setup.write("again.pdsc", text), error) ||
        again.entries().size() != db.entries().size())
        std::abort();
    for (size_t i = 0; i < db.entries().size(); ++i)
        if (again.entries()[i]->name != db.entries()[i]->name ||
            again.entries()[i]->keywordsText(again) != db.entries()[i]->keywordsText(db))
            std::abort();
    return 0;
}
