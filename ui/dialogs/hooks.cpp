// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "ui/dialogs/hooks.h"

#include "util/hook.h"

#include <utility>

namespace {
using TProcessEvents = THookHolder<struct TProcessEventsTag, ProcessEventsHook>;
using TMessages = THookHolder<struct TMessagesTag, MessageHooks>;
} // namespace

void SetProcessEventsHook(ProcessEventsHook hook) {
    TProcessEvents::Set(std::move(hook));
}

// Without a hook no events run and the call returns at once.
void ProcessPendingEvents() {
    if (TProcessEvents::IsSet())
        TProcessEvents::Get()();
}

void SetMessageHooks(MessageHooks hooks) {
    TMessages::Set(std::move(hooks));
}

void ShowMsg(const std::string& text) {
    // Each member is checked on its own, so a MessageHooks filled only in part silences just the
    // kinds it lacks.
    if (TMessages::Get().showMsg)
        TMessages::Get().showMsg(text);
}

void ShowErr(const std::string& text) {
    if (TMessages::Get().showErr)
        TMessages::Get().showErr(text);
}

void ShowErrList(const std::vector<std::string>& lines) {
    if (TMessages::Get().showErrList)
        TMessages::Get().showErrList(lines);
}

// The fallback holds the whole message as one text, the lines joined by CR LF.
void ShowMsgLines(const TLineSource& lines) {
    if (TMessages::Get().showMsgLines)
        TMessages::Get().showMsgLines(lines);
    else
        ShowMsg(JoinLines(lines, "\r\n"));
}

// In the fallback each line's pieces are put together into one string per line. With neither hook
// set nothing is shown.
void ShowErrLines(const TLineSource& lines) {
    if (TMessages::Get().showErrLines) {
        TMessages::Get().showErrLines(lines);
    } else if (TMessages::Get().showErrList) {
        std::vector<std::string> joined;
        lines([&](TLine line) {
            std::string& text = joined.emplace_back();
            for (const std::string_view piece : line)
                text += piece;
        });
        TMessages::Get().showErrList(joined);
    }
}

// No hook answers false, as No would.
bool AskQuery(const std::string& text) {
    return TMessages::Get().askQuery ? TMessages::Get().askQuery(text) : false;
}

TQueryAnswer AskQueryOrCancel(const std::string& text) {
    if (TMessages::Get().askQueryOrCancel)
        return TMessages::Get().askQueryOrCancel(text);
    // This fallback gives Yes or No, never Cancel.
    return AskQuery(text) ? TQueryAnswer::Yes : TQueryAnswer::No;
}
