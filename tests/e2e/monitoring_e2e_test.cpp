// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The files a monitor reads after an unattended run (/j JSON, /m metrics), written by the real
// program on a pass and on a failure; and an unattended check that never starts Qt.
#include "tests/e2e/lists.h"
#include "tests/e2e/run_program.h"
#include "tests/util/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

using TJson = nlohmann::json;

// What sha256sum prints for the file: 64 lower-case hexadecimal digits.
std::string Sha256Sum(const std::string& path) {
    FILE* pipe = ::popen(("sha256sum '" + path + "'").c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    char digest[65] = {};
    const size_t read = std::fread(digest, 1, 64, pipe);
    ::pclose(pipe);
    EXPECT_EQ(read, 64u);
    return std::string(digest, 64);
}

// The samples of a metrics text by series (the name with its labels), every other line a
// HELP or TYPE comment.
std::map<std::string, std::string> Samples(const std::string& metrics) {
    std::map<std::string, std::string> samples;
    std::istringstream lines(metrics);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("# HELP ", 0) == 0 || line.rfind("# TYPE ", 0) == 0)
            continue;
        const size_t blank = line.rfind(' ');
        EXPECT_NE(blank, std::string::npos) << line;
        samples[line.substr(0, blank)] = line.substr(blank + 1);
    }
    return samples;
}

class MonitoringRun : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDir(Dir / "data");
        MakeFile(Dir / "data/a.txt", "alpha");
        MakeFile(Dir / "data/b.txt", "beta");
        StoredA = Sha256Sum(Dir / "data/a.txt");
        StoredB = Sha256Sum(Dir / "data/b.txt");
        WriteList(Dir / "daily.vrf", {Dir / "data/a.txt", Dir / "data/b.txt"}, "ежедневная");
    }

    ProgramRun Check(std::vector<std::string> more = {}) {
        std::vector<std::string> args{"/f" + Dir / "daily.vrf", "/v", "/e",
                                      "/j" + Dir / "out/report.json",
                                      "/m" + Dir / "out/quelt.prom"};
        args.insert(args.end(), more.begin(), more.end());
        return RunProgram(args);
    }
    TJson Json() const { return TJson::parse(ReadAll(Dir / "out/report.json")); }
    std::string Series(const std::string& name, const std::string& labels = {}) const {
        return name + "{list=\"" + Dir / "daily.vrf" + "\",run=\"check\"" + labels + "}";
    }

    TempDir Dir;
    std::string StoredA;
    std::string StoredB;
};

TEST_F(MonitoringRun, APassLeavesAReportAndMetricsThatSaySo) {
    MakeDir(Dir / "out");
    const ProgramRun run = Check();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const TJson json = Json();
    EXPECT_EQ(json["run"], "check");
    EXPECT_EQ(json["list"], Dir / "daily.vrf");
    EXPECT_EQ(json["description"], "ежедневная");
    EXPECT_EQ(json["result"], "passed");
    EXPECT_EQ(json["exit_code"], 0);
    EXPECT_EQ(json["list_hash"], "intact");
    EXPECT_EQ(json["counts"]["checked"], 2);
    EXPECT_EQ(json["counts"]["errors"], 0);
    EXPECT_TRUE(json["failures"].empty());

    const auto samples = Samples(ReadAll(Dir / "out/quelt.prom"));
    EXPECT_EQ(samples.at(Series("quelt_last_run_success")), "1");
    EXPECT_EQ(samples.at(Series("quelt_last_run_exit_code")), "0");
    EXPECT_EQ(samples.at(Series("quelt_files_checked")), "2");
    EXPECT_EQ(samples.at(Series("quelt_errors")), "0");
    // No scratch file stays beside them.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir / "out"))
        names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"quelt.prom", "report.json"}));
}

TEST_F(MonitoringRun, AFailureNamesEveryFileWithItsOutcomeAndValues) {
    MakeDir(Dir / "out");
    MakeFile(Dir / "data/a.txt", "alphA");
    std::filesystem::remove(Dir / "data/b.txt");
    MakeFile(Dir / "data/new.txt", "new");
    const ProgramRun run = Check({"/n"});
    EXPECT_EQ(run.exitCode, 1);

    const TJson json = Json();
    EXPECT_EQ(json["result"], "failed");
    EXPECT_EQ(json["exit_code"], 1);
    EXPECT_EQ(json["new_files_searched"], true);
    EXPECT_EQ(json["list_hash"], "not_compared");
    std::map<std::string, TJson> byName;
    for (const TJson& failure : json["failures"])
        byName[failure["name"]] = failure;
    ASSERT_EQ(byName.size(), 3u) << json.dump(2);
    const TJson& altered = byName[Dir / "data/a.txt"];
    EXPECT_EQ(altered["outcome"], "altered");
    EXPECT_EQ(altered["stored"], StoredA);
    EXPECT_EQ(altered["computed"], Sha256Sum(Dir / "data/a.txt"));
    EXPECT_EQ(altered["reason"], "файл искажен");
    const TJson& missing = byName[Dir / "data/b.txt"];
    EXPECT_EQ(missing["outcome"], "missing");
    EXPECT_EQ(missing["stored"], StoredB);
    EXPECT_FALSE(missing.contains("computed"));
    EXPECT_EQ(byName[Dir / "data/new.txt"]["outcome"], "new");

    const auto samples = Samples(ReadAll(Dir / "out/quelt.prom"));
    EXPECT_EQ(samples.at(Series("quelt_last_run_success")), "0");
    EXPECT_EQ(samples.at(Series("quelt_errors")), "3");
    EXPECT_EQ(samples.at(Series("quelt_errors_by_outcome", ",outcome=\"altered\"")), "1");
    EXPECT_EQ(samples.at(Series("quelt_errors_by_outcome", ",outcome=\"missing\"")), "1");
    EXPECT_EQ(samples.at(Series("quelt_errors_by_outcome", ",outcome=\"new\"")), "1");
}

