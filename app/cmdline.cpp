// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "app/cmdline.h"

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

// Positions count from 1, the first argument after the program name, so the message matches what
// the user typed; the detail is expected in CP1251, like the prefix.
std::string paramError(size_t position, const std::string& detail) {
    return "Ошибка параметра "_cp + std::to_string(position) + ": " + detail;
}

// A value of /t: a signed 32-bit decimal number, optionally with a sign.
std::optional<int32_t> parseSeconds(const std::string& value) {
    // An empty value is refused here because the sign test below reads the first character.
    if (value.empty())
        return std::nullopt;
    const char* first = value.data();
    const char* last = value.data() + value.size();
    // A leading plus is skipped, so "+15" gives 15; a leading minus is left for from_chars, so
    // "-5" parses and is refused later by the caller as not positive.
    if (*first == '+')
        ++first;
    // One sign only: from_chars would still take a minus after the plus.
    if (first != last && *first == '-' && first != value.data())
        return std::nullopt;
    int32_t number = 0;
    const auto [end, ec] = std::from_chars(first, last, number);
    // Each way the text can fail is caught here: "3000000000" is out of range, "12s" leaves end
    // short of last, and a lone "+" leaves an empty range.
    if (ec != std::errc() || end != last || first == last)
        return std::nullopt;
    return number;
}

