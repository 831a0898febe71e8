// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Every form of the unattended runs, without a display, against the exact bytes it leaves: the
// text on standard error, the log file and the exit code. Only what differs from run to run is
// normalised: the run's folder (<dir>) and the dates and times (<time>).
#include "tests/e2e/lists.h"
#include "tests/e2e/run_program.h"
#include "tests/util/ansi.h"
#include "tests/util/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// What the run's folder holds when the program starts.
enum class TTree {
    Intact,      // daily.vrf lists data/a.txt and data/b.txt, both as written
    Failing,     // a.txt changed, b.txt gone
    NewFile,     // the listed files intact, data/dropped.exe beside them
    ListAltered, // the files intact, the list's description changed behind its hash
    ImportFails, // files.txt also names a missing file and has a blank line
    Unreadable,  // daily.vrf and files.txt are sockets, the log's folder is missing
    SaveFails,   // files.txt.vrf is a folder
};

// One row per run of the program: the arguments, the folder's starting state and the exact bytes
// the run must leave. The log is compared only when Log is set; when it is none, the file must not
// exist.
struct TGolden {
    std::string Name;
    // Each "<dir>" is swapped for the real temporary path just before the run, so a row stays the
    // same from run to run.
    std::vector<std::string> Args; // "<dir>" stands for the run's folder
    TTree Tree;
    int ExitCode;
    std::string Err;                // UTF-8 with LF
    // The expected log is kept readable. Before comparing, the test turns each LF into CR LF and
    // then converts the text to CP1251.
    std::optional<std::string> Log; // UTF-8 with LF, written as CP1251 with CR LF; none: no file
    // Taken relative to the run's folder. A name starting with "bin/" also makes the test set up a
    // TOwnProgram on that folder before the run, which the DefaultLog row relies on for a bare /l.
    std::string LogName = "run.log";
    bool OldLog = false; // the log holds an entry of an earlier run
};

// Names the case in test output instead of its bytes.
void PrintTo(const TGolden& golden, std::ostream* out) {
    *out << golden.Name;
}

// The search resumes after the inserted text, so a replacement that itself contains `from` is not
// scanned again. For example, "a<dir>b" with "<dir>" to "/tmp/x" gives "a/tmp/xb".
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The folder is replaced before the dates, so a date-like run of digits inside the temporary path
// cannot become <time> and leave the folder unmatched.
std::string Normalised(const std::string& text, const std::string& dir) {
    // Matches a date such as "01.01.2020", with or without " 10:00:00" after it. Either form
    // becomes a single "<time>". Being static, it is compiled once for all rows.
    static const std::regex dateTime(R"(\d\d\.\d\d\.\d{4}( \d\d:\d\d:\d\d)?)");
    return std::regex_replace(Replaced(text, dir, "<dir>"), dateTime, "<time>");
}

// The normalised form of the entry seeded when OldLog is set: its date and time have become <time>
// and its CR LF have become LF.
const std::string kOldEntry = "<time>   СООБЩЕНИЕ\nпрежняя запись\n\n";

// A check of the untouched daily.vrf, which lists two files.
const std::string kSuccess = R"(<time>   СООБЩЕНИЕ
Проверка целостности прошла успешно
Проверено файлов: 2
Имя файла верификации: <dir>/daily.vrf
Описание: ежедневная проверка
Дата создания: <time>

)";

// The Failing tree gives two errors: a.txt is changed and b.txt is removed, reported in that
// order.
const std::string kFailure = R"(<time>   ОШИБКА
Проверено файлов: 2
Число ошибок, обнаруженных в результате проверки целостности : 2
Имя файла верификации: <dir>/daily.vrf
Описание: ежедневная проверка
Дата создания: <time>

<dir>/data/a.txt : файл искажен
<dir>/data/b.txt : файл не найден

)";

