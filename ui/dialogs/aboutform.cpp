// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "ui/dialogs/aboutform.h"
#include "ui/dialogs/qtexts.h"

#include "quelt_version.h"
#include "util/ansitext.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include <string>

namespace {

// Every label and the button are placed by hand against this fixed client size, so changing it
// moves every centred item; for example, OkBtn's left edge is (203 − 105) / 2 = 49.
constexpr int kClientWidth = 203;
constexpr int kClientHeight = 158;
constexpr int kGap = 6; // between "Версия:" and the version

// The program's own texts of the box (CP1251).
std::string captionText() {
    return " О программе"_cp;
}
std::string programText() {
    return std::string(kProgramTitle);
}
std::string versionCaptionText() {
    return "Версия:"_cp;
}
std::string makerText() {
    return "© ZORVEK, 2026"_cp + "\n" + "тел. +1 202 555 0147"_cp;
}
std::string closeText() {
    return "Закрыть"_cp;
}
constexpr const char* kWebAddress = "https://quelt.example.org/";

// Arial where the desktop has it, else its metric twin, else a narrow sans-serif.
QFont arialFont() {
    QFont font;
    // Qt takes the first family in this list that the desktop has installed. A pixel size rather
    // than a point size keeps the text 13 pixels high whatever the screen's resolution, which the
    // fixed layout relies on.
    font.setFamilies({"Arial", "Liberation Sans", "Arimo", "DejaVu Sans Condensed"});
    font.setPixelSize(13);
    return font;
}

// A wider substitute font would cut the title off: it gets smaller until it fits.
void shrinkToFit(QLabel& label, int width) {
    QFont font = label.font();
    // Each step sets the font on the label again, so sizeHint is measured anew. Below 9 pixels the
    // loop stops, even if the text is still wider than the width.
    while (label.sizeHint().width() > width && font.pixelSize() > 9) {
        font.setPixelSize(font.pixelSize() - 1);
        label.setFont(font);
    }
}

QLabel* makeLabel(QWidget* parent, const char* name, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(font);
    // Labels stay out of the focus chain, so the button alone receives the keys.
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutForm");
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    // 220 of 255 is an opacity of about 0.86.
    setWindowOpacity(220.0 / 255.0);

    const QFont arial = arialFont();
    ProgramLbl = makeLabel(this, "ProgramLbl", arial);
    ProgramLbl->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1 = makeLabel(this, "Label1", arial);
    VersionLbl = makeLabel(this, "VersionLbl", arial);
    AdrLbl = makeLabel(this, "AdrLbl", arial);
    AdrLbl->setAlignment(Qt::AlignCenter);

    // The address uses a 10-pixel default font rather than Arial.
    QFont linkFont;
    linkFont.setPixelSize(10);
    WWWLbl = makeLabel(this, "WWWLbl", linkFont);
    WWWLbl->setAlignment(Qt::AlignCenter);
    WWWLbl->setCursor(Qt::PointingHandCursor);
    // A link, in the palette's colour for links: readable on a light and a dark palette.
    QPalette link = WWWLbl->palette();
    link.setColor(QPalette::WindowText, link.color(QPalette::Link));
    WWWLbl->setPalette(link);
    // With this filter the dialog receives the label's Enter, Leave and mouse release events in
    // eventFilter, so QLabel needs no subclass.
    WWWLbl->installEventFilter(this);

    OkBtn = new QPushButton(this);
    OkBtn->setObjectName("OkBtn");
    // The button is centred horizontally, and its bottom edge at 118 + 33 = 151 leaves 7 pixels of
    // the 158-pixel height below it.
    OkBtn->setGeometry((kClientWidth - 105) / 2, 118, 105, 33);
    OkBtn->setDefault(true);
    // The button's key presses reach eventFilter first, so Return, Enter, Escape and Space are
    // handled by FormKeyDown before QPushButton can act on them.
    OkBtn->installEventFilter(this);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);

    // The texts must be set before placeLabels runs inside FormCreate, because the widths come
    // from the labels' size hints.
    FormCreate();
    CentreOnScreen(*this);
    OkBtn->setFocus();
}

QUrl TAboutForm::WebAddress() {
    return QUrl(QString::fromLatin1(kWebAddress));
}

