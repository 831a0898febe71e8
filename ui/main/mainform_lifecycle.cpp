#include "ui/main/mainform.h"

#include "util/ansi.h"
#include "util/runoptions.h"

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName("MainForm");
    FormCreate();
}

void TMainForm::FormCreate() {
    setWindowTitle(QString::fromStdString(Utf8(Ansi("Контроль целостности файлов"))));
    resize(640, 480);
    ShowOnStart = !RunOptions().HiddenCheck;
}
