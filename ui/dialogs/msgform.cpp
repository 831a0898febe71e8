// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "ui/dialogs/msgform.h"
#include "ui/dialogs/qtexts.h"

#include "ui/dialogs/hooks.h"
#include "util/ansitext.h"
#include "util/console.h"
#include "util/cp1251.h"
#include "util/hook.h"
#include "util/log.h"
#include "util/text.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <functional>
#include <string_view>
#include <utility>

namespace {

// The size of the fixed dialog; it is also the smallest size of a resizable one and the base
// LayOutResizable measures growth from.
constexpr int kClientWidth = 392;
constexpr int kClientHeight = 186;
// The buttons' top in the fixed layout; 186 - 149 leaves 37 pixels of button room.
constexpr int kButtonTop = 149;

using TAnswerHook = THookHolder<struct TAnswerHookTag, TMsgAnswerHook>;

// Set by CloseDialogsForEnd; while it is set, execute opens nothing and answers mrCancel.
bool& endRequestedFlag() {
    static bool ended = false;
    return ended;
}

// The dialog that is waiting for an operator right now, if any.
QPointer<TMsgForm>& openForm() {
    static QPointer<TMsgForm> form;
    return form;
}

// Set by SetHeadless; when no answer hook is set, show then writes each entry to the console and
// builds no form.
bool& headlessFlag() {
    static bool headless = false;
    return headless;
}

// A 64x64 picture centred in a box at the dialog's left, hidden until showSign picks it.
QLabel* makeSign(QWidget* parent, const char* resource, int boxWidth, int boxHeight) {
    auto* sign = new QLabel(parent);
    sign->setGeometry(0, 10, boxWidth, boxHeight);
    sign->setAlignment(Qt::AlignCenter);
    sign->setPixmap(QIcon(resource).pixmap(64, 64));
    sign->hide();
    return sign;
}

// Every button starts hidden; ArrangeButtons shows and places the ones a kind needs. Auto-default
// lets Enter press the focused button.
QPushButton* makeButton(QWidget* parent, int left, const QString& name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setGeometry(left, kButtonTop, 100, 32);
    button->setIconSize(QSize(60, 24));
    button->setAutoDefault(true);
    button->hide();
    return button;
}

// The sizes the operator gave the dialogs of many lines in this run: the message, the list.
std::array<QSize, 2>& chosenSizes() {
    // Index 0 is a message, index 1 an error list, as ResizableKind numbers them. A size stays
    // invalid until a resizable dialog of that kind has been closed once.
    static std::array<QSize, 2> sizes;
    return sizes;
}

// The end flag is tested first, so once the program is ending neither a hook nor a dialog runs.
// The open form is registered only for as long as exec runs, so CloseDialogsForEnd can reach it.
int execute(TMsgForm& form) {
    if (endRequestedFlag())
        return mrCancel;
    if (TAnswerHook::IsSet())
        return TAnswerHook::Get()(form);
    openForm() = &form;
    const int result = form.exec();
    openForm() = nullptr;
    // Tested again after exec: if the end came while the dialog was waiting, whatever closed it
    // counts as Cancel.
    return endRequestedFlag() ? mrCancel : result;
}

} // namespace

