// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "core/message.h"

#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <unordered_map>

namespace {

// Looks a text up by any string type, so that a fixed text is found without a copy.
struct TTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Every text a message has held, in the order met: few, since they are the program's own.
// A deque keeps the texts where they are as it grows.
struct TMessageTable {
    std::mutex Mutex;
    std::deque<std::string> Texts{std::string()};
    std::unordered_map<std::string, uint16_t, TTextHash, std::equal_to<>> Numbers{
        {std::string(), 0}};
};

TMessageTable& table() {
    static TMessageTable messages;
    return messages;
}

} // namespace

uint16_t TMessage::Intern(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    TMessageTable& messages = table();
    const std::lock_guard lock(messages.Mutex);
    if (const auto found = messages.Numbers.find(text); found != messages.Numbers.end()) {
        return found->second;
    }
    if (messages.Texts.size() > std::numeric_limits<uint16_t>::max()) {
        throw std::length_error("too many distinct entry messages");
    }
    const auto number = static_cast<uint16_t>(messages.Texts.size());
    messages.Texts.emplace_back(text);
    messages.Numbers.emplace(std::string(text), number);
    return number;
}

const std::string& TMessage::str() const {
    TMessageTable& messages = table();
    const std::lock_guard lock(messages.Mutex);
    return messages.Texts[Index];
}

std::ostream& operator<<(std::ostream& out, const TMessage& message) {
    return out << message.str();
}
