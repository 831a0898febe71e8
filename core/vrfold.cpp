// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The old tagged format of the verification file.
#include "core/vrfold.h"

#include "core/verlist.h"
#include "util/ansitext.h"
#include "util/cp1251.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <memory>
#include <optional>

namespace {

// Messages of the EReadError and EWriteError this file throws, as CP1251 texts; the two marked as
// printf formats go through FormatVrfText with their numbers.
constexpr std::string_view kPastEnd = Cp1251Text<"Чтение за концом файла">;
constexpr std::string_view kInvalidTag = Cp1251Text<"Недопустимое значение: тег ">;
constexpr std::string_view kInvalidChar =
    Cp1251Text<"Недопустимое значение: ожидался текст из одного символа, прочитано байтов: ">;
constexpr std::string_view kInvalidUtf8 =
    Cp1251Text<"Недопустимая последовательность UTF-8 в тексте">;
constexpr std::string_view kInvalidUtf16 =
    Cp1251Text<"Недопустимая последовательность UTF-16 в тексте">;
// printf formats.
constexpr std::string_view kNoCp1251Form =
    Cp1251Text<"Символ U+%04X не имеет представления в кодировке Windows-1251">;
constexpr std::string_view kTextTooLong = Cp1251Text<"Слишком длинный текст">;
constexpr std::string_view kValueTooLong = Cp1251Text<"Текст длиннее %llu байт">;

// Tags of the old format.
enum : uint8_t {
    // Payload per tag: the integer tags carry 1, 2, 4 or 8 little-endian bytes; ShortText a
    // one-byte length; LongText and Utf8Text a four-byte length; Utf16Text a four-byte count of
    // two-byte units; Date eight bytes.
    kTagInt8 = 0x02,
    kTagInt16 = 0x03,
    kTagInt32 = 0x04,
    kTagShortText = 0x06,
    kTagFalse = 0x08,
    kTagTrue = 0x09,
    kTagLongText = 0x0C,
    kTagDate = 0x11,
    kTagUtf16Text = 0x12,
    kTagInt64 = 0x13,
    kTagUtf8Text = 0x14,
};

[[noreturn]] void ThrowPastEnd() {
    throw EReadError(std::string(kPastEnd));
}

[[noreturn]] void ThrowInvalidTag(uint8_t tag) {
    throw EReadError(std::string(kInvalidTag) + FormatVrfText("0x%02X", tag));
}

[[noreturn]] void ThrowNoCp1251Form(char32_t cp) {
    throw EReadError(FormatVrfText(kNoCp1251Form.data(), static_cast<unsigned>(cp)));
}

void AppendCp1251(std::string& out, char32_t cp) {
    // Byte 0x98 has no character in the code page and is carried as U+0098 in UTF texts;
    // a hash byte of that value must come back, or about one hash in eight would fail.
    if (cp == 0x98) {
        out += '\x98';
        return;
    }
    // UnicodeToCp1251 reports through ok whether the code page holds cp. A character it cannot
    // hold fails the whole read, naming the code point.
    bool ok = false;
    const unsigned char c = UnicodeToCp1251(cp, ok);
    if (!ok) {
        ThrowNoCp1251Form(cp);
    }
    out += static_cast<char>(c);
}

// Strict UTF-8 (DecodeUtf8); every character must have a CP1251 form.
std::string Utf8TextToCp1251(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    // The loop relies on DecodeUtf8 moving pos past each character it accepts. A false result ends
    // the read with an EReadError.
    while (pos < text.size()) {
        char32_t cp = 0;
        if (!DecodeUtf8(text, pos, cp)) {
            throw EReadError(std::string(kInvalidUtf8));
        }
        AppendCp1251(out, cp);
    }
    return out;
}

// UTF-16LE with surrogate pairs; a lone surrogate is invalid.
std::string Utf16TextToCp1251(std::string_view bytes) {
    std::string out;
    // Each UTF-16 unit or pair yields at most one CP1251 byte.
    out.reserve(bytes.size() / 2);
    const auto unitAt = [&](size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    };
    // An odd last byte is ignored, though ReadText always passes an even count.
    const size_t units = bytes.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        char32_t cp = unitAt(i);
        // A high surrogate followed by a low one makes one code point. For example, D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units && unitAt(i + 1) >= 0xDC00 &&
            unitAt(i + 1) <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            throw EReadError(std::string(kInvalidUtf16));
        }
        AppendCp1251(out, cp);
    }
    return out;
}

// The value is built from the last byte down. For example, {0x34, 0x12} with size 2 gives 0x1234.
uint64_t ReadLittleEndian(const unsigned char* bytes, size_t size) {
    uint64_t value = 0;
    for (size_t i = size; i > 0; --i) {
        value = (value << 8) | bytes[i - 1];
    }
    return value;
}

