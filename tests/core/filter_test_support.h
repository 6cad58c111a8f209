// What the filter tests share: a folder of their own, files written into it, and a file's bytes.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "item_values_test_support.h"

namespace scrivan::test {

// The bytes that stand for the portrait of the filter fixture sheet: a PNG signature and a chunk.
inline std::string fixturePortrait() { return std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDRsmall", 21); }

// The filter fixture sheet of that name (text with a "@PORTRAIT@" marker, so not one of the
// fixtures the round-trip test reads), read with the item value engine, its portrait embedded.
EngineSheet readFilterSheet(const std::string& name = "party.chr.in");

// A fresh folder below the system's temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "scrivan-filters") {
        std::random_device random;
        root_ = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(random()));
        std::filesystem::create_directories(root_);
    }
    ~TempFolder() {
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::string at(const std::string& name) const { return (root_ / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::filesystem::path path = root_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

private:
    std::filesystem::path root_;
};

inline std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace scrivan::test
