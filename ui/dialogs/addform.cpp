// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "ui/dialogs/addform.h"
#include "ui/dialogs/qtexts.h"

#include "ui/dialogs/msgform.h"
#include "util/ansitext.h"
#include "util/cp1251.h"
#include "util/hook.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include <utility>

namespace {

// The coordinates given to PlaceWidget below are absolute positions within this fixed client size.
constexpr int kClientWidth = 442;
constexpr int kClientHeight = 288;
// The browse button takes this many pixels at the right of TDirComboEdit, and the edit gets the
// rest.
constexpr int kBrowseWidth = 20;

// The dialog's own texts (CP1251).
struct Texts {
    std::string caption = "Добавить файлы в список верификации"_cp;
    std::string pathGroup = " Путь "_cp;
    std::string absolute = "Добавить файлы по абсолютному пути"_cp;
    std::string relative = "Добавить файлы относительно базового каталога:"_cp;
    std::string dirHint = "Базовый каталог, относительно которого добавляются файлы "_cp;
    std::string wayGroup = " Способ выбора  "_cp;
    std::string files = "Выбрать файл(ы)"_cp;
    std::string directory = "Выбрать каталог"_cp;
    std::string masks =
        "Маски добавляемых из каталога  файлов, разделенные точкой с запятой (;):"_cp;
    std::string subDirs = "Добавлять содержимое подкаталогов"_cp;
    std::string ok = "&Далее >>"_cp;
    std::string cancel = "Отмена"_cp;
    std::string chooseBase = "Выберите базовый каталог"_cp;
};
const Texts& texts() {
    // The texts are built once, on the first call, as a function-local static.
    static const Texts t;
    return t;
}

using TChooseDirectory = THookHolder<struct TChooseDirectoryTag, TChooseDirectoryHook>;
using TAddFormAnswer = THookHolder<struct TAddFormAnswerTag, TAddFormHook>;

} // namespace

TDirComboEdit::TDirComboEdit(QWidget* parent) : QWidget(parent) {
    Edit = new QLineEdit(this);
    Edit->setObjectName("Edit");
    Button = new QToolButton(this);
    Button->setObjectName("Button");
    Button->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
    Button->setIconSize(QSize(14, 14));
    Button->setFocusPolicy(Qt::NoFocus);
    // Giving focus to the composite widget passes it to the edit, while the button has no focus.
    // The tab chain therefore goes through DirCE->Edit.
    setFocusProxy(Edit);
    // The click is passed on as the widget's own ButtonClick, which TAddForm connects to
    // DirCEButtonClick.
    connect(Button, &QToolButton::clicked, this, &TDirComboEdit::ButtonClick);
}

void TDirComboEdit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // For DirCE's width of 394, the edit covers pixels 0 to 374 and the button covers 374 to 394.
    Edit->setGeometry(0, 0, width() - kBrowseWidth, height());
    Button->setGeometry(width() - kBrowseWidth, 0, kBrowseWidth, height());
}

TAddForm::TAddForm(QWidget* parent) : QDialog(parent) {
    setObjectName("AddForm");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    // The 11-pixel font is inherited by every child that sets no font of its own.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);

    OkBtn = PlaceWidget<QPushButton>(this, "OkBtn", 187, 252, 120, 30);
    CancelBtn = PlaceWidget<QPushButton>(this, "CancelBtn", 314, 252, 120, 30);

    GroupBox1 = PlaceWidget<QGroupBox>(this, "GroupBox1", 4, 1, 434, 99);
    AddAbsRB = PlaceWidget<QRadioButton>(GroupBox1, "AddAbsRB", 12, 20, 410, 18);
    AddRelRB = PlaceWidget<QRadioButton>(GroupBox1, "AddRelRB", 12, 44, 410, 18);
    DirCE = PlaceWidget<TDirComboEdit>(GroupBox1, "DirCE", 30, 68, 394, 21);

    GroupBox2 = PlaceWidget<QGroupBox>(this, "GroupBox2", 4, 101, 434, 77);
    AddFileRB = PlaceWidget<QRadioButton>(GroupBox2, "AddFileRB", 12, 22, 410, 18);
    AddDirRB = PlaceWidget<QRadioButton>(GroupBox2, "AddDirRB", 12, 48, 410, 18);

    // This panel holds the mask edit and the subfolder box, and it is shown only in directory
    // mode.
    CustomPanel = PlaceWidget<QWidget>(this, "CustomPanel", 0, 177, 434, 73);
    // The caption wraps: with the desktop's font it is wider than the panel.
    Label1 = PlaceWidget<QLabel>(CustomPanel, "Label1", 16, 0, 414, 28);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    MaskEdt = PlaceWidget<QLineEdit>(CustomPanel, "MaskEdt", 16, 30, 414, 21);
    SubDirCB = PlaceWidget<QCheckBox>(CustomPanel, "SubDirCB", 16, 54, 410, 18);
    Label1->setBuddy(MaskEdt);

    // These checks are made before the connections below, so they emit nothing that is handled;
    // FormCreate therefore calls both handlers itself to match the defaults.
    AddAbsRB->setChecked(true);
    AddFileRB->setChecked(true);
    MaskEdt->setText("*.*");
    OkBtn->setDefault(true);
    setTabOrder(OkBtn, CancelBtn);
    setTabOrder(CancelBtn, AddAbsRB);
    setTabOrder(AddAbsRB, AddRelRB);
    setTabOrder(AddRelRB, DirCE->Edit);
    setTabOrder(DirCE->Edit, AddFileRB);
    setTabOrder(AddFileRB, AddDirRB);
    setTabOrder(AddDirRB, MaskEdt);
    setTabOrder(MaskEdt, SubDirCB);

    // Each pair of radio buttons sits in its own frame, so Qt keeps them exclusive.
    connect(AddFileRB, &QRadioButton::toggled, this, &TAddForm::AddFileRBClick);
    // toggled fires on both buttons of a pair whenever the choice changes, so watching one button
    // per pair is enough.
    connect(AddAbsRB, &QRadioButton::toggled, this, &TAddForm::AddAbsRBClick);
    connect(DirCE, &TDirComboEdit::ButtonClick, this, &TAddForm::DirCEButtonClick);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
    CentreOnScreen(*this);
}

