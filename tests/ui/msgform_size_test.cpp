// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The dialogs of many lines (the summary of a check and the error list): opened for ten
// lines, resizable with the size kept for the next one, closed by Esc, lines broken only at
// blanks and slashes, nothing cut off at a larger font.
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "util/textsink.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

class ManyLinesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallMessageHooks({});
        TMsgForm::ForgetSizes();
    }
    void TearDown() override {
        SetMsgAnswerHook({});
        SetDialogSettings({});
        TMsgForm::ForgetSizes();
        QApplication::setFont(QFont());
    }
};

// Acts on the next dialog once it is open and waiting; the dialog must close in `action`.
void whenDialogOpens(std::function<void(TMsgForm&)> action) {
    QTimer::singleShot(0, [action] {
        auto* form = qobject_cast<TMsgForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        action(*form);
        if (form->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            form->reject();
        }
    });
}

std::vector<std::string> Lines(int count, const std::string& text) {
    return std::vector<std::string>(static_cast<size_t>(count), text);
}

struct Kind {
    const char* name;
    std::function<void(const std::vector<std::string>&)> show;
};
const std::vector<Kind> kKinds = {
    {"summary", [](const std::vector<std::string>& lines) { ShowMsgLines(LinesOf(lines)); }},
    {"error list", [](const std::vector<std::string>& lines) { ShowErrLines(LinesOf(lines)); }},
};

// The number of whole text lines the panel shows.
int VisibleLines(const TMsgForm& form) {
    return form.Memo->viewport()->height() / form.Memo->fontMetrics().lineSpacing();
}

TEST_F(ManyLinesTest, OpensForTenLinesResizesKeepsItsSizeAndClosesWithEsc) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        QSize chosen;
        whenDialogOpens([&](TMsgForm& form) {
            EXPECT_GE(VisibleLines(form), 10);
            EXPECT_TRUE(form.isSizeGripEnabled());
            EXPECT_EQ(form.minimumSize(), QSize(392, 186));
            // Larger: the text panel grows with it, the buttons stay under it, centred.
            const QRect panel = form.MsgPanel->geometry();
            chosen = form.size() + QSize(150, 100);
            form.resize(chosen);
            EXPECT_EQ(form.MsgPanel->geometry(), panel.adjusted(0, 0, 150, 100));
            EXPECT_LE(std::abs(form.OKBtn->geometry().center().x() - form.width() / 2), 1);
            EXPECT_EQ(form.height() - form.OKBtn->geometry().bottom(), 186 - 180);
            QTest::keyClick(&form, Qt::Key_Escape);
        });
        kind.show(Lines(3, "line"));
        whenDialogOpens([&](TMsgForm& form) {
            EXPECT_EQ(form.size(), chosen);
            form.OKBtn->click();
        });
        kind.show(Lines(3, "line"));
    }
}

TEST_F(ManyLinesTest, LinesBreakAtBlanksAndSlashesOnly) {
    const std::string path = "/srv/archive/projects/client/deliverables/final/version-two/"
                             "scans/first-batch/scan_0001.tif";
    const std::string words = "the file could not be read because another program holds it "
                              "open for writing at this moment";
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        whenDialogOpens([&](TMsgForm& form) {
            form.resize(392, 186); // the narrowest: the lines must break
            QApplication::processEvents();
            int broken = 0;
            for (QTextBlock block = form.Memo->document()->firstBlock(); block.isValid();
                 block = block.next()) {
                const QString text = block.text();
                const QTextLayout* layout = block.layout();
                ASSERT_NE(layout, nullptr);
                for (int i = 1; i < layout->lineCount(); ++i, ++broken) {
                    const int start = layout->lineAt(i).textStart();
                    const QChar before = text.at(start - 1);
                    EXPECT_TRUE(before == ' ' || before == '/')
                        << text.toStdString() << " at " << start;
                }
            }
            EXPECT_GT(broken, 2);
            // Nothing is cut off: the lines fit the panel's width.
            EXPECT_EQ(form.Memo->horizontalScrollBar()->maximum(), 0);
            form.OKBtn->click();
        });
        kind.show({path, words, path + " " + words});
    }
}

TEST_F(ManyLinesTest, AWordWiderThanThePanelScrollsRatherThanBeingCutOrBroken) {
    std::string hyphenated;
    for (int i = 0; i < 20; ++i)
        hyphenated += "scanned-copy(" + std::to_string(i) + ")-";
    for (const std::string& word : {std::string(200, 'w'), hyphenated}) {
        whenDialogOpens([&](TMsgForm& form) {
            form.resize(392, 186);
            QApplication::processEvents();
            EXPECT_EQ(form.Memo->document()->firstBlock().layout()->lineCount(), 1);
            EXPECT_GT(form.Memo->horizontalScrollBar()->maximum(), 0);
            EXPECT_EQ(form.Text().toStdString(), word);
            form.OKBtn->click();
        });
        ShowErrLines(LinesOf(std::vector<std::string>{word}));
    }
}

TEST_F(ManyLinesTest, ALargerFontOpensALargerDialogWithTenLines) {
    const QSize normal = TMsgForm::OpeningSize(true);
    QFont large = QApplication::font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    QApplication::setFont(large);
    const QSize larger = TMsgForm::OpeningSize(true);
    EXPECT_GT(larger.width(), normal.width());
    EXPECT_GT(larger.height(), normal.height());
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        whenDialogOpens([](TMsgForm& form) {
            EXPECT_GE(VisibleLines(form), 10);
            EXPECT_EQ(form.Memo->horizontalScrollBar()->maximum(), 0);
            form.OKBtn->click();
        });
        kind.show(Lines(12, "a line of the summary with some words in it"));
    }
}

} // namespace
