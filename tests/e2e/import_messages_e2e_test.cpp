// What an unattended import (/i) says when it fails: the system's reason of a failed save, and
// the files whose hash was not calculated, on standard error and in the log.
#include "tests/e2e/lists.h"
#include "tests/e2e/run_program.h"
#include "tests/util/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

namespace {

// The largest file this process and the programs it starts may write, while the object
// lives; a write beyond it fails with EFBIG (its signal ignored), as on a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        SavedHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &Saved);
        rlimit limit = Saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, SavedHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit Saved{};
    void (*SavedHandler)(int) = SIG_DFL;
};

class ImportMessages : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDir(Dir / "data");
        MakeFile(Dir / "data/a.txt", "alpha");
        List = Dir / "files.txt";
    }
    std::string Vrf() const { return List + ".vrf"; }

    TempDir Dir;
    std::string List;
};

TEST_F(ImportMessages, ASaveCutShortNamesTheSystemsReason) {
    MakeFile(List, "d\r\n" + Dir / "data/a.txt" + "\r\n");
    MakeFile(Vrf(), "an older list");
    ProgramRun run;
    {
        const FileSizeLimit limit(64); // less than the list's header line
        run = RunProgram({"/i" + List, "/c"});
    }
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(ReadAll(Vrf()), "an older list");
    const auto entries = StderrEntries(run.err);
    ASSERT_EQ(entries.size(), 1u) << run.err;
    EXPECT_EQ(entries[0].caption, "ОШИБКА");
    // The reason on the second line: the system's text, in whatever language it speaks.
    const std::string head = "Ошибка записи в файл " + Vrf() + "\n";
    ASSERT_EQ(entries[0].text.substr(0, head.size()), head);
    EXPECT_FALSE(entries[0].text.substr(head.size()).empty());
    EXPECT_EQ(entries[0].text.find('\n', head.size()), std::string::npos);
}

} // namespace
