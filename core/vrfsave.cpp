// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The atomic save of a verification file.
#include "core/vrfsave.h"

#include "util/files.h"
#include "util/hook.h"
#include "util/scratchfile.h"

#include <cerrno>
#include <optional>
#include <utility>

namespace {

using TSaveStepHook = THookHolder<struct TSaveStepHookTag, std::function<void(const char*)>>;

void SaveStep(const char* step) {
    if (TSaveStepHook::IsSet()) {
        TSaveStepHook::Get()(step);
    }
}

// The entry a save replaces, its folder held open for every later step. A symbolic link as
// the target is followed, so that the linked file is replaced and the link stays; a link that
// leads nowhere is replaced itself. A link another user may have planted is refused: it
// would choose the file overwritten.
TFolderEntry SaveTarget(const std::string& fileName) {
    std::optional<TFolderEntry> target =
        WritePlace(SysPathOrThrow(fileName, kCannotCreateFile), TDanglingLink::ReplaceLink);
    if (!target) {
        throw EFileError(std::string(kCannotCreateFile) + fileName + ": " + SystemErrorText(errno));
    }
    return std::move(*target);
}

} // namespace

TSysPath SysPathOrThrow(const std::string& fileName, std::string_view failure) {
    std::optional<TSysPath> path = TSysPath::FromCp1251(fileName);
    if (!path) {
        std::string text(failure);
        text += fileName;
        text += ": ";
        text += SystemErrorText(EINVAL);
        throw EFileError(text);
    }
    return std::move(*path);
}

void SetSaveStepHook(std::function<void(const char* step)> hook) {
    TSaveStepHook::Set(std::move(hook));
}

TStatus SaveReplacing(const std::string& fileName,
                      const std::function<void(TFileOutput& out)>& write) {
    // The target is decided once: its folder stays open and every later step goes through it,
    // so that a name swapped meanwhile cannot send the new file elsewhere.
    const TFolderEntry target = SaveTarget(fileName);
    TScratchFile scratch(target);
    if (scratch.Error() != 0) {
        throw EFileError(std::string(kCannotCreateFile) + fileName + ": " +
                         SystemErrorText(scratch.Error()));
    }
    SaveStep("created");
    try {
        TFileOutput out(scratch.Fd());
        write(out);
        out.Flush();
    } catch (const EWriteError& e) {
        return TStatus::Error(WriteErrorText(fileName, e.what()));
    }
    SaveStep("written");
    scratch.TakeOverMode();
    SaveStep("before rename");
    if (!scratch.Commit()) {
        return TStatus::Error(WriteErrorText(fileName, SystemErrorText(errno)));
    }
    return {};
}
