// ".rules" files: the profile-file layer, reading a game system's rules, writing one rule, and
// loading the rule files of the source directory.
#include "rules/rules_file.h"


#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "files/files.h"
#include "gamesystem/game_systems.h"
#include "rules/selection_rules.h"
#include "sheet/game_system_records.h"

namespace scrivan {
// ---- reading rules

namespace {

// Reads and writes ".rules" profile files, in which a configuration section names the owning game
// system and the other sections each hold one rule. loadRuleFiles finds the files, looks up the
// owner and calls readRuleFile, which turns the sections into rules in the matching maps. Writing
// goes through prepareProfile, which loads the existing file or starts a new one and checks the
// owner, so that saving one rule keeps the other sections. Sections lacking a Type, Value or
// Description are skipped, which is how the section of a removed rule stays out.
std::string_view trimmed(std::string_view text) { return trimSpaces(text); }

// A missing key, or any text other than "true" in some mix of case, counts as false.
bool profileBool(const ProfileFile& file, std::string_view section, std::string_view key) {
    return equalsNoCase(file.text(section, key, "false", MaxRuleTextChars), "true");
}

struct RuleName {
    std::string category;
    std::string name;
};

// "category:name" when a ":" follows the first character, else the whole section name.
RuleName splitSectionName(std::string_view section) {
    // The search starts at 1, so a leading ":" belongs to the name. "Spells: Fire" gives the
    // category "Spells" and the name "Fire"; "a:b:c" gives "a" and "b:c".
    size_t colon = section.size() > 1 ? section.find(':', 1) : std::string_view::npos;
    if (colon == std::string_view::npos)
        return {std::string(), std::string(section)};
    return {std::string(trimmed(section.substr(0, colon))), std::string(trimmed(section.substr(colon + 1)))};
}

// Reads one rule section; false when reading the file must stop.
bool readRuleSection(GameSystem& gameSystem, const ProfileFile& file, std::string_view section,
                     std::string_view path, const ProgramKey* key) {
    std::string type = file.text(section, "Type", "", MaxRuleTextChars);
    std::string value = file.text(section, "Value", "", MaxRuleTextChars);
    std::string description = file.text(section, "Description", "", MaxRuleTextChars);
    // Returns true because a skipped section must not end the reading of the file; false is kept
    // for lack of memory.
    if (type.empty() || value.empty() || description.empty())
        return true;
    RuleName ruleName = splitSectionName(section);
    std::string registryKey = ruleRegistryKey(gameSystem.name.view(), ruleName.category);
    RuleMap& map = ruleMapFor(gameSystem, ruleName.category);
    // The rule already in the map wins. It may come from a file read earlier, though the message
    // names the file being read now.
    if (map.lookup(ruleName.name)) {
        std::string shownPath(path);
        showMessageBox("Duplicate Rule", MsgIconError, "The rule %s is duplicated in the file %s",
                       ruleName.name.c_str(), shownPath.c_str());
        return true;
    }
    std::unique_ptr<SelectionRule> rule =
        createRule(&gameSystem, type, registryKey, ruleName.category, ruleName.name, value, description);
    if (!rule) {
        showOutOfMemory();
        return false;
    }
    rule->duplicatesOnly = profileBool(file, section, "DuplicatesOnly");
    rule->defaultValue = profileBool(file, section, "DefaultValue");
    rule->notFlag = profileBool(file, section, "Not");
    // Only the file name is kept; ruleFilePath adds the source directory again when the rule is
    // written.
    rule->file = fileNameOfPath(path);
    rule->enabled = rule->readEnabled(key);
    map.set(std::move(rule));
    return true;
}

}  // namespace

void readRuleFile(GameSystem& gameSystem, const ProfileFile& file, std::string_view path) {
    // Opened once and shared by all sections of the file.
    std::unique_ptr<ProgramKey> key = openProgramKey();
    try {
        for (const std::string& section : file.sectionNames()) {
            if (equalsNoCase(section, RulesConfigurationSection))
                continue;
            if (!readRuleSection(gameSystem, file, section, path, key.get()))
                break;
        }
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
    }
    // Stands after the try block so that the key is closed after a memory failure too. Rules
    // entered before the failure stay in their maps.
    closeProgramKey(key);
}

void readRuleFile(GameSystem& gameSystem, std::string_view path) {
    std::optional<ProfileFile> file = ProfileFile::load(path);
    if (file)
        readRuleFile(gameSystem, *file, path);
}

// ---- writing one rule

std::string ruleFilePath(std::string_view fileName) { return sourceDirectoryFile(fileName); }

namespace {

// Changes only the profile in memory; the callers save it. False means the file could not be
// loaded or belongs to another game system.
bool prepareProfile(const SelectionRule& rule, const GameSystem& gameSystem, ProfileFile& file) {
    std::string path = ruleFilePath(rule.file);
    if (!isRegularFile(path)) {
        file = ProfileFile();
        file.setValue(RulesConfigurationSection, RulesGameSystemKey, gameSystem.name.view());
        return true;
    }
    // A file that exists but cannot be loaded is refused, since starting a new profile would wipe
    // its other rules on saving.
    std::optional<ProfileFile> loaded = ProfileFile::load(path);
    if (!loaded)
        return false;
    file = std::move(*loaded);
    std::string owner = file.text(RulesConfigurationSection, RulesGameSystemKey, "", MaxRulesGameSystemChars);
    // A file that names no owner is claimed for this game system.
    if (owner.empty()) {
        file.setValue(RulesConfigurationSection, RulesGameSystemKey, gameSystem.name.view());
        return true;
    }
    if (!equalsNoCase(owner, gameSystem.name.view())) {
        std::string system(gameSystem.name.view());
        showMessageBox("Incompatible Game System", MsgIconWarning,
                       "The file %s uses the %s game system. This rule uses %s and cannot be written into this file.",
                       rule.file.c_str(), owner.c_str(), system.c_str());
        return false;
    }
    return true;
}

// The reverse of splitSectionName: "Spells" and "Fire" give "Spells:Fire", and a rule without a
// category uses its bare name.
std::string sectionNameOf(const SelectionRule& rule) {
    return rule.category.empty() ? rule.name : rule.category + ":" + rule.name;
}

const char* boolText(bool on) { return on ? "true" : "false"; }

}  // namespace

// Saves even when no rule is written, so a new file exists at once with its owner recorded.
bool prepareRuleFile(const SelectionRule& rule, const GameSystem& gameSystem, std::string* pathOut) {
    ProfileFile file;
    if (!prepareProfile(rule, gameSystem, file))
        return false;
    std::string path = ruleFilePath(rule.file);
    // Set before the save, so the caller has the path even when saving fails.
    if (pathOut)
        *pathOut = path;
    return file.save(path);
}

bool SelectionRule::writeToFile(const GameSystem& gameSystem) const {
    // The file is loaded afresh for each write, so sections saved for other rules in the meantime
    // are kept. The local is called profile because file is the rule's own file name.
    ProfileFile profile;
    if (!prepareProfile(*this, gameSystem, profile))
        return false;
    std::string section = sectionNameOf(*this);
    profile.setValue(section, "Type", typeName());
    profile.setValue(section, "Value", value);
    profile.setValue(section, "Description", description);
    profile.setValue(section, "DuplicatesOnly", boolText(duplicatesOnly));
    profile.setValue(section, "DefaultValue", boolText(defaultValue));
    profile.setValue(section, "Not", boolText(notFlag));
    return profile.save(ruleFilePath(file));
}

// ---- loading every rule file

void loadRuleFiles(GameSystem*& gameSystems) {
    std::string pattern = sourcePatternPath(RulesFilePattern);
    for (const FoundFile& found : findFiles(pattern, false)) {
        if (found.isFolder)
            continue;
        std::string path = sourceDirectoryFile(found.name);
        std::optional<ProfileFile> file = ProfileFile::load(path);
        if (!file)
            continue;
        std::string name = file->text(RulesConfigurationSection, RulesGameSystemKey, "", MaxRulesGameSystemChars);
        // Without an owner there is no game system to give the rules to, so the file is passed
        // over silently.
        if (name.empty())
            continue;
        // The profile already loaded is passed on, so the file is not read a second time.
        if (GameSystem* gameSystem = getGameSystem(name, gameSystems))
            readRuleFile(*gameSystem, *file, path);
    }
}

void loadSelectionRules() { loadRuleFiles(allGameSystems()); }

}  // namespace scrivan
