// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "ui/dialogs/helpviewer.h"
#include "ui/dialogs/qtexts.h"

#include "ui/dialogs/hooks.h"
#include "util/ansitext.h"
#include "util/cp1251.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The anchor the Contents button jumps to, inside whichever file the viewer is showing.
constexpr const char* kContentsAnchor = "contents";

// The one viewer window. QPointer becomes null by itself once the window is deleted, on close or
// with its parent, so ShowHelpTopic then builds a new one and OpenHelpForm gives nullptr.
QPointer<THelpForm>& openForm() {
    static QPointer<THelpForm> form;
    return form;
}

// A file name as the program's CP1251 text; what CP1251 cannot hold shows as "?".
std::string ansiName(const QString& path) {
    return Utf8ToCp1251Lossy(path.toStdString());
}

// Flat buttons that never take the keyboard focus, so the keys stay with the text.
QPushButton* makeButton(QWidget* parent, const char* name, TFixedText caption) {
    auto* button = new QPushButton(Text(caption), parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Over the window that asked for help, or in the middle of the screen.
void placeWindow(QWidget& window, const QWidget* parent) {
    // A default QRect is invalid, so with neither a visible parent nor a screen the window is left
    // where Qt puts it.
    QRect area;
    if (parent != nullptr && parent->isVisible())
        area = parent->window()->frameGeometry();
    else if (const QScreen* screen = window.screen())
        area = screen->availableGeometry();
    if (area.isValid())
        window.move(area.center() - window.rect().center());
}

// True when the file can be shown; otherwise the operator is told why.
bool checkHelpFile(const QString& helpFile) {
    const QFileInfo info(helpFile);
    // Existence is tested first so that a missing file and an unreadable one get different
    // messages; a directory of that name counts as unreadable.
    if (!info.exists()) {
        ShowErr("Файл помощи "_cp + ansiName(helpFile) + " не найден"_cp);
        return false;
    }
    if (!info.isFile() || !info.isReadable()) {
        ShowErr("Файл помощи "_cp + ansiName(helpFile) + " не может быть прочитан"_cp);
        return false;
    }
    return true;
}

} // namespace

// Qt::Window makes this a window of its own even with a parent, and it is still deleted with that
// parent.
THelpForm::THelpForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("HelpForm");
    // Closing, by the close box or Esc, deletes the form, which clears openForm's pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Q("Помощь"_cp));
    resize(680, 540);

    BackBtn = makeButton(this, "BackBtn", "< Назад");
    ForwardBtn = makeButton(this, "ForwardBtn", "Вперед >");
    ContentsBtn = makeButton(this, "ContentsBtn", "Содержание");
    // Both stay disabled until the browser reports history through backwardAvailable and
    // forwardAvailable, connected below.
    BackBtn->setEnabled(false);
    ForwardBtn->setEnabled(false);

    HelpRE = new QTextBrowser(this);
    HelpRE->setObjectName("HelpRE");
    // Links that lead outside the local files go to the desktop's handler instead of this browser.
    HelpRE->setOpenExternalLinks(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BackBtn);
    buttons->addWidget(ForwardBtn);
    buttons->addWidget(ContentsBtn);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addLayout(buttons);
    layout->addWidget(HelpRE);

    connect(BackBtn, &QPushButton::clicked, HelpRE, &QTextBrowser::backward);
    connect(ForwardBtn, &QPushButton::clicked, HelpRE, &QTextBrowser::forward);
    connect(ContentsBtn, &QPushButton::clicked, this, &THelpForm::ContentsBtnClick);
    connect(HelpRE, &QTextBrowser::backwardAvailable, BackBtn, &QPushButton::setEnabled);
    connect(HelpRE, &QTextBrowser::forwardAvailable, ForwardBtn, &QPushButton::setEnabled);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void THelpForm::ShowTopic(const QString& helpFile, const QString& anchor) {
    // An absolute path, so the file URL does not depend on the current directory.
    QUrl url = QUrl::fromLocalFile(QFileInfo(helpFile).absoluteFilePath());
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    HelpRE->setSource(url);
    if (!anchor.isEmpty())
        HelpRE->scrollToAnchor(anchor); // also when the same topic is asked for again
    // The HTML title of the page; a page without one keeps the window's previous title, "Помощь"
    // at first.
    const QString title = HelpRE->documentTitle();
    if (!title.isEmpty())
        setWindowTitle(title);
}

void THelpForm::ContentsBtnClick() {
    // The shown file stays; only its fragment becomes the contents anchor, and the jump goes
    // through setSource like any other link.
    QUrl url = HelpRE->source();
    url.setFragment(QString::fromLatin1(kContentsAnchor));
    HelpRE->setSource(url);
}

void ShowHelpTopic(QWidget* parent, const QString& helpFile, const QString& anchor) {
    // checkHelpFile has already told the operator why; no window is made or raised.
    if (!checkHelpFile(helpFile))
        return;
    QPointer<THelpForm>& form = openForm();
    // Only a new window is placed; one already open stays where the operator left it.
    const bool created = form.isNull();
    if (created)
        form = new THelpForm(parent); // deleted on close, or with its parent
    form->ShowTopic(helpFile, anchor);
    if (created)
        placeWindow(*form, parent);
    // Show, raise and activate bring an open window to the front, even from behind the main
    // window.
    form->show();
    form->raise();
    form->activateWindow();
}

THelpForm* OpenHelpForm() {
    return openForm().data();
}

QString FindHelpFile(const std::string& programDir) {
    // programDir is CP1251 and ends in "/", so the file name is appended straight after it.
    const QString dir = QString::fromStdString(Cp1251ToUtf8(programDir));
    const QString besideProgram = dir + QStringLiteral("quelt.hlp");
    if (QFileInfo::exists(besideProgram))
        return besideProgram;
    // cleanPath resolves the "..": "/usr/bin/" gives "/usr/share/quelt/quelt.hlp".
    const QString shared = QDir::cleanPath(dir + QStringLiteral("../share/quelt/quelt.hlp"));
    if (QFileInfo::exists(shared))
        return shared;
    // With neither file present, the path beside the program is returned, so checkHelpFile's
    // not-found message names that one.
    return besideProgram;
}
