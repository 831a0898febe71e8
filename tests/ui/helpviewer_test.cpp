// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The help viewer and the search for the help file.
#include "tests/util/ansi.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/helpviewer.h"
#include "ui/dialogs/hooks.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Readable QString values in failure messages.
static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Builds a QString from UTF-8 text, so Cyrillic literals compare equal to text read out of the
// help document.
QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The text of the block that holds the named anchor; empty when there is none.
QString blockAtAnchor(const QTextDocument& document, const QString& anchor) {
    // Scans every fragment of every block and returns the trimmed text of the first block whose
    // character format names the anchor; the tests treat an empty result as the anchor being
    // absent.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(anchor))
                return block.text().trimmed();
    return {};
}

// Counts the top-level widgets that are help forms, so reusing one window can be told apart from a
// second window being opened.
int helpWindowCount() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<THelpForm*>(widget) != nullptr ? 1 : 0;
    return count;
}

class HelpViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Only the second hook is set: each text it receives is kept in errors, which the tests
        // compare with the expected reports.
        SetMessageHooks({{}, [this](const std::string& text) { errors.push_back(text); }, {}, {}});
    }
    void TearDown() override {
        if (THelpForm* form = OpenHelpForm())
            form->close();
        // Runs pending deferred deletions after the close. This is the same step after which
        // OpenHelpForm is seen returning null, so no help form carries over into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMessageHooks({});
    }
    std::vector<std::string> errors;
};

TEST_F(HelpViewerTest, OpensTheManualAtTopic10AndReusesItsWindow) {
    const QString helpFile = QString::fromUtf8(QUELT_HELP_FILE);
    ShowHelpTopic(nullptr, helpFile, "10");
    THelpForm* form = OpenHelpForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(errors.empty());
    const QUrl source = form->HelpRE->source();
    EXPECT_EQ(source.toLocalFile(), helpFile);
    EXPECT_EQ(source.fragment(), "10");
    // The block carrying anchor 10 must read as the program's title.
    EXPECT_EQ(blockAtAnchor(*form->HelpRE->document(), "10"), q("Контроль целостности файлов"));
    EXPECT_FALSE(form->windowTitle().isEmpty());

    // A second request raises the same window at the new topic; the window does not block.
    ShowHelpTopic(nullptr, helpFile, "20");
    // The same pointer and a count of one show that the open window is reused rather than a new
    // one being created.
    EXPECT_EQ(OpenHelpForm(), form);
    EXPECT_EQ(helpWindowCount(), 1);
    EXPECT_EQ(form->HelpRE->source().fragment(), "20");
    EXPECT_FALSE(blockAtAnchor(*form->HelpRE->document(), "20").isEmpty());
    EXPECT_FALSE(form->isModal());

    // Once closed, the next request opens a fresh window.
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenHelpForm(), nullptr);
    ShowHelpTopic(nullptr, helpFile, "10");
    ASSERT_NE(OpenHelpForm(), nullptr);
    EXPECT_EQ(helpWindowCount(), 1);
}

TEST_F(HelpViewerTest, EveryLinkOfTheManualLeadsToAnAnchorInIt) {
    ShowHelpTopic(nullptr, QString::fromUtf8(QUELT_HELP_FILE), "10");
    const THelpForm* form = OpenHelpForm();
    ASSERT_NE(form, nullptr);
    const QTextDocument& document = *form->HelpRE->document();
    int links = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString href = it.fragment().charFormat().anchorHref();
            // Only in-document links, those starting with '#', are checked; mid(1) drops the '#'
            // to leave the anchor name.
            if (!href.startsWith('#'))
                continue;
            ++links;
            EXPECT_FALSE(blockAtAnchor(document, href.mid(1)).isEmpty()) << href.toStdString();
        }
    // Requiring more than ten links keeps the loop from passing on a document that has no internal
    // links at all.
    EXPECT_GT(links, 10);
}

TEST_F(HelpViewerTest, ReportsAHelpFileItCannotShow) {
    TempDir dir;
    MakeDir(dir / "quelt.hlp");
    const std::string missing = dir / "nothing/quelt.hlp";
    const std::string folder = dir / "quelt.hlp";
    // A path under a missing folder and a folder bearing the help file's name give different
    // reports; in both cases no help window opens.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {missing, Ansi("Файл помощи ") + missing + Ansi(" не найден")},
        {folder, Ansi("Файл помощи ") + folder + Ansi(" не может быть прочитан")},
    };
    for (const auto& [path, message] : cases) {
        errors.clear();
        ShowHelpTopic(nullptr, QString::fromStdString(path), "10");
        EXPECT_EQ(errors, std::vector<std::string>{message});
        EXPECT_EQ(OpenHelpForm(), nullptr);
    }
}

TEST(FindHelpFile, PrefersTheFileBesideTheProgramThenTheSharedOne) {
    TempDir dir;
    // A directory name in Cyrillic: the program's own path is CP1251 text.
    const std::string prefix = dir / "Программа";
    MakeDir(prefix);
    MakeDir(prefix + "/bin");
    // The program directory is passed in Ansi form while the expected paths come from the UTF-8
    // text, so FindHelpFile must return the path decoded.
    const std::string programDir = Ansi(prefix + "/bin/");
    const QString beside = QString::fromStdString(prefix + "/bin/quelt.hlp");
    const QString shared = QString::fromStdString(prefix + "/share/quelt/quelt.hlp");

    // Neither file exists yet, so the answer falls back to the path beside the program; the shared
    // copy under share/quelt wins only while the one beside the program is absent.
    EXPECT_EQ(FindHelpFile(programDir), beside) << "neither exists";
    MakeDir(prefix + "/share");
    MakeDir(prefix + "/share/quelt");
    MakeFile(shared.toStdString());
    EXPECT_EQ(FindHelpFile(programDir), shared);
    MakeFile(beside.toStdString());
    EXPECT_EQ(FindHelpFile(programDir), beside);
}

} // namespace
