// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Building the main window: its actions, menus, tool panel, info panel, counter strip, list
// and status line.
#include "ui/main/filelistmodel.h"
#include "ui/main/mainform.h"
#include "ui/main/mainform_texts.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

namespace {

// A flat tool-panel button: picture 8 pixels from its left edge, caption 8 pixels after
// the picture, the panel drawn only while the mouse is over it or it is pressed.
class TSpeedButton : public QToolButton {
  public:
    using QToolButton::QToolButton;

  protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        const bool raised =
            option.state & (QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On);
        if (isEnabled() && raised)
            painter.drawPrimitive(QStyle::PE_PanelButtonTool, option);
        const int shift = isDown() ? 1 : 0;
        const QRect iconRect(8 + shift, (height() - 16) / 2 + shift, 16, 16);
        icon().paint(&painter, iconRect, Qt::AlignCenter,
                     isEnabled() ? QIcon::Normal : QIcon::Disabled);
        const int textLeft = icon().isNull() ? 8 : 32;
        const QRect textRect(textLeft + shift, shift, width() - textLeft - 2, height());
        style()->drawItemText(&painter, textRect, Qt::AlignLeft | Qt::AlignVCenter, palette(),
                              isEnabled(), text(), QPalette::ButtonText);
    }
};

// The status text from a break until the command has stopped.
constexpr std::string_view kStopping = Cp1251Text<"Остановка...">;

constexpr int kButtonWidth = 114;
constexpr int kButtonHeight = 32;
constexpr int kLabelColumn = 95; // the fields start about 100 pixels from the left

QString withoutAccessKey(QString caption) {
    return caption.remove('&');
}

// A tool-panel button that shows its action's picture and a caption, is enabled with the
// action and triggers it.
QToolButton* makeButton(QWidget* parent, const char* name, QAction* action, const QString& caption,
                        bool bold) {
    auto* button = new TSpeedButton(parent);
    button->setObjectName(name);
    button->setFixedSize(kButtonWidth, kButtonHeight);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(action->icon());
    button->setText(caption);
    if (bold) {
        QFont font = button->font();
        font.setBold(true);
        button->setFont(font);
    }
    button->setEnabled(action->isEnabled());
    button->setToolTip(action->toolTip());
    QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button,
                     [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text = {}) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QFrame* makePanel(QWidget* parent, const char* name, QFrame::Shadow shadow) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | shadow);
    return panel;
}

} // namespace

