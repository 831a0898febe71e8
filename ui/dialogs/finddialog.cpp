#include "ui/dialogs/finddialog.h"

#include "util/ansi.h"
#include "util/cp1251.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <utility>

namespace {

constexpr int kClientWidth = 352;
constexpr int kClientHeight = 96;

QString qs(const std::string& cp1251) {
    return QString::fromStdString(Utf8(cp1251));
}

template <typename Widget>
Widget* make(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    widget->setGeometry(left, top, width, height);
    return widget;
}

} // namespace

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("FindDlg");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(false);
    setFixedSize(kClientWidth, kClientHeight);
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);

    FindLbl = make<QLabel>(this, "FindLbl", 8, 12, 66, 16);
    FindEdt = make<QLineEdit>(this, "FindEdt", 76, 9, 170, 21);
    FindLbl->setBuddy(FindEdt);
    MatchCaseCB = make<QCheckBox>(this, "MatchCaseCB", 8, 64, 130, 18);
    DirectionGB = make<QGroupBox>(this, "DirectionGB", 146, 38, 100, 50);
    UpRB = make<QRadioButton>(DirectionGB, "UpRB", 8, 22, 44, 18);
    DownRB = make<QRadioButton>(DirectionGB, "DownRB", 52, 22, 46, 18);
    FindNextBtn = make<QPushButton>(this, "FindNextBtn", 256, 8, 88, 24);
    CancelBtn = make<QPushButton>(this, "CancelBtn", 256, 38, 88, 24);

    DownRB->setChecked(true);
    FindNextBtn->setDefault(true);
    FindNextBtn->setAutoDefault(true);
    CancelBtn->setAutoDefault(false);
    setTabOrder(FindEdt, MatchCaseCB);
    setTabOrder(MatchCaseCB, UpRB);
    setTabOrder(UpRB, DownRB);
    setTabOrder(DownRB, FindNextBtn);
    setTabOrder(FindNextBtn, CancelBtn);

    connect(FindEdt, &QLineEdit::textChanged, this, &TFindDialog::FindEdtChange);
    connect(FindNextBtn, &QPushButton::clicked, this, &TFindDialog::Find);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::hide);

    FormCreate();
}

void TFindDialog::FormCreate() {
    setWindowTitle(qs(Ansi("Поиск")));
    FindLbl->setText(qs(Ansi("&Что искать:")));
    MatchCaseCB->setText(qs(Ansi("С учетом &регистра")));
    DirectionGB->setTitle(qs(Ansi(" Направление ")));
    UpRB->setText(qs(Ansi("&Вверх")));
    DownRB->setText(qs(Ansi("В&низ")));
    FindNextBtn->setText(qs(Ansi("&Найти далее")));
    CancelBtn->setText(qs(Ansi("Отмена")));
    FindEdtChange();
}

// As in every find dialog, there is nothing to find next while the text is empty.
void TFindDialog::FindEdtChange() {
    FindNextBtn->setEnabled(!FindEdt->text().isEmpty());
}

std::optional<TFindRequest> TFindDialog::Request() const {
    auto text = Utf8ToCp1251(FindEdt->text().toStdString());
    if (!text)
        return std::nullopt;
    return TFindRequest{std::move(*text), DownRB->isChecked(), MatchCaseCB->isChecked()};
}

std::string TFindDialog::FindTextLossy() const {
    return Utf8ToCp1251Lossy(FindEdt->text().toStdString());
}
