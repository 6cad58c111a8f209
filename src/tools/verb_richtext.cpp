// scrivan-tool richtext --to html|rtf|text [--from rtf|filter] FILE, or --details SHEET: converts RTF
// (or filter output with its formatting lines, or a sheet's details) with the project's rich-text
// readers and writers and prints the result, so that conversions can be checked from outside.
#include <cstdio>
#include <string>
#include <vector>

#include "files/paths.h"
#include "gamesystem/data_sheet_loading.h"
#include "pack_file_io.h"
#include "richtext/rtf_converter.h"
#include "richtext/rtf_reader.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_records.h"
#include "tool_verbs.h"

namespace scrivan::tool {
namespace {

// Converts one input to one output form in a single pass: the arguments are checked in full first,
// then the input is brought into memory as one string, read into an RtfConverter and written from
// it to stdout. File bytes and a sheet's details take the same path from there on. Messages go to
// stderr, so stdout carries nothing but the converted text.
struct Options {
    std::string to;
    std::string from = "rtf";
    std::string file;
    std::string sheet;
    std::string sourceDir;
};

int usage() {
    std::fprintf(stderr, "usage: scrivan-tool richtext --to html|rtf|text [--from rtf|filter] FILE\n"
                         "       scrivan-tool richtext --to html|rtf|text [--source DIR] --details SHEET\n");
    return ExitUsage;
}

// An option that lacks its value fails its own test, falls through to the last branch and is
// refused, as an unknown option or a second FILE is. A repeated option keeps its last value.
bool parseOptions(const std::vector<std::string>& args, Options& options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool hasValue = i + 1 < args.size();
        if (arg == "--to" && hasValue)
            options.to = args[++i];
        else if (arg == "--from" && hasValue)
            options.from = args[++i];
        else if (arg == "--details" && hasValue)
            options.sheet = args[++i];
        else if (arg == "--source" && hasValue)
            options.sourceDir = args[++i];
        else if (options.file.empty() && !arg.starts_with("--"))
            options.file = arg;
        else
            return false;
    }
    bool formOk = options.to == "html" || options.to == "rtf" || options.to == "text";
    bool fromOk = options.from == "rtf" || options.from == "filter";
    // Exactly one of FILE and --details must be given: with both or neither, the two empty()
    // results are equal and the usage is shown.
    bool oneInput = options.file.empty() != options.sheet.empty();
    // Details are read as RTF, so --details together with --from filter is refused.
    return formOk && fromOk && oneInput && (options.sheet.empty() || options.from == "rtf");
}

// The input text: the file's bytes, or the sheet's stored details.
std::optional<std::string> inputText(const Options& options) {
    if (options.sheet.empty()) {
        std::optional<std::vector<uint8_t>> bytes = readWholeFile(options.file);
        if (!bytes)
            return std::nullopt;
        return std::string(bytes->begin(), bytes->end());
    }
    if (!options.sourceDir.empty()) {
        setSourceDirectory(options.sourceDir);
        installGameSystemHooks();  // the sheet's data sheets are loaded from there as it is read
    }
    auto sheet = loadSheetFile(options.sheet);
    std::optional<std::string> details;
    if (sheet)
        details = sheet->details;
    else
        std::fprintf(stderr, "scrivan-tool: '%s' could not be read\n", options.sheet.c_str());
    // The sheet is released before the game systems are freed; details is a string of its own and
    // outlives both.
    sheet.reset();
    freeAllGameSystems();
    return details;
}

int runRichText(const std::vector<std::string>& args) {
    Options options;
    if (!parseOptions(args, options))
        return usage();
    std::optional<std::string> input = inputText(options);
    if (!input)
        return 1;
    RtfConverter converter;
    if (options.from == "filter") {
        converter.readFilterText(*input, nullptr);
    } else if (int result = converter.readRtf(*input); result != RtfOk) {
        const std::string& name = options.sheet.empty() ? options.file : options.sheet;
        std::fprintf(stderr, "scrivan-tool: '%s' does not read as RTF (error %d: %s)\n", name.c_str(), result,
                     rtfReadResultText(result));
        return 1;
    }
    // parseOptions has let through just three forms, so the last branch can only be "text".
    std::string output = options.to == "html" ? converter.writeHtml()
                         : options.to == "rtf" ? converter.writeRtf()
                                               : converter.takePlainText();
    std::fwrite(output.data(), 1, output.size(), stdout);
    // stdout is buffered, so a failed write may show only at the flush, whose result decides the
    // exit status.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

const ToolVerbRegistrar registrar{
    "richtext",
    "richtext --to html|rtf|text [--from rtf|filter] FILE | [--source DIR] --details SHEET   convert rich text",
    runRichText};

}  // namespace
}  // namespace scrivan::tool
