// Messages to the user: the printf, string-table and captioned variants, all ending in the message
// dialog of the installed host.
#pragma once

#include <string>

#include "base/message_style.h"

namespace scrivan {

#if defined(__GNUC__)
#define SCRIVAN_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define SCRIVAN_PRINTF(fmt, first)
#endif

// While non-zero, every message returns -1 at once without showing anything (row painting sets it).
extern int suppressMessages;
// The help context that the Help button of a common dialog opens.
extern int currentHelpContext;

// The longest text of the printf and string-id variants, in characters.
constexpr int MaxMessageChars = 255;
// The About box's text and the version text inserted in it, in characters.
constexpr int MaxAboutChars = 511;
constexpr int MaxVersionChars = 127;

// Style 0 (OK, information), empty caption, text cut at 255 characters.
int showMessage(const char* format, ...) SCRIVAN_PRINTF(1, 2);
// The string of the id is the format; caption "Warning", "Error" or "Message" by the icon bits.
int showMessageId(int style, int stringId, ...);
int showMessageIdHelp(int style, int helpContext, int stringId, ...);
// Captioned variants: no length limit. The owner is implied (the active window of the host).
int showMessageBox(const char* caption, int style, const char* format, ...) SCRIVAN_PRINTF(3, 4);
int showMessageBoxHelp(const char* caption, int style, int helpContext, const char* format, ...)
    SCRIVAN_PRINTF(4, 5);
// The two entries into the message dialog.
int runMessageDlg(const std::string& text, const std::string& caption, int style);
int runMessageDlgHelp(const std::string& text, const std::string& caption, int style, int helpContext);

// The caption that the string-id variants use for a style.
const char* captionForStyle(int style);

// String 33 with the error style: the out-of-memory message everywhere.
int showOutOfMemory();

// The About box's text: the format (its "%s" stands for the version text, string 512) filled in,
// at most 511 characters. Only "%s" and "%%" are conversions; any other "%" stays as written.
std::string formatAboutVersion(const std::string& format);

// printf into a std::string, without a length limit.
std::string formatText(const char* format, ...) SCRIVAN_PRINTF(1, 2);

}  // namespace scrivan
