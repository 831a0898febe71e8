#pragma once
// The message of an entry's last calculation or check: one of a few fixed texts, so each entry
// keeps a two-byte number of its text instead of a text of its own. A list of a million
// entries saves tens of megabytes that way.
#include <cstdint>
#include <iosfwd>
#include <string>

class TMessage {
  public:
    TMessage() = default;
    TMessage(const std::string& text) : Index(Intern(text)) {} // NOLINT: a text is a message
    TMessage(const char* text) : Index(Intern(text)) {}        // NOLINT: a text is a message
    TMessage& operator=(const std::string& text) {
        Index = Intern(text);
        return *this;
    }
    TMessage& operator=(const char* text) { return *this = std::string(text); }

    // The text (CP1251); empty when there is no message.
    const std::string& str() const;
    operator const std::string&() const { return str(); } // NOLINT: read as a text
    bool empty() const { return Index == 0; }
    void clear() { Index = 0; }

    friend bool operator==(const TMessage& a, const TMessage& b) { return a.Index == b.Index; }
    friend bool operator==(const TMessage& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const TMessage& a, const char* b) { return a.str() == b; }
    friend std::string operator+(const std::string& a, const TMessage& b) { return a + b.str(); }
    friend std::ostream& operator<<(std::ostream& out, const TMessage& message);

  private:
    // The number of the text in the table of texts met so far; 0 is the empty text.
    static uint16_t Intern(const std::string& text);

    uint16_t Index = 0;
};
