#include "app/cmdline.h"

#include "util/ansi.h"
#include "util/ansitext.h"
#include "util/cp1251.h"
#include "util/files.h"
#include "util/paths.h"
#include "util/text.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

std::string paramError(size_t position, const std::string& detail) {
    return "Ошибка параметра "_cp + std::to_string(position) + ": " + detail;
}

// A value of /t: a signed 32-bit decimal number, optionally with a sign.
std::optional<int32_t> parseSeconds(const std::string& value) {
    if (value.empty())
        return std::nullopt;
    const char* first = value.data();
    const char* last = value.data() + value.size();
    if (*first == '+')
        ++first;
    // One sign only: from_chars would still take a minus after the plus.
    if (first != last && *first == '-' && first != value.data())
        return std::nullopt;
    int32_t number = 0;
    const auto [end, ec] = std::from_chars(first, last, number);
    if (ec != std::errc() || end != last || first == last)
        return std::nullopt;
    return number;
}

// A path value made absolute against the working directory; an error when it is relative
// and the working directory cannot be named.
std::optional<TStartupError> absoluteValue(const std::string& value, const TWorkingDir& workingDir,
                                           size_t position, std::string& absolute) {
    if (value.empty() || value.front() == '/') {
        absolute = value;
        return std::nullopt;
    }
    if (workingDir.Path.empty())
        return TStartupError{paramError(position, value + " ("_cp + workingDir.Failure + ")"),
                             TExitCode::StartStopped};
    absolute = AbsolutePath(value, workingDir.Path);
    return std::nullopt;
}

// Applies one argument (already converted to CP1251); an error when it fails. Messages quote
// a value as it was written.
std::optional<TStartupError> applyArgument(TRunOptions& options, const std::string& arg,
                                           size_t position, const TWorkingDir& workingDir) {
    if (arg.empty() || arg[0] != '/')
        return TStartupError{paramError(position, arg), TExitCode::StartStopped};
    if (arg.size() == 1)
        return TStartupError{paramError(position, "значение не задано"_cp),
                             TExitCode::StartStopped};

    // The switch letter is read ignoring case; its value keeps its case (Linux paths).
    const char letter = static_cast<char>(AnsiLowerCase(arg.substr(1, 1))[0]);
    const std::string value = arg.substr(2);
    std::string path;
    if (letter == 'l' || letter == 'd' || letter == 'f' || letter == 'i' || letter == 'j' ||
        letter == 'm') {
        if (auto error = absoluteValue(value, workingDir, position, path))
            return error;
    }
    switch (letter) {
    case 'c':
        options.CloseAfterRun = true;
        return std::nullopt;
    case 'e':
        options.ShowOnErrors = true;
        return std::nullopt;
    case 'q':
        options.ClearLog = true;
        return std::nullopt;
    case 'n':
        options.ReportNewFiles = true;
        return std::nullopt;
    case 'v':
        options.HiddenCheck = true;
        return std::nullopt;
    case 'l':
        options.LogEnabled = true;
        options.LogFileName = path;
        return std::nullopt;
    case 'd':
        if (value.empty() || !DirectoryExists(path))
            return TStartupError{"Ошибка. Каталог "_cp + value + " не найден"_cp,
                                 TExitCode::BaseDirMissing};
        options.BaseDirOption = path;
        return std::nullopt;
    case 'f':
    case 'i':
        if (value.empty() || !FileExists(path))
            return TStartupError{"Ошибка. Файл "_cp + value + " не найден"_cp,
                                 TExitCode::ListMissing};
        (letter == 'f' ? options.CheckFileOption : options.ImportFileOption) = path;
        return std::nullopt;
    case 'j':
    case 'm':
        // A report file must be named: it is written, not looked for.
        if (value.empty())
            return TStartupError{paramError(position, "значение не задано"_cp),
                                 TExitCode::StartStopped};
        (letter == 'j' ? options.JsonReportFile : options.MetricsFile) = path;
        return std::nullopt;
    case 't': {
        const auto seconds = parseSeconds(value);
        if (!seconds)
            return TStartupError{paramError(position, arg), TExitCode::StartStopped};
        // The time-out becomes a 32-bit millisecond count, so its thousandfold must fit.
        if (*seconds <= 0 || *seconds > INT32_MAX / 1000)
            return TStartupError{paramError(position, "значение должно быть больше 0"_cp),
                                 TExitCode::StartStopped};
        options.TimeoutSeconds = *seconds;
        return std::nullopt;
    }
    default:
        return TStartupError{paramError(position, "недопустимый параметр: "_cp + arg),
                             TExitCode::StartStopped};
    }
}

} // namespace

