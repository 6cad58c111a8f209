// External converters: reading the ".csx" descriptions and matching file names to them.
#include "script/converters.h"

#include "base/text.h"
#include "files/files.h"
#include "files/profile_file.h"

namespace scrivan {
namespace {

constexpr std::string_view Section = "Conversion";
constexpr size_t MaxValueBytes = 255;

// The one list that scanning fills and the lookups read. References and pointers into it, as
// converters() and findConverter give out, hold only until the next scan or freeConverters.
std::vector<Converter>& chain() {
    static std::vector<Converter> list;
    return list;
}

// The part from the last "."; empty when there is none.
std::string_view extensionPart(std::string_view name) {
    // The dot stays in the result: "a.tar.gz" gives ".gz". It is a view into the name, which has
    // to outlive it.
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

bool readConverter(const ProfileFile& file, Converter& converter) {
    auto read = [&](std::string_view key) { return file.text(Section, key, "", MaxValueBytes); };
    converter.extension = read("Extension");
    converter.application = read("Application");
    converter.description = read("Description");
    converter.templateName = read("Template");
    converter.script = read("Script");
    // Template and script may be empty; the converter is filled in even when the result is false.
    return !converter.extension.empty() && !converter.application.empty() && !converter.description.empty();
}

}  // namespace

// Checks the text alone; whether the script and the program exist is tested only by
// scanConverters.
bool parseConverter(std::string_view text, Converter& converter) {
    return readConverter(ProfileFile::parse(text), converter);
}

void scanConverters() {
    // Emptied first, so a second scan does not list each converter twice.
    freeConverters();
    for (const FoundFile& found : findFiles(sourcePatternPath("*.csx"), false)) {
        if (found.isFolder)
            continue;
        std::optional<ProfileFile> file = ProfileFile::load(sourceDirectoryFile(found.name));
        Converter converter;
        if (!file || !readConverter(*file, converter))
            continue;
        // A script that is named has to exist, while an empty name passes.
        if (!converter.script.empty() && !isRegularFile(sourceDirectoryFile(converter.script)))
            continue;
        if (isRegularFile(converterProgramPath(converter)))
            chain().push_back(std::move(converter));
    }
}

void freeConverters() { chain().clear(); }

const std::vector<Converter>& converters() { return chain(); }

const Converter* findConverter(std::string_view fileName) {
    // Kept in a local because extension is a view into it.
    std::string name = fileNameOfPath(fileName);
    std::string_view extension = extensionPart(name);
    if (extension.empty())
        return nullptr;
    // With two converters for one extension, the first in the list is taken.
    for (const Converter& converter : chain())
        if (equalsNoCase(extensionPart(converter.extension), extension))
            return &converter;
    return nullptr;
}

std::vector<std::string> converterOpenFilters() {
    std::vector<std::string> filters;
    // The filters keep the order of converters(), so an index into one fits the other.
    for (const Converter& converter : chain())
        filters.push_back(converter.description + " (" + converter.extension + ")");
    return filters;
}

std::string converterProgramPath(const Converter& converter) {
    return sourceDirectoryFile(converter.application);
}

}  // namespace scrivan
