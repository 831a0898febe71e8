// What the window does with the run options when it is created (the unattended start):
// run at the end of FormCreate, after the window, its empty list and its controls exist.
#include "ui/main/mainform.h"

#include <QTimer>

void TMainForm::RunStartupActions() {
    Timer->stop();
}