TWorkingDir CurrentWorkingDir() {
    char* const path = ::getcwd(nullptr, 0);
    const int error = errno;
    const std::unique_ptr<char, decltype(&std::free)> cwd(path, &std::free);
    if (!cwd)
        return {{}, "рабочий каталог недоступен: "_cp + SystemErrorText(error)};
    if (auto converted = Utf8ToCp1251(cwd.get()))
        return {std::move(*converted), {}};
    return {{}, "рабочий каталог содержит символы вне кодовой страницы 1251"_cp};
}

TRunOptions DefaultRunOptions(const std::string& programDir) {
    TRunOptions options;
    options.ProgramDir = programDir;
    options.BaseDirOption = ExcludeTrailingSlash(programDir);
    return options;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& programDir,
                              const TWorkingDir& workingDir) {
    TCommandLine result;
    result.Options = DefaultRunOptions(programDir);
    for (const auto& arg : args) {
        if (arg == "--help") {
            result.Info = TInfoRequest::Help;
            return result;
        }
        if (arg == "--version") {
            result.Info = TInfoRequest::Version;
            return result;
        }
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const size_t position = i + 1;
        const auto converted = Utf8ToCp1251(args[i]);
        if (!converted) {
            // Never store a name mangled: such an argument is refused and quoted as best we can.
            result.Error =
                TStartupError{paramError(position, Utf8ToCp1251Lossy(args[i]) +
                                                       " (символы вне кодовой страницы 1251)"_cp),
                              TExitCode::StartStopped};
            return result;
        }
        if (auto error = applyArgument(result.Options, *converted, position, workingDir)) {
            result.Error = std::move(error);
            return result;
        }
    }
    if (result.Options.HiddenCheck && result.Options.CheckFileOption.empty()) {
        result.Error =
            TStartupError{"Ошибка. Не задан файл для проверки"_cp, TExitCode::StartStopped};
        return result;
    }
    return result;
}

std::string ExecutableDir() {
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    std::string path = n > 0 ? buffer.substr(0, static_cast<size_t>(n)) : std::string("./quelt");
    // The directory ends in "/", so that a file name can follow it directly.
    const std::string dir = JoinPath(OpenableDirectoryOf(path), "");
    if (auto converted = Utf8ToCp1251(dir))
        return *converted;
    // A program directory CP1251 cannot name would corrupt every path built on it.
    std::fprintf(stderr, "quelt: the program directory cannot be written in CP1251; "
                         "using the temporary directory for its files\n");
    return "/tmp/";
}

std::string UsageText() {
    return R"(Usage: quelt [switch ...]

File integrity control: builds verification lists (.vrf) of files with the
SHA-256 hash of each, and checks them interactively or unattended.

Each switch is a slash, a letter and a value written directly behind it.
  /f<file>   open the verification file at start
  /v         check the /f file at start without showing the window
  /e         with /v: show the window only when the check finds errors
  /n         проверка всех файлов (с /v или «Проверить все» в окне) сообщает
             и о новых элементах в папках файлов списка, каждый из них —
             ошибка проверки: скрытые файлы, символические ссылки (без
             перехода по ним), каналы FIFO, сокеты, устройства и новые
             вложенные папки со всем содержимым. Новыми не считаются открытый
             список, его подпись <список>.sig, журнал и файлы /j и /m. Папка,
             которую не удалось просмотреть полностью, тоже ошибка.
  /i<file>   import a text list of files, calculate and save it as <file>.vrf
  /d<dir>    base directory for relative names of the /f or /i list
  /c         end the program after the unattended operation
  /t<sec>    dialogs close by themselves after <sec> seconds; with /c the
             program ends <sec> seconds after the run
  /l[<file>] write every dialog to the log file (default: quelt.log beside
             the program)
  /q         with /l: empty the log file at start
  /j<file>   after a /v check or an /i import, pass or fail, write the run's
             report to <file> in JSON (UTF-8, replaced whole)
  /m<file>   the same run's figures to <file> in the Prometheus text format,
             for a node exporter's textfile collector (quelt_* metrics)
  --help     print this text
  --version  print the version
Relative values of /f, /i, /d, /l, /j and /m are taken against the working directory.

Exit codes:
  0  normal end; the unattended check passed; the unattended import was
     calculated and saved
  1  the unattended check found errors (with /n, new files count as errors),
     or its /f file could not be read
  2  unattended import: the hash of at least one file was not calculated, an
     entry names no file (a blank line), or the import list could not be read
     (the list is not saved)
  3  start stopped: a wrong argument, /v without /f, or the log file cannot be
     created or emptied
  4  unattended import: saving the list failed
  5  the file named by /f or /i does not exist
  6  the directory named by /d does not exist

Examples:
  quelt /i/srv/lists/daily.txt /c /l/var/log/quelt.log
  quelt /f/srv/lists/daily.txt.vrf /v /e /l/var/log/quelt.log
  quelt /f/srv/lists/daily.txt.vrf /v /n /l/var/log/quelt.log   (from cron)
)";
}
