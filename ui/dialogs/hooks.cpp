// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "ui/dialogs/hooks.h"

#include <utility>

namespace {
ProcessEventsHook& processEventsHook() {
    static ProcessEventsHook hook;
    return hook;
}
MessageHooks& messageHooks() {
    static MessageHooks hooks;
    return hooks;
}
} // namespace

void SetProcessEventsHook(ProcessEventsHook hook) {
    processEventsHook() = std::move(hook);
}

void ProcessPendingEvents() {
    if (processEventsHook())
        processEventsHook()();
}

void SetMessageHooks(MessageHooks hooks) {
    messageHooks() = std::move(hooks);
}

void ShowMsg(const std::string& text) {
    if (messageHooks().showMsg)
        messageHooks().showMsg(text);
}

void ShowErr(const std::string& text) {
    if (messageHooks().showErr)
        messageHooks().showErr(text);
}

void ShowErrList(const std::vector<std::string>& lines) {
    if (messageHooks().showErrList)
        messageHooks().showErrList(lines);
}

void ShowMsgLines(const TLineSource& lines) {
    if (messageHooks().showMsgLines)
        messageHooks().showMsgLines(lines);
    else
        ShowMsg(JoinLines(lines, "\r\n"));
}

void ShowErrLines(const TLineSource& lines) {
    if (messageHooks().showErrLines) {
        messageHooks().showErrLines(lines);
    } else if (messageHooks().showErrList) {
        std::vector<std::string> joined;
        lines([&](TLine line) {
            std::string& text = joined.emplace_back();
            for (const std::string_view piece : line)
                text += piece;
        });
        messageHooks().showErrList(joined);
    }
}

bool AskQuery(const std::string& text) {
    return messageHooks().askQuery ? messageHooks().askQuery(text) : false;
}

TQueryAnswer AskQueryOrCancel(const std::string& text) {
    if (messageHooks().askQueryOrCancel)
        return messageHooks().askQueryOrCancel(text);
    return AskQuery(text) ? TQueryAnswer::Yes : TQueryAnswer::No;
}
