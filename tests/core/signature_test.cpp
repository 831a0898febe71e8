// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Signatures of list files: keys as PEM files, a signature written beside the list and judged
// against its bytes, and a check of all files that verifies the signature of the list it read.
#include "core/check.h"
#include "core/checktext.h"
#include "core/signature.h"

#include "../util/temp_dir.h"
#include "tests/util/ansi.h"
#include "util/files.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A new key of `type` ("ED25519", "EC") written as PEM: the private key (encrypted with
// `passphrase` when one is given) and its public key.
void WriteKeyPair(const std::string& privateFile, const std::string& publicFile,
                  const char* type = "ED25519", const char* passphrase = nullptr) {
    EVP_PKEY* raw = std::string(type) == "EC" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")
                                              : EVP_PKEY_Q_keygen(nullptr, nullptr, type);
    ASSERT_NE(raw, nullptr);
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(raw, &EVP_PKEY_free);
    const auto write = [](const std::string& file, const auto& writer) {
        BIO* bio = BIO_new_file(file.c_str(), "w");
        ASSERT_NE(bio, nullptr);
        EXPECT_EQ(writer(bio), 1);
        BIO_free(bio);
    };
    write(privateFile, [&](BIO* bio) {
        if (passphrase == nullptr)
            return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        return PEM_write_bio_PKCS8PrivateKey(bio, key.get(), EVP_aes_256_cbc(), passphrase,
                                             static_cast<int>(std::string(passphrase).size()),
                                             nullptr, nullptr);
    });
    write(publicFile, [&](BIO* bio) { return PEM_write_bio_PUBKEY(bio, key.get()); });
}

TSignatureKey PrivateKey(const std::string& file) {
    TKeyLoad load = LoadPrivateKey(file, {});
    EXPECT_TRUE(load.Key) << load.Error;
    return std::move(load.Key);
}

TSignatureKey PublicKey(const std::string& file) {
    TKeyLoad load = LoadPublicKey(file);
    EXPECT_TRUE(load.Key) << load.Error;
    return std::move(load.Key);
}

class SignatureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteKeyPair(Dir / "a.pem", Dir / "a.pub");
        WriteKeyPair(Dir / "b.pem", Dir / "b.pub");
    }
    TempDir Dir;
};

struct TVerifyCase {
    const char* name;
    // What happens between signing `list.vrf` with key a and verifying it.
    std::function<void(const TempDir&)> change;
    const char* publicKey;
    TSignatureVerdict verdict;
};

// Each way a signature can be good or bad, judged against the list file's bytes; an empty list
// file (which maps nothing) is signed and verified like any other.
TEST_F(SignatureTest, VerdictOfEachCase) {
    const std::string list = "ZORVEK\r\nentries\r\nhash line\r\n";
    const std::vector<TVerifyCase> cases = {
        {"good", [](const TempDir&) {}, "a.pub", TSignatureVerdict::Valid},
        {"empty list", [](const TempDir& d) { MakeFile(d / "list.vrf", ""); }, "a.pub",
         TSignatureVerdict::Valid},
        {"wrong key", [](const TempDir&) {}, "b.pub", TSignatureVerdict::Invalid},
        {"truncated",
         [](const TempDir& d) { ASSERT_EQ(::truncate((d / "list.vrf.sig").c_str(), 63), 0); },
         "a.pub", TSignatureVerdict::Invalid},
        {"other bytes",
         [list](const TempDir& d) { MakeFile(d / "list.vrf", list + "one more line\r\n"); },
         "a.pub", TSignatureVerdict::Invalid},
        {"missing", [](const TempDir& d) { ::unlink((d / "list.vrf.sig").c_str()); }, "a.pub",
         TSignatureVerdict::Missing},
    };
    for (const TVerifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFile(Dir / "list.vrf", list);
        // The empty list is emptied before it is signed: its signature must hold for it.
        if (std::string(c.name) == "empty list")
            c.change(Dir);
        ASSERT_EQ(SignList(Dir / "list.vrf", PrivateKey(Dir / "a.pem")), std::nullopt);
        if (std::string(c.name) != "empty list")
            c.change(Dir);
        const TSignatureCheck check = VerifyList(Dir / "list.vrf", PublicKey(Dir / c.publicKey));
        EXPECT_EQ(check.Verdict, c.verdict);
        EXPECT_EQ(check.Error, "");
    }
}

