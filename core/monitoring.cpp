// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "core/monitoring.h"

#include "core/message.h"
#include "quelt_version.h"
#include "util/cp1251.h"
#include "util/files.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace {

using TJson = nlohmann::ordered_json;

// Days from 30.12.1899 to 01.01.1970.
constexpr double kUnixEpochDays = 25569.0;

// The list and the reports hold CP1251 texts; both the JSON report and the metrics take them
// through here as UTF-8.
std::string Text(std::string_view cp1251) {
    return Cp1251ToUtf8(cp1251);
}

// The stable keywords of the outcomes, as the report and the metrics' labels name them.
std::string_view Keyword(TEntryOutcome outcome) {
    // Each enumerator maps to its own fixed keyword; a value outside the listed enumerators falls
    // through to "unknown".
    switch (outcome) {
    case TEntryOutcome::NotReached:
        return "not_reached";
    case TEntryOutcome::Intact:
        return "intact";
    case TEntryOutcome::Altered:
        return "altered";
    case TEntryOutcome::Missing:
        return "missing";
    case TEntryOutcome::NotCalculated:
        return "not_calculated";
    case TEntryOutcome::Unreadable:
        return "unreadable";
    }
    return "unknown";
}

std::string_view Keyword(TImportOutcome outcome) {
    switch (outcome) {
    case TImportOutcome::Missing:
        return "missing";
    case TImportOutcome::Unreadable:
        return "unreadable";
    case TImportOutcome::NoName:
        return "no_name";
    case TImportOutcome::NotCalculated:
        return "not_calculated";
    }
    return "unknown";
}

// NotComputed and NotCompared have keywords of their own here, but CheckMetrics counts only
// NotComputed, together with Altered, as a failed list hash.
std::string_view Keyword(TListHashVerdict verdict) {
    switch (verdict) {
    case TListHashVerdict::Intact:
        return "intact";
    case TListHashVerdict::Altered:
        return "altered";
    case TListHashVerdict::NotComputed:
        return "not_computed";
    case TListHashVerdict::NotCompared:
        return "not_compared";
    }
    return "unknown";
}

std::string_view Keyword(TSignatureVerdict verdict) {
    switch (verdict) {
    case TSignatureVerdict::NotRequired:
        return "not_required";
    case TSignatureVerdict::Valid:
        return "valid";
    case TSignatureVerdict::Invalid:
        return "invalid";
    case TSignatureVerdict::Missing:
        return "missing";
    }
    return "unknown";
}

// Keywords with no enumerator behind them: they share the outcome key and the outcome label with
// the real outcomes in both outputs.
constexpr std::string_view kNewFile = "new";
constexpr std::string_view kUncheckedFolder = "unchecked_folder";
constexpr std::string_view kListHash = "list_hash";
// The reason given for every new file in the JSON report.
constexpr std::string_view kMsgNewFile = Cp1251Text<"новый файл">;

// The outcomes a check counts as errors, in the order the report and the metrics give them.
constexpr std::array kCheckErrorOutcomes = {TEntryOutcome::Altered, TEntryOutcome::Missing,
                                            TEntryOutcome::NotCalculated,
                                            TEntryOutcome::Unreadable};
// The import's four failure outcomes, in the order its counts and metric samples list them.
constexpr std::array kImportErrorOutcomes = {TImportOutcome::Missing, TImportOutcome::Unreadable,
                                             TImportOutcome::NoName, TImportOutcome::NotCalculated};

// Why an entry failed, as the check's summary says it (CP1251).
std::string Reason(const TEntryFailure& failure) {
    // Only failing outcomes have a reason. For an unreadable entry with a nonzero Error, the
    // system's text for that number follows the hash error text after a colon; NotReached and
    // Intact give an empty text.
    switch (failure.Outcome) {
    case TEntryOutcome::Altered:
        return std::string(kMsgFileAltered);
    case TEntryOutcome::Missing:
        return std::string(kMsgFileNotFound);
    case TEntryOutcome::NotCalculated:
        return std::string(kMsgNotCalculated);
    case TEntryOutcome::Unreadable:
        return failure.Error == 0
                   ? std::string(kMsgHashError)
                   : std::string(kMsgHashError) + ": " + SystemErrorText(failure.Error);
    case TEntryOutcome::NotReached:
    case TEntryOutcome::Intact:
        break;
    }
    return {};
}

