/*
 * Keeps the event hook and the message hooks in function-local statics, so they exist on first use
 * and may be set before main. Each call forwards to its hook only when one is set: an unset hook
 * does nothing, and AskQuery then answers false.
 */
#include "util/hooks.h"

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

// Replaces all four message hooks at once; a member left empty turns that kind of message off.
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

bool AskQuery(const std::string& text) {
    return messageHooks().askQuery ? messageHooks().askQuery(text) : false;
}