// Only the unlisted file counts as an error. Files checked stays 2, because dropped.exe is not in
// daily.vrf.
const std::string kNewFile = R"(<time>   ОШИБКА
Проверено файлов: 2
Число ошибок, обнаруженных в результате проверки целостности : 1
Имя файла верификации: <dir>/daily.vrf
Описание: ежедневная проверка
Дата создания: <time>

<dir>/data/dropped.exe : новый файл

)";

// The '#' is the byte MakeTree overwrites in the description. The list's stored hash no longer
// matches, and that counts as the single error.
const std::string kListAltered = R"(<time>   ОШИБКА
Проверено файлов: 2
Число ошибок, обнаруженных в результате проверки целостности : 1
Имя файла верификации: <dir>/daily.vrf
Описание: #жедневная проверка
Дата создания: <time>

Файл верификации искажен

)";

// Names are reported as written in relative.vrf, not resolved against the /d folder.
const std::string kRelativeFailure = R"(<time>   ОШИБКА
Проверено файлов: 2
Число ошибок, обнаруженных в результате проверки целостности : 2
Имя файла верификации: <dir>/relative.vrf
Описание: относительные
Дата создания: <time>

./a.txt : файл искажен
./b.txt : файл не найден

)";

// The count of 2 covers the missing file and the blank line. The line numbers run 1 description, 2
// a.txt, 3 b.txt, 4 gone.txt, 5 the empty line.
const std::string kImportFailure = R"(<time>   ОШИБКА
Файл верификации не сохранен: <dir>/files.txt.vrf
Значение Хэш-функции не рассчитано для файлов: 2

<dir>/data/gone.txt : файл не найден
Строка 5 списка импорта : имя файла не задано

)";

// A logged error: date, three spaces, caption, the text, then a blank line.
std::string Error(const std::string& text) {
    return "<time>   ОШИБКА\n" + text + "\n\n";
}

// An exception that ended a command, as the program reports it: never logged.
std::string Exception(const std::string& text) {
    // Two spaces before the title instead of three. The rows that use this expect an empty log,
    // even though the log file exists.
    return "<time>  КОНТРОЛЬ ЦЕЛОСТНОСТИ ФАЙЛОВ\n" + text + "\n\n";
}

