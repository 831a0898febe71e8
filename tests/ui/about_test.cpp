// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The About box: its texts, its ways of closing, the link.
#include "ui/dialogs/aboutform.h"

#include "quelt_version.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

// Readable QString values in failure messages.
static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Decodes the literal as UTF-8 explicitly, so the non-ASCII expected texts compare as characters
// rather than as raw bytes.
QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// What the operator saw in one opening of the box.
struct Seen {
    // The seven texts in the order seenIn fills them; the defaulted equality lets one EXPECT_EQ
    // compare two openings field by field.
    QString caption, program, versionCaption, version, maker, link, close;
    bool operator==(const Seen&) const = default;
};

// Reads the caption and each label's text at the moment of the call, so a form that was never
// shown still gives the texts set when it was built.
Seen seenIn(const TAboutForm& form) {
    return {form.windowTitle(),      form.ProgramLbl->text(), form.Label1->text(),
            form.VersionLbl->text(), form.AdrLbl->text(),     form.WWWLbl->text(),
            form.OkBtn->text()};
}

// Scans the top-level widgets for a visible TAboutForm and returns null when none is shown; the
// last check of the closing test relies on that null.
TAboutForm* openAboutForm() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TAboutForm*>(widget); form && form->isVisible())
            return form;
    return nullptr;
}

// Runs the About command; once its box is on screen, records it and applies `closeIt`.
// A box that did not close is closed here, so that the test goes on, and reported.
struct Outcome {
    Seen seen;
    bool found = false;
    bool closed = false;
};
// The zero-delay timer fires only when an event loop runs. The callback therefore sees the box
// only if AboutActionExecute shows it and processes events before returning; otherwise found stays
// false.
Outcome runAbout(const std::function<void(TAboutForm&)>& closeIt) {
    // The callback captures this by reference, so its writes reach the returned copy only if it
    // ran during AboutActionExecute.
    Outcome outcome;
    QTimer::singleShot(0, [&] {
        TAboutForm* form = openAboutForm();
        if (form == nullptr)
            return;
        outcome.found = true;
        outcome.seen = seenIn(*form);
        closeIt(*form);
        // QTest delivers key and mouse events synchronously, so the box's visibility right after
        // closeIt already tells whether it closed.
        outcome.closed = !form->isVisible();
        // done(Rejected) ends the dialog so that AboutActionExecute returns and the next case can
        // start.
        if (!outcome.closed)
            form->done(QDialog::Rejected);
    });
    AboutActionExecute(nullptr);
    return outcome;
}

TEST(AboutForm, ShowsItsTextsInASmallTranslucentToolWindow) {
    // A form built directly and never shown is enough for texts, sizes and window flags.
    TAboutForm form;
    const Seen seen = seenIn(form);
    EXPECT_EQ(seen.caption, q(" О программе"));
    EXPECT_EQ(seen.program, q("Контроль целостности файлов"));
    EXPECT_EQ(seen.versionCaption, q("Версия:"));
    EXPECT_EQ(seen.version, q(std::string(kQueltVersion).c_str()));
    EXPECT_EQ(seen.close, q("Закрыть"));

    // The maker label holds two lines split by a newline: the first names the maker with the year,
    // the second a telephone number.
    const QStringList maker = seen.maker.split('\n');
    ASSERT_EQ(maker.size(), 2) << seen.maker.toStdString();
    EXPECT_TRUE(maker[0].contains("ZORVEK") && maker[0].contains("2026"));
    EXPECT_TRUE(maker[1].contains("555")) << "a telephone number reserved for fiction";
    EXPECT_EQ(seen.link, TAboutForm::WebAddress().toString());
    EXPECT_TRUE(TAboutForm::WebAddress().host().endsWith("example.org"));
    // The link label's ordinary text colour is the palette's link colour, so it is drawn as a
    // link.
    EXPECT_EQ(form.WWWLbl->palette().color(QPalette::WindowText),
              form.WWWLbl->palette().color(QPalette::Link));

    // Sizes are exact pixels. The opacity is a double, so it is scaled to 0–255 and rounded:
    // 220/255 ≈ 0.863 becomes 220 again.
    EXPECT_EQ(form.size(), QSize(203, 158));
    EXPECT_EQ(form.OkBtn->size(), QSize(105, 33));
    EXPECT_EQ(form.windowType(), Qt::Tool);
    EXPECT_EQ(qRound(form.windowOpacity() * 255), 220);
    // Every label fits the box, even with the desktop's substitute for Arial.
    for (const QLabel* label :
         {form.ProgramLbl, form.Label1, form.VersionLbl, form.AdrLbl, form.WWWLbl}) {
        // Lying inside the form and being at least as wide as its size hint means no label is
        // clipped.
        EXPECT_TRUE(form.rect().contains(label->geometry())) << label->objectName().toStdString();
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
    }
}