void TAddForm::FormCreate() {
    const Texts& t = texts();
    setWindowTitle(Q(t.caption));
    GroupBox1->setTitle(Q(t.pathGroup));
    AddAbsRB->setText(Q(t.absolute));
    AddRelRB->setText(Q(t.relative));
    DirCE->setToolTip(Q(t.dirHint));
    GroupBox2->setTitle(Q(t.wayGroup));
    AddFileRB->setText(Q(t.files));
    AddDirRB->setText(Q(t.directory));
    Label1->setText(Q(t.masks));
    SubDirCB->setText(Q(t.subDirs));
    OkBtn->setText(Q(t.ok));
    CancelBtn->setText(Q(t.cancel));
    // These calls bring the panel's visibility and the edit's enabled state into line with the
    // current checks.
    AddFileRBClick();
    AddAbsRBClick();
}

void TAddForm::Load(const TAddChoices& choices) {
    DirCE->Edit->setText(Q(choices.BaseDir));
    (choices.AddAbsolute ? AddAbsRB : AddRelRB)->setChecked(true);
    (choices.AddFiles ? AddFileRB : AddDirRB)->setChecked(true);
    MaskEdt->setText(Q(choices.AddMasks));
    SubDirCB->setChecked(choices.AddSubDirs);
    // A choice equal to the current one emits no toggled signal, so the handlers are called again
    // by hand here.
    AddFileRBClick();
    AddAbsRBClick();
}

// Both texts must convert to CP1251, or the result is nullopt. The text reported is the base
// folder if that one failed, otherwise the masks; for example, a valid folder with masks holding a
// non-CP1251 character reports the masks text. The values are read even while hidden or disabled.
std::optional<TAddChoices> TAddForm::Choices(QString* unrepresentable) const {
    auto baseDir = Utf8ToCp1251(DirCE->Edit->text().toStdString());
    auto masks = Utf8ToCp1251(MaskEdt->text().toStdString());
    if (!baseDir || !masks) {
        if (unrepresentable)
            *unrepresentable = baseDir ? MaskEdt->text() : DirCE->Edit->text();
        return std::nullopt;
    }
    // The values are given by position, so their order must match the order of TAddChoices's
    // members.
    return TAddChoices{AddAbsRB->isChecked(), AddFileRB->isChecked(), SubDirCB->isChecked(),
                       std::move(*masks), std::move(*baseDir)};
}

void TAddForm::AddFileRBClick() {
    CustomPanel->setVisible(!AddFileRB->isChecked());
}

void TAddForm::AddAbsRBClick() {
    DirCE->setEnabled(!AddAbsRB->isChecked());
}

void TAddForm::DirCEButtonClick() {
    const QString text = DirCE->Edit->text();
    // The typed text is used as the starting folder only if it names an existing folder;
    // otherwise, empty text included, the program folder from DialogSettings is used.
    const QString start = !text.isEmpty() && QFileInfo(text).isDir()
                              ? text
                              : QString::fromStdString(Cp1251ToUtf8(DialogSettings().ProgramDir));
    // Cancelling the chooser leaves the edit unchanged.
    if (auto chosen = ChooseDirectory(this, Q(texts().chooseBase), start))
        DirCE->Edit->setText(*chosen);
}

// Once set, this hook answers ChooseDirectory in place of the file dialog.
void SetChooseDirectoryHook(TChooseDirectoryHook hook) {
    TChooseDirectory::Set(std::move(hook));
}

void SetAddFormHook(TAddFormHook hook) {
    TAddFormAnswer::Set(std::move(hook));
}

int ExecuteAddForm(TAddForm& form) {
    // A hook is checked before the display, so it answers even when the program runs without one.
    if (TAddFormAnswer::IsSet())
        return TAddFormAnswer::Get()(form);
    // Without a display, or once the program is ending, nobody can answer: cancelled.
    if (IsHeadless() || DialogsClosedForEnd())
        return QDialog::Rejected;
    return form.exec();
}

std::optional<QString> ChooseDirectory(QWidget* parent, const QString& title,
                                       const QString& start) {
    if (TChooseDirectory::IsSet())
        return TChooseDirectory::Get()(title, start);
    // An empty result means the user cancelled and becomes nullopt; a hook's result is returned as
    // it is.
    const QString chosen = QFileDialog::getExistingDirectory(parent, title, start);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}
