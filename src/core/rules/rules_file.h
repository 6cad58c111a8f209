// ".rules" files: the reader of a game system's rules, the writer of one rule, and the loading of
// every rule file of the source directory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/profile_file.h"

namespace scrivan {

struct GameSystem;
class SelectionRule;

inline constexpr std::string_view RulesConfigurationSection = "Configuration";
inline constexpr std::string_view RulesGameSystemKey = "GameSystem";
inline constexpr std::string_view RulesFilePattern = "*.rules";
// Characters read of a rule file's GameSystem, and of a rule's Value and Description.
constexpr size_t MaxRulesGameSystemChars = 23;
constexpr size_t MaxRuleTextChars = 1999;

// Reads the rules of one file into the game system's maps: duplicates are reported and skipped,
// each rule's switch is read from the settings.
void readRuleFile(GameSystem& gameSystem, std::string_view path);
void readRuleFile(GameSystem& gameSystem, const ProfileFile& file, std::string_view path);

// The file's game system checked, or written when the file is new or names none. False (with the
// "Incompatible Game System" message) when the file belongs to another game system. The path of
// the rule's file is given back when asked.
bool prepareRuleFile(const SelectionRule& rule, const GameSystem& gameSystem, std::string* pathOut);
// The full path of a rule's file in the source directory (folders in its name are not followed).
std::string ruleFilePath(std::string_view fileName);

// Reads every "*.rules" file of the source directory into the game system it names, taken from the
// list of game systems (made there when missing).
void loadRuleFiles(GameSystem*& gameSystems);
// The same over the program's game systems (start-up, and the rebuild after unloading data sheets).
void loadSelectionRules();

}  // namespace scrivan
