// The macro processor as the character feed of a stored file's text form, and the stored file as the
// macro processor's source.
#pragma once

#include "format/stored_file_reader.h"
#include "macros/macro_processor.h"

namespace scrivan {

// Expanded characters of a macro stream for the tokenizer. Install it as the reader's macroFeed
// while the macro processor is active, so that the line ends the block reader counts advance the
// stream's line.
class MacroCharFeed final : public TextCharFeed {
public:
    explicit MacroCharFeed(MacroStream& stream) : stream_(stream) {}
    int readChar() override { return macroReadChar(stream_); }
    int peekChar() override;
    // An include file's text stands on its own line, an expansion on the line of its call.
    int lineNumber() const override { return macroCharLine(stream_); }
    int mainLineNumber() const override { return macroCharMainLine(stream_); }
    int placeId() const override { return macroCharPlace(stream_); }
    bool describePlace(int id, std::string& file, std::string& macro) const override;
    void countLineEnd() override { ++stream_.line; }
    bool failed() const override { return stream_.failed; }

private:
    MacroStream& stream_;
};

// A macro source over a stored file's payload bytes (the data is the StoredFileReader).
int readStoredFileMacroSource(void* reader);

}  // namespace scrivan