// How many of a run's failures have the outcome.
template <class TFailure, class TOutcome>
int CountOf(const std::vector<TFailure>& failures, TOutcome outcome) {
    // A single linear pass; it serves both check and import failures, since each of them has an
    // Outcome field.
    int count = 0;
    for (const TFailure& failure : failures)
        count += failure.Outcome == outcome ? 1 : 0;
    return count;
}

// The check's entries by outcome, indexed by the outcome's value.
std::array<int, 6> OutcomeCounts(const TCheckReport& report) {
    // Six slots, one for each outcome Keyword names. Every recorded outcome adds one to its own
    // slot, so NotReached and Intact entries are counted as well.
    std::array<int, 6> counts{};
    for (const TEntryOutcome outcome : report.Outcomes)
        ++counts[static_cast<size_t>(outcome)];
    return counts;
}

int NewFileCount(const TCheckReport& report) {
    // New files whose names CP1251 can hold and those whose names it cannot hold are counted
    // together.
    return static_cast<int>(report.NewFiles.Files.size() + report.NewFiles.Unrepresentable.size());
}

// All zero bytes means no value, so a stored hash like that is left out of the report rather than
// shown as zeros.
bool HasValue(const THashValue& hash) {
    for (const uint8_t byte : hash)
        if (byte != 0)
            return true;
    return false;
}

// ordered_json keeps keys in insertion order, so every failure object begins with name, path,
// outcome and reason.
TJson Failure(std::string_view name, std::string_view path, std::string_view outcome,
              std::string_view reason) {
    return TJson{{"name", name}, {"path", path}, {"outcome", outcome}, {"reason", reason}};
}

// Indents by two spaces, writes non-ASCII characters as UTF-8 rather than as escapes, and ends
// with a line feed.
std::string Dump(const TJson& json) {
    // A UTF-8 path the file system gave (a new file's name CP1251 cannot hold) may be no valid
    // UTF-8: its stray bytes become U+FFFD rather than failing the report.
    return json.dump(2, ' ', false, TJson::error_handler_t::replace) + "\n";
}

// Only Ok passes; every other exit code, a failed save for one, reads as failed.
std::string Result(TExitCode code) {
    return code == TExitCode::Ok ? "passed" : "failed";
}

