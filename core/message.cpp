#include "core/message.h"

#include <deque>
#include <limits>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <unordered_map>

namespace {

// Every text a message has held, in the order met: few, since they are the program's own.
// A deque keeps the texts where they are as it grows.
struct TMessageTable {
    std::mutex Mutex;
    std::deque<std::string> Texts{std::string()};
    std::unordered_map<std::string, uint16_t> Numbers{{std::string(), 0}};
};

TMessageTable& table() {
    static TMessageTable messages;
    return messages;
}

} // namespace

uint16_t TMessage::Intern(const std::string& text) {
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
    messages.Texts.push_back(text);
    messages.Numbers.emplace(text, number);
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
