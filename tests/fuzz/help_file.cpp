// Fuzz target of the help-file keyword reader. Input: the file's bytes. Opening and looking up
// keywords (taken from the input itself and a few fixed ones) never crashes or hangs, and a
// keyword's topic count is -1 or a 16-bit count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/help_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 16))
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    scrivan::HelpFile file;
    if (!file.openBytes(bytes)) {
        if (file.findKeyword("a") != -1)
            std::abort();
        return 0;
    }
    std::string fromInput = bytes.substr(size / 2, 12);
    for (const std::string& key : {std::string("a"), std::string("Tutorial"), std::string("zzzz"), fromInput}) {
        int topics = file.findKeyword(key);
        if (topics < -1 || topics > 0xFFFF || topics != file.findKeyword(key))
            std::abort();
    }
    return 0;
}