TMsgForm::TMsgForm(QWidget* parent) : QDialog(parent) {
    // The fixed-size hint is dropped again by MakeResizable for the dialogs of many lines.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    setObjectName("MsgForm");

    // All three signs lie at the same place; showSign keeps exactly one of them visible.
    MessImage = makeSign(this, ":/msg/mess.svg", 81, 81);
    ErrImage = makeSign(this, ":/msg/err.svg", 81, 82);
    QueryImage = makeSign(this, ":/msg/query.svg", 81, 82);

    MsgPanel = new QFrame(this);
    MsgPanel->setObjectName("MsgPanel");
    // The message's panel. SetupErrorList moves and enlarges it, and MakeResizable records it as
    // PanelBase.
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
    // Without scroll bars and with the window's background, the memo reads like a label; a fixed
    // message shows only what fits.
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->setBackgroundRole(QPalette::Window);
    Memo->viewport()->setBackgroundRole(QPalette::Window);
    Memo->viewport()->setAutoFillBackground(false);
    panelLayout->addWidget(Memo);

    OKBtn = makeButton(this, 5, "OKBtn");
    YesBtn = makeButton(this, 87, "YesBtn");
    NoBtn = makeButton(this, 164, "NoBtn");
    CancelBtn = makeButton(this, 241, "CancelBtn");
    setButtonPicture(OKBtn, ":/msg/cOk.svg");
    setButtonPicture(YesBtn, ":/msg/cYes.svg");
    setButtonPicture(NoBtn, ":/msg/cNo.svg");
    setButtonPicture(CancelBtn, ":/msg/cCancel.svg");
    // OK is the default at first; SetupQuery makes Yes the default.
    OKBtn->setDefault(true);
    setTabOrder(OKBtn, YesBtn);
    setTabOrder(YesBtn, NoBtn);
    setTabOrder(NoBtn, CancelBtn);
    // Through eventFilter, focus swaps each button's picture: the w* picture while it has the
    // focus, the c* one otherwise.
    for (QPushButton* button : {OKBtn, YesBtn, NoBtn, CancelBtn})
        button->installEventFilter(this);
    // Each button ends exec with its own result code.
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(YesBtn, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(NoBtn, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Single-shot, started only by FormCreate and only for a positive timeout.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TMsgForm::Timer1Timer);

    FormCreate();
}

void TMsgForm::FormCreate() {
    // A timeout of zero or less starts no timer, and the dialog waits for ever; 30 seconds gives
    // an interval of 30000 ms.
    const int32_t timeout = DialogSettings().TimeoutSeconds;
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
    // The program's texts break lines with CR LF; the memo gets LF alone.
    Memo->clear();
    Memo->setPlainText(Q(ReplaceStr(text, "\r\n", "\n")));
}

void TMsgForm::setButtonPicture(QPushButton* button, const char* resource) {
    button->setIcon(QIcon(resource));
    // The resource name is also kept as the button's "picture" property, so the picture in use can
    // be read back by name.
    button->setProperty("picture", QString::fromLatin1(resource));
}

// Each Setup shows one sign, shows and places its buttons, and sets the caption, the text and
// Kind. Kind then decides the OK pictures in eventFilter and what Esc does.
void TMsgForm::SetupMessage(const std::string& text) {
    showSign(MessImage);
    ArrangeButtons({OKBtn});
    setWindowTitle(Q(std::string(kCaptionMessage)));
    setMemoText(text);
    Kind = Message;
}

void TMsgForm::SetupError(const std::string& text) {
    showSign(ErrImage);
    ArrangeButtons({OKBtn});
    // The red OK; eventFilter keeps to the red pictures because Kind is Error.
    setButtonPicture(OKBtn, ":/msg/cRedOk.svg");
    setWindowTitle(Q(std::string(kCaptionError)));
    setMemoText(text);
    Kind = Error;
}

void TMsgForm::SetupQuery(const std::string& text) {
    showSign(QueryImage);
    ArrangeButtons({YesBtn, NoBtn});
    YesBtn->setDefault(true);
    setWindowTitle(Q(std::string(kCaptionQuery)));
    setMemoText(text);
    Kind = Query;
}

void TMsgForm::SetupQueryWithCancel(const std::string& text) {
    // Arranged again with three buttons, which centres them anew. Cancellable changes what Esc and
    // the timer answer.
    SetupQuery(text);
    ArrangeButtons({YesBtn, NoBtn, CancelBtn});
    Cancellable = true;
}

void TMsgForm::SetupErrorList(const std::vector<std::string>& lines) {
    SetupErrorList(LinesOf(lines));
}

void TMsgForm::SetupErrorList(const TLineSource& lines) {
    // SetupError gives the sign, the red OK, the caption and Kind; the list then gets a larger,
    // sunken panel with a vertical scroll bar that is always shown.
    SetupError("");
    ErrorList = true;
    MsgPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    MsgPanel->setGeometry(76, 5, 306, 140);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->clear();
    QString text;
    bool first = true;
    // Lines are joined by LF; each piece is converted from CP1251 on its own.
    lines([&](TLine line) {
        if (!first)
            text += '\n';
        first = false;
        for (const std::string_view piece : line)
            text += QString::fromStdString(Cp1251ToUtf8(piece));
    });
    Memo->setPlainText(text);
}

void TMsgForm::ArrangeButtons(std::initializer_list<QPushButton*> buttons) {
    // Every button has OK's size, with gaps of 30. Example: width 392 and two buttons: step 130,
    // span 2*130-30 = 230, first left (392-230)/2 = 81, so the buttons sit at 81 and 211. One
    // button sits at 146, three start at 16.
    const int w = OKBtn->width();
    const int h = OKBtn->height();
    const int step = w + 30;
    const int n = static_cast<int>(buttons.size());
    const int firstLeft = (width() - (n * step - 30)) / 2;
    int i = 0;
    for (QPushButton* button : buttons) {
        // Each button keeps its own top; only its left and size change.
        button->setGeometry(firstLeft + i * step, button->y(), w, h);
        button->setVisible(true);
        ++i;
    }
}

// Only focus events change a picture, and every event still goes on to QDialog, so none is
// swallowed.
bool TMsgForm::eventFilter(QObject* watched, QEvent* event) {
    const bool entering = event->type() == QEvent::FocusIn;
    if (!entering && event->type() != QEvent::FocusOut)
        return QDialog::eventFilter(watched, event);
    if (watched == YesBtn)
        setButtonPicture(YesBtn, entering ? ":/msg/wYes.svg" : ":/msg/cYes.svg");
    else if (watched == NoBtn)
        setButtonPicture(NoBtn, entering ? ":/msg/wNo.svg" : ":/msg/cNo.svg");
    else if (watched == CancelBtn)
        setButtonPicture(CancelBtn, entering ? ":/msg/wCancel.svg" : ":/msg/cCancel.svg");
    else if (watched == OKBtn && Kind != Error)
        setButtonPicture(OKBtn, entering ? ":/msg/wOk.svg" : ":/msg/cOk.svg");
    else if (watched == OKBtn)
        setButtonPicture(OKBtn, entering ? ":/msg/wRedOk.svg" : ":/msg/cRedOk.svg");
    return QDialog::eventFilter(watched, event);
}

void TMsgForm::keyPressEvent(QKeyEvent* event) {
    // Esc presses the cancel button, which only a question has: Нет, or Отмена where shown.
    // A dialog of many lines closes as OK does.
    if (event->key() == Qt::Key_Escape) {
        // A fixed message or error ignores Esc, but the key is still accepted, so QDialog's own
        // Esc handling, which would reject the dialog, never runs.
        if (Kind == Query)
            (Cancellable ? CancelBtn : NoBtn)->click();
        else if (Resizable())
            OKBtn->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- The dialogs of many lines ----------------------------------------------------------------

namespace {

// Lines of the text panel's font the dialog opens with.
constexpr int kOpeningLines = 10;
// Room below the panel for the buttons, as the fixed dialog has it.
constexpr int kButtonRoom = kClientHeight - kButtonTop;

} // namespace

QSize TMsgForm::OpeningSize(bool errorList) {
    // A size the operator gave this kind earlier wins over the computed one.
    const QSize& chosen = chosenSizes()[errorList ? 1 : 0];
    QSize size = chosen;
    if (!size.isValid()) {
        // Ten lines and the panel's margins, over the buttons; about 60 characters wide.
        const QFontMetrics metrics(QApplication::font("QPlainTextEdit"));
        const int panelTop = errorList ? 5 : 22;
        // Example with a line spacing of 16 and an average character width of 7: the panel is 176
        // high and 420 wide, so a message opens at max(392, 96+420+10) = 526 by max(186,
        // 22+176+13+37) = 248.
        const int panelHeight = kOpeningLines * metrics.lineSpacing() + 16;
        const int panelWidth = 60 * metrics.averageCharWidth();
        size = QSize(std::max(kClientWidth, (errorList ? 76 : 96) + panelWidth + 10),
                     std::max(kClientHeight, panelTop + panelHeight + 13 + kButtonRoom));
    }
    // Never larger than the screen.
    if (const QScreen* screen = QApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    // Applied after the screen bound, so the fixed dialog's size wins even on a tiny screen.
    return size.expandedTo(QSize(kClientWidth, kClientHeight));
}

void TMsgForm::ForgetSizes() {
    // Both sizes become invalid; the next dialog of each kind is computed afresh.
    chosenSizes() = {};
}

namespace {

// Where a line may break other than at a blank or after a slash (after a hyphen, a dash, a
// bracket, ...), a word joiner forbids it: names and words stay whole.
constexpr char16_t kWordJoiner = u'\u2060';

// Walks the line-break opportunities, skipping the start and end of the text. After a blank or a
// slash the break stays; anywhere else a word joiner goes in. Example: in "a-b c", a joiner
// follows "a-" while the break after "b " stays. toNextBoundary gives -1 at the end, which stops
// the loop.
QString KeepWordsWhole(const QString& text) {
    QString result;
    result.reserve(text.size());
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype copied = 0;
    for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < text.size();
         at = breaks.toNextBoundary()) {
        const QChar before = text.at(at - 1);
        if (before.isSpace() || before == '/')
            continue;
        result += QStringView(text).mid(copied, at - copied);
        result += QChar(kWordJoiner);
        copied = at;
    }
    result += QStringView(text).mid(copied);
    return result;
}

} // namespace

QString TMsgForm::Text() const {
    // The joiners MakeResizable added are removed, so callers get the text as it was set, with LF
    // line breaks.
    return Memo->toPlainText().remove(QChar(kWordJoiner));
}

void TMsgForm::MakeResizable() {
    // 1 for an error list, 0 for a message; it is the index into chosenSizes.
    ResizableKind = ErrorList ? 1 : 0;
    // Recorded at the fixed size, so LayOutResizable can grow it by exactly the dialog's growth.
    PanelBase = MsgPanel->geometry();
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setMinimumSize(kClientWidth, kClientHeight);
    // setFixedSize had set the maximum to the fixed size; it is lifted here.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setSizeGripEnabled(true);
    // Lines break at blanks and after slashes, never inside a word; a word wider than the
    // panel scrolls rather than being cut off.
    Memo->setWordWrapMode(QTextOption::WordWrap);
    // Rewritten once, after word wrap is chosen; Text() takes the joiners out again.
    Memo->setPlainText(KeepWordsWhole(Memo->toPlainText()));
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // An error list keeps its scroll bar always shown; a message gets one only when needed.
    if (Memo->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    resize(OpeningSize(ResizableKind == 1));
    LayOutResizable();
}

void TMsgForm::LayOutResizable() {
    if (!Resizable())
        return;
    // Example: at 526x248 the dialog has grown by 134x62, so a message's 266x114 panel becomes
    // 400x176 and the buttons' top moves to 211.
    const int growX = width() - kClientWidth;
    const int growY = height() - kClientHeight;
    MsgPanel->setGeometry(PanelBase.adjusted(0, 0, growX, growY));
    const int buttonsTop = kButtonTop + growY;
    // isHidden, not isVisible: before the dialog is shown no child counts as visible, yet the
    // buttons Setup showed must still be placed.
    std::vector<QPushButton*> shown;
    for (QPushButton* button : {OKBtn, YesBtn, NoBtn, CancelBtn})
        if (!button->isHidden())
            shown.push_back(button);
    const int step = OKBtn->width() + 30;
    const int firstLeft = (width() - (static_cast<int>(shown.size()) * step - 30)) / 2;
    for (size_t i = 0; i < shown.size(); ++i)
        shown[i]->move(firstLeft + static_cast<int>(i) * step, buttonsTop);
}

void TMsgForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOutResizable();
}

void TMsgForm::done(int result) {
    // Every close remembers the size per kind, whether by a button, Esc, the timer or the end of
    // the program.
    if (Resizable())
        chosenSizes()[static_cast<size_t>(ResizableKind)] = size();
    QDialog::done(result);
}

void TMsgForm::Timer1Timer() {
    // Nobody answered: an unattended run goes on as after No, never stays where it was.
    done(Cancellable ? mrNo : mrCancel);
}

void SetMsgAnswerHook(TMsgAnswerHook hook) {
    TAnswerHook::Set(std::move(hook));
}
void CloseDialogsForEnd() {
    // The flag is set before the open dialog is closed, so execute's second test turns its result
    // into Cancel and no later dialog opens.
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
// One dialog: its entry goes to the log, then to standard error without a display, else the
// dialog is prepared and waits for the operator. Without a display no dialog is built at all:
// its entry is written out as it is formed.
struct TDialog {
    std::string Caption;
    // The entry's body as lines (the log's list form); one text is one line.
    TLineSource Lines;
    std::function<void(TMsgForm&)> Prepare;
};

// The log as the run's settings name it.
TConsoleLog runLog() {
    const TDialogSettings& settings = DialogSettings();
    return {settings.LogEnabled, settings.LogFileName};
}

int show(const TDialog& dialog) {
    // Read at each show, so changed settings apply to the next dialog.
    const TConsoleLog log = runLog();
    // The log goes to ConsoleDialog here instead of LogDialog, and no form is built.
    if (!TAnswerHook::IsSet() && IsHeadless()) {
        ConsoleDialog(dialog.Caption, dialog.Lines, log);
        return mrCancel;
    }
    // A failure of the log is handed on after the dialog: its message must not be lost with
    // the log.
    std::exception_ptr logFailure;
    try {
        LogDialog(dialog.Caption, dialog.Lines, log);
    } catch (...) {
        logFailure = std::current_exception();
    }
    // A local form, deleted when show returns; execute has already cleared openForm's pointer to
    // it by then.
    TMsgForm form;
    dialog.Prepare(form);
    const int result = execute(form);
    if (logFailure)
        std::rethrow_exception(logFailure);
    return result;
}

// The pointer to a member picks the Setup; text is captured by reference, which is enough because
// show runs the dialog before returning.
int showText(std::string_view caption, const std::string& text,
             void (TMsgForm::*setup)(const std::string&)) {
    return show(
        {std::string(caption), TextLine(text), [&](TMsgForm& form) { (form.*setup)(text); }});
}
} // namespace

void MsgShowMsg(const std::string& text) {
    showText(kCaptionMessage, text, &TMsgForm::SetupMessage);
}

void MsgShowErr(const std::string& text) {
    showText(kCaptionError, text, &TMsgForm::SetupError);
}

void MsgShowErrList(const std::vector<std::string>& lines) {
    // The list goes the way of lines, so it opens as a resizable dialog.
    MsgShowErrLines(LinesOf(lines));
}

void MsgShowMsgLines(const TLineSource& lines) {
    // MakeResizable follows the Setup because it reads the panel and the text that the Setup left.
    show({std::string(kCaptionMessage), lines, [&](TMsgForm& form) {
              form.SetupMessage(JoinLines(lines, "\r\n"));
              form.MakeResizable();
          }});
}

void MsgShowErrLines(const TLineSource& lines) {
    show({std::string(kCaptionError), lines, [&](TMsgForm& form) {
              form.SetupErrorList(lines);
              form.MakeResizable();
          }});
}

bool MsgAskQuery(const std::string& text) {
    // Only Yes gives true; No, the close box, Esc, the timer and a headless run all give false.
    return showText(kCaptionQuery, text, &TMsgForm::SetupQuery) == mrYes;
}

TQueryAnswer MsgAskQueryOrCancel(const std::string& text) {
    // Headless no dialog opens, and a dialog closed for the end of the program is no choice.
    const bool asksOperator = TAnswerHook::IsSet() || !IsHeadless();
    const int result = showText(kCaptionQuery, text, &TMsgForm::SetupQueryWithCancel);
    if (result == mrYes)
        return TQueryAnswer::Yes;
    // The close box rejects the dialog (mrNone); Esc and the Cancel button give mrCancel.
    const bool cancelled = result == mrCancel || result == mrNone;
    // A headless run gives mrCancel with asksOperator false, and so No; a dialog closed for the
    // end gives No as well.
    if (cancelled && asksOperator && !DialogsClosedForEnd())
        return TQueryAnswer::Cancel;
    return TQueryAnswer::No;
}

namespace {
TDialogSettings& dialogSettings() {
    static TDialogSettings settings;
    return settings;
}
} // namespace

TDialogSettings DialogSettingsFrom(const TRunOptions& options) {
    return {.ProgramDir = options.ProgramDir,
            .LogEnabled = options.LogEnabled,
            .LogFileName = options.LogFileName,
            .TimeoutSeconds = options.TimeoutSeconds};
}

const TDialogSettings& DialogSettings() {
    return dialogSettings();
}

void SetDialogSettings(TDialogSettings settings) {
    dialogSettings() = std::move(settings);
}

void InstallMessageHooks(TDialogSettings settings) {
    // The settings go in first, so the very first message already finds the log and timeout it
    // needs.
    SetDialogSettings(std::move(settings));
    // In the order of MessageHooks' fields: showMsg, showErr, showErrList, askQuery, showMsgLines,
    // showErrLines, askQueryOrCancel.
    SetMessageHooks({&MsgShowMsg, &MsgShowErr, &MsgShowErrList, &MsgAskQuery, &MsgShowMsgLines,
                     &MsgShowErrLines, &MsgAskQueryOrCancel});
}

void ShowPlatformWarning(const std::string& text) {
    const std::string caption = "Предупреждение"_cp;
    // Headless, the warning goes to the console and not to the log.
    if (IsHeadless()) {
        ConsoleShowUnlogged(caption, text);
        return;
    }
    // A standard Qt message box, not TMsgForm: no log entry, no answer hook, no timeout and no
    // test of the end flag.
    QMessageBox::warning(nullptr, Q(caption), Q(text), QMessageBox::Ok);
}