void TAboutForm::FormCreate() {
    setWindowTitle(Q(captionText()));
    ProgramLbl->setText(Q(programText()));
    Label1->setText(Q(versionCaptionText()));
    VersionLbl->setText(QString::fromLatin1(kQueltVersion.data(), qsizetype(kQueltVersion.size())));
    AdrLbl->setText(Q(makerText()));
    WWWLbl->setText(WebAddress().toString());
    OkBtn->setText(Q(closeText()));
    placeLabels();
}

// Centres the labels on their texts, so that they fit whatever font the desktop gives.
void TAboutForm::placeLabels() {
    // The 4 pixels left over give 2 pixels of margin at each side.
    shrinkToFit(*ProgramLbl, kClientWidth - 4);
    ProgramLbl->setGeometry(0, 8, kClientWidth, 20);

    const int captionWidth = Label1->sizeHint().width();
    const int versionWidth = VersionLbl->sizeHint().width();
    // Caption and version are centred as one group. With a caption 50 wide and a version 40 wide,
    // left = (203 − 50 − 6 − 40) / 2 = 53, and the version starts at 53 + 50 + 6 = 109.
    const int left = (kClientWidth - captionWidth - kGap - versionWidth) / 2;
    Label1->setGeometry(left, 30, captionWidth, 20);
    VersionLbl->setGeometry(left + captionWidth + kGap, 30, versionWidth, 20);

    AdrLbl->setGeometry((kClientWidth - 186) / 2, 50, 186, 47);

    // Wide enough for the bold form, which the link takes while hovered.
    QFont bold = WWWLbl->font();
    bold.setBold(true);
    // The label keeps this width while hovered, so it is measured in bold; 4 pixels are added as
    // slack.
    const int linkWidth = QFontMetrics(bold).horizontalAdvance(WWWLbl->text()) + 4;
    WWWLbl->setGeometry((kClientWidth - linkWidth) / 2, 98, linkWidth, 16);
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    // A key that FormKeyDown handles is consumed here; any other key goes on to the button.
    if (watched == OkBtn && event->type() == QEvent::KeyPress &&
        FormKeyDown(static_cast<QKeyEvent*>(event)->key()))
        return true;
    if (watched == WWWLbl) {
        switch (event->type()) {
        case QEvent::Enter:
            WWWLblMouseEnter();
            break;
        case QEvent::Leave:
            WWWLblMouseLeave();
            break;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A release only counts inside the label, so pressing the link and dragging off it
            // does not open the address.
            if (mouse->button() == Qt::LeftButton &&
                WWWLbl->rect().contains(mouse->position().toPoint()))
                WWWLblClick();
            break;
        }
        default:
            break;
        }
    }
    // Enter, Leave and mouse releases are not consumed; they still reach the label.
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::keyPressEvent(QKeyEvent* event) {
    // This handles keys when the focus is not on the button.
    if (FormKeyDown(event->key()))
        return;
    QDialog::keyPressEvent(event);
}

bool TAboutForm::FormKeyDown(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Space:
        // All four keys reject the dialog, so exec returns Rejected even for Return, while a click
        // on OkBtn accepts it.
        reject();
        return true;
    default:
        return false;
    }
}

void TAboutForm::WWWLblClick() {
    QDesktopServices::openUrl(WebAddress());
}

void TAboutForm::WWWLblMouseEnter() {
    // Hovering makes the link bold and leaving restores it; placeLabels already sized the label
    // for the bold form.
    QFont font = WWWLbl->font();
    font.setBold(true);
    WWWLbl->setFont(font);
}

void TAboutForm::WWWLblMouseLeave() {
    QFont font = WWWLbl->font();
    font.setBold(false);
    WWWLbl->setFont(font);
}

void AboutActionExecute(QWidget* parent) {
    // The box lives on the stack, and exec blocks until it closes.
    TAboutForm form(parent);
    form.exec();
}

void ShowAboutBeside(QWidget* parent) {
    // findChild also searches the parent's deeper children. A box that is already visible is only
    // brought to the front, so a second one is never opened.
    if (auto* open = parent->findChild<TAboutForm*>(); open != nullptr && open->isVisible()) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* form = new TAboutForm(parent);
    // Deleting the box when it closes means the next call finds none and creates a fresh one.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
}
