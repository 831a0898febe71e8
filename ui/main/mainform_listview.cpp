// The list view of the main window: the model over the verification list, the row
// drawing, the status of the current row, the counters, the list's keys and context menu,
// and the base-directory and description fields.
#include "core/hashvalue.h"
#include "ui/dialogs/desktop.h"
#include "ui/main/filedialogs.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/mainform.h"
#include "ui/main/mainform_texts.h"
#include "util/cp1251.h"
#include "util/datetime.h"
#include "util/files.h"
#include "util/hooks.h"
#include "util/runoptions.h"
#include "util/text.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>
#include <vector>

// ---- Row state ------------------------------------------------------------------------------

int RowPicture(const TVerItem& item) {
    return item.Calculated ? kPadlockPicture : kQuestionPicture;
}

std::string ItemStatusText(const TVerItem& item) {
    std::string text;
    if (item.Calculated)
        text = item.CalcMessage;
    if (item.Checked)
        text = item.CheckMessage;
    if (text.empty())
        text = item.Calculated ? HashToStr(item.Hash) : Ansi("значение Хэш-функции не рассчитано");
    return text;
}

// ---- Model ------------------------------------------------------------------------------------

TFileListModel::TFileListModel(QObject* parent) : QAbstractListModel(parent) {}

void TFileListModel::SetList(TVerItemList* list) {
    beginResetModel();
    List = list;
    Rows = List ? List->Count() : 0;
    endResetModel();
}

void TFileListModel::ResetRows() {
    SetList(List);
}

int TFileListModel::AppendItem(std::unique_ptr<TVerItem> item) {
    beginInsertRows(QModelIndex(), Rows, Rows);
    const int index = List->AddItem(std::move(item));
    Rows = List->Count();
    endInsertRows();
    return index;
}

int TFileListModel::RemoveRows(std::span<const int> indices) {
    if (!List)
        return 0;
    std::vector<int> doomed;
    doomed.reserve(indices.size());
    for (const int index : indices)
        if (index >= 0 && index < Rows && index < List->Count())
            doomed.push_back(index);
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    if (doomed.empty())
        return 0;

    // Runs of neighbouring rows, removed from the last to the first so that the indices of
    // the runs still to come stay valid.
    std::vector<std::pair<int, int>> runs;
    for (const int index : doomed) {
        if (!runs.empty() && runs.back().second + 1 == index)
            runs.back().second = index;
        else
            runs.emplace_back(index, index);
    }
    // Many scattered runs: one pass over the list and one reset beat a removal per run.
    constexpr size_t kMaxRuns = 64;
    if (runs.size() > kMaxRuns) {
        beginResetModel();
        List->DeleteItems(doomed);
        Rows = List->Count();
        endResetModel();
        return static_cast<int>(doomed.size());
    }
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        beginRemoveRows(QModelIndex(), run->first, run->second);
        std::vector<int> range;
        for (int index = run->first; index <= run->second; ++index)
            range.push_back(index);
        List->DeleteItems(range);
        Rows = List->Count();
        endRemoveRows();
    }
    return static_cast<int>(doomed.size());
}

void TFileListModel::ClearRows() {
    beginResetModel();
    if (List)
        List->Clear();
    Rows = 0;
    endResetModel();
}

void TFileListModel::RefreshRows() {
    if (Rows > 0)
        emit dataChanged(index(0), index(Rows - 1));
}

void TFileListModel::SyncRows() {
    if (Rows != (List ? List->Count() : 0))
        ResetRows();
}

int TFileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Rows;
}

const TVerItem* TFileListModel::ItemAt(int row) const {
    if (!List || row < 0 || row >= Rows || row >= List->Count())
        return nullptr;
    return &List->Items(row);
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
    const TVerItem* item = ItemAt(index.row());
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Q(item->FileName);
    case Qt::ForegroundRole:
        return item->Failed() ? FailureRed(QApplication::palette()) : QVariant();
    case PictureRole:
        return RowPicture(*item);
    case FailedRole:
        return item->Failed();
    default:
        return {};
    }
}

// ---- Delegate (ListLBDrawItem) ----------------------------------------------------------------

TFileListDelegate::TFileListDelegate(QObject* parent)
    : QStyledItemDelegate(parent), Padlock(Picture(kPadlockPicture).pixmap(16, 16)),
      Question(Picture(kQuestionPicture).pixmap(16, 16)) {}

