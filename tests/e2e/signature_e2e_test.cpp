// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Signed lists through the real program and the openssl command-line tool: an import signed
// with /s verifies with openssl, a signature openssl made verifies with /k, and a check with /k
// fails, in its exit code and its log, for every list that is not the signed one.
#include "tests/e2e/lists.h"
#include "tests/e2e/run_program.h"
#include "tests/util/sys_path.h"
#include "tests/util/temp_dir.h"

#include "core/hashvalue.h"
#include "core/verlist.h"
#include "tests/util/ansi.h"
#include "util/files.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Runs a shell command line; its exit status.
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class SignedLists : public ::testing::Test {
  public:
    void SetUp() override {
        MakeDir(Dir / "data");
        MakeFile(Dir / "data/a.txt", "alpha");
        MakeFile(Dir / "data/b.txt", "beta");
        ASSERT_EQ(Shell("openssl genpkey -algorithm ed25519 -out " + Dir / "key.pem"), 0);
        ASSERT_EQ(Shell("openssl pkey -in " + Dir / "key.pem" + " -pubout -out " + Dir / "key.pub"),
                  0);
        MakeFile(Dir / "daily.txt", "daily\n" + Dir / "data/a.txt\n" + Dir / "data/b.txt\n");
    }

    // Imports daily.txt with /s and the given key: the run's exit code and standard error.
    ProgramRun Import(const std::string& key) {
        return RunProgram({"/i" + Dir / "daily.txt", "/c", "/s" + key});
    }
    // Checks daily.txt.vrf with /k, logging to check.log; the log is emptied first.
    ProgramRun Check(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{"/f" + Vrf(), "/v", "/k" + Dir / "key.pub",
                                      "/l" + Dir / "check.log", "/q"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunProgram(args);
    }
    std::string Vrf() const { return Dir / "daily.txt.vrf"; }
    std::string Log() const { return Utf8(ReadAll(Dir / "check.log")); }
    int OpensslVerify(const std::string& list, const std::string& signature) {
        return Shell("openssl pkeyutl -verify -pubin -inkey " + Dir / "key.pub" + " -rawin -in " +
                     list + " -sigfile " + signature + " >/dev/null 2>&1");
    }

    TempDir Dir;
};

TEST_F(SignedLists, ImportSignsWhatOpensslVerifiesAndOpensslSignsWhatTheCheckVerifies) {
    const ProgramRun import = Import(Dir / "key.pem");
    ASSERT_EQ(import.exitCode, 0) << import.err;
    EXPECT_EQ(ReadAll(Vrf() + ".sig").size(), 64u);
    EXPECT_EQ(OpensslVerify(Vrf(), Vrf() + ".sig"), 0);

    ProgramRun check = Check({"/j" + Dir / "run.json", "/m" + Dir / "run.prom"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_TRUE(Contains(Log(), "Проверка целостности прошла успешно")) << Log();
    EXPECT_EQ(nlohmann::json::parse(ReadAll(Dir / "run.json"))["signature"], "valid");
    EXPECT_TRUE(Contains(ReadAll(Dir / "run.prom"), "quelt_signature_valid{"))
        << ReadAll(Dir / "run.prom");

    // A signature openssl made over the same bytes.
    ASSERT_EQ(Shell("openssl pkeyutl -sign -rawin -inkey " + Dir / "key.pem" + " -in " + Vrf() +
                    " -out " + Vrf() + ".sig"),
              0);
    check = Check();
    EXPECT_EQ(check.exitCode, 0) << Log();

    // Without /k nothing is verified, and the report says so.
    ::unlink((Vrf() + ".sig").c_str());
    check = RunProgram({"/f" + Vrf(), "/v", "/c", "/j" + Dir / "run.json"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(nlohmann::json::parse(ReadAll(Dir / "run.json"))["signature"], "not_required");
}

struct TForgery {
    const char* name;
    std::function<void(SignedLists&)> forge;
    const char* logLine; // the line the check's summary holds; %s is the list file
    const char* verdict; // the JSON report's "signature"
};

// Each way an intruder may replace a signed list: the check still checks every file and fails
// with exit 1 and the signature's line in the log.
TEST_F(SignedLists, EveryListThatIsNotTheSignedOneFails) {
    // The list read, changed as the case needs and written again with its own hash recomputed.
    const auto rewrite = [](SignedLists& t, const std::function<void(TVerItemList&)>& change) {
        TVerItemList list("/");
        ASSERT_TRUE(list.Read(Ansi(t.Vrf())).Ok());
        change(list);
        ASSERT_TRUE(list.Write(Ansi(t.Vrf())).Ok());
    };
    const std::vector<TForgery> cases = {
        {"rewritten with its last line recomputed",
         [&](SignedLists& t) {
             MakeFile(t.Dir / "data/a.txt", "alphA");
             rewrite(t, [&](TVerItemList& list) {
                 THashValue hash{};
                 ASSERT_TRUE(CalcFileHash(Sys(t.Dir / "data/a.txt"), hash));
                 list.Items(0).Hash = hash;
             });
         },
         "%s : подпись списка неверна", "invalid"},
        {"emptied", [&](SignedLists& t) { rewrite(t, [](TVerItemList& list) { list.Clear(); }); },
         "%s : подпись списка неверна", "invalid"},
        {"signature missing", [](SignedLists& t) { ::unlink((t.Vrf() + ".sig").c_str()); },
         "%s.sig : подпись не найдена", "missing"},
        {"signature of another list",
         [](SignedLists& t) {
             MakeFile(t.Dir / "other.txt", "other\n" + t.Dir / "data/b.txt\n");
             ASSERT_EQ(
                 RunProgram({"/i" + t.Dir / "other.txt", "/c", "/s" + t.Dir / "key.pem"}).exitCode,
                 0);
             ASSERT_EQ(::rename((t.Dir / "other.txt.vrf.sig").c_str(), (t.Vrf() + ".sig").c_str()),
                       0);
         },
         "%s : подпись списка неверна", "invalid"},
    };
    for (const TForgery& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFile(Dir / "data/a.txt", "alpha");
        ASSERT_EQ(Import(Dir / "key.pem").exitCode, 0);
        ASSERT_EQ(Check().exitCode, 0) << Log();
        c.forge(*this);

        const ProgramRun check = Check({"/j" + Dir / "run.json"});
        EXPECT_EQ(check.exitCode, 1);
        std::string line = c.logLine;
        line.replace(line.find("%s"), 2, Vrf());
        EXPECT_TRUE(Contains(Log(), line)) << Log();
        EXPECT_EQ(nlohmann::json::parse(ReadAll(Dir / "run.json"))["signature"], c.verdict);
    }
}

// Signing fails as a save fails: exit 4 with the reason, for a key of another type and for a
// protected key, whose passphrase an unattended run never asks for.
TEST_F(SignedLists, ImportWithAKeyItCannotUseFailsAsAFailedSave) {
    ASSERT_EQ(Shell("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " +
                    Dir / "ec.pem"),
              0);
    ASSERT_EQ(Shell("openssl genpkey -algorithm ed25519 -aes-256-cbc -pass pass:secret -out " +
                    Dir / "locked.pem"),
              0);
    struct TCase {
        std::string key;
        std::string reason;
    };
    for (const TCase& c :
         {TCase{Dir / "ec.pem", "Ключ " + Dir / "ec.pem" + " не является ключом Ed25519"},
          TCase{Dir / "locked.pem", "Ключ " + Dir / "locked.pem" +
                                        " защищен паролем. Пароль запрашивается только в окне "
                                        "программы"}}) {
        SCOPED_TRACE(c.key);
        const ProgramRun run = Import(c.key);
        EXPECT_EQ(run.exitCode, 4);
        EXPECT_TRUE(Contains(run.err, c.reason)) << run.err;
        EXPECT_FALSE(FileExists(Sys(Vrf() + ".sig")));
    }
}

} // namespace