// A path value made absolute against the working directory; an error when it is relative
// and the working directory cannot be named.
std::optional<TStartupError> absoluteValue(const std::string& value, const TWorkingDir& workingDir,
                                           size_t position, std::string& absolute) {
    // Absolute and empty values need no working directory; an empty value is passed on for each
    // switch to judge, since /l may omit its file while /d must not.
    if (value.empty() || value.front() == '/') {
        absolute = value;
        return std::nullopt;
    }
    // Only a relative value needs the working directory, so an unreadable working directory stops
    // the start only when such a value is given.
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
    // Every argument must be a switch; a bare word such as a file name is refused and quoted
    // whole.
    if (arg.empty() || arg[0] != '/')
        return TStartupError{paramError(position, arg), TExitCode::StartStopped};
    // A lone "/" names no letter, and is refused before the letter is read.
    if (arg.size() == 1)
        return TStartupError{paramError(position, "значение не задано"_cp),
                             TExitCode::StartStopped};

    // The switch letter is read ignoring case; its value keeps its case (Linux paths).
    const char letter = static_cast<char>(AnsiLowerCase(arg.substr(1, 1))[0]);
    const std::string value = arg.substr(2);
    std::string path;
    // Path values are made absolute before the switch, so every path case sees the absolute form.
    // A relative value that cannot be resolved fails here, before the letter's own checks; /t and
    // the flag letters are not resolved.
    if (letter == 'l' || letter == 'd' || letter == 'f' || letter == 'i' || letter == 'j' ||
        letter == 'm' || letter == 's' || letter == 'k') {
        if (auto error = absoluteValue(value, workingDir, position, path))
            return error;
    }
    switch (letter) {
    // Flag switches ignore whatever follows the letter: "/cxyz" acts as /c.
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
    // An empty value leaves LogFileName empty for the start-up to fill; a repeated /l, like any
    // repeated path switch, replaces the earlier one.
    case 'l':
        options.LogEnabled = true;
        options.LogFileName = path;
        return std::nullopt;
    case 'd':
        // Existence is tested on the absolute path in the system encoding, while the message
        // quotes the value as written; this error takes its own exit code, 6 in the usage text.
        if (value.empty() || !DirectoryExists(TSysPath::FromCp1251(path)))
            return TStartupError{"Ошибка. Каталог "_cp + value + " не найден"_cp,
                                 TExitCode::BaseDirMissing};
        options.BaseDirOption = path;
        options.BaseDirGiven = true;
        return std::nullopt;
    case 'f':
    case 'i':
        if (value.empty() || !FileExists(TSysPath::FromCp1251(path)))
            return TStartupError{"Ошибка. Файл "_cp + value + " не найден"_cp,
                                 TExitCode::ListMissing};
        (letter == 'f' ? options.CheckFileOption : options.ImportFileOption) = path;
        return std::nullopt;
    case 'j':
    case 'm':
    case 's':
    case 'k':
        // A report file must be named: it is written, not looked for. A key file is read when
        // it is used, and a key that cannot be read fails that run with its reason.
        if (value.empty())
            return TStartupError{paramError(position, "значение не задано"_cp),
                                 TExitCode::StartStopped};
        (letter == 'j'   ? options.JsonReportFile
         : letter == 'm' ? options.MetricsFile
         : letter == 's' ? options.SigningKeyFile
                         : options.PublicKeyFile) = path;
        return std::nullopt;
    // A value that is not a number is reported by quoting the whole argument; a number out of
    // range gets its own message.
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
    // getcwd is given a null buffer and size 0, so it allocates a buffer of the needed size; errno
    // is saved at once, before the next calls can change it.
    char* const path = ::getcwd(nullptr, 0);
    const int error = errno;
    const std::unique_ptr<char, decltype(&std::free)> cwd(path, &std::free);
    if (!cwd)
        return {{}, "рабочий каталог недоступен: "_cp + SystemErrorText(error)};
    // A directory whose name cannot be converted to CP1251 is reported as unknown rather than
    // stored wrongly.
    if (auto converted = TSysPath::FromSystem(cwd.get()).ToCp1251())
        return {std::move(*converted), {}};
    return {{}, "рабочий каталог содержит символы вне кодовой страницы 1251"_cp};
}

TRunOptions DefaultRunOptions(const std::string& programDir) {
    TRunOptions options;
    options.ProgramDir = programDir;
    // ProgramDir keeps its trailing "/" for joining file names, while the default base directory
    // drops it, as a value of /d would have none.
    options.BaseDirOption = ExcludeTrailingSlash(programDir);
    return options;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& programDir,
                              const TWorkingDir& workingDir) {
    TCommandLine result;
    result.Options = DefaultRunOptions(programDir);
    // --help and --version are sought before anything is parsed, so they win even over arguments
    // that would fail: "/x --help" prints help. Whichever of the two comes first decides.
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
    // This loop stops at the first failure. Options applied before it stay in result.Options, so
    // an earlier /l can still log the error.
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
    // Checked after every argument has been read, so /v may come before or after /f.
    if (result.Options.HiddenCheck && result.Options.CheckFileOption.empty()) {
        result.Error =
            TStartupError{"Ошибка. Не задан файл для проверки"_cp, TExitCode::StartStopped};
        return result;
    }
    return result;
}

std::string ExecutableDir() {
    std::string buffer(4096, '\0');
    // readlink writes no terminating zero and may fill the buffer, so the returned length cuts the
    // name, and one byte is kept spare.
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    // When readlink fails, the directory is derived from the relative name ./quelt instead.
    std::string path = n > 0 ? buffer.substr(0, static_cast<size_t>(n)) : std::string("./quelt");
    // The directory ends in "/", so that a file name can follow it directly.
    const TSysPath dir = TSysPath::FromSystem(JoinPath(OpenableDirectoryOf(path), ""));
    if (auto converted = dir.ToCp1251())
        return *converted;
    // A program directory CP1251 cannot name would corrupt every path built on it.
    std::fprintf(stderr, "quelt: the program directory cannot be written in CP1251; "
                         "using the temporary directory for its files\n");
    // The fallback also ends in "/", so that names such as quelt.log can follow it as they would
    // the program directory.
    return "/tmp/";
}

// The text is a UTF-8 literal printed as is, unlike the CP1251 messages elsewhere; the letters
// listed as relative to the working directory must match those resolved before the switch in
// applyArgument.
std::string UsageText() {
    return R"(Использование: quelt [ключ ...]

Контроль целостности файлов: строит списки верификации (.vrf) из файлов
с хэшем SHA-256 каждого и проверяет их в окне или без оператора.

Ключ — это косая черта, буква и значение, записанное сразу за буквой.
  /f<файл>    открыть файл верификации при запуске
  /v          проверить файл /f при запуске, не показывая окна
  /e          с /v: показать окно, только если проверка нашла ошибки
  /n          проверка всех файлов (с /v или «Проверить все» в окне) сообщает
              и о новых элементах в папках файлов списка, каждый из них —
              ошибка проверки: скрытые файлы, символические ссылки (без
              перехода по ним), каналы FIFO, сокеты, устройства и новые
              вложенные папки со всем содержимым. Новыми не считаются
              открытый список, его подпись <список>.sig, журнал и файлы /j
              и /m. Папка, которую не удалось просмотреть полностью, — тоже
              ошибка.
  /i<файл>    импортировать текстовый список файлов, рассчитать его
              и сохранить как <файл>.vrf
  /d<каталог> базовый каталог для относительных имён списка /f или /i; он
              важнее базового каталога, который окно помнит для списка
  /c          завершить программу после операции без оператора
  /t<сек>     диалоги закрываются сами через <сек> секунд; с /c программа
              завершается через <сек> секунд после операции
  /l[<файл>]  записывать каждый диалог в файл журнала (по умолчанию
              quelt.log рядом с программой)
  /q          с /l: очистить файл журнала при запуске
  /j<файл>    после проверки /v или импорта /i, успешных или нет, записать
              отчёт о запуске в <файл> в формате JSON (UTF-8, файл
              заменяется целиком)
  /m<файл>    показатели того же запуска в <файл> в текстовом формате
              Prometheus, для сборщика textfile экспортёра node (метрики
              quelt_*)
  /s<ключ>    с /i: подписать сохраненный список закрытым ключом Ed25519
              (файл PEM); подпись записывается в <список>.vrf.sig. Ключ
              с паролем без окна не открывается. Ошибка подписи — ошибка
              сохранения (код 4)
  /k<ключ>    проверка всех файлов сначала проверяет подпись <список>.sig
              открытым ключом Ed25519 (файл PEM); нет подписи или она
              неверна — одна ошибка проверки (код 1), файлы проверяются
              все равно
  --help      вывести этот текст
  --version   вывести версию
Относительные значения /f, /i, /d, /l, /j, /m, /s и /k берутся от рабочего
каталога.

Коды завершения:
  0  обычное завершение; проверка без оператора прошла; импорт без
     оператора рассчитан и сохранён
  1  проверка без оператора нашла ошибки (с /n новые файлы считаются
     ошибками, как и папки, просмотренные не полностью), или её файл /f
     не удалось прочитать
  2  импорт без оператора: хэш хотя бы одного файла не рассчитан, запись
     не называет файла (пустая строка), или список импорта не удалось
     прочитать (список не сохраняется)
  3  запуск остановлен: неверный аргумент, /v без /f, файл журнала не
     удаётся создать или очистить, или нужно показать окно, а модуль окна
     (пакет quelt) не установлен или не загружается
  4  импорт без оператора: сохранить или подписать (/s) список не удалось
  5  файл, названный в /f или /i, не существует
  6  каталог, названный в /d, не существует

Примеры:
  quelt /i/srv/lists/daily.txt /c /l/var/log/quelt.log
  quelt /f/srv/lists/daily.txt.vrf /v /e /l/var/log/quelt.log
  quelt /f/srv/lists/daily.txt.vrf /v /n /l/var/log/quelt.log   (из cron)
  quelt /i/srv/lists/daily.txt /c /s/media/keys/quelt.pem
  quelt /f/srv/lists/daily.txt.vrf /v /k/media/keys/quelt.pub   (из cron)
  systemctl enable --now quelt-check@daily.timer   (каждую ночь проверяет
     /var/lib/quelt/daily.vrf; дополнительные ключи — в /etc/quelt/daily.conf)
)";
}