void TMainForm::CreateActions() {
    const auto make = [this](const char* name, TFixedText category, TFixedText caption,
                             TFixedText hint, int picture, const QKeySequence& shortcut = {}) {
        auto* action = new QAction(Text(caption), this);
        action->setObjectName(name);
        action->setProperty("category", Text(category));
        // The hints are the tooltips of the menu items and tool buttons; a hint's line break
        // is written as CR.
        action->setToolTip(Text(hint).replace('\r', '\n'));
        if (picture >= 0)
            action->setIcon(Picture(picture));
        action->setShortcut(shortcut);
        addAction(action);
        return action;
    };
    CreateAction = make("CreateAction", "Файл", "Соз&дать", "Создать новый файл верификации", 3,
                        QKeySequence(Qt::CTRL | Qt::Key_N));
    OpenAction = make("OpenAction", "Файл", "&Открыть", "Открыть файл верификации", 4,
                      QKeySequence(Qt::CTRL | Qt::Key_O));
    CloseAction = make("CloseAction", "Файл", "&Закрыть", "Закрыть файл верификации", 16,
                       QKeySequence(Qt::CTRL | Qt::Key_W));
    SaveAction = make("SaveAction", "Файл", "&Сохранить", "Сохранить файл верификации", 5,
                      QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveAsAction = make("SaveAsAction", "Файл", "Со&хранить как ...",
                        "Сохранить файл верификации как ...", 15);
    ImportAction = make("ImportAction", "Файл", "&Импорт ...",
                        "Импортировать файлы в список верификации из файла", -1);
    ExportAction = make("ExportAction", "Файл", "&Экспорт ...",
                        "Экспортировать файлы списка верификации в файл", -1);
    SignListAction = make("SignListAction", "Файл", "Подписать список...",
                          "Подписать файл верификации закрытым ключом Ed25519", -1);
    PrintAction = make("PrintAction", "Файл", "Просмотр и пе&чать ...",
                       "Предварительный просмотр\rи печать файла верификации", 6);
    ExitAction = make("ExitAction", "Файл", "&Выход", "Завершить работу", 10,
                      QKeySequence(Qt::CTRL | Qt::Key_Q));
    AddFileAction = make("AddFileAction", "Правка", "&Добавить ...",
                         "Добавить файл(ы) в список верификации", 0);
    DeleteFileAction =
        make("DeleteFileAction", "Правка", "&Удалить ", "Удалить файл(ы) из списка верификации", 1);
    ClearAction = make("ClearAction", "Правка", "&Очистить", "Очистить список верификации", 20);
    FindAction = make("FindAction", "Правка", "&Поиск ...", "Контекстный поиск в списке файлов", 21,
                      QKeySequence(Qt::CTRL | Qt::Key_F));
    FindNextAction =
        make("FindNextAction", "Правка", "&Найти далее",
             "Найти следующий файл, содержащий строку поиска", -1, QKeySequence(Qt::Key_F3));
    NextErrorAction = make("NextErrorAction", "Правка", "&Следующая ошибка",
                           "Перейти к следующему файлу с ошибкой", -1, QKeySequence(Qt::Key_F8));
    CalcAction = make("CalcAction", "Проверка", "&Рассчитать",
                      "Рассчитать значение хэш-функции\rдля отмеченных файлов", 13);
    CalcAllAction = make("CalcAllAction", "Проверка", "Рассчитать вс&е",
                         "Рассчитать значение хэш-функции для всех файлов,\r"
                         "включая список верификации",
                         14, QKeySequence(Qt::Key_F9));
    CheckAction = make("CheckAction", "Проверка", "&Проверить",
                       "Проверить целостность отмеченных файлов", 11);
    CheckAllAction = make("CheckAllAction", "Проверка", "Проверить &все",
                          "Проверить целостность всех файлов\r"
                          "и общую целостность списка верификации",
                          12, QKeySequence(Qt::Key_F5));
    FindNewFilesAction =
        make("FindNewFilesAction", "Проверка", "&Найти новые файлы",
             "Найти файлы, появившиеся в каталогах\rфайлов списка верификации", -1);
    HelpAction = make("HelpAction", "Помощь", "&Помощь", "Вызов файла помощи", 7);
    AboutAction = make("AboutAction", "Помощь", "&О программе...", "Сведения о разработчике", 9);
}

void TMainForm::CreateMenus() {
    const auto menu = [this](const char* name, TFixedText caption,
                             std::initializer_list<QAction*> items) {
        QMenu* result = menuBar()->addMenu(Text(caption));
        result->setObjectName(name);
        result->setToolTipsVisible(true);
        for (QAction* item : items) {
            if (item)
                result->addAction(item);
            else
                result->addSeparator();
        }
        return result;
    };
    menu("FileMI", "&Файл",
         {CreateAction, nullptr, OpenAction, CloseAction, nullptr, SaveAction, SaveAsAction,
          ImportAction, ExportAction, nullptr, SignListAction, nullptr, PrintAction, nullptr,
          ExitAction});
    menu("EditMI", "П&равка",
         {AddFileAction, nullptr, DeleteFileAction, ClearAction, nullptr, FindAction,
          FindNextAction, NextErrorAction});
    menu("CheckMI", "&Проверка",
         {CalcAction, CalcAllAction, nullptr, CheckAction, CheckAllAction, nullptr,
          FindNewFilesAction});
    menu("HelpMI", "Помо&щь", {HelpAction, nullptr, AboutAction});
}

void TMainForm::CreateLayout() {
    auto* central = new QWidget(this);
    central->setObjectName("ClientArea");
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(CreateTopStrip());
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(CreateMainArea(), 1);
    row->addWidget(CreateToolPanel());
    column->addLayout(row, 1);
    setCentralWidget(central);

    InfoSB = statusBar();
    InfoSB->setObjectName("InfoSB");
    InfoSBText = makeLabel(InfoSB, "InfoSBText");
    // A long text must not widen the window.
    InfoSBText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    InfoSB->addWidget(InfoSBText, 1);
}

QWidget* TMainForm::CreateTopStrip() {
    Panel1 = makePanel(this, "Panel1", QFrame::Sunken);
    Panel1->setFixedHeight(32);
    auto* layout = new QHBoxLayout(Panel1);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(0);
    BaseLbl = makeLabel(Panel1, "BaseLbl", Text("Базовый каталог:"));
    BaseLbl->setMinimumWidth(kLabelColumn);
    DirEdt = new QLineEdit(Panel1);
    DirEdt->setObjectName("DirEdt");
    DirEdt->setMaxLength(std::numeric_limits<int>::max()); // texts have no length limit
    // The browse button stands beside the field, a control of its own that the Tab key
    // reaches and that shows its focus.
    DirEdtButton = new QAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QString(), Panel1);
    DirEdtButton->setObjectName("DirEdtButton");
    DirEdtButton->setToolTip(Text("Выберите базовый каталог"));
    DirBrowseBtn = new QToolButton(Panel1);
    DirBrowseBtn->setObjectName("DirBrowseBtn");
    DirBrowseBtn->setDefaultAction(DirEdtButton);
    DirBrowseBtn->setFocusPolicy(Qt::StrongFocus);
    DirBrowseBtn->setAutoRaise(true);
    layout->addWidget(BaseLbl);
    layout->addSpacing(5);
    layout->addWidget(DirEdt, 1);
    layout->addWidget(DirBrowseBtn);
    return Panel1;
}