QSize TFileListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The text is clipped to the row, as wide as the view: no horizontal scrolling.
    return QSize(1, kRowHeight);
}

void TFileListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const auto* model = qobject_cast<const TFileListModel*>(index.model());
    const TVerItem* item = model ? model->ItemAt(index.row()) : nullptr;
    if (!item)
        return;
    const QPalette& palette = option.palette;
    // The current row of the list that has its window's focus keeps its highlight while
    // another window (the find dialog) is active: the operator sees the row found.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const bool current =
        view != nullptr && view->currentIndex() == index && view->window()->focusWidget() == view;
    const bool focused = (option.state & QStyle::State_HasFocus) || current;
    const bool highlighted = focused || (option.state & QStyle::State_Selected);
    // The active colours also while the window is inactive.
    QColor background = palette.color(QPalette::Active, QPalette::Base);
    QColor text = palette.color(QPalette::Active, QPalette::Text);
    if (highlighted) {
        background = palette.color(QPalette::Active, QPalette::Highlight);
        text = palette.color(QPalette::Active, QPalette::HighlightedText);
    } else if (item->Failed()) {
        text = FailureRed(palette);
    }

    // The row spans the whole width of the view, however wide its size hint is.
    QRect row = option.rect;
    if (option.widget)
        row.setRight(std::max(row.right(), option.widget->width()));
    const QPixmap& picture = item->Calculated ? Padlock : Question;
    const int pictureWidth = 16;
    const int offset = std::max(0, (row.height() - 16) / 2);

    painter->save();
    painter->setClipRect(row);
    painter->fillRect(row, background);
    painter->setFont(option.font);
    painter->setPen(text);
    painter->drawText(row.adjusted(pictureWidth + 3, 0, 0, 0),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Q(item->FileName));
    painter->drawPixmap(row.left() + 1, row.top() + offset, picture);
    if (focused) {
        QStyleOptionFocusRect focus;
        focus.rect = row;
        focus.state = option.state;
        focus.backgroundColor = background;
        if (const QWidget* widget = option.widget)
            widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

// ---- The list in the window -----------------------------------------------------------------

void TMainForm::SetupListView() {
    Model = new TFileListModel(this);
    Model->SetList(VerListPtr.get());
    ListLB->setModel(Model);
    ListLB->setItemDelegate(new TFileListDelegate(ListLB));
    ListLB->setUniformItemSizes(true);
    ListLB->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListLB->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListLB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    ListLB->setFont(font);

    connect(ListLB->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TMainForm::ListLBClick);
    connect(ListLB, &QListView::clicked, this, &TMainForm::ListLBClick);
    // A reset replaces the selection model's content, not the model itself; the connection
    // stays valid.

    FilesPopup = new QMenu(this);
    FilesPopup->setObjectName("FilesPopup");
    FilesPopup->addAction(AddFileAction);
    FilesPopup->addAction(DeleteFileAction);
    FilesPopup->addSeparator();
    FilesPopup->addAction(CalcAction);
    FilesPopup->addAction(CheckAction);
    FilesPopup->addSeparator();
    FilesPopup->addAction(FindAction);
    ListLB->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListLB, &QWidget::customContextMenuRequested, this, &TMainForm::ShowFilesPopup);

    connect(DirEdtButton, &QAction::triggered, this,
            [this] { RunCommand([this] { DirEdtButtonClick(); }); });
}

void TMainForm::ShowFilesPopup(const QPoint& position) {
    FilesPopup->popup(ListLB->viewport()->mapToGlobal(position));
}

int TMainForm::CurrentRow() const {
    const QModelIndex current = ListLB->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TMainForm::ListLBClick() {
    ShowItemStatus();
}

bool TMainForm::ListLBKeyDown(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Insert:
        AddFileAction->trigger();
        return true;
    case Qt::Key_Delete:
        DeleteFileAction->trigger();
        return true;
    case Qt::Key_A:
        if (!ctrl)
            return false;
        ListLB->selectAll();
        return true;
    case Qt::Key_F:
        if (!ctrl)
            return false;
        FindAction->trigger();
        return true;
    default:
        return false;
    }
}

// ---- Status line and counters -----------------------------------------------------------------

