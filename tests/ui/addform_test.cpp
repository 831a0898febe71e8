// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The add dialog's choices and the find dialog's request, without the main window.
#include "tests/util/ansi.h"
#include "tests/util/temp_dir.h"
#include "ui/dialogs/addform.h"
#include "ui/dialogs/finddialog.h"
#include "ui/dialogs/msgform.h"
#include "util/runoptions.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include <ostream>

// Readable failure output for Qt texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
// PrintTo has to sit in the namespace that QString lives in, so googletest finds it by
// argument-dependent lookup and prints failing texts as quoted UTF-8.
QT_END_NAMESPACE

namespace {

// Clicks a check box or radio button on its indicator, where it reacts.
void clickIndicator(QAbstractButton* button) {
    // The click lands 6 pixels from the left edge at half the height (for a 20-pixel-high button,
    // at (6, 10)), which is over the indicator rather than the label.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Widget texts are Unicode QStrings built from UTF-8 literals, while the choices and requests hold
// text converted by Ansi, so each side is compared in its own form.
QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

TEST(AddForm, ControlsFollowTheChoicesAndGiveThemBack) {
    // The cases mix the three flags and include empty masks and base directory, plus Cyrillic
    // masks and directory, which must survive the round trip through the widgets.
    const TAddChoices cases[] = {
        {true, true, false, "*.*", "/base"},
        {false, false, true, Ansi("*.txt; отчёт*.doc"), Ansi("/данные")},
        {true, false, false, "", ""},
        {false, true, true, "*.exe", "/x"},
    };
    // A fresh form for each case keeps one Load from leaving state for the next.
    for (const TAddChoices& c : cases) {
        TAddForm form;
        form.Load(c);
        EXPECT_EQ(form.CustomPanel->isHidden(), c.AddFiles) << "masks only for a directory";
        EXPECT_EQ(form.DirCE->isEnabled(), !c.AddAbsolute) << "base only for relative names";
        // Choices gives no value when a text cannot be converted (see the CP1251 test below), so
        // every case here must produce one.
        const auto back = form.Choices();
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->AddAbsolute, c.AddAbsolute);
        EXPECT_EQ(back->AddFiles, c.AddFiles);
        EXPECT_EQ(back->AddSubDirs, c.AddSubDirs);
        EXPECT_EQ(back->AddMasks, c.AddMasks);
        EXPECT_EQ(back->BaseDir, c.BaseDir);
    }
}

TEST(AddForm, ClickingTheRadioButtonsSwitchesPanelAndField) {
    TAddForm form;
    // The form is shown so that isVisible reflects the panel; before showing, only isHidden can be
    // checked.
    form.show();
    EXPECT_TRUE(form.AddAbsRB->isChecked());
    EXPECT_TRUE(form.AddFileRB->isChecked());
    EXPECT_FALSE(form.CustomPanel->isVisible());
    EXPECT_FALSE(form.DirCE->isEnabled());
    EXPECT_EQ(form.MaskEdt->text(), "*.*");
    EXPECT_EQ(form.windowTitle(), q("Добавить файлы в список верификации"));
    EXPECT_EQ(form.Label1->text(),
              q("Маски добавляемых из каталога  файлов, разделенные точкой с запятой (;):"));

    // Each radio pair works alone: the directory button shows the mask panel and the relative
    // button enables the base field.
    clickIndicator(form.AddDirRB);
    clickIndicator(form.AddRelRB);
    EXPECT_TRUE(form.CustomPanel->isVisible());
    EXPECT_TRUE(form.DirCE->isEnabled());
    clickIndicator(form.AddFileRB);
    clickIndicator(form.AddAbsRB);
    EXPECT_FALSE(form.CustomPanel->isVisible());
    EXPECT_FALSE(form.DirCE->isEnabled());
}

TEST(AddForm, OkAcceptsAndCancelRejects) {
    for (bool ok : {true, false}) {
        TAddForm form;
        form.show();
        // A fresh, shown form for each button, so result() comes only from that one click.
        QTest::mouseClick(ok ? form.OkBtn : form.CancelBtn, Qt::LeftButton);
        EXPECT_EQ(form.result(), ok ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST(AddForm, WithoutADisplayTheDialogIsCancelledAtOnce) {
    // In headless mode ExecuteAddForm rejects without waiting for input; the flag is reset so
    // later tests still get a display.
    SetHeadless(true);
    TAddForm form;
    EXPECT_EQ(ExecuteAddForm(form), QDialog::Rejected);
    SetHeadless(false);
}

TEST(AddForm, BrowseStartsAtAnExistingFieldDirectoryElseTheProgramDirectory) {
    TempDir dir;
    // Existing directory: browsing starts there. Missing directory or empty field: it falls back
    // to ProgramDir.
    SetDialogSettings({.ProgramDir = "/opt/quelt/"});
    struct Case {
        QString field;
        QString expectedStart;
    } const cases[] = {
        {QString::fromStdString(dir.path()), QString::fromStdString(dir.path())},
        {QString::fromStdString(dir / "missing"), "/opt/quelt/"},
        {"", "/opt/quelt/"},
    };
    for (const Case& c : cases) {
        TAddForm form;
        form.AddRelRB->setChecked(true); // the browse button works only for relative names
        form.DirCE->Edit->setText(c.field);
        QString title;
        QString start;
        // The hook records the title and starting directory it is asked with, and stands in for
        // the real directory chooser.
        SetChooseDirectoryHook([&](const QString& t, const QString& s) -> std::optional<QString> {
            title = t;
            start = s;
            return std::nullopt; // cancelled: the field keeps its text
        });
        // Clicking the button goes through its signal connection, just as a user's click would.
        form.DirCE->Button->click();
        EXPECT_EQ(title, q("Выберите базовый каталог"));
        EXPECT_EQ(start, c.expectedStart);
        EXPECT_EQ(form.DirCE->Edit->text(), c.field);
    }
    TAddForm form;
    SetChooseDirectoryHook([](const QString&, const QString&) -> std::optional<QString> {
        return q("/chosen/папка");
    });
    // Calling the slot directly on a fresh form with absolute names chosen still runs the browse
    // step, and a chosen path replaces the field text.
    form.DirCEButtonClick();
    EXPECT_EQ(form.DirCE->Edit->text(), q("/chosen/папка"));
    // Clearing the hook and the settings keeps them from leaking into later tests.
    SetChooseDirectoryHook({});
    SetDialogSettings({});
}

TEST(AddForm, TextsThatCp1251CannotHoldGiveNoChoices) {
    for (bool inMasks : {true, false}) {
        TAddForm form;
        (inMasks ? form.MaskEdt : form.DirCE->Edit)->setText(q("/数据"));
        QString named;
        // Whether the bad text is in the masks or in the base directory, Choices returns nothing
        // and hands back the offending text through named.
        EXPECT_FALSE(form.Choices(&named).has_value());
        EXPECT_EQ(named, q("/数据"));
    }
}

TEST(FindDialog, StartsDownwardWithoutMatchCaseAndReportsEachFindNext) {
    TFindDialog dialog;
    EXPECT_FALSE(dialog.isModal());
    EXPECT_TRUE(dialog.DownRB->isChecked());
    EXPECT_FALSE(dialog.MatchCaseCB->isChecked());
    EXPECT_TRUE(dialog.FindEdt->text().isEmpty());
    // Find next stays disabled until the text field holds something.
    EXPECT_FALSE(dialog.FindNextBtn->isEnabled()) << "nothing to find in an empty text";

    dialog.show();
    // One click and one Return on the default button each emit Find, so the spy counts 2.
    QSignalSpy finds(&dialog, &TFindDialog::Find);
    dialog.FindEdt->setText(q("Отчёт"));
    ASSERT_TRUE(dialog.FindNextBtn->isEnabled());
    QTest::mouseClick(dialog.FindNextBtn, Qt::LeftButton);
    QTest::keyClick(dialog.FindEdt, Qt::Key_Return); // the default button
    EXPECT_EQ(finds.count(), 2);
    EXPECT_TRUE(dialog.isVisible()) << "find next leaves the dialog open";

    auto request = dialog.Request();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->Text, Ansi("Отчёт"));
    EXPECT_TRUE(request->Down);
    EXPECT_FALSE(request->MatchCase);

    clickIndicator(dialog.UpRB);
    clickIndicator(dialog.MatchCaseCB);
    request = dialog.Request();
    ASSERT_TRUE(request.has_value());
    EXPECT_FALSE(request->Down);
    EXPECT_TRUE(request->MatchCase);

    QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    // Cancel only hides the dialog, so the next opening starts from the old text.
    EXPECT_EQ(dialog.FindEdt->text(), q("Отчёт")) << "the text stays for the next use";
}

TEST(FindDialog, ATextCp1251CannotHoldIsNoRequestButCanBeNamed) {
    TFindDialog dialog;
    dialog.FindEdt->setText(q("a数b"));
    EXPECT_FALSE(dialog.Request().has_value());
    // Each character CP1251 cannot hold becomes '?', so "a数b" gives "a?b".
    EXPECT_EQ(dialog.FindTextLossy(), "a?b");
}

TEST(FindInListBox, MovesTheFocusMarkWithWrapAroundAndSelectsTheFoundRowAlone) {
    QStringListModel model(
        {q("/a/0"), q("/a/TMP"), q("/a/2"), q("/a/3"), q("/a/4"), q("/b/Отчёт")});
    QListView list;
    list.setModel(&model);
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.selectionModel()->select(model.index(2), QItemSelectionModel::Select);
    TFindDialog dialog;
    const auto selected = [&] {
        std::vector<int> rows;
        for (const QModelIndex& index : list.selectionModel()->selectedRows())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    const auto findFrom = [&](int current, const char* text, bool down, bool matchCase) {
        // Each search starts from the same selection, rows 2 and 3, so the checks on what was
        // selected do not depend on the earlier searches.
        list.selectionModel()->select(QItemSelection(model.index(2), model.index(3)),
                                      QItemSelectionModel::ClearAndSelect);
        // NoUpdate moves the current row without touching the selection.
        list.selectionModel()->setCurrentIndex(model.index(current), QItemSelectionModel::NoUpdate);
        dialog.FindEdt->setText(q(text));
        (down ? dialog.DownRB : dialog.UpRB)->setChecked(true);
        dialog.MatchCaseCB->setChecked(matchCase);
        const bool found = FindInListBox(list, dialog);
        return found ? list.currentIndex().row() : -1;
    };
    // From row 3 downward, rows 4 and 5 lack "tmp", the search wraps to row 0, and row 1 "/a/TMP"
    // matches when case is ignored.
    EXPECT_EQ(findFrom(3, "tmp", true, false), 1); // down to the end, wrap, row 1
    EXPECT_EQ(selected(), std::vector<int>{1}) << "the found row alone is selected";
    EXPECT_EQ(findFrom(3, "tmp", true, true), -1); // match case: no row
    EXPECT_EQ(list.currentIndex().row(), 3) << "no match leaves the current row";
    EXPECT_EQ(selected(), (std::vector<int>{2, 3})) << "and the selection";
    // Upward from row 0, the search wraps to row 5 "/b/Отчёт", which lacks "/a/", and stops at row
    // 4.
    EXPECT_EQ(findFrom(0, "/a/", false, false), 4); // up from row 0 wraps to the end
    EXPECT_EQ(selected(), std::vector<int>{4});
    // The search starts past the current row and comes back to it only after a full cycle, so the
    // current row is found when it is the only match.
    EXPECT_EQ(findFrom(1, "TMP", true, true), 1); // the only match is the current row
    EXPECT_EQ(selected(), std::vector<int>{1});
    EXPECT_EQ(findFrom(0, "ОТЧЁТ", true, false), 5); // Cyrillic letters ignoring case
    EXPECT_EQ(selected(), std::vector<int>{5});

    QStringListModel empty;
    list.setModel(&empty);
    // With no rows there is nothing to search, and the call still reports true.
    EXPECT_TRUE(FindInListBox(list, dialog)) << "an empty list: nothing to report";
}

} // namespace
