// Calculating and checking the selected or all entries.
// The commands are not built yet: their actions exist with captions, hints, pictures and
// shortcuts, and their handlers do nothing.
#include "ui/main/mainform.h"

void TMainForm::CalcActionExecute() {}

void TMainForm::CalcAllActionExecute() {}

void TMainForm::CheckActionExecute() {}

void TMainForm::CheckAllActionExecute() {}
