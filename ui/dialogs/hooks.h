// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// How the window's code shows messages and questions and lets pending events run: through
// hooks the program installs at start (the dialogs, or standard error and the log for a run
// without a window). Without an installed hook they do nothing (or answer No).
#include "util/textsink.h"

#include <functional>
#include <string>
#include <vector>

// The answer to a question that also offers to go back: Cancel leaves everything as it was.
enum class TQueryAnswer { Yes, No, Cancel };

using ProcessEventsHook = std::function<void()>;
void SetProcessEventsHook(ProcessEventsHook hook);
// Lets pending user-interface events run once (keeps the window painted, lets Esc through).
void ProcessPendingEvents();

struct MessageHooks {
    std::function<void(const std::string&)> showMsg;
    std::function<void(const std::string&)> showErr;
    std::function<void(const std::vector<std::string>&)> showErrList;
    std::function<bool(const std::string&)> askQuery;
    // Texts given as lines, formed as they are written out; without these hooks the lines
    // are joined and go to showMsg and showErrList.
    std::function<void(const TLineSource&)> showMsgLines = {};
    std::function<void(const TLineSource&)> showErrLines = {};
    // A question with Yes, No and Cancel; without this hook askQuery answers it (never
    // Cancel).
    std::function<TQueryAnswer(const std::string&)> askQueryOrCancel = {};
};
void SetMessageHooks(MessageHooks hooks);

// The only way the system shows a message, an error or a question. Texts are CP1251.
void ShowMsg(const std::string& text);
void ShowErr(const std::string& text);
void ShowErrList(const std::vector<std::string>& lines);
bool AskQuery(const std::string& text);
TQueryAnswer AskQueryOrCancel(const std::string& text);
// A message whose text is the lines joined by CR LF, and an error list of the lines: shown as
// ShowMsg and ShowErrList show them, but never held as one text where they are only written
// (to standard error and the log).
void ShowMsgLines(const TLineSource& lines);
void ShowErrLines(const TLineSource& lines);
