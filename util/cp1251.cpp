#include "util/cp1251.h"

namespace {

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // The code page holds nothing beyond the Basic Multilingual Plane.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string Cp1251ToUtf8(std::string_view cp1251) {
    std::string out;
    out.reserve(cp1251.size() * 2);
    for (char c : cp1251) {
        AppendUtf8(out, Cp1251ToUnicode(static_cast<unsigned char>(c)));
    }
    return out;
}

std::optional<std::string> Utf8ToCp1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        bool ok = false;
        if (!DecodeUtf8(utf8, pos, cp)) {
            return std::nullopt;
        }
        const unsigned char c = UnicodeToCp1251(cp, ok);
        if (!ok) {
            return std::nullopt;
        }
        out += static_cast<char>(c);
    }
    return out;
}

std::string Utf8ToCp1251Lossy(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        bool ok = false;
        if (!DecodeUtf8(utf8, pos, cp)) {
            ++pos; // one undecodable byte, one "?"
            out += '?';
            continue;
        }
        const unsigned char c = UnicodeToCp1251(cp, ok);
        out += ok ? static_cast<char>(c) : '?';
    }
    return out;
}

std::u32string Utf8ToUnicodeLossy(std::string_view utf8) {
    std::u32string out;
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        if (!DecodeUtf8(utf8, pos, cp)) {
            cp = 0xFFFD;
            ++pos;
        }
        out += cp;
    }
    return out;
}
