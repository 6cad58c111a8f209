// Converting sheets: the Convert driver (a sheet into a new sheet of a template, through a
// conversion script), File > Convert, and the external converter programs that turn another
// program's file into a sheet before it is converted.
#pragma once

#include <string>

class QWidget;

namespace scrivan {

struct Converter;
struct FileInfo;
class SheetWindow;

// Opens the template as a new sheet and runs the conversion script from the source into it (with
// no script, the dialogs, lists and sheet data are copied). With no template named the Convert
// Character Sheet dialog chooses both. The new sheet's window, or null after a message or cancel.
SheetWindow* convertSheet(QWidget* owner, FileInfo* source, std::string templateName, std::string scriptName);

// Runs the converter program on the file and converts what it wrote; true when a sheet opened.
// The program starts from its absolute path with an argument vector; it is ended after the
// "ConversionWait" seconds.
bool runConverter(QWidget* owner, const std::string& path, const Converter& converter);

// File > Convert.
void installConvertCommands();

}  // namespace scrivan
