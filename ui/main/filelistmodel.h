// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The list view over the verification list: a model that reads every row straight from
// the entries (no copy of the names) and a delegate that draws a row with its state
// picture and colour. The model announces every change of the entries it makes itself, so
// the view stays index-aligned with the list at every step.
#include <QAbstractListModel>
#include <QFontMetrics>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <memory>
#include <span>

class TVerItem;
class TVerItemList;

// Positions in the window's image list of the two row pictures.
inline constexpr int kPadlockPicture = 17;  // a hash value is stored
inline constexpr int kQuestionPicture = 18; // no hash value stored

// What a row shows for an entry.
int RowPicture(const TVerItem& item);
// Text of the status line for the current row's entry (CP1251).
std::string ItemStatusText(const TVerItem& item);

// The name as a row of `width` pixels shows it: whole when it fits, else its beginning and its
// end around "…", the first part of the list's folders and the file's own name staying in
// view. The part left out is named by a short tag of its characters between two "…", so that
// two long names that differ only there still look different.
QString ElideName(const QString& name, const QFontMetrics& metrics, int width);

class TFileListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum TRole { PictureRole = Qt::UserRole + 1, FailedRole };

    explicit TFileListModel(QObject* parent = nullptr);

    // The list whose entries the rows show (may be null: no rows). Resets the view.
    void SetList(TVerItemList* list);
    // The rows are replaced by the list's current entries.
    void ResetRows();
    // Appends an entry to the list and its row to the view in one step; returns its index.
    int AppendItem(std::unique_ptr<TVerItem> item);
    // Removes the given entries from the list and their rows from the view (indices in any
    // order; duplicates and indices outside the list are ignored). Returns the number
    // removed.
    int RemoveRows(std::span<const int> indices);
    // Removes every entry (the list's Clear) and every row.
    void ClearRows();
    // Redraws every row after entries' states changed.
    void RefreshRows();
    // Redraws the rows from `first` to `last`.
    void RefreshRows(int first, int last);
    // Realigns the rows when the list was changed behind the model's back.
    void SyncRows();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The entry of a row, or null when the row has none.
    const TVerItem* ItemAt(int row) const;

  private:
    TVerItemList* List = nullptr;
    int Rows = 0; // the number of rows the view was told about
};

// Draws one row: the state picture at the left, the name in red for a failed entry with a
// cross over the picture (it reads without colours), the highlight colours for a selected or
// focused row. A name too long for the row is shortened in the middle. Every row is 18
// pixels high.
class TFileListDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    static constexpr int kRowHeight = 18;

    explicit TFileListDelegate(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    QPixmap Padlock;
    QPixmap Question;
};
