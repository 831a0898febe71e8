// Deleting entries, clearing the list and finding rows.
// The commands are not built yet: their actions exist with captions, hints, pictures and
// shortcuts, and their handlers do nothing.
#include "ui/main/mainform.h"

void TMainForm::DeleteFileActionExecute() {}

void TMainForm::ClearActionExecute() {}

void TMainForm::FindActionExecute() {}
