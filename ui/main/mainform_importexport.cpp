// Import and export of plain lists of file names.
// The commands are not built yet: their actions exist with captions, hints, pictures and
// shortcuts, and their handlers do nothing.
#include "ui/main/mainform.h"

void TMainForm::ImportActionExecute() {}

void TMainForm::ExportActionExecute() {}
