// The program's answers to the interactive script statements: the script dialog, the progress
// windows, the sheet's windows and notes; what other windows of the program do not offer yet is
// reported as not available.
#pragma once

#include <string>

class QWidget;

namespace scrivan {

// Installs the program's script interaction (once).
void installScriptInteraction();

// The generation progress window of Generate Character and Convert, shown while the object lives.
class GenerationProgress {
public:
    explicit GenerationProgress(const std::string& text);
    ~GenerationProgress();
    GenerationProgress(const GenerationProgress&) = delete;
    GenerationProgress& operator=(const GenerationProgress&) = delete;
};

// The user progress window while it stands (tests), or null.
QWidget* userProgressWindow();

}  // namespace scrivan
