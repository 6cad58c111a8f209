// scrivan-tool prt pack TEXT OUT | prt text PRT: packs the text form of a print template into a
// ".prt" file (checked with the template reader before it is saved), or prints a ".prt" file in
// the text form. "file" payloads are read relative to the text's folder.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pack_file_io.h"
#include "print/template_reader.h"
#include "print/template_text.h"
#include "tool_verbs.h"

namespace scrivan::tool {
namespace {

int usage() {
    std::fprintf(stderr, "usage: scrivan-tool prt pack TEXT OUT\n       scrivan-tool prt text PRT\n");
    return ExitUsage;
}

int pack(const std::string& input, const std::string& output) {
    std::optional<std::vector<uint8_t>> text = readWholeFile(input);
    if (!text)
        return 1;
    std::filesystem::path folder = std::filesystem::path(input).parent_path();
    TemplateFileLoader loader = [&](const std::string& name) { return readWholeFile(folder / name); };
    std::string error;
    std::optional<std::vector<uint8_t>> bytes =
        templateTextToBytes(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), loader, error);
    if (!bytes) {
        std::fprintf(stderr, "scrivan-tool: %s: %s\n", input.c_str(), error.c_str());
        return 1;
    }
    if (!readPrintTemplate(*bytes, input))
        return 1;  // the reader has said why
    return replaceFile(output, *bytes) ? 0 : 1;
}

int showText(const std::string& input) {
    std::optional<std::vector<uint8_t>> bytes = readWholeFile(input);
    if (!bytes)
        return 1;
    std::string error;
    std::optional<std::string> text = templateBytesToText(*bytes, error);
    if (!text) {
        std::fprintf(stderr, "scrivan-tool: %s: %s\n", input.c_str(), error.c_str());
        return 1;
    }
    std::fwrite(text->data(), 1, text->size(), stdout);
    return 0;
}

int runPrt(const std::vector<std::string>& args) {
    if (args.size() == 3 && args[0] == "pack")
        return pack(args[1], args[2]);
    if (args.size() == 2 && args[0] == "text")
        return showText(args[1]);
    return usage();
}

const ToolVerbRegistrar registrar{"prt", "prt pack TEXT OUT | prt text PRT   print templates and their text form",
                                  runPrt};

}  // namespace
}  // namespace scrivan::tool
