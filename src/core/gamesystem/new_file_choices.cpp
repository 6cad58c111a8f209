// File > New choices.
#include "gamesystem/new_file_choices.h"

#include "base/registry_settings.h"
#include "base/text.h"
#include "gamesystem/game_systems.h"

namespace scrivan {

// Fills the two lists of a new-file choice, picks their starting rows from the stored settings and
// writes the choices back. A game-system row travels as plain text: gameSystemOfRow turns the
// "(All)" row into an empty name, which is both the stored form and the sign for an unfiltered
// template search. Read back, the empty name matches row 0 again.
std::vector<std::string> newFileGameSystemRows() {
    std::vector<std::string> rows{std::string(AllGameSystemsRow)};
    for (const GameSystem* system = allGameSystems(); system; system = system->next)
        if (!system->name.empty())
            rows.push_back(system->name.str());
    return rows;
}

int chooseGameSystemRow(const std::vector<std::string>& rows, std::string_view name) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (startsWithNoCase(rows[i], name))
            return static_cast<int>(i);
    // A stored name that no row begins with falls back to row 0, the "(All)" row.
    return 0;
}

std::string gameSystemOfRow(std::string_view row) {
    return row == AllGameSystemsRow ? std::string() : std::string(row);
}

std::vector<FileListRow> newFileTemplateRows(std::string_view gameSystemRow) {
    std::string system = gameSystemOfRow(gameSystemRow);
    // The search takes a null pointer, not a pointer to an empty name, for all game systems.
    return fillFileList(system.empty() ? nullptr : &system, "*.cst", 2);
}

int chooseTemplateRow(const std::vector<FileListRow>& rows, std::string_view wanted) {
    if (rows.empty())
        return -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (startsWithNoCase(rows[i].text, wanted))
            return static_cast<int>(i);
    return 0;
}

NewFileStart readNewFileStart() {
    std::unique_ptr<ProgramKey> key = openProgramKey();
    NewFileStart start;
    start.templateName = readSetting(key.get(), setting::DefTemplate, 260);
    start.gameSystem = readSetting(key.get(), setting::NewFileGameSystem, 24);
    return start;
}

void storeNewFileGameSystem(std::string_view gameSystemRow) {
    std::unique_ptr<ProgramKey> key = openProgramKey();
    writeSetting(key.get(), setting::NewFileGameSystem, gameSystemOfRow(gameSystemRow));
}

void storeDefaultTemplate(std::string_view templateName) {
    std::unique_ptr<ProgramKey> key = openProgramKey();
    writeSetting(key.get(), setting::DefTemplate, templateName);
}

}  // namespace scrivan
