// A save killed at any moment leaves the old file or the new one, never neither, and no temporary
// file that trips a later save. A child process saves a generated sheet of a few thousand items (or
// writes a rule into a large rules file) over an existing one and is killed after a random delay,
// a hundred times with fixed seeds.
#include <gtest/gtest.h>

#if defined(SCRIVAN_SAVE_CHILD) && !defined(_WIN32)
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/files.h"
#include "format/block_container.h"
#include "sheet/sheet_dump.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"
#include "support/scripted_host.h"

extern char** environ;

namespace scrivan {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Kills = 100;  // of each kind of file
constexpr int GeneratedItems = 2000;
constexpr int GeneratedRules = 1000;

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The names in the folder that end in ".tmp".
std::vector<std::string> temporaryFiles(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".tmp")
            names.push_back(entry.path().filename().string());
    return names;
}

// A running child: its input and output pipes.
class Child {
public:
    // Starts the helper and waits for its "ready"; a child that cannot start fails the test.
    explicit Child(const std::vector<std::string>& args, const char* program = SCRIVAN_SAVE_CHILD) {
        int input[2], output[2];
        if (pipe(input) != 0 || pipe(output) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        for (int descriptor : {input[0], input[1], output[0], output[1]})
            posix_spawn_file_actions_addclose(&actions, descriptor);
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        toChild_ = input[1];
        fromChild_ = output[0];
        std::string said;
        char c = 0;
        while (said.size() < 16 && read(fromChild_, &c, 1) == 1 && c != '\n')
            said += c;
        ready_ = pid_ > 0 && said == "ready";
    }
    ~Child() {
        if (pid_ > 0 && !reaped_)
            kill(SIGKILL);
        close(toChild_);
        close(fromChild_);
    }

    bool ready() const { return ready_; }
    void go() { (void)!write(toChild_, "g", 1); }
    // Waits for the end: the exit status, or -1 when it did not exit normally.
    int wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void kill(int signal) {
        ::kill(pid_, signal);
        wait();
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    bool ready_ = false;
    bool reaped_ = false;
};

// What one kind of save writes: how the target is put back to its old content, the child that
// saves the new content, and what the target reads as.
struct SaveUnderTest {
    fs::path target;
    std::string oldBytes;
    std::vector<std::string> childArgs;
    std::function<std::string()> readTarget;  // a canonical form of what the target holds
};

class SaveKill : public ::testing::Test {
protected:
    SaveKill() : previousPipeHandler_(signal(SIGPIPE, SIG_IGN)) {
        folder_ = fs::temp_directory_path() /
                  ("scrivan-save-kill-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    ~SaveKill() override {
        std::error_code error;
        fs::remove_all(folder_, error);
        signal(SIGPIPE, previousPipeHandler_);
    }

    // Puts the old content back through a save, as a later save after a kill would; it must not
    // trip over what the kill left, and leaves no temporary file.
    void restore(const SaveUnderTest& save) {
        ASSERT_TRUE(saveFileWithBackup(save.target.string(), save.oldBytes)) << host.lastText();
        ASSERT_EQ(temporaryFiles(folder_), std::vector<std::string>());
    }

    // Runs the child to its end a few times: the bytes it leaves and how long its save takes.
    void measure(const SaveUnderTest& save, std::string* newBytes, Clock::duration* saveTime) {
        std::vector<Clock::duration> times;
        for (int run = 0; run < 3; ++run) {
            ASSERT_NO_FATAL_FAILURE(restore(save));
            Child child(save.childArgs);
            ASSERT_TRUE(child.ready());
            Clock::time_point start = Clock::now();
            child.go();
            ASSERT_EQ(child.wait(), 0);
            times.push_back(Clock::now() - start);
            *newBytes = readFile(save.target);
        }
        std::sort(times.begin(), times.end());
        *saveTime = times[1];
    }

    // Kills the child at a random moment of its save, over and over; the target always reads as
    // the old or the new content (the same bytes, or else the same canonical form), and the next
    // save goes through. The moments are drawn up to half as long again as a measured save; where a
    // machine busier or quieter than at the measure lets every kill fall on one side of the rename
    // that replaces the target, further kills are drawn later or earlier, until both sides are seen.
    void killAtRandomMoments(const SaveUnderTest& save, int firstSeed, int kills) {
        std::string newBytes;
        Clock::duration saveTime{};
        ASSERT_NO_FATAL_FAILURE(measure(save, &newBytes, &saveTime));
        std::string newContent = save.readTarget();
        ASSERT_NO_FATAL_FAILURE(restore(save));
        std::string oldContent = save.readTarget();
        ASSERT_NE(oldContent, newContent);
        long long earliest = 0;
        long long latest = std::chrono::duration_cast<std::chrono::microseconds>(saveTime * 3 / 2).count();
        int oldSeen = 0, newSeen = 0;
        int seed = firstSeed;
        auto killBetween = [&](int count) {
            for (int end = seed + count; seed < end; ++seed) {
                ASSERT_NO_FATAL_FAILURE(restore(save)) << "after seed " << seed - 1;
                std::mt19937 random(static_cast<unsigned>(seed));
                std::chrono::microseconds delay(std::uniform_int_distribution<long long>(earliest, latest)(random));
                Child child(save.childArgs);
                ASSERT_TRUE(child.ready());
                child.go();
                std::this_thread::sleep_for(delay);
                child.kill(SIGKILL);
                std::string bytes = readFile(save.target);
                std::string content =
                    bytes == save.oldBytes ? oldContent : bytes == newBytes ? newContent : save.readTarget();
                if (content == oldContent)
                    ++oldSeen;
                else if (content == newContent)
                    ++newSeen;
                else
                    ADD_FAILURE() << "seed " << seed << ": the target is neither the old nor the new file";
            }
        };
        ASSERT_NO_FATAL_FAILURE(killBetween(kills));
        for (int round = 0; round < 8 && (oldSeen == 0 || newSeen == 0); ++round) {
            if (newSeen == 0) {
                earliest = latest;
                latest = std::max(latest * 4, 1000LL);
            } else {
                latest = std::max(earliest, latest / 4);
                earliest = 0;
            }
            ASSERT_NO_FATAL_FAILURE(killBetween(std::max(kills / 4, 5)));
        }
        ASSERT_NO_FATAL_FAILURE(restore(save));
        // The kills fell before and after the rename that replaces the target.
        EXPECT_GT(oldSeen, 0);
        EXPECT_GT(newSeen, 0);
    }

    test::ScriptedHost host;
    fs::path folder_;

private:
    void (*previousPipeHandler_)(int);
};

// A sheet of many items, each with texts, a cost and an option, all marked with the tag.
std::string generatedSheet(const std::string& tag) {
    std::string text = "\"Character Sheet file v. 1\"\nversion 244\ngamesystem Test\nlevel 1\n"
                       "info\n  created \"01/02/2024 03:04:05\"\nend\nlist Gear\n";
    for (int i = 0; i < GeneratedItems; ++i) {
        std::string n = std::to_string(i);
        text += "  item \"" + tag + " item " + n + "\"\n    cat Things\n    cost " + std::to_string(i % 7) +
                "\n    level \"" + n + "\"\n    notes \"" + tag + " notes of item " + n + "\"\n    opt\n      text \"Colour\" \"" +
                tag + "-" + n + "\"\n    end\n";
    }
    return text + "end\nend\n";
}

std::vector<uint8_t> storedSheet(const std::string& text, TokenForm form) {
    auto sheet = loadSheetBytes(packBlocks(text), "generated.chr");
    EXPECT_TRUE(sheet);
    return sheet ? writeSheetBytes(*sheet, form).value_or(std::vector<uint8_t>()) : std::vector<uint8_t>();
}

// Half of the kills in each token form.
TEST_F(SaveKill, ASheetReadsAsTheOldOrTheNewOne) {
    for (TokenForm form : {TokenForm::Text, TokenForm::Binary}) {
        SCOPED_TRACE(form == TokenForm::Text ? "text form" : "binary form");
        std::vector<uint8_t> oldBytes = storedSheet(generatedSheet("Old"), TokenForm::Text);
        std::vector<uint8_t> newBytes = storedSheet(generatedSheet("New"), form);
        fs::path source = folder_ / "new.chr";
        std::ofstream(source, std::ios::binary)
            .write(reinterpret_cast<const char*>(newBytes.data()), static_cast<std::streamsize>(newBytes.size()));
        SaveUnderTest save;
        save.target = folder_ / "hero.chr";
        save.oldBytes.assign(oldBytes.begin(), oldBytes.end());
        save.childArgs = {"sheet", form == TokenForm::Text ? "--text" : "--binary", source.string(), save.target.string()};
        save.readTarget = [&save] {
            auto sheet = loadSheetFile(save.target);
            return sheet ? dumpSheet(*sheet) : std::string("unreadable");
        };
        killAtRandomMoments(save, form == TokenForm::Text ? 0 : Kills / 2, Kills / 2);
    }
}

TEST_F(SaveKill, ARulesFileReadsAsTheOldOrTheNewOne) {
    std::string rules = "[Configuration]\r\nGameSystem=Dravik\r\n\r\n";
    for (int i = 0; i < GeneratedRules; ++i)
        rules += "[Rule " + std::to_string(i) + "]\r\nType=Expression\r\nValue=level > " + std::to_string(i) +
                 "\r\nDescription=rule number " + std::to_string(i) +
                 "\r\nDuplicatesOnly=false\r\nDefaultValue=false\r\nNot=false\r\n\r\n";
    SaveUnderTest save;
    save.target = folder_ / "house.rules";
    save.oldBytes = rules;
    save.childArgs = {"rules", folder_.string(), "house.rules"};
    save.readTarget = [&save] { return readFile(save.target); };
    killAtRandomMoments(save, 0, Kills);
}

// A filter of many lines, rewritten over an older one.
TEST_F(SaveKill, AFilterReadsAsTheOldOrTheNewOne) {
    auto filterText = [](const std::string& tag) {
        std::string text = "@gamesystem Dravik\r\n@description " + tag + " filter\r\n@margins 1in 1in 1in 1in\r\n";
        for (int i = 0; i < GeneratedRules * 4; ++i)
            text += tag + " line " + std::to_string(i) + ": %@name% %@level%\r\n";
        return text;
    };
    fs::path source = folder_ / "new.flt";
    std::ofstream(source, std::ios::binary) << filterText("New");
    SaveUnderTest save;
    save.target = folder_ / "sheet.flt";
    save.oldBytes = filterText("Old");
    save.childArgs = {"filter", source.string(), save.target.string()};
    save.readTarget = [&save] { return readFile(save.target); };
    killAtRandomMoments(save, 0, Kills);
}

#if defined(SCRIVAN_PRINT_CHILD) && defined(SCRIVAN_SAMPLE_DIR)
// A print to PDF killed while its second page prints leaves the previous file as it was and no
// temporary file; the same print let go to its end replaces it with the whole new PDF.
TEST_F(SaveKill, APrintKilledHalfWayLeavesThePreviousPdf) {
    fs::path target = folder_ / "sheet.pdf";
    const std::string previous = "%PDF-1.4\n% the previous print\n%%EOF\n";
    std::ofstream(target, std::ios::binary) << previous;
    std::vector<std::string> args = {SCRIVAN_SAMPLE_DIR, std::string(SCRIVAN_SAMPLE_DIR) + "/Examples/Dravik/tamsin_reedwater.chr",
                                     target.string(), "2"};
    {
        Child child(args, SCRIVAN_PRINT_CHILD);
        ASSERT_TRUE(child.ready());
        child.kill(SIGKILL);
    }
    EXPECT_EQ(readFile(target), previous);
    EXPECT_EQ(temporaryFiles(folder_), std::vector<std::string>());

    Child child(args, SCRIVAN_PRINT_CHILD);
    ASSERT_TRUE(child.ready());
    child.go();
    ASSERT_EQ(child.wait(), 0);
    std::string printed = readFile(target);
    EXPECT_TRUE(printed.starts_with("%PDF-"));
    EXPECT_NE(printed.find("%%EOF", printed.size() - 8), std::string::npos);
    EXPECT_EQ(temporaryFiles(folder_), std::vector<std::string>());
}
#endif

}  // namespace
}  // namespace scrivan
#endif
