// scrivan-tool filter [--source DIR] [--blank] [--out FILE] FILTER SHEET...: runs a text filter over
// sheets as writing a filtered file does (formatting lines dropped); several sheets run as multiple
// filtering does, in the order of the filter's sort expression. The output goes to FILE (replaced
// whole) or to standard output, RTF with its characters outside ASCII escaped; messages go to
// standard error, and any failure exits non-zero.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "core_services.h"
#include "files/files.h"
#include "files/paths.h"
#include "filters/filter_file.h"
#include "filters/filter_run.h"
#include "filters/multiple_filter.h"
#include "filters/output_files.h"
#include "filters/rtf_output.h"
#include "gamesystem/data_sheet_loading.h"
#include "sheet/records.h"
#include "sheet/sheet_reader.h"
#include "tool_verbs.h"

namespace scrivan::tool {
namespace {

struct Arguments {
    std::string source;
    bool blank = false;
    std::optional<std::string> out;
    std::string filter;
    std::vector<std::string> sheets;
};

int usage() {
    std::fprintf(stderr, "usage: scrivan-tool filter [--source DIR] [--blank] [--out FILE] FILTER SHEET...\n");
    return ExitUsage;
}

bool parseArguments(const std::vector<std::string>& args, Arguments& parsed) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if ((arg == "--source" || arg == "--out") && i + 1 < args.size())
            (arg == "--source" ? parsed.source : parsed.out.emplace()) = args[++i];
        else if (arg == "--blank")
            parsed.blank = true;
        else if (arg.starts_with("--"))
            return false;
        else if (parsed.filter.empty())
            parsed.filter = arg;
        else
            parsed.sheets.push_back(arg);
    }
    return !parsed.filter.empty() && !parsed.sheets.empty();
}

bool writeText(const std::optional<std::string>& out, const std::string& text) {
    if (!out)
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    if (writeOutputFile(*out, text, false) == OutputWrite::Written)
        return true;
    std::fprintf(stderr, "scrivan-tool filter: cannot write %s\n", out->c_str());
    return false;
}

// The filter's full path: the file as given, or the file of that name in the source directory.
std::string filterPath(const std::string& filter) { return argumentFilePath(filter); }

int filterOneSheet(const Arguments& args) {
    auto sheet = loadSheetFile(locateFile(args.sheets[0]));
    if (!sheet) {
        std::fprintf(stderr, "scrivan-tool filter: '%s' could not be read\n", args.sheets[0].c_str());
        return 1;
    }
    Filter filter;
    if (!loadFilter(sheet.get(), filterPath(args.filter), filter, true))
        return 1;
    // Pictures the filter writes go beside the output file (into the current folder for standard output).
    setFilterOutputFolder(args.out ? getDirectoryPart(*args.out) : std::string());
    std::optional<std::string> output = runFilter(sheet.get(), filter, true);
    if (!output)
        return 1;
    return writeText(args.out, filterOutputAsWritten(filter, args.out.value_or(""), std::move(*output))) ? 0 : 1;
}

// Multiple filtering into the output file or standard output.
class ToolFilterHost final : public MultipleFilterHost {
public:
    explicit ToolFilterHost(const std::optional<std::string>& out) : out_(out) {}
    bool canWriteOutput(const std::string& path, bool append) override {
        return !out_ || MultipleFilterHost::canWriteOutput(path, append);
    }
    bool writeOutput(const std::string&, bool, std::string_view text) override {
        written_ = writeText(out_, std::string(text));
        return written_;
    }
    bool written() const { return written_; }

private:
    const std::optional<std::string>& out_;
    bool written_ = false;
};

int filterSeveralSheets(const Arguments& args) {
    MultipleFilterOptions options;
    options.mode = MultiSingleFile;
    options.filterName = filterPath(args.filter);
    options.outputPath = args.out.value_or("(standard output)");
    ToolFilterHost host(args.out);
    MultipleFilterResult result = runMultipleFilterJob(options, args.sheets, host);
    bool everyFile = true;
    for (bool processed : result.processed)
        everyFile = everyFile && processed;
    return result.ran && !result.stopped && everyFile && host.written() ? 0 : 1;
}

int runFilterVerb(const std::vector<std::string>& argv) {
    Arguments args;
    if (!parseArguments(argv, args))
        return usage();
    if (!args.source.empty()) {
        setSourceDirectory(args.source);
        installGameSystemHooks();  // the sheets' data sheets are loaded from there as they are read
    }
    installCoreServices();
    setBlankSheet(args.blank);
    // A run past the tool's --time-limit is stopped by its host's cancel poll: a runaway "@while"
    // ends with "Filter canceled by user.", a runaway formula is asked to abort.
    int status = args.sheets.size() == 1 ? filterOneSheet(args) : filterSeveralSheets(args);
    setBlankSheet(false);
    freeAllGameSystems();
    return status;
}

const ToolVerbRegistrar registrar{
    "filter",
    "filter [--source DIR] [--blank] [--out FILE] FILTER SHEET...   run a text filter over sheets (several: as "
    "multiple filtering does)",
    runFilterVerb};

}  // namespace
}  // namespace scrivan::tool
