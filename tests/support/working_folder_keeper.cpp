// Every core test starts in the folder the test program started in: file dialogs make the
// chosen folder current, and a test's temporary folder is gone once the test ends.
#include <gtest/gtest.h>

#include <filesystem>

namespace {

class WorkingFolderKeeper : public testing::EmptyTestEventListener {
    std::filesystem::path start_ = std::filesystem::current_path();

    void OnTestEnd(const testing::TestInfo&) override {
        std::error_code error;
        std::filesystem::current_path(start_, error);
    }
};

const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new WorkingFolderKeeper);
    return true;
}();

}  // namespace