// Fractional seconds as a double: a duration of 1500 ms gives 1.5.
double Seconds(std::chrono::system_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// The metrics text: each metric's HELP and TYPE lines, then its samples.
class TMetrics {
  public:
    // The list and run labels are built once and go into every sample. Only the list's name is
    // escaped, since run is always one of the callers' fixed words.
    explicit TMetrics(const std::string& listFile, std::string_view run)
        : Labels("list=\"" + LabelValue(Text(listFile)) + "\",run=\"" + std::string(run) + "\"") {}

    // A metric with a single sample that carries only the common labels.
    void Gauge(std::string_view name, std::string_view help, double value) {
        Head(name, help);
        Sample(name, {}, value);
    }
    // One series per outcome, labelled outcome="<keyword>".
    void ByOutcome(std::string_view name, std::string_view help,
                   const std::vector<std::pair<std::string_view, int>>& counts) {
        Head(name, help);
        // Each count becomes one sample, in the order given, with its outcome label after the
        // common labels.
        for (const auto& [outcome, count] : counts)
            Sample(name, ",outcome=\"" + std::string(outcome) + "\"", count);
    }
    const std::string& str() const { return Out; }

  private:
    // A label value as the format wants it: backslash, double quote and line feed escaped.
    static std::string LabelValue(std::string_view value) {
        std::string escaped;
        for (const char c : value) {
            // A backslash or a quote gets a backslash in front and is kept; a line feed becomes
            // the two characters backslash and n. A list named a"b gives a\"b.
            if (c == '\\' || c == '"')
                escaped += '\\';
            if (c == '\n')
                escaped += "\\n";
            else
                escaped += c;
        }
        return escaped;
    }
    void Head(std::string_view name, std::string_view help) {
        // Every metric here is typed gauge: each value is a figure of the last run, not a running
        // total.
        Out += "# HELP " + std::string(name) + " " + std::string(help) + "\n";
        Out += "# TYPE " + std::string(name) + " gauge\n";
    }
    void Sample(std::string_view name, const std::string& extra, double value) {
        // Every value arrives as a double: 12.0 prints as 12 and 0.4567 as 0.457.
        char number[64];
        // Whole numbers print as such; a duration keeps its milliseconds.
        if (value == std::floor(value) && std::fabs(value) < 1e15)
            std::snprintf(number, sizeof number, "%.0f", value);
        else
            std::snprintf(number, sizeof number, "%.3f", value);
        // A sample line reads name{list="...",run="check",outcome="altered"} 3; a gauge has no
        // extra labels, so its braces hold the common labels alone.
        Out += std::string(name) + "{" + Labels + extra + "} " + number + "\n";
    }

    // The common labels as list="...",run="...", ready to go between the braces.
    std::string Labels;
    // The text built so far, which str() returns whole.
    std::string Out;
};

void RunFigures(TMetrics& metrics, std::chrono::system_clock::time_point started,
                std::chrono::system_clock::time_point ended, TExitCode code) {
    // The timestamp is cut to whole seconds, while the duration keeps its fraction.
    metrics.Gauge("quelt_last_run_timestamp_seconds",
                  "When the last run ended, in seconds since the epoch.",
                  std::floor(Seconds(ended.time_since_epoch())));
    metrics.Gauge("quelt_last_run_duration_seconds", "How long the last run took.",
                  Seconds(ended - started));
    // Success is taken from the exit code as Result takes it: 1 only for Ok.
    metrics.Gauge("quelt_last_run_success", "1 when the last run passed, 0 when it failed.",
                  code == TExitCode::Ok ? 1 : 0);
    metrics.Gauge("quelt_last_run_exit_code", "The exit code of the last run.",
                  static_cast<int>(code));
}

} // namespace

std::string IsoTime(std::chrono::system_clock::time_point time) {
    // The time is cut to whole seconds first, so no fraction is ever printed.
    const time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_gmtoff is the zone's offset east of UTC in seconds. 19800 gives 330 minutes, printed as
    // +05:30; -18000 gives -300, printed as -05:00.
    const long offset = local.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', std::labs(offset) / 60,
                  std::labs(offset) % 60);
    return text;
}

std::string IsoTime(TDateTime date) {
    // Zero, the TDateTime origin itself, is taken as no date and gives an empty text, as a
    // non-finite value does; CheckReportJson relies on that empty text to leave created null.
    if (date == 0 || !std::isfinite(date))
        return {};
    // The local wall-clock fields, read as if they were UTC, then placed in the local zone.
    const auto wall = static_cast<time_t>(std::llround((date - kUnixEpochDays) * 86400.0));
    std::tm fields{};
    // 25569.5 days gives 43200 seconds, which gmtime_r turns into 12:00:00 on the first day of the
    // Unix epoch; mktime then reads those fields as local time.
    gmtime_r(&wall, &fields);
    // With tm_isdst at -1, mktime itself decides whether summer time held at that local time, so
    // the printed offset is the one in force on that date.
    fields.tm_isdst = -1;
    const time_t seconds = std::mktime(&fields);
    return IsoTime(std::chrono::system_clock::from_time_t(seconds));
}