// Exit codes as these rows fix them: 0 pass, 1 the check found errors, 2 an import not saved, 3 a
// bad parameter or an unusable log, 4 a save that failed, 5 a missing list, 6 a missing base
// folder.
const std::vector<TGolden> kTable{
    // The check and its forms.
    {"Check", {"/f<dir>/daily.vrf", "/v", "/l<dir>/run.log"}, TTree::Intact, 0, kSuccess, kSuccess},
    {"CheckFails",
     {"/f<dir>/daily.vrf", "/v", "/l<dir>/run.log"},
     TTree::Failing,
     1,
     kFailure,
     kFailure},
    {"CheckWithoutLog", {"/f<dir>/daily.vrf", "/v"}, TTree::Failing, 1, kFailure, std::nullopt},
    {"ErrorsOnly", {"/f<dir>/daily.vrf", "/v", "/e", "/l<dir>/run.log"}, TTree::Intact, 0, "", ""},
    {"ErrorsOnlyFails",
     {"/f<dir>/daily.vrf", "/v", "/e", "/l<dir>/run.log"},
     TTree::Failing,
     1,
     kFailure,
     kFailure},
    {"Close",
     {"/f<dir>/daily.vrf", "/v", "/c", "/l<dir>/run.log"},
     TTree::Intact,
     0,
     kSuccess,
     kSuccess},
    {"CloseFails", {"/f<dir>/daily.vrf", "/v", "/c", "/l<dir>/run.log"}, TTree::Failing, 1, "", ""},
    {"ErrorsOnlyClose",
     {"/c", "/e", "/v", "/f<dir>/daily.vrf", "/l<dir>/run.log"},
     TTree::Intact,
     0,
     "",
     ""},
    {"ErrorsOnlyCloseFails",
     {"/c", "/e", "/v", "/f<dir>/daily.vrf", "/l<dir>/run.log"},
     TTree::Failing,
     1,
     "",
     ""},
    {"NewFiles",
     {"/f<dir>/daily.vrf", "/v", "/e", "/n", "/l<dir>/run.log"},
     TTree::Intact,
     0,
     "",
     ""},
    {"NewFilesFails",
     {"/f<dir>/daily.vrf", "/v", "/e", "/n", "/l<dir>/run.log"},
     TTree::NewFile,
     1,
     kNewFile,
     kNewFile},
    {"NewFileUnseenWithoutN",
     {"/f<dir>/daily.vrf", "/v", "/e", "/l<dir>/run.log"},
     TTree::NewFile,
     0,
     "",
     ""},
    {"ListAltered",
     {"/f<dir>/daily.vrf", "/v", "/l<dir>/run.log"},
     TTree::ListAltered,
     1,
     kListAltered,
     kListAltered},
    {"TimeOut",
     {"/f<dir>/daily.vrf", "/v", "/t5", "/l<dir>/run.log"},
     TTree::Failing,
     1,
     kFailure,
     kFailure},
    {"BaseDir",
     {"/f<dir>/relative.vrf", "/v", "/e", "/d<dir>/data", "/l<dir>/run.log"},
     TTree::Intact,
     0,
     "",
     ""},
    {"BaseDirFails",
     {"/f<dir>/relative.vrf", "/v", "/e", "/d<dir>/data", "/l<dir>/run.log"},
     TTree::Failing,
     1,
     kRelativeFailure,
     kRelativeFailure},
    {"UnreadableList",
     {"/f<dir>/daily.vrf", "/v", "/l<dir>/run.log"},
     TTree::Unreadable,
     1,
     Error("Не удается открыть файл <dir>/daily.vrf: No such device or address"),
     Error("Не удается открыть файл <dir>/daily.vrf: No such device or address")},
    // The log.
    {"LogAppended",
     {"/f<dir>/daily.vrf", "/v", "/l<dir>/run.log"},
     TTree::Failing,
     1,
     kFailure,
     kOldEntry + kFailure,
     "run.log",
     true},
    {"LogEmptied",
     {"/f<dir>/daily.vrf", "/v", "/l<dir>/run.log", "/q"},
     TTree::Failing,
     1,
     kFailure,
     kFailure,
     "run.log",
     true},
    {"LogEmptiedOnAPass",
     {"/q", "/f<dir>/daily.vrf", "/v", "/e", "/l<dir>/run.log"},
     TTree::Intact,
     0,
     "",
     "",
     "run.log",
     true},
    {"DefaultLog",
     {"/f<dir>/daily.vrf", "/v", "/l"},
     TTree::Failing,
     1,
     kFailure,
     kFailure,
     "bin/quelt.log"},
    {"LogCannotBeCreated",
     {"/f<dir>/daily.vrf", "/v", "/l<dir>/missing/run.log"},
     TTree::Intact,
     3,
     "<time>  ПРЕДУПРЕЖДЕНИЕ\nОшибка открытия(создания) файла журнала: <dir>/missing/run.log\n\n",
     std::nullopt,
     "missing/run.log"},
    // Start-up errors: logged when /l comes before the wrong argument.
    {"WrongSwitch",
     {"/l<dir>/run.log", "/x"},
     TTree::Intact,
     3,
     Error("Ошибка параметра 2: недопустимый параметр: /x"),
     Error("Ошибка параметра 2: недопустимый параметр: /x")},
    {"CheckWithoutList",
     {"/v", "/l<dir>/run.log"},
     TTree::Intact,
     3,
     Error("Ошибка. Не задан файл для проверки"),
     Error("Ошибка. Не задан файл для проверки")},
    {"ZeroTimeOut",
     {"/t0", "/l<dir>/run.log"},
     TTree::Intact,
     3,
     Error("Ошибка параметра 1: значение должно быть больше 0"),
     std::nullopt},
    {"ListMissing",
     {"/f<dir>/none.vrf", "/v", "/l<dir>/run.log"},
     TTree::Intact,
     5,
     Error("Ошибка. Файл <dir>/none.vrf не найден"),
     std::nullopt},
    {"ListMissingLogged",
     {"/l<dir>/run.log", "/v", "/f<dir>/none.vrf"},
     TTree::Intact,
     5,
     Error("Ошибка. Файл <dir>/none.vrf не найден"),
     Error("Ошибка. Файл <dir>/none.vrf не найден")},
    {"BaseDirMissing",
     {"/l<dir>/run.log", "/f<dir>/daily.vrf", "/v", "/d<dir>/none"},
     TTree::Intact,
     6,
     Error("Ошибка. Каталог <dir>/none не найден"),
     Error("Ошибка. Каталог <dir>/none не найден")},
    // The import.
    {"Import", {"/i<dir>/files.txt", "/c", "/l<dir>/run.log"}, TTree::Intact, 0, "", ""},
    {"ImportFails",
     {"/i<dir>/files.txt", "/c", "/l<dir>/run.log"},
     TTree::ImportFails,
     2,
     kImportFailure,
     kImportFailure},
    {"ImportHidden",
     {"/i<dir>/files.txt", "/v", "/f<dir>/daily.vrf", "/l<dir>/run.log"},
     TTree::Intact,
     0,
     "",
     ""},
    {"ImportHiddenFails",
     {"/i<dir>/files.txt", "/v", "/f<dir>/daily.vrf", "/l<dir>/run.log"},
     TTree::ImportFails,
     2,
     kImportFailure,
     kImportFailure},
    {"ImportListMissing",
     {"/l<dir>/run.log", "/i<dir>/none.txt", "/c"},
     TTree::Intact,
     5,
     Error("Ошибка. Файл <dir>/none.txt не найден"),
     Error("Ошибка. Файл <dir>/none.txt не найден")},
    {"ImportListUnreadable",
     {"/i<dir>/files.txt", "/c", "/l<dir>/run.log"},
     TTree::Unreadable,
     2,
     Exception("Не удается открыть файл <dir>/files.txt: No such device or address"),
     ""},
    {"ImportSaveFails",
     {"/i<dir>/files.txt", "/c", "/l<dir>/run.log"},
     TTree::SaveFails,
     4,
     Exception("Не удается создать файл <dir>/files.txt.vrf: Is a directory"),
     ""},
};

