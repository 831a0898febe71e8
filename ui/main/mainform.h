#pragma once
// The main window.
#include <QMainWindow>

class TMainForm : public QMainWindow {
    Q_OBJECT
  public:
    explicit TMainForm(QWidget* parent = nullptr);

    // False when the start-up asked to keep the window hidden (unattended check).
    bool ShowOnStart = true;

  private:
    void FormCreate();
};
