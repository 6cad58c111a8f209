// The template and script rows of the conversion chooser and the script it proposes.
#include "script/conversion_choices.h"

#include <algorithm>

#include "base/text.h"
#include "sheet/sheet_records.h"

namespace scrivan {

std::vector<FileListRow> conversionTemplateRows(const std::string& gameSystem) {
    return fillFileList(gameSystem.empty() ? nullptr : &gameSystem, "*.cst", FileCharacterTemplate);
}

std::vector<FileListRow> conversionScriptRows() {
    // This row has to stay first: selectMatchingScript answers 0 for "(None)". Its null entry
    // stands for no script.
    std::vector<FileListRow> rows{{std::string(NoScriptRow), nullptr}};
    for (FileListRow& row : fillFileList(nullptr, "*.cnv", FileConversionScript))
        rows.push_back(std::move(row));
    return rows;
}

std::vector<std::string> conversionGameSystems(const std::vector<FileListRow>& templates) {
    std::vector<std::string> systems;
    for (const FileListRow& row : templates) {
        const FileHeader* header = fileListHeader(row.entry);
        if (!header || header->gameSystem.view().empty())
            continue;
        std::string_view name = header->gameSystem.view();
        // Names that differ only in case count as one, and the spelling met first is kept: "Abc"
        // followed by "ABC" gives "Abc".
        if (std::none_of(systems.begin(), systems.end(), [&](const std::string& s) { return equalsNoCase(s, name); }))
            systems.emplace_back(name);
    }
    std::sort(systems.begin(), systems.end(), [](const std::string& a, const std::string& b) {
        return compareNoCaseText(a, b) < 0;
    });
    return systems;
}

namespace {

// The fitting script for the template, or -1.
int fittingScript(const FileHeader& target, const std::vector<FileListRow>& scripts, int sheetLevel) {
    // An exact pair of levels ends the search, while a script with a level of 0 is only
    // remembered, each later one replacing it. For a sheet of level 3 and a template of level 5,
    // scripts 0 to 5, 3 to 5 and 3 to 0 give the second; without that one, the last.
    int fallback = -1;
    for (size_t i = 0; i < scripts.size(); ++i) {
        const FileHeader* script = fileListHeader(scripts[i].entry);
        if (!script || !equalsNoCase(script->sheetType.view(), target.gameSystem.view()))
            continue;
        if (script->level == sheetLevel && script->secondLevel == target.level)
            return static_cast<int>(i);
        if (script->level == 0 || script->secondLevel == 0)
            fallback = static_cast<int>(i);
    }
    return fallback;
}

}  // namespace

int selectMatchingScript(const FileListRow* templateRow, const std::vector<FileListRow>& scripts, int sheetLevel,
                         std::string_view presetScript) {
    // A fitting script goes before the preset, which counts only without a template or when
    // nothing fits.
    if (const FileHeader* target = templateRow ? fileListHeader(templateRow->entry) : nullptr) {
        int fitting = fittingScript(*target, scripts, sheetLevel);
        if (fitting >= 0)
            return fitting;
    }
    if (presetScript.empty())
        return 0;
    for (size_t i = 0; i < scripts.size(); ++i)
        if (startsWithNoCase(scripts[i].text, presetScript))
            return static_cast<int>(i);
    // Row 0 is "(None)" only if the rows come from conversionScriptRows, so they have to be passed
    // in its order.
    return 0;
}

}  // namespace scrivan