TEST(AboutForm, OnlyTheCloseButtonTakesTheFocus) {
    TAboutForm form;
    EXPECT_EQ(form.focusWidget(), form.OkBtn);
    // Every other child has NoFocus, so Tab cannot move the focus away from the button.
    for (const QWidget* child : form.findChildren<QWidget*>())
        if (child != form.OkBtn) {
            EXPECT_EQ(child->focusPolicy(), Qt::NoFocus) << child->objectName().toStdString();
        }
}

TEST(AboutForm, ClosesEveryWayAndShowsTheSameTextsEachTime) {
    const std::vector<std::pair<const char*, std::function<void(TAboutForm&)>>> ways = {
        {"close button", [](TAboutForm& f) { f.OkBtn->click(); }},
        {"close box", [](TAboutForm& f) { f.close(); }},
        {"Return", [](TAboutForm& f) { QTest::keyClick(f.OkBtn, Qt::Key_Return); }},
        {"Enter", [](TAboutForm& f) { QTest::keyClick(f.OkBtn, Qt::Key_Enter); }},
        {"Esc", [](TAboutForm& f) { QTest::keyClick(f.OkBtn, Qt::Key_Escape); }},
        {"Space", [](TAboutForm& f) { QTest::keyClick(f.OkBtn, Qt::Key_Space); }},
        {"Esc to the box", [](TAboutForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
        {"Space to the box", [](TAboutForm& f) { QTest::keyClick(&f, Qt::Key_Space); }},
    };
    // The texts of a fresh form are the reference, and every opening through the command must show
    // them unchanged.
    const Seen first = seenIn(TAboutForm());
    for (const auto& [name, closeIt] : ways) {
        const Outcome outcome = runAbout(closeIt);
        ASSERT_TRUE(outcome.found) << name;
        EXPECT_TRUE(outcome.closed) << name;
        EXPECT_EQ(outcome.seen, first) << name;
    }
    EXPECT_EQ(openAboutForm(), nullptr);
}

TEST(AboutForm, OtherKeysLeaveItOpen) {
    // These keys must not close the box: a letter, Tab (which has nowhere else to send the focus)
    // and F1.
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_Tab, Qt::Key_F1}) {
        const Outcome outcome = runAbout([key](TAboutForm& f) { QTest::keyClick(f.OkBtn, key); });
        ASSERT_TRUE(outcome.found);
        // When the box stays open, runAbout closes it, so the loop goes on to the next key.
        EXPECT_FALSE(outcome.closed) << key;
    }
}

// Stands in for the desktop's web browser.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public slots:
    // setUrlHandler calls this slot by its name, which is why the class needs Q_OBJECT and the moc
    // include at the end.
    void open(const QUrl& url) { opened << url; }
};

TEST(AboutForm, LinkTurnsBoldUnderThePointerAndOpensTheAddress) {
    TAboutForm form;
    QLabel* link = form.WWWLbl;
    ASSERT_FALSE(link->font().bold());
    // The enter event carries the label centre's local, window and global positions.
    const QPointF inside(link->rect().center());
    QEnterEvent enter(inside, link->mapTo(&form, inside), link->mapToGlobal(inside));
    QApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->font().bold());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    EXPECT_FALSE(link->font().bold());

    UrlCatcher browser;
    // While this handler is registered, https addresses go to the catcher instead of a browser.
    // Only the left click may open the address, hence exactly one URL.
    QDesktopServices::setUrlHandler("https", &browser, "open");
    QTest::mouseClick(link, Qt::LeftButton);
    QTest::mouseClick(link, Qt::RightButton);
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened.front(), TAboutForm::WebAddress());
}

} // namespace

#include "about_test.moc"
