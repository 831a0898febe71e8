// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The run's report for monitoring: the JSON of a passed and of a failed check over a small
// tree (the values as sha256sum prints them for the files there), an import's, and the metrics
// text, read back by a small parser of the exposition format and, where it can be found, by
// promtool.
#include "core/monitoring.h"
#include "quelt_version.h"
#include "tests/util/temp_dir.h"
#include "util/ansitext.h"
#include "util/cp1251.h"
#include "util/scratchfile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// What a command prints on its standard output, and its exit status.
std::pair<std::string, int> Shell(const std::string& command) {
    // Runs the command through the shell with its output piped back; a failed popen is reported,
    // and the function then returns an empty output with status -1.
    FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    std::string out;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    // pclose gives a wait status, not an exit code, so it is decoded below; a command killed by a
    // signal also yields -1.
    const int status = pipe ? ::pclose(pipe) : -1;
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// sha256sum prints the digest, two spaces and the name, so the first 64 characters are the hex
// digest alone; these are the values the report is expected to carry.
std::string Sha256sum(const std::string& path) {
    return Shell("sha256sum '" + path + "'").first.substr(0, 64);
}

// Fails the test unless the file was actually hashed, so no later comparison runs against an empty
// hash by accident.
THashValue HashOf(const std::string& path) {
    const TFileResult file = HashEntryFile(path);
    EXPECT_EQ(file.Outcome, TFileResult::TOutcome::Hashed) << path;
    return file.Hash;
}

// A list of five entries over a small tree, as it stood when it was calculated; the files have
// changed since as each entry's name says.
class MonitoringReport : public ::testing::Test {
  protected:
    // Four files exist and are hashed first, then the tree is changed: "altered" is rewritten,
    // "missing" is removed and "extra" appears, while "new.txt" is never created.
    void SetUp() override {
        for (const char* name : {"intact.txt", "altered.txt", "missing.txt", "unreadable.txt"})
            MakeFile(Dir / name, std::string("contents of ") + name);
        List.BaseDir = Dir.path();
        List.Description = "Ночная проверка"_cp;
        List.CreationDate = 46000.75; // 09.12.2025 18:00 local time
        for (const char* name :
             {"./intact.txt", "./altered.txt", "./missing.txt", "./unreadable.txt", "./new.txt"}) {
            auto item = std::make_unique<TVerItem>();
            item->FileName = name;
            List.AddItem(std::move(item));
        }
        // Only the first four entries get a hash; the fifth stays uncalculated, which Fail reports
        // as not_calculated.
        for (int i = 0; i < 4; ++i) {
            TVerItem& item = List.Items(i);
            item.Hash = HashOf(item.ResolvePath(List.BaseDir));
            item.Calculated = true;
            // The sha256sum digest taken before the changes is what the report must show as
            // "stored" for each entry.
            Stored[item.FileName] = Sha256sum(item.ResolvePath(List.BaseDir));
        }
        // Rewriting after hashing makes the stored and the computed digests of altered.txt differ,
        // both of which the failure test checks.
        MakeFile(Dir / "altered.txt", "changed");
        ::unlink((Dir / "missing.txt").c_str());
        MakeFile(Dir / "extra.txt", "dropped beside");
        // A fixed instant, so that the metrics timestamp and the offset round-trip in the JSON
        // times can be compared exactly.
        Report.Started = std::chrono::system_clock::from_time_t(1765292400); // 2025-12-09
        Report.Ended = Report.Started + 2500ms;
    }

    // Every entry intact.
    void Pass() {
        // Repoints the uncalculated fifth entry at intact.txt with its hash, so all five entries
        // are calculated and intact.
        List.Items(4).Hash = HashOf(Dir / "intact.txt");
        List.Items(4).Calculated = true;
        List.Items(4).FileName = "./intact.txt";
        Report.Outcomes.assign(5, TEntryOutcome::Intact);
        Report.ListHash = TListHashVerdict::Intact;
        Report.Checked = 5;
    }

    // Each entry failing as its name says, a new file, a folder not searched, an altered list.
    void Fail() {
        // One outcome per list entry, by index: entry 0 stays intact, and entries 1 to 4 fail.
        Report.Outcomes = {TEntryOutcome::Intact, TEntryOutcome::Altered, TEntryOutcome::Missing,
                           TEntryOutcome::Unreadable, TEntryOutcome::NotCalculated};
        // Each failure names its entry by index; only the altered one carries a computed hash, and
        // only the unreadable one an error number, which appears in the reason as the system's
        // text.
        Report.Failures = {{1, TEntryOutcome::Altered, 0, HashOf(Dir / "altered.txt")},
                           {2, TEntryOutcome::Missing, 0, {}},
                           {3, TEntryOutcome::Unreadable, EACCES, {}},
                           {4, TEntryOutcome::NotCalculated, 0, {}}};
        Report.NewFilesSearched = true;
        // The second new file is a link that may not be added; the JSON shows its kind as "link".
        Report.NewFiles.Files = {{Dir / "extra.txt", "./extra.txt"},
                                 {Dir / "hidden", "./hidden", TNewFileKind::Link, false}};
        Report.NewFiles.Unchecked = {{Dir / "locked", "Permission denied"}};
        Report.ListHash = TListHashVerdict::Altered;
        Report.Checked = 5;
        Report.Errors = 8;
    }

    TempDir Dir;
    TVerItemList List{"/opt/quelt/"};
    TCheckReport Report;
    std::map<std::string, std::string> Stored;
    const std::string ListFile = Dir / "daily.vrf";
};

TEST_F(MonitoringReport, APassNamesTheRunAndHasNoFailures) {
    Pass();
    const json j = json::parse(CheckReportJson(List, ListFile, Report, TExitCode::Ok));
    EXPECT_EQ(j["version"], std::string(kQueltVersion));
    EXPECT_EQ(j["run"], "check");
    EXPECT_EQ(j["list"], ListFile);
    EXPECT_EQ(j["description"], "Ночная проверка");
    EXPECT_EQ(j["result"], "passed");
    EXPECT_EQ(j["exit_code"], 0);
    EXPECT_EQ(j["list_hash"], "intact");
    EXPECT_EQ(j["new_files_searched"], false);
    EXPECT_EQ(j["stopped"], false);
    EXPECT_EQ(j["counts"]["checked"], 5);
    EXPECT_EQ(j["counts"]["intact"], 5);
    EXPECT_EQ(j["counts"]["errors"], 0);
    EXPECT_EQ(j["failures"], json::array());
    EXPECT_FALSE(j.contains("error"));
    // Times in the local zone with its offset: the offset must give back the same instant.
    const std::regex iso(R"((\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)([+-])(\d\d):(\d\d))");
    for (const char* field : {"created", "started", "ended"}) {
        std::smatch m;
        const std::string text = j[field];
        ASSERT_TRUE(std::regex_match(text, m, iso)) << field << ": " << text;
    }
    const std::string started = j["started"];
    std::tm fields{};
    ASSERT_NE(::strptime(started.c_str(), "%Y-%m-%dT%H:%M:%S", &fields), nullptr);
    // "YYYY-MM-DDTHH:MM:SS" is 19 characters, so index 19 holds the sign, 20–21 the hours and
    // 23–24 the minutes; "+03:00" gives offset 10800, and subtracting it from the wall time read
    // as UTC gives the instant back.
    const int sign = started[19] == '-' ? -1 : 1;
    const long offset =
        sign * (std::stol(started.substr(20, 2)) * 3600 + std::stol(started.substr(23, 2)) * 60);
    EXPECT_EQ(::timegm(&fields) - offset, 1765292400);
    // The creation value is rendered as local wall time, so its first 19 characters are the same
    // whatever the zone's offset.
    EXPECT_EQ(std::string(j["created"]).substr(0, 19), "2025-12-09T18:00:00");
}

TEST_F(MonitoringReport, AFailureGivesEachFailedEntryNewFileAndFolderWithItsValues) {
    Fail();
    const json j = json::parse(CheckReportJson(List, ListFile, Report, TExitCode::CheckFailed));
    EXPECT_EQ(j["result"], "failed");
    EXPECT_EQ(j["exit_code"], 1);
    EXPECT_EQ(j["list_hash"], "altered");
    EXPECT_EQ(j["new_files_searched"], true);
    // "entries" is the list's five items, "errors" is Report.Errors as set, "new" counts the two
    // new files and "unchecked_folder" the one folder that could not be read.
    const json counts = {
        {"entries", 5},     {"checked", 5}, {"errors", 8},          {"intact", 1},
        {"altered", 1},     {"missing", 1}, {"not_calculated", 1},  {"unreadable", 1},
        {"not_reached", 0}, {"new", 2},     {"unchecked_folder", 1}};
    EXPECT_EQ(j["counts"], counts);

    struct TExpected {
        // An empty string means the key must be absent; value() falls back to "" in that case, so
        // an absent key and an expected empty string compare equal.
        std::string Name, Path, Outcome, Reason, Stored, Computed, Kind; // empty: absent
    };
    // Failed entries come in list order, then new files, then unchecked folders; an unchecked
    // folder's name is its full path.
    const TExpected expected[] = {
        {"./altered.txt", Dir / "altered.txt", "altered", "файл искажен", Stored["./altered.txt"],
         Sha256sum(Dir / "altered.txt"), ""},
        {"./missing.txt", Dir / "missing.txt", "missing", "файл не найден", Stored["./missing.txt"],
         "", ""},
        {"./unreadable.txt", Dir / "unreadable.txt", "unreadable",
         "ошибка расчета Хэш-функции: Permission denied", Stored["./unreadable.txt"], "", ""},
        {"./new.txt", Dir / "new.txt", "not_calculated", "значение Хэш-функции не рассчитано", "",
         "", ""},
        {"./extra.txt", Dir / "extra.txt", "new", "новый файл", "", "", "file"},
        {"./hidden", Dir / "hidden", "new", "новый файл", "", "", "link"},
        {Dir / "locked", Dir / "locked", "unchecked_folder", "Permission denied", "", "", ""},
    };
    ASSERT_EQ(j["failures"].size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const json& f = j["failures"][i];
        const TExpected& e = expected[i];
        EXPECT_EQ(f["name"], e.Name) << i;
        EXPECT_EQ(f["path"], e.Path) << i;
        EXPECT_EQ(f["outcome"], e.Outcome) << i;
        EXPECT_EQ(f["reason"], e.Reason) << i;
        EXPECT_EQ(f.value("stored", ""), e.Stored) << i;
        EXPECT_EQ(f.value("computed", ""), e.Computed) << i;
        EXPECT_EQ(f.value("kind", ""), e.Kind) << i;
    }
    // Confirms that sha256sum really produced a full digest, so the "stored" comparisons above
    // were not between empty strings.
    EXPECT_EQ(Stored["./altered.txt"].size(), 64u);
}

TEST(MonitoringImport, ReportsTheImportAndEachEntryWithoutAHash) {
    TImportFigures import;
    import.ImportFile = "/srv/lists/daily.txt";
    import.ListFile = "/srv/lists/daily.txt.vrf";
    import.Description = "Список"_cp;
    import.Entries = 3;
    import.Calculated = 1;
    import.Failures = {{3, "/srv/a", "/srv/a", TImportOutcome::Missing, "файл не найден"_cp},
                       { 4,
                         "",
                         "",
                         TImportOutcome::NoName,
                         "имя файла не задано"_cp }};
    import.Failure = "Файл верификации не сохранен: /srv/lists/daily.txt.vrf"_cp;
    import.ExitCode = TExitCode::ImportIncomplete;
    // With a Failure text set and Saved left false, the import is reported as failed; errors
    // counts both failed lines.
    const json j = json::parse(ImportReportJson(import));
    EXPECT_EQ(j["run"], "import");
    EXPECT_EQ(j["import_list"], "/srv/lists/daily.txt");
    EXPECT_EQ(j["list"], "/srv/lists/daily.txt.vrf");
    EXPECT_EQ(j["description"], "Список");
    EXPECT_EQ(j["result"], "failed");
    EXPECT_EQ(j["exit_code"], 2);
    EXPECT_EQ(j["saved"], false);
    EXPECT_EQ(j["error"], "Файл верификации не сохранен: /srv/lists/daily.txt.vrf");
    EXPECT_EQ(j["counts"]["missing"], 1);
    EXPECT_EQ(j["counts"]["no_name"], 1);
    EXPECT_EQ(j["counts"]["errors"], 2);
    ASSERT_EQ(j["failures"].size(), 2u);
    EXPECT_EQ(j["failures"][1]["outcome"], "no_name");
    EXPECT_EQ(j["failures"][1]["line"], 4);
    EXPECT_EQ(j["failures"][0]["reason"], "файл не найден");
}

// The exposition format as far as these files use it: HELP and TYPE of a metric before its
// samples, each sample "name{label="value",...} number". Gives every sample as
// "name outcome-label" -> value and fails the test on any line out of shape.
std::map<std::string, double> ParseMetrics(const std::string& text, const std::string& list) {
    const std::regex help(R"re(# HELP (quelt_[a-z_]+) \S.*)re");
    const std::regex type(R"re(# TYPE (quelt_[a-z_]+) gauge)re");
    // A label value: any character but a backslash, double quote or line feed, or an escape.
    const std::string value = R"re("((?:[^"\\\n]|\\[\\"n])*)")re";
    // Capture groups: 1 is the metric name, 2 all labels, 3 the last label's value (inside
    // `value`), and 4 the number, hence m[4] below.
    const std::regex sample("(quelt_[a-z_]+)\\{((?:[a-z_]+=" + value + ",?)*)\\} (-?[0-9.]+)");
    const std::regex label("([a-z_]+)=" + value);
    std::set<std::string> helped, typed;
    std::map<std::string, double> samples;
    size_t start = 0;
    // The format needs the last line to end with a line feed.
    EXPECT_TRUE(text.ends_with("\n"));
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        std::smatch m;
        if (std::regex_match(line, m, help)) {
            // A second HELP for the same metric is an error.
            EXPECT_TRUE(helped.insert(m[1]).second) << line;
        } else if (std::regex_match(line, m, type)) {
            EXPECT_TRUE(helped.contains(m[1])) << "TYPE before HELP: " << line;
            typed.insert(m[1]);
        } else if (std::regex_match(line, m, sample)) {
            EXPECT_TRUE(typed.contains(m[1])) << "sample before TYPE: " << line;
            std::map<std::string, std::string> labels;
            const std::string all = m[2];
            for (std::sregex_iterator it(all.begin(), all.end(), label), last; it != last; ++it) {
                std::string value;
                const std::string raw = (*it)[2];
                for (size_t i = 0; i < raw.size(); ++i)
                    value += raw[i] == '\\' ? (raw[++i] == 'n' ? '\n' : raw[i]) : raw[i];
                labels[(*it)[1]] = value;
            }
            EXPECT_EQ(labels["list"], list) << line;
            // A sample without an outcome label gets a key ending in a space, as "quelt_errors "
            // in the expected maps.
            const std::string key = m[1].str() + " " + labels["outcome"];
            // The same name and outcome twice would be one series given twice.
            EXPECT_FALSE(samples.contains(key)) << "repeated series: " << line;
            samples[key] = std::stod(m[4]);
        } else {
            ADD_FAILURE() << "line out of shape: " << line;
        }
    }
    return samples;
}

