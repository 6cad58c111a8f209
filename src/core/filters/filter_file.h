// Reading ".flt" text filters: the whole filter (header commands, translations, body) and the
// header facts the data-file catalogue lists.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "filters/filter_record.h"

namespace scrivan {

struct FileInfo;
struct FileHeader;

// A file line longer than this is read as several lines.
constexpr size_t MaxFilterLineChars = 1023;
// The lines that the catalogue's header reader looks at.
constexpr size_t MaxFilterHeaderLineChars = 511;

// Reads the filter file into the record (emptied first). With expandMacros the text is read through
// the macro processor; without it, as stored (so that a rewrite keeps its macro text). With a sheet,
// "@gamesystem" and "@sheettype" must match it. True on success; on failure, after one message, the
// record is empty. LF-only line ends read as CR LF.
bool loadFilter(FileInfo* sheet, std::string_view path, Filter& filter, bool expandMacros);
// Reads a filter from text held in memory, as loadFilter reads the text of a file.
bool loadFilterText(FileInfo* sheet, std::string_view text, std::string_view path, Filter& filter,
                    bool expandMacros);
// Empties the body, the translations, the description, the sort expression and the kept lines.
void freeFilter(Filter& filter);

// The game system (cut to size - 1 bytes) and description named by the file's "@gamesystem" and
// "@description" lines, read through the macro processor. True when it names either.
bool readFilterHeader(const std::string& path, std::string* gameSystem, size_t size, FileHeader* header);

// Lets the sheet reader's getFileKind (and with it the catalogue) recognise filters.
void installFilterHooks();

}  // namespace scrivan
