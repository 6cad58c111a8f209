// The character-sheet writer: a sheet or template stored as the reader reads it back (header
// keywords first, then info, data files, associated files, definitions, dialogs, lists and the
// Window menu order), in the keyword text form or the binary token form, saved with a backup.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/file_token_writer.h"
#include "sheet/sheet_records.h"

namespace scrivan {

// The payload of the sheet in the form (before the container), or none with the reason in `error`
// when the sheet holds something the form cannot store so that it reads back the same.
std::optional<std::string> writeSheetPayload(const FileInfo& sheet, TokenForm form, std::string* error = nullptr);
// The stored bytes of the sheet (the payload in the block container).
std::optional<std::vector<uint8_t>> writeSheetBytes(const FileInfo& sheet, TokenForm form,
                                                    std::string* error = nullptr);

// The form that the setting "binary" (section "scrivan", default on) asks for.
TokenForm sheetSaveForm();

// FileInfo::flags2, never stored (beside the bits of sheet_records.h): the sheet was read from a
// file that ends without its closing "end", which may have been cut short.
constexpr int32_t SheetReadWithoutEnd = 1 << 3;

// Saves the sheet as the file in the form: the bytes are written beside it and replace it
// (saveFileWithBackup, with the backup that "MakeBackups" asks for), so a failed save leaves the old
// file whole. A sheet read without its closing "end" keeps the old file as its backup whatever the
// preference says, once. On success the modified flag is cleared and the binary flag follows the
// form. False after a message.
bool saveSheet(FileInfo& sheet, std::string_view path, TokenForm form);
// The same in the form of the setting.
bool saveSheet(FileInfo& sheet, std::string_view path);

}  // namespace scrivan