// Keys of another type, files that hold no key and protected keys: each refused with its own
// reason, and a protected key is opened only with its passphrase, asked for once.
TEST_F(SignatureTest, KeysThatCannotBeUsed) {
    WriteKeyPair(Dir / "ec.pem", Dir / "ec.pub", "EC");
    WriteKeyPair(Dir / "x.pem", Dir / "x.pub", "X25519");
    WriteKeyPair(Dir / "locked.pem", Dir / "locked.pub", "ED25519", "secret phrase");
    MakeFile(Dir / "not-a-key.pem", "hello\n");

    EXPECT_EQ(LoadPrivateKey(Dir / "ec.pem", {}).Error,
              Ansi("Ключ ") + (Dir / "ec.pem") + Ansi(" не является ключом Ed25519"));
    EXPECT_EQ(LoadPublicKey(Dir / "x.pub").Error,
              Ansi("Ключ ") + (Dir / "x.pub") + Ansi(" не является ключом Ed25519"));
    EXPECT_EQ(LoadPrivateKey(Dir / "not-a-key.pem", {}).Error,
              Ansi("Файл ") + (Dir / "not-a-key.pem") +
                  Ansi(" не содержит закрытого ключа в формате PEM"));
    // A private key is no public key.
    EXPECT_EQ(LoadPublicKey(Dir / "a.pem").Error,
              Ansi("Файл ") + (Dir / "a.pem") + Ansi(" не содержит открытого ключа в формате PEM"));
    EXPECT_EQ(LoadPublicKey(Dir / "none.pub").Error, Ansi("Не удается прочитать файл ключа ") +
                                                         (Dir / "none.pub") + ": " +
                                                         SystemErrorText(ENOENT));
    EXPECT_NE(LoadPublicKey(Dir.path()).Error, "");

    // Nobody to ask: a clear error, never a prompt.
    EXPECT_EQ(LoadPrivateKey(Dir / "locked.pem", {}).Error,
              Ansi("Ключ ") + (Dir / "locked.pem") +
                  Ansi(" защищен паролем. Пароль запрашивается только в окне программы"));
    int asked = 0;
    const auto answer = [&asked](std::optional<std::string> given) {
        return [&asked, given](const std::string&) {
            ++asked;
            return given;
        };
    };
    TKeyLoad wrong = LoadPrivateKey(Dir / "locked.pem", answer("wrong"));
    EXPECT_FALSE(wrong.Key);
    EXPECT_EQ(wrong.Error, Ansi("Неверный пароль ключа ") + (Dir / "locked.pem"));
    EXPECT_EQ(asked, 1);
    TKeyLoad cancelled = LoadPrivateKey(Dir / "locked.pem", answer(std::nullopt));
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_EQ(cancelled.Error, "");
    TKeyLoad opened = LoadPrivateKey(Dir / "locked.pem", answer("secret phrase"));
    ASSERT_TRUE(opened.Key) << opened.Error;
    EXPECT_TRUE(
        VerifyBytes("message", *SignBytes("message", opened.Key), PublicKey(Dir / "locked.pub")));
}

// A file replaced between its save and its signing is not signed, and the old signature stays.
TEST_F(SignatureTest, SigningRefusesAListReplacedSinceItsSave) {
    const std::string above = "header\r\nentry\r\n";
    MakeFile(Dir / "list.vrf", above + "stored hash\r\n");
    const std::optional<THashValue> saved = HashAboveLastLine(above + "stored hash\r\n");
    ASSERT_TRUE(saved);
    ASSERT_EQ(SignList(Dir / "list.vrf", PrivateKey(Dir / "a.pem"), saved), std::nullopt);
    const std::string signature = ReadAll(Dir / "list.vrf.sig");
    EXPECT_EQ(signature.size(), 64u);

    MakeFile(Dir / "list.vrf", "header\r\nother entry\r\nstored hash\r\n");
    EXPECT_EQ(SignList(Dir / "list.vrf", PrivateKey(Dir / "a.pem"), saved),
              Ansi("Файл ") + (Dir / "list.vrf") +
                  Ansi(" изменен после сохранения. Подпись не записана"));
    EXPECT_EQ(ReadAll(Dir / "list.vrf.sig"), signature);
}