QWidget* TMainForm::CreateToolPanel() {
    ToolPanel = makePanel(this, "ToolPanel", QFrame::Sunken);
    auto* layout = new QVBoxLayout(ToolPanel);
    // The frame is one pixel wide: the buttons stand at left 7, the first at top 3.
    layout->setContentsMargins(6, 2, 4, 2);
    layout->setSpacing(0);
    const auto add = [&](const char* name, QAction* action) {
        layout->addWidget(
            makeButton(ToolPanel, name, action, withoutAccessKey(action->text()), false));
    };
    add("RxSpeedButton1", CreateAction);
    add("RxSpeedButton2", OpenAction);
    add("RxSpeedButton3", SaveAction);
    add("RxSpeedButton4", AddFileAction);
    add("RxSpeedButton6", DeleteFileAction);
    add("RxSpeedButton5", ClearAction);
    add("RxSpeedButton7", CalcAction);
    add("RxSpeedButton9", CheckAction);
    layout->addWidget(makeButton(ToolPanel, "RxSpeedButton8", CalcAllAction,
                                 Text("Рассчитать") + '\n' + Text("все"), true));
    layout->addWidget(makeButton(ToolPanel, "RxSpeedButton10", CheckAllAction,
                                 Text("Проверить") + '\n' + Text("все"), true));
    add("RxSpeedButton11", HelpAction);

    // The break and exit buttons keep their places while the other one is hidden.
    BreakBtn = new TSpeedButton(ToolPanel);
    BreakBtn->setObjectName("BreakBtn");
    BreakBtn->setFixedSize(kButtonWidth, kButtonHeight + 1);
    BreakBtn->setAutoRaise(true);
    BreakBtn->setFocusPolicy(Qt::NoFocus);
    BreakBtn->setText(Text("Прервать (Esc)"));
    QFont bold = BreakBtn->font();
    bold.setBold(true);
    BreakBtn->setFont(bold);
    connect(BreakBtn, &QToolButton::clicked, this, &TMainForm::BreakBtnClick);
    ExitBtn =
        makeButton(ToolPanel, "ExitBtn", ExitAction, withoutAccessKey(ExitAction->text()), false);
    for (QToolButton* button : {BreakBtn, ExitBtn}) {
        QSizePolicy policy = button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
        layout->addSpacing(1);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    FitToolButtons();
    // On a short screen (a large scale factor) the panel scrolls rather than pushing the
    // window off the screen.
    ToolArea = new QScrollArea(this);
    ToolArea->setObjectName("ToolArea");
    ToolArea->setFrameShape(QFrame::NoFrame);
    ToolArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ToolArea->setWidget(ToolPanel);
    ToolArea->setWidgetResizable(true);
    ToolArea->setFixedWidth(ToolPanel->width());
    return ToolArea;
}

// The tool panel's buttons as wide as the widest caption needs, and as tall as their lines.
void TMainForm::FitToolButtons() {
    const QList<QToolButton*> buttons = ToolPanel->findChildren<QToolButton*>();
    int width = kButtonWidth;
    for (const QToolButton* button : buttons) {
        const QFontMetrics metrics(button->font());
        const int textLeft = button->icon().isNull() ? 8 : 32;
        for (const QString& line : button->text().split('\n'))
            width = std::max(width, textLeft + metrics.horizontalAdvance(line) + 6);
    }
    for (QToolButton* button : buttons) {
        const QFontMetrics metrics(button->font());
        const auto lines = static_cast<int>(button->text().count('\n')) + 1;
        button->setFixedSize(width, std::max(button->height(), lines * metrics.lineSpacing() + 4));
    }
    // The buttons stand 6 pixels from the panel's left edge and 4 from its right.
    ToolPanel->setFixedWidth(width + 12);
}

QWidget* TMainForm::CreateMainArea() {
    RightPanel = new QWidget(this);
    RightPanel->setObjectName("RightPanel");
    auto* column = new QVBoxLayout(RightPanel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    InfoPanel = makePanel(RightPanel, "InfoPanel", QFrame::Raised);
    InfoPanel->setFixedHeight(59);
    auto* grid = new QGridLayout(InfoPanel);
    grid->setContentsMargins(4, 3, 4, 3);
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(2);
    UserLbl = makeLabel(InfoPanel, "UserLbl", Text("Описание:"));
    UserLbl->setMinimumWidth(kLabelColumn);
    DescrEdt = new QLineEdit(InfoPanel);
    DescrEdt->setObjectName("DescrEdt");
    DescrEdt->setMaxLength(std::numeric_limits<int>::max());
    DateLbl = makeLabel(InfoPanel, "DateLbl", Text("Дата создания:"));
    CreationDateLbl = makeLabel(InfoPanel, "CreationDateLbl");
    grid->addWidget(UserLbl, 0, 0);
    grid->addWidget(DescrEdt, 0, 1);
    grid->addWidget(DateLbl, 1, 0);
    grid->addWidget(CreationDateLbl, 1, 1);
    grid->setColumnStretch(1, 1);
    column->addWidget(InfoPanel);

    ListPanel = new QWidget(RightPanel);
    ListPanel->setObjectName("ListPanel");
    auto* listColumn = new QVBoxLayout(ListPanel);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);

    // The counters stand at fixed places in their strip, as the progress bar covers them.
    Panel2 = makePanel(ListPanel, "Panel2", QFrame::Raised);
    Panel2->setFixedHeight(21);
    const int labelHeight = Panel2->fontMetrics().height();
    FileCountLbl = makeLabel(Panel2, "FileCountLbl", "CountLbl");
    FileCountLbl->setGeometry(5, 3, 130, labelHeight);
    CheckedCountLbl = makeLabel(Panel2, "CheckedCountLbl", "CheckedLbl");
    CheckedCountLbl->setGeometry(141, 3, 138, labelHeight);
    ErrorCountLbl = makeLabel(Panel2, "ErrorCountLbl", "ErrorsLbl");
    ErrorCountLbl->setGeometry(285, 3, 160, labelHeight);
    Gauge = new QProgressBar(Panel2);
    Gauge->setObjectName("Gauge");
    Gauge->hide();
    listColumn->addWidget(Panel2);

    ListLB = new QListView(ListPanel);
    ListLB->setObjectName("ListLB");
    listColumn->addWidget(ListLB, 1);
    column->addWidget(ListPanel, 1);
    return RightPanel;
}

// ---- Break ------------------------------------------------------------------------------------

// Esc pressed in this window, or released here after it was pressed here, asks to break. An
// Esc that closes a menu or a box is pressed there; its release lands here only because they
// are gone, and it was not meant for the running command.
void TMainForm::EscapeKey(QObject* watched, bool pressed) {
    // A key reaches the window's platform window first, then the widget it is meant for.
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (widget == nullptr)
        return;
    const bool here = widget->window() == this;
    if (pressed)
        EscPressedHere = here;
    if (here && EscPressedHere)
        RequestBreak();
}

// The status line says at once that the run stops: the command may take a moment to come to
// its end (the list's own hash of a long list), and the progress would look as if it went on.
void TMainForm::RequestBreak() {
    BreakAsked = true;
    if (WorkState != TWorkState::Running)
        return;
    SetStatusText(std::string(kStopping));
    InfoSBText->repaint();
}

QIcon Picture(int position) {
    return QIcon(QString(":/images/%1.svg").arg(position, 2, 10, QChar('0')));
}