std::string LowerHex(const THashValue& hash) {
    // The high nibble comes first: byte 0xA5 becomes "a5", so 32 bytes give 64 characters.
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(hash.size() * 2);
    for (const uint8_t byte : hash) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

std::string CheckReportJson(const TVerItemList& list, const std::string& listFile,
                            const TCheckReport& report, TExitCode exitCode,
                            const std::string& failure) {
    // counts starts with the totals; the per-outcome keys follow in the fixed order of the loop,
    // Intact first and NotReached last.
    TJson counts{{"entries", list.Count()}, {"checked", report.Checked}, {"errors", report.Errors}};
    const std::array<int, 6> byOutcome = OutcomeCounts(report);
    for (const TEntryOutcome outcome :
         {TEntryOutcome::Intact, TEntryOutcome::Altered, TEntryOutcome::Missing,
          TEntryOutcome::NotCalculated, TEntryOutcome::Unreadable, TEntryOutcome::NotReached})
        counts[std::string(Keyword(outcome))] = byOutcome[static_cast<size_t>(outcome)];
    counts[std::string(kNewFile)] = NewFileCount(report);
    counts[std::string(kUncheckedFolder)] = report.NewFiles.Unchecked.size();

    TJson failures = TJson::array();
    for (const TEntryFailure& entry : report.Failures) {
        // Each failure's index points into `list`; both name and path are converted, and the path
        // is resolved against the list's base folder.
        const TVerItem& item = list.Items(entry.Index);
        TJson object = Failure(Text(item.FileName), Text(item.ResolvePath(list.BaseDir)),
                               Keyword(entry.Outcome), Text(Reason(entry)));
        // stored appears only for a calculated entry whose hash is not all zero, and computed
        // appears only for an altered file, where it differs from stored.
        if (item.Calculated && HasValue(item.Hash))
            object["stored"] = LowerHex(item.Hash);
        if (entry.Outcome == TEntryOutcome::Altered)
            object["computed"] = LowerHex(entry.Computed);
        failures.push_back(std::move(object));
    }
    // A new entry names its kind: a hidden file, a link or a folder is told from a file.
    const auto newEntry = [&](std::string_view name, std::string_view path, TNewFileKind kind) {
        TJson object = Failure(name, path, kNewFile, Text(kMsgNewFile));
        object["kind"] = NewFileKindKeyword(kind);
        failures.push_back(std::move(object));
    };
    for (const TNewFile& file : report.NewFiles.Files)
        newEntry(Text(file.ListName), Text(file.Path), file.Kind);
    const TNewFilesResult& found = report.NewFiles;
    // Names CP1251 cannot hold are already in the file system's form, so they go out unconverted
    // as both name and path; a name with no recorded kind is reported as a file.
    for (size_t i = 0; i < found.Unrepresentable.size(); ++i)
        newEntry(found.Unrepresentable[i].View(), found.Unrepresentable[i].View(),
                 i < found.UnrepresentableKinds.size() ? found.UnrepresentableKinds[i]
                                                       : TNewFileKind::File);
    // Each folder the search could not check is reported with its own reason.
    for (const TUncheckedFolder& folder : report.NewFiles.Unchecked)
        failures.push_back(
            Failure(Text(folder.Path), Text(folder.Path), kUncheckedFolder, Text(folder.Reason)));

    // stopped covers both a break and a thrown failure; created starts as null and is replaced
    // only when the list has a creation date.
    TJson json{{"program", "quelt"},
               {"version", kQueltVersion},
               {"run", "check"},
               {"list", Text(listFile)},
               {"description", Text(list.Description)},
               {"created", nullptr},
               {"started", IsoTime(report.Started)},
               {"ended", IsoTime(report.Ended)},
               {"result", Result(exitCode)},
               {"exit_code", static_cast<int>(exitCode)},
               {"stopped", report.Stopped || report.Exception},
               {"list_hash", Keyword(report.ListHash)},
               {"signature", Keyword(report.Signature)},
               {"new_files_searched", report.NewFilesSearched},
               {"counts", std::move(counts)},
               {"failures", std::move(failures)}};
    if (const std::string created = IsoTime(list.CreationDate); !created.empty())
        json["created"] = created;
    // The computed list hash is added only when it differed from the stored one.
    if (report.ListHash == TListHashVerdict::Altered)
        json["list_hash_computed"] = LowerHex(report.ComputedListHash);
    // error holds the text of the failure that ended the run, when the caller passed a non-empty
    // one.
    if (!failure.empty())
        json["error"] = Text(failure);
    return Dump(json);
}

std::string ImportReportJson(const TImportFigures& import) {
    // errors is the number of failures, counted again per outcome below in the fixed import order;
    // each failure object also carries its line in the import list.
    TJson counts{{"entries", import.Entries},
                 {"calculated", import.Calculated},
                 {"errors", import.Failures.size()}};
    for (const TImportOutcome outcome : kImportErrorOutcomes)
        counts[std::string(Keyword(outcome))] = CountOf(import.Failures, outcome);
    TJson failures = TJson::array();
    for (const TImportFigureFailure& failure : import.Failures) {
        TJson object = Failure(Text(failure.Name), Text(failure.Path), Keyword(failure.Outcome),
                               Text(failure.Reason));
        object["line"] = failure.Line;
        failures.push_back(std::move(object));
    }
    TJson json{{"program", "quelt"},
               {"version", kQueltVersion},
               {"run", "import"},
               {"import_list", Text(import.ImportFile)},
               {"list", Text(import.ListFile)},
               {"description", Text(import.Description)},
               {"started", IsoTime(import.Started)},
               {"ended", IsoTime(import.Ended)},
               {"result", Result(import.ExitCode)},
               {"exit_code", static_cast<int>(import.ExitCode)},
               {"saved", import.Saved},
               {"counts", std::move(counts)},
               {"failures", std::move(failures)}};
    if (!import.Failure.empty())
        json["error"] = Text(import.Failure);
    return Dump(json);
}

// The same run figures as an import, then the errors by outcome: the four check outcomes, new
// files, unchecked folders and the list hash.
std::string CheckMetrics(const std::string& listFile, const TCheckReport& report,
                         TExitCode exitCode) {
    TMetrics metrics(listFile, "check");
    RunFigures(metrics, report.Started, report.Ended, exitCode);
    metrics.Gauge("quelt_files_checked", "Files the last run checked or calculated.",
                  report.Checked);
    metrics.Gauge("quelt_errors", "Errors the last run found.", report.Errors);
    std::vector<std::pair<std::string_view, int>> counts;
    const std::array<int, 6> byOutcome = OutcomeCounts(report);
    for (const TEntryOutcome outcome : kCheckErrorOutcomes)
        counts.emplace_back(Keyword(outcome), byOutcome[static_cast<size_t>(outcome)]);
    counts.emplace_back(kNewFile, NewFileCount(report));
    counts.emplace_back(kUncheckedFolder, static_cast<int>(report.NewFiles.Unchecked.size()));
    // The list hash counts as one error when it was altered or could not be computed; Intact and
    // NotCompared count as none.
    const bool listFailed = report.ListHash == TListHashVerdict::Altered ||
                            report.ListHash == TListHashVerdict::NotComputed;
    counts.emplace_back(kListHash, listFailed ? 1 : 0);
    metrics.ByOutcome("quelt_errors_by_outcome", "Errors the last run found, by outcome.", counts);
    // Only where /k required a signature: an alert on 0 then means a list that is not the
    // signed one.
    if (report.Signature != TSignatureVerdict::NotRequired)
        metrics.Gauge("quelt_signature_valid",
                      "1 when the list's signature verified, 0 when it is missing or invalid.",
                      report.Signature == TSignatureVerdict::Valid ? 1 : 0);
    return metrics.str();
}

std::string ImportMetrics(const TImportFigures& import) {
    // The list label carries the import list's name, not the name of the verification file the
    // import wrote.
    TMetrics metrics(import.ImportFile, "import");
    RunFigures(metrics, import.Started, import.Ended, import.ExitCode);
    metrics.Gauge("quelt_files_checked", "Files the last run checked or calculated.",
                  import.Calculated);
    metrics.Gauge("quelt_errors", "Errors the last run found.",
                  static_cast<double>(import.Failures.size()));
    std::vector<std::pair<std::string_view, int>> counts;
    for (const TImportOutcome outcome : kImportErrorOutcomes)
        counts.emplace_back(Keyword(outcome), CountOf(import.Failures, outcome));
    metrics.ByOutcome("quelt_errors_by_outcome", "Errors the last run found, by outcome.", counts);
    return metrics.str();
}