// A socket in place of a file: it exists, but cannot be opened for reading.
void MakeSocket(const std::string& path) {
    // A fatal assertion here only returns from this helper. The test goes on and fails later on
    // the missing socket file.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less than the buffer, so the zeroed last byte of sun_path still ends the path.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    // copy writes no terminator; the path relies on address having been zero-initialised above.
    path.copy(address.sun_path, path.size());
    // bind creates the socket file on disk. Closing the descriptor afterwards leaves that file in
    // place.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// Every tree starts from the same base: two data files, both lists and the text of files.txt. Each
// case then alters only what it needs.
void MakeTree(const TempDir& dir, TTree tree) {
    MakeDir(dir / "data");
    MakeFile(dir / "data/a.txt", "alpha");
    MakeFile(dir / "data/b.txt", "beta");
    // Written while the files still hold their first contents, so the Failing changes that follow
    // are detected against these hashes.
    WriteList(dir / "daily.vrf", {dir / "data/a.txt", dir / "data/b.txt"}, "ежедневная проверка");
    WriteList(dir / "relative.vrf", {"./a.txt", "./b.txt"}, "относительные", dir / "data");
    // Import list text, with its lines joined by CR LF. The final CR LF is added when files.txt is
    // written.
    std::string names = "ежедневный список\r\n" + dir / "data/a.txt" + "\r\n" + dir / "data/b.txt";
    switch (tree) {
    case TTree::Intact:
        break;
    case TTree::Failing:
        // Same length, one letter different, so only the content hash can reveal the change.
        MakeFile(dir / "data/a.txt", "alphA");
        std::filesystem::remove(dir / "data/b.txt");
        break;
    case TTree::NewFile:
        MakeFile(dir / "data/dropped.exe", "new");
        break;
    case TTree::ListAltered: {
        std::string vrf = ReadAll(dir / "daily.vrf");
        // Finds the second CR LF and overwrites the byte after it, which is the first byte of the
        // third line; kListAltered shows it as the description.
        vrf[vrf.find("\r\n", vrf.find("\r\n") + 1) + 2] = '#';
        MakeFile(dir / "daily.vrf", vrf);
        break;
    }
    case TTree::ImportFails:
        names += "\r\n" + dir / "data/gone.txt" + "\r\n";
        break;
    case TTree::Unreadable:
        // bind fails on a path that already exists, so the written list is removed before the
        // socket takes its place.
        std::filesystem::remove(dir / "daily.vrf");
        MakeSocket(dir / "daily.vrf");
        MakeSocket(dir / "files.txt");
        break;
    case TTree::SaveFails:
        MakeDir(dir / "files.txt.vrf");
        break;
    }
    // For Unreadable, files.txt must stay a socket, so no text is written over it.
    if (tree != TTree::Unreadable)
        MakeFile(dir / "files.txt", Ansi(names + "\r\n"));
}

class GoldenRun : public ::testing::TestWithParam<TGolden> {};

TEST_P(GoldenRun, LeavesTheSameBytes) {
    const TGolden& golden = GetParam();
    TempDir dir;
    MakeTree(dir, golden.Tree);
    std::optional<TOwnProgram> own;
    // For a log under bin/, such as the default log of a bare /l, the program is prepared through
    // TOwnProgram on the run's folder.
    if (golden.LogName.starts_with("bin/"))
        own.emplace(dir.path());
    const std::string log = dir / golden.LogName;
    if (golden.OldLog)
        MakeFile(log, Ansi("01.01.2020 10:00:00   СООБЩЕНИЕ\r\nпрежняя запись\r\n\r\n"));
    std::vector<std::string> args;
    for (const std::string& arg : golden.Args)
        args.push_back(Replaced(arg, "<dir>", dir.path()));

    const ProgramRun run = RunProgram(args);
    EXPECT_EQ(run.exitCode, golden.ExitCode);
    EXPECT_EQ(Normalised(run.err, dir.path()), golden.Err);
    // No row expects any output on standard output.
    EXPECT_EQ(run.out, "");
    // An import saves its list exactly when it succeeds.
    if (std::ranges::any_of(golden.Args,
                            [](const std::string& arg) { return arg.starts_with("/i"); })) {
        // is_regular_file is false both for a missing file and for the folder of SaveFails, so
        // only an exit code of 0 may leave a saved list.
        EXPECT_EQ(std::filesystem::is_regular_file(dir / "files.txt.vrf"), golden.ExitCode == 0);
    }
    // A missing log is required, not just allowed, e.g. when /l comes after the failing argument.
    if (!golden.Log) {
        EXPECT_FALSE(std::filesystem::exists(log));
    } else {
        ASSERT_TRUE(std::filesystem::exists(log));
        // Both sides are compared as CP1251 bytes with CR LF. The normalising works on raw bytes,
        // because the dates and the folder are plain ASCII.
        EXPECT_EQ(Normalised(ReadAll(log), dir.path()), Ansi(Replaced(*golden.Log, "\n", "\r\n")));
    }
}

// Each gtest test name comes from the row's Name, so names must be unique and made only of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Headless, GoldenRun, ::testing::ValuesIn(kTable),
                         [](const auto& info) { return info.param.Name; });

} // namespace
