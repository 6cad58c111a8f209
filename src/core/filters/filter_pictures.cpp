// "@writepicture": a picture field, or the bitmap a bitmap field shows, written into the output
// (binary or hexadecimal) or into a file of the run's output folder.
#include "filters/filter_pictures.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/text.h"
#include "files/files.h"
#include "files/paths.h"
#include "filters/filter_errors.h"
#include "filters/filter_run.h"
#include "filters/filter_run_internal.h"
#include "formula/expression.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// The services that "@writepicture" calls to encode a picture and to find one by name. The
// defaults can write a picture only in the format it is stored in; a host that can convert
// replaces them through setFilterPictureServices. Every run shares this one set.
FilterPictureServices theServices{encodePictureAsStored, readNamedPicture};

// The largest picture file read by name.
constexpr std::uintmax_t MaxNamedPictureBytes = 64u << 20;

uint32_t readLittle32(const std::vector<uint8_t>& bytes, size_t at) {
    // Reading past the end gives 0, so a bitmap cut short yields zero header fields instead of a
    // read outside the vector.
    if (at + 4 > bytes.size())
        return 0;
    // The top byte is widened to unsigned first, because shifting a byte of 128 or more by 24
    // would reach the sign bit of an int.
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

void appendLittle32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A packed bitmap as a ".bmp" file: the 14-byte file header, then the bitmap.
std::vector<uint8_t> bitmapFile(const std::vector<uint8_t>& dib) {
    uint32_t headerSize = readLittle32(dib, 0);
    uint32_t bitCount = dib.size() >= 16 ? static_cast<uint32_t>(dib[14] | (dib[15] << 8)) : 0;
    uint32_t compression = readLittle32(dib, 16);
    uint32_t colours = readLittle32(dib, 32);
    // A colour count of 0 stands for a full palette at 8 bits or fewer: 8 bits give 256 colours.
    // Deeper bitmaps keep 0, which means no palette.
    if (colours == 0 && bitCount <= 8)
        colours = 1u << bitCount;
    // With a 40-byte header and compression 3, three 4-byte colour masks stand between the header
    // and the palette.
    uint32_t masks = headerSize == 40 && compression == 3 ? 12 : 0;
    // This is where the pixels begin in the file. A 40-byte header with 256 colours and no masks
    // gives 14 + 40 + 1024 = 1078. The sum is made in 64 bits so that a huge colour count from the
    // header can't wrap it.
    uint64_t offset = 14ull + headerSize + masks + 4ull * colours;
    std::vector<uint8_t> file = {'B', 'M'};
    appendLittle32(file, static_cast<uint32_t>(14 + dib.size()));
    appendLittle32(file, 0);
    // The offset is held to the file's length, so a header that claims more colours than the data
    // holds can't point past the end.
    appendLittle32(file, static_cast<uint32_t>(std::min<uint64_t>(offset, 14 + dib.size())));
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

int formatOf(std::string_view name) {
    if (equalsNoCase(name, "jpg") || equalsNoCase(name, "jpeg"))
        return PictureJpeg;
    if (equalsNoCase(name, "gif"))
        return PictureGif;
    if (equalsNoCase(name, "png"))
        return PicturePng;
    if (equalsNoCase(name, "bmp") || equalsNoCase(name, "dib"))
        return PictureBmp;
    return PictureNone;
}

// Always returns false, so a caller can show the message and fail in one statement. A format that
// names fewer than three texts ignores the remaining arguments.
bool pictureError(const char* format, const std::string& a, const std::string& b = std::string(),
                  const std::string& c = std::string()) {
    showMessageBox("Error", MsgIconWarning, format, a.c_str(), b.c_str(), c.c_str());
    return false;
}

// The picture of the field: a picture field's own, or the bitmap a bitmap field's value selects.
bool fieldPicture(FilterRun& run, const std::string& reference, Picture& picture) {
    // Only the first dot separates the two names; later dots stay in the second. The caller has
    // checked that a dot is there.
    size_t dot = reference.find('.');
    DialogField* field = getDialogField(run.sheet, reference.substr(0, dot), reference.substr(dot + 1));
    if (!field)
        return pictureError("Can't find dialog field %s", reference);
    if (field->kind == FieldPicture) {
        if (!field->picture.holdsPicture())
            return pictureError("Error in writepicture: no picture found in %s.", reference);
        picture = field->picture;
        return true;
    }
    if (field->kind != FieldBitmap)
        return pictureError("Error in writepicture: %s is not a picture.", reference);
    // A bitmap field without a variable keeps 0, which selects its first bitmap.
    TypedValue value = integerValue(0);
    if (field->variable)
        readVariable(field->variable, &value, nullptr);
    int count = static_cast<int>(field->bitmapNames.size());
    // Values count from 1 and are held to the list: with three names, 0 and 1 select the first and
    // 5 selects the third. The inner max keeps the upper bound from falling below the lower one
    // when the list is empty; that case is refused just below.
    int index = std::clamp(valueToInt(value) - 1, 0, std::max(count - 1, 0));
    if (count == 0 || !theServices.namedPicture ||
        !theServices.namedPicture(run.sheet, field->bitmapNames[static_cast<size_t>(index)], picture))
        return pictureError("Error in writepicture: no picture available for %s.", reference);
    return true;
}

std::vector<std::string> splitArguments(std::string_view text) {
    std::vector<std::string> parts;
    // Only the first three commas separate arguments. Whatever follows the third is one file name
    // expression, so it may hold commas itself: "a.b, png, binary, f(x, y)" gives four parts, the
    // last being "f(x, y)".
    while (parts.size() < 3) {
        size_t comma = text.find(',');
        parts.emplace_back(trimBlanks(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            return parts;
        text.remove_prefix(comma + 1);
    }
    parts.emplace_back(trimBlanks(text));
    return parts;
}

bool hasPictureExtension(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    std::string_view extension = name.substr(dot);
    for (std::string_view kind : {".png", ".jpg", ".jpeg", ".gif", ".bmp"})
        if (equalsNoCase(extension, kind))
            return true;
    return false;
}

// Why the file at the path may not be replaced by a picture, or empty: it is the sheet being
// filtered, or an existing file that is no picture.
std::string replacementRefusal(const FilterRun& run, const std::string& path) {
    namespace fs = std::filesystem;
    fs::path target = locateFile(path);
    std::error_code error;
    // A file that doesn't exist yet replaces nothing, so there is no reason to refuse it.
    if (!fs::exists(target, error))
        return std::string();
    // The files themselves are compared, not their spellings, so the sheet is recognised through a
    // different path to it as well.
    if (run.sheet && !run.sheet->path.empty() && fs::equivalent(target, locateFile(run.sheet->path.view()), error))
        return "is the sheet being filtered";
    std::ifstream in(target, std::ios::binary);
    // 64 bytes are enough for every test in pictureFromFileBytes: the longest, for a bitmap, needs
    // more than 54.
    std::vector<uint8_t> head(64);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // Cut to what was read, or the zero bytes after a short file would count towards its length.
    head.resize(static_cast<size_t>(in.gcount()));
    Picture probe;
    if (!fs::is_regular_file(target, error) || pictureFromFileBytes(std::move(head), probe) == PictureNone)
        return "is a file that holds no picture";
    return std::string();
}

// The file name of the expression: a text naming a picture file in the output folder, which may
// replace only a picture. Empty after a message.
std::string pictureFileName(FilterRun& run, const std::string& expression, bool hex) {
    // The name is evaluated as an expression and then checked step by step; each refusal shows its
    // own message and returns an empty text, which the caller takes as failure.
    TypedValue value;
    if (parseExp(run.table, expression, &value) != 0) {
        pictureError("Error in writepicture file name: %s.", getExpressionError());
        return std::string();
    }
    if (value.type != TypeString) {
        pictureError("File name in writepicture must be a string.", std::string());
        return std::string();
    }
    if (hex) {
        pictureError("Error in writepicture: cannot write hex into a file.", std::string());
        return std::string();
    }
    std::string name(textOf(value));
    if (!isPlainFileName(name)) {
        pictureError("Error in writepicture: %s is not a plain file name.", name);
        return std::string();
    }
    if (!hasPictureExtension(name)) {
        pictureError("Error in writepicture: %s is not the name of a picture file (.png, .jpg, .jpeg, .gif or .bmp).",
                     name);
        return std::string();
    }
    const std::string& folder = filterOutputFolder();
    // Without an output folder the bare name is used as the path.
    std::string path = folder.empty() ? name : fromFsPath(toFsPath(folder) / toFsPath(name));
    if (std::string why = replacementRefusal(run, path); !why.empty()) {
        pictureError("Error in writepicture: %s %s; it is not replaced.", name, why);
        return std::string();
    }
    return path;
}

}  // namespace

FilterPictureServices setFilterPictureServices(const FilterPictureServices& services) {
    FilterPictureServices previous = theServices;
    theServices = services;
    return previous;
}

const FilterPictureServices& filterPictureServices() { return theServices; }

int storedPictureKind(const Picture& picture) {
    // A recorded kind is trusted as it stands; the bytes are looked at only when a picture is held
    // but its kind is not set.
    if (picture.kind != PictureNone || !picture.holdsPicture())
        return picture.kind;
    Picture probe;
    // A bitmap found here would have a file header, which stored bitmaps lack, so that answer is
    // not accepted. Such bytes fail the header size test below too, since they begin with "BM".
    if (int kind = pictureFromFileBytes(picture.raw, probe); kind != PictureNone && kind != PictureBmp)
        return kind;
    // A stored bitmap has no file header: it begins with the size of its own header.
    switch (readLittle32(picture.raw, 0)) {
    case 12: case 40: case 52: case 56: case 108: case 124: return PictureBmp;
    default: return PictureNone;
    }
}

bool encodePictureAsStored(const Picture& picture, int format, std::vector<uint8_t>& bytes, std::string& error) {
    // This default never converts: a stored PNG asked for as "png" is passed on, and asked for as
    // "jpg" it is refused with the error text set.
    if (!picture.holdsPicture() || storedPictureKind(picture) != format) {
        error = "Converting a picture to another format needs the program's imaging services.";
        return false;
    }
    // Other formats are stored as whole files; a bitmap is stored without its file header and gets
    // it back here.
    bytes = format == PictureBmp ? bitmapFile(picture.raw) : picture.raw;
    return true;
}

// The kind is told by the first bytes, never by a file name. The picture is left untouched when
// they match no known format; otherwise it is emptied and takes over the bytes.
int pictureFromFileBytes(std::vector<uint8_t> bytes, Picture& picture) {
    auto startsWith = [&](std::string_view mark) {
        // The mark is compared as unsigned bytes, because a plain char may be signed and 0x89 or
        // 0xff would then not match.
        return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin(),
                                                         [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
    };
    int kind = PictureNone;
    if (startsWith("\x89PNG\r\n\x1a\n"))
        kind = PicturePng;
    else if (startsWith("\xff\xd8\xff"))
        kind = PictureJpeg;
    else if (startsWith("GIF87a") || startsWith("GIF89a"))
        kind = PictureGif;
    else if (startsWith("BM") && bytes.size() > 14 + 40)
        kind = PictureBmp;
    if (kind == PictureNone)
        return kind;
    // The 14-byte file header is dropped to give the stored form, which bitmapFile turns back into
    // a file.
    if (kind == PictureBmp)
        bytes.erase(bytes.begin(), bytes.begin() + 14);
    picture = Picture{};
    picture.kind = kind;
    picture.raw = std::move(bytes);
    return kind;
}

bool readNamedPicture(FileInfo* sheet, std::string_view name, Picture& picture) {
    std::string fileName(name);
    // After "$" the rest of the name is an expression, worked out with the sheet's symbols, or
    // with no symbol table when there is no sheet. Its value as text becomes the file name.
    if (fileName.starts_with('$')) {
        TypedValue value;
        if (parseExp(sheet ? sheet->symbolTable : nullptr, std::string_view(fileName).substr(1), &value) != 0)
            return false;
        fileName = utf8Cut(valueToText(value), MaxPathChars);
    }
    // A name from a data file or a sheet's value: a picture inside the source directory only.
    std::optional<std::string> named = dataFilePath(fileName, {sourceDirectory()}, true);
    if (!named)
        return false;
    std::filesystem::path path = toFsPath(*named);
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    // The size is checked before reading, so a file over 64 MiB (67,108,864 bytes) is refused
    // without being loaded.
    if (error || size > MaxNamedPictureBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened leaves the stream in neither state, so it fails here rather
    // than passing as empty bytes.
    return in.good() || in.eof() ? pictureFromFileBytes(std::move(bytes), picture) != PictureNone : false;
}

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    // Separators and colons are refused so that the name can't lead out of the output folder or
    // name a drive, and a zero byte because system calls would end the name there.
    return name.find_first_of("/\\:") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// The arguments are a field reference, a format, "hex" or "binary", and optionally a file name
// expression. Everything is checked and the whole picture is encoded before a byte goes to the
// output or a file, so a failure up to then leaves both unchanged.
bool runWritePicture(FilterRun& run, std::string_view argument) {
    std::vector<std::string> parts = splitArguments(cutAtLineEnd(argument));
    if (parts.size() < 3 || parts[0].find('.') == std::string::npos)
        return pictureError("Error in writepicture command.", std::string());
    const std::string& reference = parts[0];
    Picture picture;
    if (!fieldPicture(run, reference, picture))
        return false;
    int format = formatOf(parts[1]);
    if (format == PictureNone)
        return pictureError("Error in writepicture: Unknown picture format: %s.", parts[1]);
    bool hex = equalsNoCase(parts[2], "hex");
    if (!hex && !equalsNoCase(parts[2], "binary"))
        return pictureError("Error in writepicture: Unknown picture type: %s.", parts[2]);
    // An empty fourth argument counts as none, and the picture goes into the output.
    bool toFile = parts.size() > 3 && !parts[3].empty();
    std::string path = toFile ? pictureFileName(run, parts[3], hex) : std::string();
    // pictureFileName has already shown its message, so none is added here.
    if (toFile && path.empty())
        return false;
    std::vector<uint8_t> bytes;
    std::string error;
    // The file message takes three texts and the other only two, so without a file the error moves
    // to second place and the third argument goes unused.
    if (!theServices.encode || !theServices.encode(picture, format, bytes, error))
        return pictureError(toFile ? "Error in writepicture writing %s to %s.\r\n\r\n%s"
                                   : "Error in writepicture: unable to render %s.\r\n\r\n%s",
                            reference, toFile ? path : error, error);
    if (toFile) {
        std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return saveFileWithBackup(path, data) ||
               pictureError("Error in writepicture writing %s to %s.\r\n\r\n%s", reference, path,
                            "The file could not be written.");
    }
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(hex ? bytes.size() * 2 : bytes.size());
    for (uint8_t byte : bytes) {
        // In hex each byte becomes two lowercase digits, high half first: 74 (0x4A) is written as
        // "4a".
        if (hex) {
            text.push_back(Digits[byte >> 4]);
            text.push_back(Digits[byte & 15]);
        } else {
            text.push_back(static_cast<char>(byte));
        }
    }
    emitRaw(run, text);
    return true;
}

}  // namespace scrivan
