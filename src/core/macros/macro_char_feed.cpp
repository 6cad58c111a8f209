// The macro stream as a tokenizer feed, and the stored file as its source.
#include "macros/macro_char_feed.h"

namespace scrivan {

int MacroCharFeed::peekChar() {
    if (stream_.lookaheadPos < stream_.lookaheadCount)
        return static_cast<unsigned char>(stream_.lookahead[static_cast<size_t>(stream_.lookaheadPos)]);
    int c = macroReadChar(stream_);
    if (c >= 0)
        unreadMacroChar(stream_, c);
    return c;
}

int readStoredFileMacroSource(void* reader) { return readRawChar(*static_cast<StoredFileReader*>(reader)); }

bool MacroCharFeed::describePlace(int id, std::string& file, std::string& macro) const {
    const MacroPlace* place = findMacroPlace(stream_, id);
    if (!place)
        return false;
    file = place->file;
    macro = place->macro;
    return true;
}

}  // namespace scrivan
