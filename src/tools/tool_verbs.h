// The verbs of scrivan-tool. Each verb lives in its own source file and registers itself:
//   static const ToolVerbRegistrar registrar{"pack", "pack IN OUT   store a text file as a container", runPack};
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "files/files.h"
#include "files/paths.h"

namespace scrivan::tool {

// A verb gets its arguments (without the program and verb names) and returns the exit status.
using VerbFunction = int (*)(const std::vector<std::string>& args);

struct ToolVerb {
    const char* name;
    const char* usage;
    VerbFunction run;
};

std::vector<ToolVerb>& toolVerbs();

struct ToolVerbRegistrar {
    ToolVerbRegistrar(const char* name, const char* usage, VerbFunction run) {
        toolVerbs().push_back({name, usage, run});
    }
};

// Exit status for bad usage.
constexpr int ExitUsage = 2;
// Exit status of a run whose evaluations the time limit cancelled.
constexpr int ExitCancelled = 3;

// The full path of a file named on the command line (a filter, a print template): the file as
// given when it exists, else the file of that name in the source directory.
inline std::string argumentFilePath(const std::string& name) {
    std::string path = fileExists(name) || sourceDirectory().empty() ? name : sourceFilePath(name);
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(toFsPath(path), error);
    return error ? path : fromFsPath(absolute);
}

}  // namespace scrivan::tool
