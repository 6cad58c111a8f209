// Include files: finding the named file beside the current file or in the source directory, and
// reading a plain macro text file.
#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/macro_internal.h"
#include "foundation/messages.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameNameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    return true;
}

// The folder part of a path: the text before its last "/", "\" or ":" (a ":" stays); the first
// character never counts as the separator. Empty when there is none.
std::string directoryPart(const std::string& path) {
    for (size_t i = path.size(); i-- > 1;) {
        char c = path[i];
        if (c == '/' || c == '\\')
            return path.substr(0, i);
        if (c == ':')
            return path.substr(0, i + 1);
    }
    return std::string();
}

// The entry of a folder with that name: the exact name, else the first one equal without case.
bool findEntry(const fs::path& folder, const std::string& name, fs::path& found) {
    std::error_code error;
    fs::path exact = folder / name;
    if (fs::exists(exact, error)) {
        found = exact;
        return true;
    }
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string entry = it->path().filename().string();
        if (sameNameNoCase(entry, name)) {
            found = folder / entry;
            return true;
        }
    }
    return false;
}

// The file that a name read from a file stands for in a folder. The name is joined to the folder as
// text, so a leading separator stays inside it; "\" and "/" both separate.
bool resolveInFolder(const std::string& folder, const std::string& name, fs::path& file) {
    fs::path current = folder.empty() ? fs::path(".") : fs::path(folder);
    size_t start = 0;
    while (start <= name.size()) {
        size_t stop = name.find_first_of("/\\", start);
        if (stop == std::string::npos)
            stop = name.size();
        std::string part = name.substr(start, stop - start);
        start = stop + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            current /= "..";
            continue;
        }
        fs::path next;
        if (!findEntry(current, part, next))
            return false;
        current = std::move(next);
    }
    std::error_code error;
    file = current;
    return fs::is_regular_file(current, error);
}

// Windows-1252 code points of the bytes 0x80 to 0x9F (undefined bytes keep their own value).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isValidUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                      : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        unsigned char second = static_cast<unsigned char>(text[i + 1]);
        unsigned char low = 0x80, high = 0xBF;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
        if (second < low || second > high)
            return false;
        for (size_t k = 2; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

std::string fromCp1252(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        char32_t code = c < 0x80 ? c : c < 0xA0 ? kCp1252High[c - 0x80] : c;
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

}  // namespace

bool readMacroTextFile(const std::string& path, std::string& text) {
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    // Read no more than the size the file reports, so that a file that never ends cannot hold the
    // reader (such files report no size).
    std::uintmax_t size = fs::file_size(path, error);
    if (error || size > MaxIncludeFileBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(static_cast<size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<size_t>(in.gcount()));
    if (!isValidUtf8(text))
        text = fromCp1252(text);
    return true;
}

namespace macro {

bool openMacroInclude(MacroStream& s) {
    int c = skipMacroSpace(s, false);
    std::string name;
    int chars = 0;
    while (!isEnd(c) && !isWhite(c)) {
        if (startsCharacter(c))
            ++chars;
        if (chars <= MaxIncludeNameChars)
            name.push_back(static_cast<char>(c));
        c = macroGetChar(s);
    }
    pushBack(s, c);
    std::string folders[2] = {directoryPart(s.currentFile), macroSourceDirectory()};
    auto include = std::make_unique<MacroInclude>();
    if (!name.empty() && chars <= MaxIncludeNameChars) {
        for (int i = 0; i < 2; ++i) {
            if (i == 1 && folders[1].empty())
                break;
            fs::path file;
            if (resolveInFolder(folders[i], name, file) && readMacroTextFile(file.string(), include->text)) {
                include->path = file.string();
                s.include = std::move(include);
                return true;
            }
        }
    }
    showMessageId(MsgIconError, StrMacroIncludeOpen, name.c_str(), s.line);
    return false;
}

void closeMacroInclude(MacroStream& s) { s.include.reset(); }

}  // namespace macro
}  // namespace scrivan
