#pragma once
// The modeless find dialog of the main window: search text, direction, match case and
// "find next". It only collects the request; the window searches its list.
#include "core/findtext.h"

#include <QDialog>

#include <optional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFindDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TFindDialog(QWidget* parent = nullptr);

    // The request as the controls show it; nullopt when the search text holds a character
    // CP1251 cannot hold (no row can contain it).
    std::optional<TFindRequest> Request() const;
    // The search text as the program's CP1251 text, unrepresentable characters as "?"
    // (for the not-found message).
    std::string FindTextLossy() const;

    QLabel* FindLbl = nullptr;
    QLineEdit* FindEdt = nullptr;
    QCheckBox* MatchCaseCB = nullptr;
    QGroupBox* DirectionGB = nullptr;
    QRadioButton* UpRB = nullptr;
    QRadioButton* DownRB = nullptr;
    QPushButton* FindNextBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

  signals:
    // Every press of "find next".
    void Find();

  private:
    void FormCreate();
    void FindEdtChange();
};
