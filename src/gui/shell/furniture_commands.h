// The commands of the frame's furniture and of help: Button Bar, Status Bar, Show Tips Window,
// Shortcuts, Pack Windows, Contents, Help, help by keyword, Game System Info, Contents and Tutorial.
#pragma once

namespace scrivan {

void installFurnitureCommands();

// Game System Contents and Tutorial without a sheet: the help file of the game system chosen
// through the source directory's description files (".gsi").
void gameSystemContents();
void gameSystemTutorial();

}  // namespace scrivan