TEST_F(MonitoringRun, AnAlteredListFails) {
    MakeDir(Dir / "out");
    std::string vrf = ReadAll(Dir / "daily.vrf");
    vrf[vrf.find("\r\n", vrf.find("\r\n") + 1) + 2] = '#';
    MakeFile(Dir / "daily.vrf", vrf);
    EXPECT_EQ(Check().exitCode, 1);
    const TJson json = Json();
    EXPECT_EQ(json["result"], "failed");
    EXPECT_EQ(json["list_hash"], "altered");
}

// A report that cannot be written is an error of the run, never a silent pass.
TEST_F(MonitoringRun, AReportThatCannotBeWrittenFailsThePass) {
    const ProgramRun run = Check(); // no folder "out"
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("report.json"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("quelt.prom"), std::string::npos) << run.err;
}

TEST_F(MonitoringRun, AnImportLeavesItsReportOnAPassAndAFailure) {
    MakeDir(Dir / "out");
    const std::string args = "/j" + Dir / "out/import.json";
    MakeFile(Dir / "files.txt", "список\r\n" + Dir / "data/a.txt" + "\r\n");
    ProgramRun run = RunProgram({"/i" + Dir / "files.txt", "/c", args});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    TJson json = TJson::parse(ReadAll(Dir / "out/import.json"));
    EXPECT_EQ(json["run"], "import");
    EXPECT_EQ(json["result"], "passed");
    EXPECT_EQ(json["saved"], true);
    EXPECT_EQ(json["list"], Dir / "files.txt.vrf");

    MakeFile(Dir / "files.txt", "список\r\n" + Dir / "data/gone.txt" + "\r\n");
    run = RunProgram({"/i" + Dir / "files.txt", "/c", args});
    EXPECT_EQ(run.exitCode, 2);
    json = TJson::parse(ReadAll(Dir / "out/import.json"));
    EXPECT_EQ(json["result"], "failed");
    EXPECT_EQ(json["exit_code"], 2);
    EXPECT_EQ(json["saved"], false);
    ASSERT_EQ(json["failures"].size(), 1u);
    EXPECT_EQ(json["failures"][0]["outcome"], "missing");
    EXPECT_EQ(json["failures"][0]["line"], 2);
}

// Whether a run of the program loaded a Qt platform plugin, as the dynamic linker tells it
// (into files of its own, so that standard error stays the program's).
bool LoadsPlatformPlugin(const TempDir& dir, std::vector<std::string> args, ProgramSetup setup,
                         ProgramRun& run) {
    const std::string trace = dir / "ld-trace";
    setup.env.push_back("LD_DEBUG=files");
    setup.env.push_back("LD_DEBUG_OUTPUT=" + trace);
    run = RunProgram(args, setup);
    bool loaded = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().rfind("ld-trace", 0) != 0)
            continue;
        loaded = loaded || ReadAll(entry.path()).find("/platforms/") != std::string::npos;
        std::filesystem::remove(entry.path());
    }
    return loaded;
}

// An unattended check runs without Qt: no platform plugin is loaded, with no display and with
// a display named that cannot be opened; nor for the window, which needs a display.
TEST_F(MonitoringRun, AnUnattendedCheckLoadsNoQtPlugin) {
    ProgramRun run;
    for (const char* display : {"", ":99"}) {
        SCOPED_TRACE(display);
        ProgramSetup setup;
        if (*display != '\0')
            setup.env.push_back(std::string("DISPLAY=") + display);
        EXPECT_FALSE(LoadsPlatformPlugin(Dir, {"/f" + Dir / "daily.vrf", "/v", "/e"}, setup, run));
        EXPECT_EQ(run.exitCode, 0);
        const std::string expected =
            *display == '\0' ? "" : "quelt: не удается открыть дисплей :99; запуск без дисплея\n";
        EXPECT_EQ(run.err, expected);
    }
    EXPECT_FALSE(LoadsPlatformPlugin(Dir, {"/f" + Dir / "daily.vrf"}, {}, run));
    EXPECT_EQ(run.exitCode, 0);
}

} // namespace
