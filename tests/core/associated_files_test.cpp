// The associated files of a sheet: names told apart by letter case where the file system does so,
// both in the dialog's working copy and in the sheet's own set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/paths.h"
#include "sheet/associated_files.h"
#include "sheet/records.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

TEST(AssociatedFiles, CaseVariantsAreTwoFilesWhereTheFileSystemHasCase) {
    test::ScriptedHost host;
    FileInfo sheet;
    sheet.associatedFiles.add("friend.chr");
    AssociatedFileList list(sheet);
    EXPECT_EQ(list.add("friend.chr"), -1);
    EXPECT_EQ(list.add("Friend.chr"), FileNamesHaveCase ? 1 : -1);
    // A row changed to a case variant of itself is no duplicate of itself.
    EXPECT_EQ(list.change(0, "FRIEND.chr"), AssociatedFileList::Change::Changed);
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
    if (FileNamesHaveCase) {
        EXPECT_EQ(list.change(0, "Friend.chr"), AssociatedFileList::Change::AlreadyPresent);
        EXPECT_EQ(host.messages.back().caption, "Already Present");
    }
    list.storeInto(sheet);
    EXPECT_EQ(sheet.associatedFiles.count(), list.names().size());
    EXPECT_TRUE(sheet.associatedFiles.contains("FRIEND.chr"));
    EXPECT_EQ(sheet.associatedFiles.contains("friend.chr"), !FileNamesHaveCase);
}

}  // namespace
}  // namespace scrivan
