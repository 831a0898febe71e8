// Adding files to the list.
// The commands are not built yet: their actions exist with captions, hints, pictures and
// shortcuts, and their handlers do nothing.
#include "ui/main/mainform.h"

void TMainForm::AddFileActionExecute() {}
