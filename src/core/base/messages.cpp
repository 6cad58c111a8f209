// Message functions: formatting, captions, suppression, and the hand-over to the host's dialog.
#include "base/messages.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "base/host.h"
#include "base/modal_loops.h"
#include "base/string_table.h"
#include "base/text.h"

namespace scrivan {

// Each message function expands its format into a std::string, and those that show something meet
// in runMessageDlgHelp, which returns at once while suppressMessages is non-zero and otherwise
// passes a request to the host's dialog. Formatting comes before that check, so the arguments must
// match the format even while messages are suppressed. formatText and formatAboutVersion only
// build text.
int suppressMessages = 0;
int currentHelpContext = 0;

const char* captionForStyle(int style) {
    // The icon is a value in four bits, not a set of flags: 0x30 contains the bits of 0x10 and
    // 0x20, so the whole masked value is compared. Style 0x34 masks to 0x30 and gives "Warning".
    switch (style & MsgIconMask) {
    case MsgIconWarning: return "Warning";
    case MsgIconError: return "Error";
    default: return "Message";
    }
}

namespace {

std::string vformat(const char* format, va_list args) {
    va_list copy;
    // The measuring pass uses up its list, so it gets a copy and args stays fresh for the writing
    // pass.
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative count reports a formatting error and zero an empty result; both give an empty
    // string.
    if (needed <= 0)
        return std::string();
    std::vector<char> buffer(static_cast<size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<size_t>(needed));
}

std::string vformatLimited(const char* format, va_list args) {
    return utf8Cut(vformat(format, args), MaxMessageChars);
}

}  // namespace

std::string formatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    return text;
}

int runMessageDlgHelp(const std::string& text, const std::string& caption, int style, int helpContext) {
    if (suppressMessages)
        return ResultSuppressed;
    MessageRequest request{style, text, caption, helpContext};
    // Counts the dialog as a modal loop until its result is back; the destructor lowers the count
    // even when the host throws.
    ModalLoopHold hold;
    return host().runMessageDialog(request);
}

int runMessageDlg(const std::string& text, const std::string& caption, int style) {
    return runMessageDlgHelp(text, caption, style, 0);
}

int showMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformatLimited(format, args);
    va_end(args);
    return runMessageDlg(text, std::string(), 0);
}

namespace {

int showMessageIdV(int style, int helpContext, int stringId, va_list args) {
    // The format itself is cut too, so a conversion beyond the limit in the stored string is not
    // expanded.
    std::string format = utf8Cut(loadString(stringId), MaxMessageChars);
    std::string text = vformatLimited(format.c_str(), args);
    return runMessageDlgHelp(text, captionForStyle(style), style, helpContext);
}

}  // namespace

int showMessageId(int style, int stringId, ...) {
    va_list args;
    va_start(args, stringId);
    int result = showMessageIdV(style, 0, stringId, args);
    va_end(args);
    return result;
}

int showMessageIdHelp(int style, int helpContext, int stringId, ...) {
    va_list args;
    va_start(args, stringId);
    int result = showMessageIdV(style, helpContext, stringId, args);
    va_end(args);
    return result;
}

int showMessageBox(const char* caption, int style, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    return runMessageDlg(text, caption ? caption : "", style);
}

int showMessageBoxHelp(const char* caption, int style, int helpContext, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    return runMessageDlgHelp(text, caption ? caption : "", style, helpContext);
}

std::string formatAboutVersion(const std::string& format) {
    std::string version = utf8Cut(loadString(StrVersion), MaxVersionChars);
    std::string source = utf8Cut(format, MaxAboutChars);
    std::string text;
    bool versionUsed = false;
    for (size_t i = 0; i < source.size(); ++i) {
        // At the last character next is '\0', so a closing "%" is copied as it stands.
        char next = i + 1 < source.size() ? source[i + 1] : '\0';
        if (source[i] == '%' && next == '%') {
            text += '%';
            ++i;
        } else if (source[i] == '%' && next == 's') {
            // The version is the one argument; a second "%s" has nothing to show.
            if (!versionUsed)
                text += version;
            versionUsed = true;
            ++i;
        } else {
            text += source[i];
        }
    }
    // Inserting the version can lengthen the text again: 511 characters with one "%s" and a
    // 127-character version make 636.
    return utf8Cut(text, MaxAboutChars);
}

int showOutOfMemory() { return showMessageId(MsgIconError, StrInsufficientMemory); }

}  // namespace scrivan