class QuietCheck final : public TCheckObserver {};

// The check verifies the signature first and counts a bad one as one error; the list it checks
// must be the list signed, also when the file was swapped for another signed list after it was
// read.
// Another user who may write the list can shrink it while it is verified: the verification
// judges the bytes it read, and the process lives on (a shrunk mapping would end it with SIGBUS).
TEST_F(SignatureTest, AListShrunkWhileVerifiedIsJudgedAndTheProcessLives) {
    const std::string file = Dir / "list.vrf";
    constexpr off_t kSize = 16 << 20;
    MakeFile(file, std::string(kSize, 'x'));
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(SignList(file, PrivateKey(Dir / "a.pem")), std::nullopt);
    const TSignatureKey key = PublicKey(Dir / "a.pub");
    std::atomic<bool> done{false};
    std::thread shrinker([&] {
        const int fd = ::open(file.c_str(), O_WRONLY);
        while (fd >= 0 && !done) {
            EXPECT_EQ(::ftruncate(fd, 4096), 0);
            EXPECT_EQ(::ftruncate(fd, kSize), 0); // grows back, with zeros
        }
        ::close(fd);
    });
    for (int i = 0; i < 10; ++i) {
        const TSignatureCheck check = VerifyList(file, key);
        EXPECT_EQ(check.Error, "");
        EXPECT_NE(check.Verdict, TSignatureVerdict::Missing);
    }
    done = true;
    shrinker.join();
}

TEST_F(SignatureTest, CheckJudgesTheSignatureOfTheListItRead) {
    MakeFile(Dir / "file.txt", "contents");
    const auto saveAndSign = [&](const std::string& description) {
        TVerItemList list(Dir.path() + "/");
        list.Description = description;
        auto item = std::make_unique<TVerItem>();
        item->FileName = Dir / "file.txt";
        item->Calc(list.BaseDir);
        ASSERT_TRUE(item->Calculated);
        list.AddItem(std::move(item));
        ASSERT_TRUE(list.Write(Dir / "list.vrf").Ok());
        ASSERT_EQ(SignList(Dir / "list.vrf", PrivateKey(Dir / "a.pem"), list.ListHash),
                  std::nullopt);
    };
    const auto check = [&](TVerItemList& list) {
        QuietCheck observer;
        TCheckOptions options;
        options.PublicKeyFile = Dir / "a.pub";
        options.ListFile = Dir / "list.vrf";
        return RunCheck(list, options, observer);
    };

    saveAndSign("first");
    TVerItemList read(Dir.path() + "/");
    ASSERT_TRUE(read.Read(Dir / "list.vrf").Ok());
    TCheckReport report = check(read);
    EXPECT_EQ(report.Signature, TSignatureVerdict::Valid);
    EXPECT_TRUE(report.Passed());

    // A list read in the old format has no hash line to tie it to the signed bytes: another
    // file may have been read than the one verified.
    read.NewFormat = false;
    EXPECT_EQ(check(read).Signature, TSignatureVerdict::Invalid);
    read.NewFormat = true;

    // Another signed list now lies under the name: its signature is good, but not for the list
    // that was read.
    saveAndSign("second");
    report = check(read);
    EXPECT_EQ(report.Signature, TSignatureVerdict::Invalid);
    EXPECT_EQ(report.ListHash, TListHashVerdict::Intact);
    EXPECT_EQ(report.Errors, 1);
    EXPECT_FALSE(report.Passed());
    EXPECT_EQ(SignatureLine(report), (Dir / "list.vrf") + Ansi(" : подпись списка неверна"));

    ::unlink((Dir / "list.vrf.sig").c_str());
    report = check(read);
    EXPECT_EQ(report.Signature, TSignatureVerdict::Missing);
    EXPECT_EQ(report.Errors, 1);
    EXPECT_EQ(SignatureLine(report), (Dir / "list.vrf.sig") + Ansi(" : подпись не найдена"));

    // Without a key nothing is required.
    QuietCheck observer;
    report = RunCheck(read, {}, observer);
    EXPECT_EQ(report.Signature, TSignatureVerdict::NotRequired);
    EXPECT_TRUE(report.Passed());
}

} // namespace
