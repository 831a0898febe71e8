// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The model over the verification list and the drawing of its rows (the list view's
// delegate), with the row state both of them and the status line read.
#include "ui/main/filelistmodel.h"

#include "core/hashvalue.h"
#include "core/verlist.h"
#include "ui/dialogs/desktop.h"
#include "ui/main/mainform_texts.h"
#include "util/ansitext.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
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
        text = item.Calculated ? HashToStr(item.Hash) : std::string(kMsgNotCalculated);
    return text;
}

// ---- Elision -----------------------------------------------------------------------------------

QString ElideName(const QString& name, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(name) <= width)
        return name;
    const QString ellipsis = QStringLiteral("\u2026");
    // The beginning gets a third of the room, the end (the file's own name) the rest.
    const int room = width - metrics.horizontalAdvance(ellipsis + "000000" + ellipsis);
    qsizetype head = 0;
    while (head < name.size() &&
           metrics.horizontalAdvance(name.left(head + 1)) <= std::max(0, room / 3))
        ++head;
    const int headWidth = metrics.horizontalAdvance(name.left(head));
    qsizetype tail = 0;
    while (head + tail + 1 < name.size() &&
           metrics.horizontalAdvance(name.right(tail + 1)) <= room - headWidth)
        ++tail;
    // A tag of what is left out (FNV-1a, 24 bits).
    const QStringView hidden = QStringView(name).mid(head, name.size() - head - tail);
    quint32 hash = 2166136261u;
    for (const QChar c : hidden) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    const QString tag = QString::number(hash & 0xffffffu, 16).rightJustified(6, '0');
    return name.left(head) + ellipsis + tag + ellipsis + name.right(tail);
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

void TFileListModel::RefreshRows(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, Rows - 1);
    if (first <= last)
        emit dataChanged(index(first), index(last));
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
    case Qt::ToolTipRole: // the whole name, also where the row shows it shortened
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

// ---- Delegate (ListLBDrawItem) ---

namespace {

// A cross in `box`, outlined in white so that it stands out on the picture.
void DrawFailureCross(QPainter& painter, const QRect& box, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QLineF first(box.topLeft() + QPointF(1.5, 1.5), box.bottomRight() + QPointF(-0.5, -0.5));
    const QLineF second(box.bottomLeft() + QPointF(1.5, -0.5), box.topRight() + QPointF(-0.5, 1.5));
    painter.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(first);
    painter.drawLine(second);
    painter.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(first);
    painter.drawLine(second);
    painter.restore();
}

} // namespace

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
    // The name fits the visible part of the row.
    QRect textRect = row.adjusted(pictureWidth + 3, 0, 0, 0);
    if (const auto* area = qobject_cast<const QAbstractItemView*>(option.widget))
        textRect.setRight(std::min(textRect.right(), area->viewport()->width() - 1));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      ElideName(Q(item->FileName), QFontMetrics(option.font), textRect.width()));
    painter->drawPixmap(row.left() + 1, row.top() + offset, picture);
    if (item->Failed())
        DrawFailureCross(*painter, QRect(row.left() + 8, row.top() + offset + 7, 9, 9),
                         FailureRed(palette));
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