void TMainForm::SetStatusText(const std::string& text) {
    StatusLine = text;
    // One line: a line break shows as a blank (none after a blank that is already there).
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            if (!shown.empty() && shown.back() != ' ')
                shown += ' ';
            continue;
        }
        shown += c;
    }
    InfoSBText->setText(Q(shown));
}

std::string TMainForm::StatusText() const {
    return StatusLine;
}

void TMainForm::ShowItemStatus() {
    const int row = CurrentRow();
    if (Model->rowCount() == 0 || row < 0)
        return;
    SetStatusText("");
    if (const TVerItem* item = Model->ItemAt(row))
        SetStatusText(ItemStatusText(*item));
}

void TMainForm::UpdateCounters() {
    ShowItemStatus();
    const TVerItemList& list = VerList();
    if (list.Count() == 0)
        SetStatusText("");
    UpdateActions();
    FileCountLbl->setText(Text("Файлов: ") + QString::number(list.Count()));
    CheckedCountLbl->setText(Text("Проверено: ") + QString::number(list.CheckedCount));
    // Red while there are errors, else the palette's text; disabled it greys out like the other
    // counters.
    QPalette palette = QApplication::palette(ErrorCountLbl);
    if (list.ErrorCount != 0) {
        const QColor red = FailureRed(palette);
        palette.setColor(QPalette::Active, QPalette::WindowText, red);
        palette.setColor(QPalette::Inactive, QPalette::WindowText, red);
    }
    ErrorCountLbl->setPalette(palette);
    ErrorCountLbl->setText(Text("Ошибок: ") + QString::number(list.ErrorCount));
}

void TMainForm::ShowList() {
    const TVerItemList& list = VerList();
    DirEdt->setText(Q(list.BaseDir));
    ShowDescription(list.Description);
    CreationDateLbl->setText(list.CreationDate == 0 ? QString()
                                                    : Q(DateTimeToStr(list.CreationDate)));
    Model->ResetRows();
    // The focus mark starts on the first row, apart from the (empty) selection.
    if (Model->rowCount() > 0)
        ListLB->selectionModel()->setCurrentIndex(Model->index(0), QItemSelectionModel::NoUpdate);
    UpdateCounters();
}

// ---- Base directory and description -------------------------------------------------------------

namespace {

// The field's text as CP1251 when it names an existing directory.
bool ExistingDirectory(const QString& text, std::string& directory) {
    const auto converted = Utf8ToCp1251(text.toStdString());
    if (!converted || !DirectoryExists(*converted))
        return false;
    directory = *converted;
    return true;
}

} // namespace

void TMainForm::DirEdt1Exit() {
    std::string directory;
    if (ExistingDirectory(DirEdt->text(), directory)) {
        VerList().BaseDir = directory;
        return;
    }
    ShowErr(Ansi("Каталог ") + Utf8ToCp1251Lossy(DirEdt->text().toStdString()) +
            Ansi(" не существует."));
    const std::string programDir = ExcludeTrailingSlash(RunOptions().ProgramDir);
    DirEdt->setText(Q(programDir));
    VerList().BaseDir = programDir;
    DirEdt->setFocus();
}

void TMainForm::DirEdtButtonClick() {
    std::string start;
    if (DirEdt->text().isEmpty() || !ExistingDirectory(DirEdt->text(), start))
        start = RunOptions().ProgramDir;
    TFileDialogRequest request;
    request.Kind = TFileDialogRequest::Folder;
    request.Title = Text("Выберите базовый каталог");
    request.StartDir = Q(start);
    const QStringList chosen = RunFileDialog(this, request);
    std::string folder;
    if (!chosen.isEmpty() && AnsiFileName(chosen.first(), folder))
        DirEdt->setText(Q(folder));
    std::string directory;
    if (ExistingDirectory(DirEdt->text(), directory))
        VerList().BaseDir = directory;
}

void TMainForm::DescrEdtExit() {
    StoreDescription();
}

void TMainForm::ShowDescription(const std::string& description) {
    // A line edit lays out its whole text: a description of many megabytes would cost the
    // window ten times its size. Such a text is shown in part and cannot be edited; the list
    // keeps it whole.
    constexpr size_t kLongestEditable = 64 * 1024;
    DescriptionEditable = description.size() <= kLongestEditable;
    DescrEdt->setReadOnly(!DescriptionEditable);
    DescrEdt->setText(DescriptionEditable
                          ? Q(description)
                          : Q(description.substr(0, kLongestEditable)) + QStringLiteral("\u2026"));
}
