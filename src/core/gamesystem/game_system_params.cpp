// Game-system parameters: the measurement unit, declared preferences and stored values.
#include "gamesystem/game_system_params.h"

#include <memory>

#include "base/numbers.h"
#include "base/registry_settings.h"
#include "base/text.h"
#include "sheet/game_system_records.h"

namespace scrivan {
namespace {

// Answers and stores named parameters for a sheet's game system. UseMetric is handled first and
// needs no sheet, since it maps to the program-wide measurement unit. Other names look for a
// preference declared by the game system, matched without case, and then the registry section of
// that system. A write updates both places, so later reads agree.
constexpr std::string_view UseMetric = "UseMetric";

GameSystem* gameSystemOf(FileInfo* sheet) { return sheet ? sheet->gameSystem : nullptr; }

PreferenceParam* declaredParam(GameSystem& system, std::string_view name) {
    for (PreferenceParam* param = system.preferences; param; param = param->next)
        if (equalsNoCase(param->name, name))
            return param;
    return nullptr;
}

// The system's name is part of the path, so equal parameter names in two game systems stay apart.
std::string paramSection(const GameSystem& system) {
    return std::string(setting::ConfigParamsSection) + "\\" + std::string(system.name.view());
}

}  // namespace

std::optional<std::string> getGameSystemParam(FileInfo* sheet, std::string_view name) {
    // The unit is inverted: unit 0 reads as "1", any other as "0".
    if (equalsNoCase(name, UseMetric))
        return std::string(measureUnit() == 0 ? "1" : "0");
    GameSystem* system = gameSystemOf(sheet);
    if (!system)
        return std::nullopt;
    // A declared preference wins over the registry, even when its value is empty.
    if (PreferenceParam* param = declaredParam(*system, name))
        return param->value;
    if (equalsNoCase(name, "PrintInheritedOptions") || equalsNoCase(name, "UseAliases"))
        return std::nullopt;
    std::unique_ptr<ProgramKey> key = openProgramKey();
    std::string value = readRegistryString(key.get(), paramSection(*system), name, "", MaxGameSystemParamChars + 1);
    // An empty stored value counts as not set.
    if (value.empty())
        return std::nullopt;
    return value;
}

int setGameSystemParam(FileInfo* sheet, std::string_view name, std::string_view value) {
    std::unique_ptr<ProgramKey> key = openProgramKey();
    if (equalsNoCase(name, UseMetric)) {
        // "1" gives unit 0 and "0" gives unit 1, matching the getter.
        setMeasureUnit(parseLeadingInt(value) != 0 ? 0 : 1);
        return writeSetting(key.get(), setting::Measure, measureUnit()) ? 1 : 0;
    }
    GameSystem* system = gameSystemOf(sheet);
    if (!system)
        return 0;
    // The value in memory changes before the registry write, so it stays changed even when 0 comes
    // back.
    if (PreferenceParam* param = declaredParam(*system, name))
        param->value = value;
    return writeRegistryString(key.get(), paramSection(*system), name, value) ? 1 : 0;
}

}  // namespace scrivan