// Puts the lowest byte first. A negative value cast to uint64_t keeps its two's-complement low
// bytes, so -2 in one byte is 0xFE.
void WriteLittleEndian(std::string& out, uint64_t value, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

} // namespace

uint8_t TTagReader::ReadByte() {
    char c = 0;
    ReadExact(&c, 1);
    return static_cast<uint8_t>(c);
}

void TTagReader::ReadExact(void* data, size_t size) {
    // A short read means the file ended inside a value.
    if (Input.Read(static_cast<char*>(data), size) != size) {
        ThrowPastEnd();
    }
}

std::string TTagReader::ReadBytes(uint64_t size) {
    // A length is believed only as far as the file backs it: a huge length in a short file
    // fails before anything is allocated, and a long value is allocated once, at its size.
    const std::optional<uint64_t> available = Input.Available(size);
    if (available && *available < size) {
        ThrowPastEnd();
    }
    std::string bytes;
    // The string is reserved only when Available gives a figure. Otherwise it grows by at most
    // kVrfBufferSize per read, so an unbacked length costs only what was really read.
    if (available) {
        bytes.reserve(static_cast<size_t>(size));
    }
    while (bytes.size() < size) {
        const size_t part =
            static_cast<size_t>(std::min<uint64_t>(size - bytes.size(), kVrfBufferSize));
        const size_t old = bytes.size();
        bytes.resize(old + part);
        if (Input.Read(bytes.data() + old, part) != part) {
            ThrowPastEnd();
        }
    }
    return bytes;
}

// Each width is sign-extended through its signed type. For example, Int16 bytes FE FF give 0xFFFF,
// which becomes -2. No return follows the default case because ThrowInvalidTag never returns.
int64_t TTagReader::ReadIntegerPayload(uint8_t tag) {
    unsigned char bytes[8];
    switch (tag) {
    case kTagInt8:
        ReadExact(bytes, 1);
        return static_cast<int8_t>(bytes[0]);
    case kTagInt16:
        ReadExact(bytes, 2);
        return static_cast<int16_t>(ReadLittleEndian(bytes, 2));
    case kTagInt32:
        ReadExact(bytes, 4);
        return static_cast<int32_t>(ReadLittleEndian(bytes, 4));
    case kTagInt64:
        ReadExact(bytes, 8);
        return static_cast<int64_t>(ReadLittleEndian(bytes, 8));
    default:
        ThrowInvalidTag(tag);
    }
}

std::string TTagReader::ReadText(uint64_t maxLength) {
    const uint8_t tag = ReadByte();
    unsigned char length[4];
    // A text's length in bytes of the file (units of two bytes in UTF-16), refused unread
    // when it is longer than the text may be.
    const auto readLength = [&](size_t size) {
        // The length is checked before any text byte is read.
        ReadExact(length, size);
        const uint64_t value = ReadLittleEndian(length, size);
        if (value > maxLength) {
            throw EReadError(
                FormatVrfText(kValueTooLong.data(), static_cast<unsigned long long>(maxLength)));
        }
        return value;
    };
    switch (tag) {
    case kTagShortText:
        return ReadBytes(readLength(1));
    case kTagLongText:
        return ReadBytes(readLength(4));
    case kTagUtf16Text:
        // The limit applies to the unit count, and ReadBytes gets twice that number of bytes. A
        // four-byte count at most 0xFFFFFFFF doubled still fits uint64_t.
        return Utf16TextToCp1251(ReadBytes(2 * readLength(4)));
    case kTagUtf8Text:
        return Utf8TextToCp1251(ReadBytes(readLength(4)));
    default:
        ThrowInvalidTag(tag);
    }
}

int32_t TTagReader::ReadInteger() {
    const uint8_t tag = ReadByte();
    // Int64 is refused here, so every accepted payload fits int32_t.
    if (tag != kTagInt8 && tag != kTagInt16 && tag != kTagInt32) {
        ThrowInvalidTag(tag);
    }
    return static_cast<int32_t>(ReadIntegerPayload(tag));
}

bool TTagReader::ReadBoolean() {
    // Exactly one byte is consumed. Any byte but the true tag, including a tag of another kind,
    // reads as false.
    return ReadByte() == kTagTrue;
}

TDateTime TTagReader::ReadDate() {
    const uint8_t tag = ReadByte();
    // The eight bytes are the TDateTime's own bits, least significant first.
    if (tag == kTagDate) {
        unsigned char bytes[8];
        ReadExact(bytes, 8);
        return std::bit_cast<TDateTime>(ReadLittleEndian(bytes, 8));
    }
    // A whole number of days.
    return static_cast<TDateTime>(ReadIntegerPayload(tag));
}

