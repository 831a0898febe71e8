#pragma once
// The plain C++ layers reach the user interface only through these hooks, which the
// program installs at start. Without an installed hook they do nothing (or answer No).
#include <functional>
#include <string>
#include <vector>

using ProcessEventsHook = std::function<void()>;
void SetProcessEventsHook(ProcessEventsHook hook);
// Lets pending user-interface events run once (keeps the window painted, lets Esc through).
void ProcessPendingEvents();

struct MessageHooks {
    std::function<void(const std::string&)> showMsg;
    std::function<void(const std::string&)> showErr;
    std::function<void(const std::vector<std::string>&)> showErrList;
    std::function<bool(const std::string&)> askQuery;
};
void SetMessageHooks(MessageHooks hooks);

// The only way the system shows a message, an error or a question. Texts are CP1251.
void ShowMsg(const std::string& text);
void ShowErr(const std::string& text);
void ShowErrList(const std::vector<std::string>& lines);
bool AskQuery(const std::string& text);
