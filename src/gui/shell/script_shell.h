// What script runs ask of the desktop shell: the event pump, the document area's enabling, the
// active window and field, the redisplay of fields and the modified mark a script changed, and the
// Generate Character command of a sheet window.
#pragma once

namespace scrivan {

struct FileInfo;

// Installs the shell's answers to the script runs, and Generate Character as the sheet command.
void installScriptShell();

// Generate Character: opens the sheet's chargen template as a new untitled sheet and runs the
// chargen script from this sheet into it; a failed run closes the new sheet again.
void generateCharacter(FileInfo* sheet);

}  // namespace scrivan
