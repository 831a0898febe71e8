// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Signing the list in the window: an unsaved list is saved first, the key is chosen and its
// passphrase asked for, a later save offers to sign again, and Check all with /k judges the
// signature.
#include "core/signature.h"
#include "core/verlist.h"
#include "tests/ui/mainwindow_fixture.h"
#include "tests/util/ansi.h"
#include "tests/util/run_list.h"
#include "tests/util/sys_path.h"
#include "ui/dialogs/passphrasedialog.h"
#include "ui/main/filelistmodel.h"
#include "util/files.h"

#include <QLineEdit>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

class SigningTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // A key protected by a passphrase, as openssl writes one.
        ASSERT_EQ(std::system(("openssl genpkey -algorithm ed25519 -aes-256-cbc -pass pass:secret "
                               "-out " +
                               Dir / "key.pem" + " && openssl pkey -passin pass:secret -in " +
                               Dir / "key.pem" + " -pubout -out " + Dir / "key.pub")
                                  .c_str()),
                  0);
        SetPassphraseHook([this](const QString& keyFile) {
            AskedFor = keyFile.toStdString();
            ++Asked;
            return std::optional<QString>("secret");
        });
        MakeFile(Dir / "a.txt", "alpha");
        Options.PublicKeyFile = Dir / "key.pub";
        Form = std::make_unique<TMainForm>(Options);
        Trigger("CreateAction");
        Access(*Form).ListModel().AppendItem(Item(Dir / "a.txt"));
        CalcWholeList(List());
        Access(*Form).UpdateCounters();
        Access(*Form).Document().Modified = true;
    }
    void TearDown() override {
        SetPassphraseHook({});
        MainWindowTest::TearDown();
    }
    void Pick(const std::string& path) { Picks.push_back({QString::fromStdString(path)}); }
    std::string Vrf() const { return Dir / "list.vrf"; }
    const Dialog& Last() const { return Dialogs.back(); }

    int Asked = 0;
    std::string AskedFor;
};

TEST_F(SigningTest, SignSaveAgainSignAgainAndCheckAll) {
    // The list has no file yet: it is saved first, then signed.
    Answers = {true};
    Pick(Vrf());
    Pick(Dir / "key.pem");
    Trigger("SignListAction");
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Text, "Подписать можно только сохраненный список. Сохранить его?");
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(AskedFor, Dir / "key.pem");
    EXPECT_EQ(ReadAll(Vrf() + ".sig").size(), 64u);
    EXPECT_EQ(Status(), "Список подписан: " + Vrf() + ".sig");
    const std::string first = ReadAll(Vrf() + ".sig");

    // A save leaves the signature stale: the window says so and signs again.
    Child<QLineEdit>("DescrEdt")->setText("second");
    Access(*Form).Document().Modified = true;
    Answers = {true};
    Pick(Dir / "key.pem");
    Trigger("SaveAction");
    EXPECT_EQ(Last().Text, "Подпись " + Vrf() +
                               ".sig больше не соответствует сохраненному списку. Подписать "
                               "список заново?");
    EXPECT_EQ(Asked, 2);
    EXPECT_NE(ReadAll(Vrf() + ".sig"), first);

    Dialogs.clear();
    Trigger("CheckAllAction");
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Kind, TMsgForm::Message);
    EXPECT_EQ(Dialogs[0].Text.rfind("Проверка целостности прошла успешно", 0), 0u)
        << Dialogs[0].Text;

    // Saved again and not signed: Check all names the signature among its errors.
    Child<QLineEdit>("DescrEdt")->setText("third");
    Access(*Form).Document().Modified = true;
    Answers = {false};
    Trigger("SaveAction");
    Dialogs.clear();
    Trigger("CheckAllAction");
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Kind, TMsgForm::Error);
    EXPECT_NE(Dialogs[0].Text.find(Vrf() + " : подпись списка неверна"), std::string::npos)
        << Dialogs[0].Text;
}

// A cancelled key chooser or passphrase signs nothing and says nothing; a key that cannot be
// used is named in an error.
TEST_F(SigningTest, CancelledOrUnusableKeySignsNothing) {
    Answers = {true};
    Pick(Vrf());
    Picks.push_back({});
    Trigger("SignListAction");
    EXPECT_FALSE(FileExists(Sys(Vrf() + ".sig")));

    SetPassphraseHook([](const QString&) { return std::nullopt; });
    Pick(Dir / "key.pem");
    Dialogs.clear();
    Trigger("SignListAction");
    EXPECT_TRUE(Dialogs.empty());
    EXPECT_FALSE(FileExists(Sys(Vrf() + ".sig")));

    Pick(Dir / "key.pub");
    Trigger("SignListAction");
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].Kind, TMsgForm::Error);
    EXPECT_EQ(Dialogs[0].Text,
              "Файл " + Dir / "key.pub" + " не содержит закрытого ключа в формате PEM");
    EXPECT_FALSE(FileExists(Sys(Vrf() + ".sig")));
}

// An import the window runs from /i signs its saved list with the /s key, asking for the
// passphrase as the command does.
TEST_F(SigningTest, WindowImportSignsWithTheKeyGiven) {
    Form.reset();
    MakeFile(Dir / "daily.txt", "daily\n" + Dir / "a.txt\n");
    Options.ImportFileOption = Dir / "daily.txt";
    Options.SigningKeyFile = Dir / "key.pem";
    Form = std::make_unique<TMainForm>(Options);
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(Form->ExitCode(), TExitCode::Ok);
    const TKeyLoad key = LoadPublicKey(Dir / "key.pub");
    EXPECT_EQ(VerifyList(Dir / "daily.txt.vrf", key.Key).Verdict, TSignatureVerdict::Valid);
}

} // namespace