// promtool from the distribution where it is installed, or fetched into the build tree.
std::string Promtool() {
    // The build supplies the directory for a fetched promtool; it is preferred when executable.
    const std::string fetched = QUELT_PROMTOOL_DIR "/promtool";
    if (::access(fetched.c_str(), X_OK) == 0)
        return fetched;
    const auto [found, status] = Shell("command -v promtool");
    // command -v prints the path with a trailing line feed, which is cut off; a non-zero status
    // means none was found.
    return status == 0 ? found.substr(0, found.find('\n')) : std::string();
}

TEST_F(MonitoringReport, MetricsAreWellFormedLabelledAndEscaped) {
    Fail();
    // A list name with every character a label value must escape, and a Cyrillic one.
    const std::string awkward = Dir.path() + "/ноч\"ной\\\nсписок.vrf";
    const std::string text =
        CheckMetrics(Utf8ToCp1251(awkward).value(), Report, TExitCode::CheckFailed);
    const auto samples = ParseMetrics(text, awkward);
    const std::map<std::string, double> expected = {
        {"quelt_last_run_timestamp_seconds ", 1765292402},
        {"quelt_last_run_duration_seconds ", 2.5},
        {"quelt_last_run_success ", 0},
        {"quelt_last_run_exit_code ", 1},
        {"quelt_files_checked ", 5},
        {"quelt_errors ", 8},
        {"quelt_errors_by_outcome altered", 1},
        {"quelt_errors_by_outcome missing", 1},
        {"quelt_errors_by_outcome not_calculated", 1},
        {"quelt_errors_by_outcome unreadable", 1},
        {"quelt_errors_by_outcome new", 2},
        {"quelt_errors_by_outcome unchecked_folder", 1},
        {"quelt_errors_by_outcome list_hash", 1},
    };
    EXPECT_EQ(samples, expected) << text;

    // Saved and without failures, the import reports success 1, and its calculated count appears
    // as files checked.
    TImportFigures import;
    import.ImportFile = Dir / "daily.txt";
    import.Entries = import.Calculated = 3;
    import.Saved = true;
    const auto imported = ParseMetrics(ImportMetrics(import), import.ImportFile);
    EXPECT_EQ(imported.at("quelt_last_run_success "), 1);
    EXPECT_EQ(imported.at("quelt_files_checked "), 3);

    const std::string promtool = Promtool();
    if (promtool.empty())
        GTEST_SKIP() << "promtool not found: checked by the parser above only";
    for (const std::string& metrics : {text, ImportMetrics(import)}) {
        const std::string file = Dir / "run.prom";
        // A false return is taken as success here.
        ASSERT_FALSE(ReplaceFileWith(file, metrics));
        // stderr is merged in so that promtool's complaints appear in the failure message.
        const auto [out, status] = Shell(promtool + " check metrics < '" + file + "' 2>&1");
        EXPECT_EQ(status, 0) << out << metrics;
    }
}

} // namespace
