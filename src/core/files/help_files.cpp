// Finding help files, keyword help, pages named in the string table, and the busy cursor.
#include "files/help_files.h"

#include <filesystem>

#include "base/host.h"
#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/string_table.h"
#include "base/text.h"
#include "files/help_file_reader.h"
#include "files/paths.h"

namespace scrivan {
namespace {

// The three %s take, in this order, the file name, the source directory and a tail that is either
// OfferHelpViewerText or empty, so the arguments in findHelpFile must change together with this
// text.
constexpr const char* HelpNotFoundText =
    "The help file %s cannot be found in the source directory (%s).\r\n\r\n"
    "To fix this, reinstall or use the Utilities | Preferences dialog to set the source directory to the "
    "location where the application was installed.%s";
constexpr const char* OfferHelpViewerText = "\r\n\r\nClick OK to try to find the file through the program's help.";

// The overload with an error code gives false for a path that cannot be examined, where the other
// one would throw.
bool isRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The result need not exist, since locateFile hands back an unmatched name as given; callers test
// it with isRegularFile.
std::string fileInFolder(const std::string& folder, const std::string& name) {
    return fromFsPath(locateFile(fromFsPath(toFsPath(folder) / toFsPath(name))));
}

// Raises that were let through and not lowered yet; showBusyCursor never takes it below 0.
int raisedCursors = 0;

}  // namespace

bool findHelpFile(const std::string& name, std::string& path, bool offerSystemHelp) {
    if (name.empty())
        return false;
    std::unique_ptr<ProgramKey> key = openProgramKey();
    std::string registered =
        readRegistryString(key.get(), setting::HelpFoldersSection, name, "", MaxPathChars + 1);
    // The folder remembered in the registry is the second choice: a hit here wins and overwrites
    // it. findDataFile refuses a name leading outside its folders without a message, so the search
    // then simply goes on.
    if (std::optional<std::string> found = findDataFile(name)) {
        path = *found;
        writeRegistryString(key.get(), setting::HelpFoldersSection, name, getDirectoryPart(path));
        return true;
    }
    if (!registered.empty() && isRegularFile(toFsPath(fileInFolder(registered, name)))) {
        path = fileInFolder(registered, name);
        return true;
    }
    int answer = showMessageBox("Help Not Found", MsgOkCancel | MsgIconWarning, HelpNotFoundText, name.c_str(),
                                sourceDirectory().c_str(), offerSystemHelp ? OfferHelpViewerText : "");
    if (answer != ResultOk)
        return false;
    // True does not promise an existing file here, so a later open of this path can fail;
    // showItemInfo allows for that.
    path = name;
    return true;
}

void showKeywordHelp(const std::string& helpFile, const std::string& prefix, const std::string& keyword) {
    if (helpFile.empty())
        return;
    // showItemInfo builds and cuts its keyword in the same way. The two must stay alike, or the
    // keyword tested would not be the one opened.
    std::string topic = utf8Cut(prefix + ": " + keyword, MaxMessageChars);
    std::string path;
    if (findHelpFile(helpFile, path, true))
        host().showHelp(path, topic);
}

int showItemInfo(const std::string& helpFile, const std::string& listName, const std::string& itemName) {
    if (helpFile.empty())
        return 0;
    std::string path;
    HelpFile file;
    // The order matters: findHelpFile fills in path, open needs it, and findKeyword needs an open
    // file. An unfound file, one without a readable index and a keyword that is present all give 1
    // without the question below. A keyword with 0 topics counts as present, since only a missing
    // one gives -1.
    if (!findHelpFile(helpFile, path, true) || !file.open(path) ||
        file.findKeyword(utf8Cut(listName + ": " + itemName, MaxMessageChars)) >= 0)
        return 1;
    return showMessageBox("No Information Available", MsgOkCancel | MsgIconInformation,
                          "There is no information available in the help file for \"%s.\" Items with no "
                          "application-specific information may not have entries in the help file.\r\n\r\n"
                          "To search the help file index anyway, click OK. Otherwise click Cancel.",
                          itemName.c_str()) == ResultOk;
}

void openLinkFromString(int stringId) {
    std::string link = utf8Cut(loadString(stringId), MaxMessageChars);
    if (link.empty()) {
        showMessageBox("Online Support Not Available", MsgIconWarning,
                       "Online support was not installed in this version of the application.");
        return;
    }
    bool opened = false;
    if (link.starts_with("http://") || link.starts_with("https://")) {
        opened = host().openWithDesktop(link);
    } else {
        std::string document = fileInFolder(sourceDirectory(), link);
        // The desktop is asked only about a file that exists; a missing one goes straight to the
        // error message below.
        opened = isRegularFile(toFsPath(document)) && host().openWithDesktop(document);
    }
    if (!opened)
        showMessageId(MsgIconError, StrWebPageNotFound);
}

void showOnlineSupport() { openLinkFromString(StrOnlineSupportPage); }

void showBusyCursor(bool on) {
    if (on) {
        // A raise inside a raised cursor follows it without reading the preference again: work over
        // many items raises it once per item, and each read of the settings goes to the store.
        if (raisedCursors == 0 && !settingOn(setting::ShowHourGlass))
            return;
        ++raisedCursors;
        // The host is told of each counted raise, not just the first, and of each counted lower,
        // so its calls come in pairs.
        host().setWaitCursor(true);
    } else if (raisedCursors > 0) {
        // The preference is not read here: a raise that was counted must be taken back even if the
        // preference has been switched off since.
        --raisedCursors;
        host().setWaitCursor(false);
    }
}

}  // namespace scrivan
