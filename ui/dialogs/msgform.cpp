#include "ui/dialogs/msgform.h"
#include "ui/dialogs/qtexts.h"

#include "util/ansi.h"
#include "util/ansitext.h"
#include "util/hooks.h"
#include "util/log.h"
#include "util/runoptions.h"
#include "util/text.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <functional>

#include <cstdio>
#include <exception>
#include <functional>
#include <utility>

namespace {

constexpr int kClientWidth = 392;
constexpr int kClientHeight = 186;
constexpr int kButtonTop = 149;

TMsgAnswerHook& answerHook() {
    static TMsgAnswerHook hook;
    return hook;
}

bool& endRequestedFlag() {
    static bool ended = false;
    return ended;
}

// The dialog that is waiting for an operator right now, if any.
QPointer<TMsgForm>& openForm() {
    static QPointer<TMsgForm> form;
    return form;
}

bool& headlessFlag() {
    static bool headless = false;
    return headless;
}

const std::string& captionMessage() {
    static const std::string text = " Сообщение"_cp;
    return text;
}
const std::string& captionError() {
    static const std::string text = " Ошибка"_cp;
    return text;
}
const std::string& captionQuery() {
    static const std::string text = " Запрос"_cp;
    return text;
}

QLabel* makeSign(QWidget* parent, const char* resource, int boxWidth, int boxHeight) {
    auto* sign = new QLabel(parent);
    sign->setGeometry(0, 10, boxWidth, boxHeight);
    sign->setAlignment(Qt::AlignCenter);
    sign->setPixmap(QIcon(resource).pixmap(64, 64));
    sign->hide();
    return sign;
}

QPushButton* makeButton(QWidget* parent, int left, const QString& name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setGeometry(left, kButtonTop, 100, 32);
    button->setIconSize(QSize(60, 24));
    button->setAutoDefault(true);
    button->hide();
    return button;
}

int execute(TMsgForm& form) {
    if (endRequestedFlag())
        return mrCancel;
    if (answerHook())
        return answerHook()(form);
    openForm() = &form;
    const int result = form.exec();
    openForm() = nullptr;
    return endRequestedFlag() ? mrCancel : result;
}

// Writes the dialog to the log when logging is on. A failure of the log is handed back rather
// than thrown: the dialog is shown all the same (its message must not be lost with the log),
// and the failure is passed on after it.
std::exception_ptr logIfEnabled(const std::function<void(const std::string& log)>& write) {
    const auto& options = RunOptions();
    if (!options.LogEnabled)
        return nullptr;
    try {
        write(options.LogFileName);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void rethrowIfFailed(const std::exception_ptr& failure) {
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

void WriteToStandardError(const std::string& entry) {
    const std::string text = ReplaceStr(Utf8(entry), "\r\n", "\n");
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

TMsgForm::TMsgForm(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    setObjectName("MsgForm");

    MessImage = makeSign(this, ":/msg/mess.svg", 81, 81);
    ErrImage = makeSign(this, ":/msg/err.svg", 81, 82);
    QueryImage = makeSign(this, ":/msg/query.svg", 81, 82);

    MsgPanel = new QFrame(this);
    MsgPanel->setObjectName("MsgPanel");
    MsgPanel->setGeometry(96, 22, 266, 114);
    MsgPanel->setFrameShape(QFrame::NoFrame);
    auto* panelLayout = new QVBoxLayout(MsgPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    Memo = new QPlainTextEdit(MsgPanel);
    Memo->setObjectName("Memo");
    Memo->setReadOnly(true);
    Memo->setFrameShape(QFrame::NoFrame);
    Memo->setFocusPolicy(Qt::NoFocus);
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->setBackgroundRole(QPalette::Window);
    Memo->viewport()->setBackgroundRole(QPalette::Window);
    Memo->viewport()->setAutoFillBackground(false);
    panelLayout->addWidget(Memo);

    OKBtn = makeButton(this, 5, "OKBtn");
    YesBtn = makeButton(this, 87, "YesBtn");
    NoBtn = makeButton(this, 164, "NoBtn");
    setButtonPicture(OKBtn, ":/msg/cOk.svg");
    setButtonPicture(YesBtn, ":/msg/cYes.svg");
    setButtonPicture(NoBtn, ":/msg/cNo.svg");
    OKBtn->setDefault(true);
    setTabOrder(OKBtn, YesBtn);
    setTabOrder(YesBtn, NoBtn);
    for (QPushButton* button : {OKBtn, YesBtn, NoBtn})
        button->installEventFilter(this);
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(YesBtn, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(NoBtn, &QPushButton::clicked, this, [this] { done(mrNo); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TMsgForm::Timer1Timer);

    FormCreate();
}

void TMsgForm::FormCreate() {
    const int32_t timeout = RunOptions().TimeoutSeconds;
    if (timeout > 0) {
        Timer1->setInterval(timeout * 1000);
        Timer1->start();
    }
}

void TMsgForm::showSign(QLabel* sign) {
    for (QLabel* each : {MessImage, ErrImage, QueryImage})
        each->setVisible(each == sign);
}

void TMsgForm::setMemoText(const std::string& text) {
    Memo->clear();
    Memo->setPlainText(Q(ReplaceStr(text, "\r\n", "\n")));
}

void TMsgForm::setButtonPicture(QPushButton* button, const char* resource) {
    button->setIcon(QIcon(resource));
    button->setProperty("picture", QString::fromLatin1(resource));
}

void TMsgForm::SetupMessage(const std::string& text) {
    showSign(MessImage);
    ArrangeButtons({OKBtn});
    setWindowTitle(Q(captionMessage()));
    setMemoText(text);
    Kind = Message;
}

void TMsgForm::SetupError(const std::string& text) {
    showSign(ErrImage);
    ArrangeButtons({OKBtn});
    setButtonPicture(OKBtn, ":/msg/cRedOk.svg");
    setWindowTitle(Q(captionError()));
    setMemoText(text);
    Kind = Error;
}

void TMsgForm::SetupQuery(const std::string& text) {
    showSign(QueryImage);
    ArrangeButtons({YesBtn, NoBtn});
    YesBtn->setDefault(true);
    setWindowTitle(Q(captionQuery()));
    setMemoText(text);
    Kind = Query;
}

void TMsgForm::SetupErrorList(const std::vector<std::string>& lines) {
    SetupError("");
    MsgPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    MsgPanel->setGeometry(76, 5, 306, 140);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->clear();
    QStringList text;
    for (const auto& line : lines)
        text << Q(line);
    Memo->setPlainText(text.join('\n'));
}

void TMsgForm::ArrangeButtons(std::initializer_list<QPushButton*> buttons) {
    const int w = OKBtn->width();
    const int h = OKBtn->height();
    const int step = w + 30;
    const int n = static_cast<int>(buttons.size());
    const int firstLeft = (kClientWidth - (n * step - 30)) / 2;
    int i = 0;
    for (QPushButton* button : buttons) {
        button->setGeometry(firstLeft + i * step, button->y(), w, h);
        button->setVisible(true);
        ++i;
    }
}

bool TMsgForm::eventFilter(QObject* watched, QEvent* event) {
    const bool entering = event->type() == QEvent::FocusIn;
    if (!entering && event->type() != QEvent::FocusOut)
        return QDialog::eventFilter(watched, event);
    if (watched == YesBtn)
        setButtonPicture(YesBtn, entering ? ":/msg/wYes.svg" : ":/msg/cYes.svg");
    else if (watched == NoBtn)
        setButtonPicture(NoBtn, entering ? ":/msg/wNo.svg" : ":/msg/cNo.svg");
    else if (watched == OKBtn && Kind != Error)
        setButtonPicture(OKBtn, entering ? ":/msg/wOk.svg" : ":/msg/cOk.svg");
    else if (watched == OKBtn)
        setButtonPicture(OKBtn, entering ? ":/msg/wRedOk.svg" : ":/msg/cRedOk.svg");
    return QDialog::eventFilter(watched, event);
}

void TMsgForm::keyPressEvent(QKeyEvent* event) {
    // Esc presses the cancel button, which only a question has.
    if (event->key() == Qt::Key_Escape) {
        if (Kind == Query)
            NoBtn->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TMsgForm::Timer1Timer() {
    done(mrCancel);
}

void SetMsgAnswerHook(TMsgAnswerHook hook) {
    answerHook() = std::move(hook);
}
void CloseDialogsForEnd() {
    endRequestedFlag() = true;
    if (openForm())
        openForm()->done(mrCancel);
}
bool DialogsClosedForEnd() {
    return endRequestedFlag();
}
void ResetDialogsForEnd() {
    endRequestedFlag() = false;
}

void SetHeadless(bool headless) {
    headlessFlag() = headless;
}
bool IsHeadless() {
    return headlessFlag();
}

namespace {
// Shows a prepared single-text dialog: log, then standard error or the modal dialog.
int showPrepared(TMsgForm& form, const std::string& caption, const std::string& text) {
    const std::exception_ptr logFailure =
        logIfEnabled([&](const std::string& log) { LogMsg(log, caption, text); });
    int result = mrCancel;
    if (!answerHook() && IsHeadless())
        WriteToStandardError(FormatLogEntry(caption, text));
    else
        result = execute(form);
    rethrowIfFailed(logFailure);
    return result;
}
} // namespace

void MsgShowMsg(const std::string& text) {
    TMsgForm form;
    form.SetupMessage(text);
    showPrepared(form, captionMessage(), text);
}

void MsgShowErr(const std::string& text) {
    TMsgForm form;
    form.SetupError(text);
    showPrepared(form, captionError(), text);
}

void MsgShowErrList(const std::vector<std::string>& lines) {
    TMsgForm form;
    form.SetupErrorList(lines);
    const std::exception_ptr logFailure =
        logIfEnabled([&](const std::string& log) { LogMsgList(log, captionError(), lines); });
    if (!answerHook() && IsHeadless())
        WriteToStandardError(FormatLogListEntry(captionError(), lines));
    else
        execute(form);
    rethrowIfFailed(logFailure);
}

bool MsgAskQuery(const std::string& text) {
    TMsgForm form;
    form.SetupQuery(text);
    return showPrepared(form, captionQuery(), text) == mrYes;
}

void InstallMessageHooks() {
    SetMessageHooks({&MsgShowMsg, &MsgShowErr, &MsgShowErrList, &MsgAskQuery});
}

void ShowPlatformWarning(const std::string& text) {
    const std::string caption = "Предупреждение"_cp;
    if (IsHeadless()) {
        WriteToStandardError(FormatLogEntry(caption, text));
        return;
    }
    QMessageBox::warning(nullptr, Q(caption), Q(text), QMessageBox::Ok);
}