char TTagReader::ReadChar() {
    // Any text tag is accepted. A UTF-8 or UTF-16 text of one character also works when it maps to
    // one CP1251 byte.
    const std::string text = ReadText();
    if (text.size() != 1) {
        throw EReadError(std::string(kInvalidChar) + std::to_string(text.size()));
    }
    return text[0];
}

void TTagWriter::WriteText(std::string_view text) {
    std::string out;
    // Pure ASCII is stored as it stands. Any byte of 0x80 or more makes the whole text a UTF-8
    // text.
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string utf8 = ascii ? std::string() : Cp1251ToUtf8(text);
    const std::string_view payload = ascii ? text : std::string_view(utf8);
    // The length must fit the four-byte length field.
    if (payload.size() > UINT32_MAX) {
        throw EWriteError(std::string(kTextTooLong));
    }
    if (!ascii) {
        out += static_cast<char>(kTagUtf8Text);
        WriteLittleEndian(out, payload.size(), 4);
    } else if (payload.size() <= 0xFF) {
        out += static_cast<char>(kTagShortText);
        out += static_cast<char>(payload.size());
    } else {
        out += static_cast<char>(kTagLongText);
        WriteLittleEndian(out, payload.size(), 4);
    }
    Output.Write(out);
    Output.Write(payload);
}

void TTagWriter::WriteInteger(int32_t value) {
    std::string out;
    // Picks the smallest width that holds the value. For example, -128 needs one byte, while 200
    // needs Int16 with bytes C8 00.
    if (value >= INT8_MIN && value <= INT8_MAX) {
        out += static_cast<char>(kTagInt8);
        WriteLittleEndian(out, static_cast<uint64_t>(value), 1);
    } else if (value >= INT16_MIN && value <= INT16_MAX) {
        out += static_cast<char>(kTagInt16);
        WriteLittleEndian(out, static_cast<uint64_t>(value), 2);
    } else {
        out += static_cast<char>(kTagInt32);
        WriteLittleEndian(out, static_cast<uint64_t>(value), 4);
    }
    Output.Write(out);
}

void TTagWriter::WriteBoolean(bool value) {
    const char tag = static_cast<char>(value ? kTagTrue : kTagFalse);
    Output.Write(std::string_view(&tag, 1));
}

void TTagWriter::WriteDate(TDateTime value) {
    // Always writes the eight-byte form, never the whole-day integer form that ReadDate also
    // accepts.
    std::string out(1, static_cast<char>(kTagDate));
    WriteLittleEndian(out, std::bit_cast<uint64_t>(value), 8);
    Output.Write(out);
}

void TTagWriter::WriteChar(char value) {
    // A hash byte of 0x80 or more goes out as a UTF-8 text, and ReadChar turns it back through
    // AppendCp1251.
    WriteText(std::string_view(&value, 1));
}

void TVerItem::ReadFromReader(TTagReader& reader) {
    // The order here (name, flag, then one char per hash byte) must match WriteToWriter exactly,
    // since the format has no field names.
    FileName = reader.ReadText(kMaxFieldLength);
    Calculated = reader.ReadBoolean();
    for (uint8_t& byte : Hash) {
        byte = static_cast<uint8_t>(reader.ReadChar());
    }
}

void TVerItem::WriteToWriter(TTagWriter& writer) const {
    writer.WriteText(FileName);
    writer.WriteBoolean(Calculated);
    for (const uint8_t byte : Hash) {
        writer.WriteChar(static_cast<char>(byte));
    }
}

void ReadOldFormat(TVerItemList& list, TFileInput& input, const std::function<void()>& turn) {
    TTagReader reader(input);
    list.Description = reader.ReadText();
    list.CreationDate = reader.ReadDate();
    // A count of zero or less reads no entries and goes straight to the list hash.
    const int32_t count = reader.ReadInteger();
    for (int32_t i = 0; i < count; ++i) {
        if (turn) {
            turn();
        }
        auto item = std::make_unique<TVerItem>();
        item->ReadFromReader(reader);
        // Each entry joins the list as soon as it is read, so a later failure leaves the earlier
        // ones in place.
        list.AddItem(std::move(item));
    }
    THashValue hash{};
    // The list hash follows the entries, one char per byte, like an entry's hash.
    for (uint8_t& byte : hash) {
        byte = static_cast<uint8_t>(reader.ReadChar());
    }
    list.ListHash = hash;
}

// Stops before the list hash, which the caller writes itself.
void WriteOldFormatValues(const TVerItemList& list, TFileOutput& out) {
    TTagWriter writer(out);
    writer.WriteText(list.Description);
    writer.WriteDate(list.CreationDate);
    writer.WriteInteger(list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        list.Items(i).WriteToWriter(writer);
    }
}
