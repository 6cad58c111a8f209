// Fuzz target of the text-file reader and writer. Input: a byte that places an edit, then the file.
// Read, the text written back unchanged is the file's bytes; with a letter typed where the first
// byte says, it is written in every encoding but the 8-bit code pages (which may lack the letter).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/text.h"
#include "files/code_pages.h"
#include "files/text_file_form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace scrivan;
    if (size < 1 || size > (1 << 16))
        return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    DecodedTextFile read = decodeTextFileForm(bytes);
    std::string text = editorText(read);
    if (encodeEditedTextFile(text, read.form, read, bytes) != std::optional<std::string>(std::string(bytes)))
        std::abort();
    size_t at = utf8Offset(text, data[0] * utf8Length(text) / 255);
    text.insert(at, "\xC5\x81");
    std::optional<std::string> edited = encodeEditedTextFile(text, read.form, read, bytes);
    if (!edited && !isSingleByteEncoding(read.form.encoding))
        std::abort();
    return 0;
}
