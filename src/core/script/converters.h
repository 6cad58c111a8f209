// External converters: the ".csx" descriptions of the data folder, each naming a program that turns
// another program's file into a sheet, and the template and conversion script that follow.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

struct Converter {
    std::string extension;    // the file pattern, "*.ext"; only the part from its last "." counts
    std::string templateName;  // empty for none
    std::string application;  // the program's file name in the data folder
    std::string description;  // the filter description of the File Open dialog
    std::string script;       // the conversion script's file name in the data folder; empty for none
};

// One ".csx" text read: a converter when Extension, Application and Description are all given.
bool parseConverter(std::string_view text, Converter& converter);
// Reads every "*.csx" of the data folder (sorted by name without case); a converter whose
// application, or named script, is not a file of the data folder is dropped.
void scanConverters();
void freeConverters();
const std::vector<Converter>& converters();

// The first converter whose extension (from its last ".") equals the file's, without case.
const Converter* findConverter(std::string_view fileName);
// The Open dialog's filter entries of the converters: "Description (*.ext)".
std::vector<std::string> converterOpenFilters();
// The absolute path of the converter's program: the data folder and the bare file name.
std::string converterProgramPath(const Converter& converter);

}  // namespace scrivan
