// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Reading and writing verification files in the current text format and the old tagged
// format, and the tagged values themselves.
#include "core/vrffile.h"

#include "core/hashvalue.h"
#include "core/verlist.h"
#include "util/ansitext.h"
#include "util/cp1251.h"
#include "util/fd.h"
#include "util/files.h"
#include "util/paths.h"
#include "util/scopeexit.h"
#include "util/scratchfile.h"
#include "util/text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::string_view kHeaderReadError =
    Cp1251Text<"Ошибка чтения заголовка файла верификации">;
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
constexpr std::string_view kTruncated =
    Cp1251Text<"Файл закончился раньше, чем указано в его заголовке: прочитано записей %d из %d">;
constexpr std::string_view kLineBreakInText =
    Cp1251Text<"Текст с переводом строки не может быть записан в файл: ">;
constexpr std::string_view kTextTooLong = Cp1251Text<"Слишком длинный текст">;
constexpr std::string_view kLineTooLong = Cp1251Text<"Строка %llu длиннее %llu байт">;
constexpr std::string_view kValueTooLong = Cp1251Text<"Текст длиннее %llu байт">;

constexpr std::string_view kCrLf = "\r\n";
constexpr size_t kBufferSize = 64 * 1024;
// The longest line of a list other than its description, and the longest file name: far
// beyond any path the system opens (PATH_MAX), so that no real list is refused, while a
// damaged file (a run of zero bytes, say) is not taken into memory as one endless line.
constexpr size_t kMaxFieldLength = 64 * 1024;
// A text shown inside a message is cut to this many bytes.
constexpr size_t kMaxShownText = 200;

// Tags of the old format.
enum : uint8_t {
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

std::string Format(const char* format, auto... args) {
    char buffer[512];
    const int length = std::snprintf(buffer, sizeof buffer, format, args...);
    return std::string(buffer, static_cast<size_t>(std::max(length, 0)));
}

// A text that the current format cannot hold; unlike a system failure its reason is shown,
// as nothing else would tell the operator which entry is to blame.
class ETextNotWritable : public EWriteError {
  public:
    using EWriteError::EWriteError;
};

// The text as a message shows it: cut short, and on one line (a control character is "?").
std::string Shown(std::string_view text) {
    return text.size() > kMaxShownText ? ShownName(text.substr(0, kMaxShownText)) + "..."
                                       : ShownName(text);
}

// "Ошибка записи в файл <name>", with the reason on a second line, as the read errors show it.
std::string WriteErrorText(const std::string& fileName, std::string_view reason) {
    std::string text = std::string(kFileWriteError) + fileName;
    text += kCrLf;
    text += reason;
    return text;
}

// The file-system (UTF-8) name of a CP1251 file name; a name SystemPath cannot convert (it
// holds a zero byte) throws EFileError beginning with `failure`.
std::string SystemPathOrThrow(const std::string& fileName, std::string_view failure) {
    std::optional<std::string> path = SystemPath(fileName);
    if (!path) {
        std::string text(failure);
        text += fileName;
        text += ": ";
        text += SystemErrorText(EINVAL);
        throw EFileError(text);
    }
    return std::move(*path);
}

[[noreturn]] void ThrowPastEnd() {
    throw EReadError(std::string(kPastEnd));
}

[[noreturn]] void ThrowInvalidTag(uint8_t tag) {
    throw EReadError(std::string(kInvalidTag) + Format("0x%02X", tag));
}

[[noreturn]] void ThrowNoCp1251Form(char32_t cp) {
    throw EReadError(Format(kNoCp1251Form.data(), static_cast<unsigned>(cp)));
}

void AppendCp1251(std::string& out, char32_t cp) {
    // Byte 0x98 has no character in the code page and is carried as U+0098 in UTF texts;
    // a hash byte of that value must come back, or about one hash in eight would fail.
    if (cp == 0x98) {
        out += '\x98';
        return;
    }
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
    out.reserve(bytes.size() / 2);
    const auto unitAt = [&](size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    };
    const size_t units = bytes.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        char32_t cp = unitAt(i);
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

uint64_t ReadLittleEndian(const unsigned char* bytes, size_t size) {
    uint64_t value = 0;
    for (size_t i = size; i > 0; --i) {
        value = (value << 8) | bytes[i - 1];
    }
    return value;
}

void WriteLittleEndian(std::string& out, uint64_t value, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A decimal integer with optional leading blanks and sign; nullopt for anything else and
// for a value outside 32 bits.
std::optional<int32_t> ParseInt(std::string_view text) {
    size_t pos = text.find_first_not_of(" \t");
    if (pos == std::string_view::npos) {
        return std::nullopt;
    }
    bool negative = false;
    if (text[pos] == '+' || text[pos] == '-') {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos == text.size()) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (; pos < text.size(); ++pos) {
        if (text[pos] < '0' || text[pos] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[pos] - '0');
        if (value > static_cast<int64_t>(INT32_MAX) + 1) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

// StrToHash for a line of the file: the usual line of 32 hexadecimal words is parsed in one
// pass (a million entries must load quickly); anything else goes to StrToHash itself, which
// gives all zero bytes or fails exactly as it always does.
// The hexadecimal value of a character, or -1, looked up in a table: reading a list of many
// entries parses 32 digits pairs per entry.
constexpr std::array<int8_t, 256> kHexValues = [] {
    std::array<int8_t, 256> values{};
    values.fill(-1);
    for (int c = '0'; c <= '9'; ++c) {
        values[static_cast<size_t>(c)] = static_cast<int8_t>(c - '0');
    }
    for (int c = 'A'; c <= 'F'; ++c) {
        values[static_cast<size_t>(c)] = static_cast<int8_t>(c - 'A' + 10);
        values[static_cast<size_t>(c - 'A' + 'a')] = static_cast<int8_t>(c - 'A' + 10);
    }
    return values;
}();

// The line as this program writes it: 32 groups of two hexadecimal digits and a blank.
bool ParseCanonicalHashLine(const std::string& line, THashValue& hash) {
    constexpr size_t kGroup = 3;
    if (line.size() != hash.size() * kGroup) {
        return false;
    }
    THashValue parsed{};
    for (size_t i = 0; i < parsed.size(); ++i) {
        const size_t at = i * kGroup;
        const int high = kHexValues[static_cast<unsigned char>(line[at])];
        const int low = kHexValues[static_cast<unsigned char>(line[at + 1])];
        if (high < 0 || low < 0 || line[at + 2] != ' ') {
            return false;
        }
        parsed[i] = static_cast<uint8_t>((high << 4) | low);
    }
    hash = parsed;
    return true;
}

void ParseHashLine(const std::string& line, THashValue& hash) {
    if (ParseCanonicalHashLine(line, hash)) {
        return;
    }
    THashValue parsed{};
    size_t words = 0;
    size_t pos = 0;
    while (true) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\r' || line[pos] == '\n')) {
            ++pos;
        }
        if (pos == line.size()) {
            break;
        }
        if (words == parsed.size()) {
            StrToHash(line, hash);
            return;
        }
        unsigned value = 0;
        for (; pos < line.size() && line[pos] != ' ' && line[pos] != '\r' && line[pos] != '\n';
             ++pos) {
            const int digit = HexDigitValue(line[pos]);
            if (digit < 0) {
                StrToHash(line, hash);
                return;
            }
            value = ((value << 4) | static_cast<unsigned>(digit)) & 0xFFu;
        }
        parsed[words++] = static_cast<uint8_t>(value);
    }
    if (words != parsed.size()) {
        StrToHash(line, hash);
        return;
    }
    hash = parsed;
}

// The hash's text form on one line: 32 groups "XX ".
constexpr size_t kHashLineLength = std::tuple_size_v<THashValue> * 3;

std::string_view HashLineInto(const THashValue& hash, std::array<char, kHashLineLength>& line) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < hash.size(); ++i) {
        line[i * 3] = kDigits[hash[i] >> 4];
        line[i * 3 + 1] = kDigits[hash[i] & 0x0F];
        line[i * 3 + 2] = ' ';
    }
    return {line.data(), line.size()};
}

std::string HashLine(const THashValue& hash) {
    std::array<char, kHashLineLength> line{};
    return std::string(HashLineInto(hash, line));
}

void WriteTextLine(TFileOutput& out, std::string_view text) {
    // An LF inside a text would shift every following line of the file.
    if (text.find('\n') != std::string_view::npos) {
        throw ETextNotWritable(std::string(kLineBreakInText) + Shown(text));
    }
    out.WriteLine(text);
}

// Lines 1 to 5 + 3n of the current format; `turn` runs before every entry.
void WriteListLines(const TVerItemList& list, TFileOutput& out, const std::function<void()>& turn) {
    out.WriteLine(kVrfHeader);
    WriteTextLine(out, list.Version);
    WriteTextLine(out, list.Description);
    out.WriteLine(DateToHexStr(list.CreationDate));
    out.WriteLine(std::to_string(list.Count()));
    // A million entries are written (or hashed) in a fraction of a second: no entry allocates.
    std::array<char, kHashLineLength> hashLine{};
    for (int i = 0; i < list.Count(); ++i) {
        if (turn) {
            turn();
        }
        const TVerItem& item = list.Items(i);
        WriteTextLine(out, item.FileName);
        out.WriteLine(item.Calculated ? "1" : "0");
        out.WriteLine(HashLineInto(item.Hash, hashLine));
    }
}

// Opens a file for writing from its start, creating it when needed. Without blocking, so that
// a FIFO without a reader fails at once instead of hanging.
TFd OpenForWriting(const std::string& fileName) {
    TFd fd = OpenWithoutBlocking(SystemPathOrThrow(fileName, kCannotCreateFile),
                                 O_WRONLY | O_CREAT | O_TRUNC);
    if (fd.Get() < 0) {
        throw EFileError(std::string(kCannotCreateFile) + fileName + ": " + SystemErrorText(errno));
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw EFileError(std::string(kCannotCreateFile) + fileName + ": " +
                         std::string(kNotRegularFile));
    }
    return fd;
}

std::function<void(const char*)>& saveStepHook() {
    static std::function<void(const char*)> hook;
    return hook;
}

void SaveStep(const char* step) {
    if (saveStepHook()) {
        saveStepHook()(step);
    }
}

// The entry a save replaces, its folder held open for every later step. A symbolic link as
// the target is followed, so that the linked file is replaced and the link stays; a link that
// leads nowhere is replaced itself. A link another user may have planted is refused: it
// would choose the file overwritten.
TFolderEntry SaveTarget(const std::string& fileName) {
    std::optional<TFolderEntry> target =
        WritePlace(SystemPathOrThrow(fileName, kCannotCreateFile), TDanglingLink::ReplaceLink);
    if (!target) {
        throw EFileError(std::string(kCannotCreateFile) + fileName + ": " + SystemErrorText(errno));
    }
    return std::move(*target);
}

} // namespace

std::string DateToHexStr(TDateTime date) {
    const auto bits = std::bit_cast<uint64_t>(date);
    std::string text;
    for (int i = 0; i < 8; ++i) {
        text += Format("%.2X ", static_cast<unsigned>((bits >> (8 * i)) & 0xFF));
    }
    return text;
}

TDateTime HexStrToDate(std::string_view text) {
    uint64_t bits = 0;
    int words = 0;
    size_t pos = 0;
    while (true) {
        pos = text.find_first_not_of(' ', pos);
        if (pos == std::string_view::npos) {
            break;
        }
        size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (words == 8) {
            return 0;
        }
        unsigned value = 0;
        for (size_t i = pos; i < end; ++i) {
            const int digit = HexDigitValue(text[i]);
            if (digit < 0) {
                return 0;
            }
            value = value * 16 + static_cast<unsigned>(digit);
            if (value > 0xFF) {
                return 0;
            }
        }
        bits |= static_cast<uint64_t>(value) << (8 * words);
        ++words;
        pos = end;
    }
    return words == 8 ? std::bit_cast<TDateTime>(bits) : 0;
}

// ---- Buffered file input and output -------------------------------------------------

TFileInput::TFileInput(int fd) : Fd(fd), Buffer(kBufferSize) {}

bool TFileInput::Fill() {
    if (Eof) {
        return false;
    }
    while (true) {
        const ssize_t got = ::read(Fd, Buffer.data(), Buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw EReadError(SystemErrorText(errno));
        }
        Pos = 0;
        Len = static_cast<size_t>(got);
        Eof = got == 0;
        return !Eof;
    }
}

size_t TFileInput::Read(char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        if (Pos == Len && !Fill()) {
            break;
        }
        const size_t part = std::min(size - done, Len - Pos);
        std::memcpy(data + done, Buffer.data() + Pos, part);
        Pos += part;
        done += part;
    }
    return done;
}

std::optional<uint64_t> TFileInput::Measure(uint64_t limit, bool toLf) {
    uint64_t count = 0;
    // Counts the bytes of one piece; true once the measure is complete.
    const auto take = [&](const char* data, size_t size) {
        const void* lf = toLf ? std::memchr(data, '\n', size) : nullptr;
        count += lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - data) : size;
        return lf != nullptr || count >= limit;
    };
    if (take(Buffer.data() + Pos, Len - Pos) || Eof) {
        return std::min(count, limit);
    }
    const off_t back = ::lseek(Fd, 0, SEEK_CUR);
    if (back < 0) {
        return std::nullopt;
    }
    std::vector<char> chunk(kBufferSize);
    while (true) {
        const ssize_t got = ::read(Fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw EReadError(SystemErrorText(errno));
        }
        if (got == 0 || take(chunk.data(), static_cast<size_t>(got))) {
            break;
        }
    }
    if (::lseek(Fd, back, SEEK_SET) != back) {
        throw EReadError(SystemErrorText(errno));
    }
    return std::min(count, limit);
}

std::optional<uint64_t> TFileInput::Available(uint64_t wanted) {
    if (wanted <= Len - Pos) {
        return wanted;
    }
    return Measure(wanted, false);
}

bool TFileInput::ReadLine(std::string& line, size_t maxLength) {
    line.clear();
    if (Pos == Len && !Fill()) {
        return false;
    }
    ++LineNumber;
    const auto tooLong = [&] {
        return EReadError(Format(kLineTooLong.data(), static_cast<unsigned long long>(LineNumber),
                                 static_cast<unsigned long long>(maxLength)));
    };
    // The bytes before the LF may be one more than the line: the CR of a CR LF.
    const uint64_t bytesAtMost = maxLength == SIZE_MAX ? UINT64_MAX : uint64_t{maxLength} + 1;
    if (std::memchr(Buffer.data() + Pos, '\n', Len - Pos) == nullptr) {
        // The line goes on past the buffer: measured first, so that it is allocated once at
        // its size instead of growing to up to twice that, and refused unread when too long.
        const uint64_t limit = bytesAtMost == UINT64_MAX ? UINT64_MAX : bytesAtMost + 1;
        if (const std::optional<uint64_t> length = Measure(limit, true)) {
            if (*length > bytesAtMost) {
                throw tooLong();
            }
            line.reserve(static_cast<size_t>(*length));
        }
    }
    while (Pos < Len || Fill()) {
        const char* start = Buffer.data() + Pos;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', Len - Pos));
        const size_t part = lf != nullptr ? static_cast<size_t>(lf - start) : Len - Pos;
        if (part > bytesAtMost - line.size()) {
            throw tooLong();
        }
        line.append(start, part);
        Pos += part;
        if (lf != nullptr) {
            ++Pos;
            break;
        }
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.size() > maxLength) {
        throw tooLong();
    }
    return true;
}

void TFileInput::Rewind() {
    if (::lseek(Fd, 0, SEEK_SET) != 0) {
        throw EReadError(SystemErrorText(errno));
    }
    Pos = Len = 0;
    Eof = false;
    LineNumber = 0;
}

TFileOutput::TFileOutput(int fd) : Fd(fd) {
    Buffer.reserve(kBufferSize);
}

TFileOutput::TFileOutput() {
    Buffer.reserve(kBufferSize);
}

void TFileOutput::Write(std::string_view data) {
    if (data.size() >= kBufferSize) {
        // A long text (a large description) goes out as it is rather than through a copy.
        Flush();
        WriteOut(data);
        return;
    }
    Buffer.append(data);
    if (Buffer.size() >= kBufferSize) {
        Flush();
    }
}

void TFileOutput::WriteLine(std::string_view line) {
    Write(line);
    Write(kCrLf);
}

void TFileOutput::StartHash() {
    Flush();
    Hash.emplace();
}

bool TFileOutput::EndHash(THashValue& hash) {
    Flush();
    const bool done = Hash && Hash->Final(hash);
    Hash.reset();
    return done;
}

void TFileOutput::Flush() {
    // Emptied also when the write fails.
    const TScopeExit empty([this] { Buffer.clear(); });
    WriteOut(Buffer);
}

// Hashes the bytes when hashing is on, then writes them unless the output goes nowhere.
void TFileOutput::WriteOut(std::string_view rest) {
    if (Hash) {
        Hash->Update(rest);
    }
    if (!Fd) {
        return;
    }
    while (!rest.empty()) {
        const ssize_t written = ::write(*Fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw EWriteError(SystemErrorText(written < 0 ? errno : EIO));
        }
        rest.remove_prefix(static_cast<size_t>(written));
    }
}

// ---- Values of the old format -------------------------------------------------------

uint8_t TTagReader::ReadByte() {
    char c = 0;
    ReadExact(&c, 1);
    return static_cast<uint8_t>(c);
}

void TTagReader::ReadExact(void* data, size_t size) {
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
    if (available) {
        bytes.reserve(static_cast<size_t>(size));
    }
    while (bytes.size() < size) {
        const size_t part =
            static_cast<size_t>(std::min<uint64_t>(size - bytes.size(), kBufferSize));
        const size_t old = bytes.size();
        bytes.resize(old + part);
        if (Input.Read(bytes.data() + old, part) != part) {
            ThrowPastEnd();
        }
    }
    return bytes;
}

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
        ReadExact(length, size);
        const uint64_t value = ReadLittleEndian(length, size);
        if (value > maxLength) {
            throw EReadError(
                Format(kValueTooLong.data(), static_cast<unsigned long long>(maxLength)));
        }
        return value;
    };
    switch (tag) {
    case kTagShortText:
        return ReadBytes(readLength(1));
    case kTagLongText:
        return ReadBytes(readLength(4));
    case kTagUtf16Text:
        return Utf16TextToCp1251(ReadBytes(2 * readLength(4)));
    case kTagUtf8Text:
        return Utf8TextToCp1251(ReadBytes(readLength(4)));
    default:
        ThrowInvalidTag(tag);
    }
}

int32_t TTagReader::ReadInteger() {
    const uint8_t tag = ReadByte();
    if (tag != kTagInt8 && tag != kTagInt16 && tag != kTagInt32) {
        ThrowInvalidTag(tag);
    }
    return static_cast<int32_t>(ReadIntegerPayload(tag));
}

bool TTagReader::ReadBoolean() {
    return ReadByte() == kTagTrue;
}

TDateTime TTagReader::ReadDate() {
    const uint8_t tag = ReadByte();
    if (tag == kTagDate) {
        unsigned char bytes[8];
        ReadExact(bytes, 8);
        return std::bit_cast<TDateTime>(ReadLittleEndian(bytes, 8));
    }
    // A whole number of days.
    return static_cast<TDateTime>(ReadIntegerPayload(tag));
}

char TTagReader::ReadChar() {
    const std::string text = ReadText();
    if (text.size() != 1) {
        throw EReadError(std::string(kInvalidChar) + std::to_string(text.size()));
    }
    return text[0];
}

void TTagWriter::WriteText(std::string_view text) {
    std::string out;
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string utf8 = ascii ? std::string() : Cp1251ToUtf8(text);
    const std::string_view payload = ascii ? text : std::string_view(utf8);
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
    std::string out(1, static_cast<char>(kTagDate));
    WriteLittleEndian(out, std::bit_cast<uint64_t>(value), 8);
    Output.Write(out);
}

void TTagWriter::WriteChar(char value) {
    WriteText(std::string_view(&value, 1));
}

void TVerItem::ReadFromReader(TTagReader& reader) {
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

// ---- The verification file ----------------------------------------------------------

TStatus TVerItemList::Read(const std::string& fileName, const std::function<void()>& turn) {
    NewFormat = false;
    // Without blocking, so that a FIFO without a writer does not hold the program.
    const TFd fd = OpenWithoutBlocking(SystemPathOrThrow(fileName, kCannotOpenFile), O_RDONLY);
    if (fd.Get() < 0) {
        throw EFileError(std::string(kCannotOpenFile) + fileName + ": " + SystemErrorText(errno));
    }
    TFileInput input(fd.Get());

    char header[kVrfHeader.size()];
    size_t got = 0;
    try {
        struct stat st {};
        if (::fstat(fd.Get(), &st) != 0) {
            throw EReadError(SystemErrorText(errno));
        }
        // A directory's own read error says best what is wrong with it.
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
            throw EReadError(std::string(kNotRegularFile));
        }
        got = input.Read(header, sizeof header);
    } catch (const EReadError& e) {
        return TStatus::Error(std::string(kHeaderReadError) + std::string(kCrLf) + e.what());
    }
    NewFormat = got == kVrfHeader.size() && std::string_view(header, got) == kVrfHeader;

    try {
        if (NewFormat) {
            ReadNewFormat(input, turn);
        } else {
            input.Rewind();
            ReadOldFormat(input, turn);
        }
    } catch (const EReadError& e) {
        // Not a verification file, a damaged one, or a read error: the entries read so far
        // stay.
        return TStatus::Error(std::string(kFileReadError) + fileName + std::string(kCrLf) +
                              e.what());
    } catch (const EConvertError& e) {
        // A hash word that is not hexadecimal.
        return TStatus::Error(std::string(kFileReadError) + fileName + std::string(kCrLf) +
                              e.what());
    } catch (const std::bad_alloc&) {
        // More than the memory the process may have: the file is not read, as after a read
        // error, and the system's reason says why.
        return TStatus::Error(std::string(kFileReadError) + fileName + std::string(kCrLf) +
                              SystemErrorText(ENOMEM));
    }
    ListHashCalculated = true;
    return {};
}

void TVerItemList::ReadNewFormat(TFileInput& input, const std::function<void()>& turn) {
    std::string line;
    input.ReadLine(line, kMaxFieldLength); // the rest of the header line
    input.ReadLine(Version, kMaxFieldLength);
    // The one text that may be long; it is held at the size the file gives it.
    input.ReadLine(Description);
    input.ReadLine(line, kMaxFieldLength);
    CreationDate = HexStrToDate(line);
    input.ReadLine(line, kMaxFieldLength);
    // The entries grow with what the file holds: its count is a claim that only the entries
    // read bear out, so no room is taken for it in advance.
    const int32_t count = ParseInt(line).value_or(0);
    // Reused from entry to entry: only the name is kept.
    std::string calculated;
    std::string hash;
    for (int32_t i = 0; i < count; ++i) {
        if (turn) {
            turn();
        }
        auto item = std::make_unique<TVerItem>();
        // Lines past the end would read as empty, but an entry the file does not hold is
        // a damaged file, and a huge count must not fill the memory with empty entries.
        if (!input.ReadLine(item->FileName, kMaxFieldLength) ||
            !input.ReadLine(calculated, kMaxFieldLength) ||
            !input.ReadLine(hash, kMaxFieldLength)) {
            throw EReadError(Format(kTruncated.data(), i, count));
        }
        item->Calculated = ParseInt(calculated) == 1;
        ParseHashLine(hash, item->Hash);
        AddItem(std::move(item));
    }
    input.ReadLine(line, kMaxFieldLength);
    ParseHashLine(line, ListHash);
}

void TVerItemList::ReadOldFormat(TFileInput& input, const std::function<void()>& turn) {
    TTagReader reader(input);
    Description = reader.ReadText();
    CreationDate = reader.ReadDate();
    const int32_t count = reader.ReadInteger();
    for (int32_t i = 0; i < count; ++i) {
        if (turn) {
            turn();
        }
        auto item = std::make_unique<TVerItem>();
        item->ReadFromReader(reader);
        AddItem(std::move(item));
    }
    THashValue hash{};
    for (uint8_t& byte : hash) {
        byte = static_cast<uint8_t>(reader.ReadChar());
    }
    ListHash = hash;
}

TStatus TVerItemList::WriteNewFormat(const std::string& fileName,
                                     const std::function<void()>& turn) {
    TFd fd = OpenForWriting(fileName);
    try {
        TFileOutput out(fd.Get());
        WriteListLines(*this, out, turn);
        out.Flush();
    } catch (const EWriteError& e) {
        return TStatus::Error(WriteErrorText(fileName, e.what()));
    }
    if (!fd.Close()) {
        return TStatus::Error(WriteErrorText(fileName, SystemErrorText(errno)));
    }
    return {};
}

TStatus TVerItemList::AppendListHash(const std::string& fileName) {
    if (fileName.find('\0') != std::string::npos) {
        return TStatus::Error(WriteErrorText(fileName, SystemErrorText(EINVAL)));
    }
    if (!AppendLine(fileName, HashLine(ListHash))) {
        return TStatus::Error(WriteErrorText(fileName, SystemErrorText(errno)));
    }
    return {};
}

// The old format's values up to the list hash: description, date, count and the entries.
void TVerItemList::WriteOldFormatValues(TFileOutput& out) const {
    TTagWriter writer(out);
    writer.WriteText(Description);
    writer.WriteDate(CreationDate);
    writer.WriteInteger(Count());
    for (int i = 0; i < Count(); ++i) {
        Items(i).WriteToWriter(writer);
    }
}

void TVerItemList::WriteHashedPart(TFileOutput& out, const std::function<void()>& turn) const {
    if (NewFormat) {
        WriteListLines(*this, out, turn);
    } else {
        WriteOldFormatValues(out);
    }
}

// A file that cannot be created fails with its reason like a write that fails.
TStatus TVerItemList::WriteOldFormat(const std::string& fileName) {
    try {
        TFd fd = OpenForWriting(fileName);
        TFileOutput out(fd.Get());
        WriteOldFormatValues(out);
        out.Flush();
        if (!fd.Close()) {
            throw EWriteError(SystemErrorText(errno));
        }
    } catch (const EWriteError& e) {
        return TStatus::Error(WriteErrorText(fileName, e.what()));
    } catch (const EFileError& e) {
        return TStatus::Error(WriteErrorText(fileName, e.what()));
    }
    return {};
}

void SetSaveStepHook(std::function<void(const char* step)> hook) {
    saveStepHook() = std::move(hook);
}

TStatus TVerItemList::Write(const std::string& fileName, const std::function<void()>& turn) {
    CreationDate = Now();
    // The new file is completed beside the target and then renamed over it, so the old
    // file stays as it was until the new one is whole, and after any failure.
    // The target is decided once: its folder stays open and every later step goes through it,
    // so that a name swapped meanwhile cannot send the new file elsewhere.
    const TFolderEntry target = SaveTarget(fileName);
    TScratchFile scratch(target);
    if (scratch.Error() != 0) {
        throw EFileError(std::string(kCannotCreateFile) + fileName + ": " +
                         SystemErrorText(scratch.Error()));
    }
    SaveStep("created");
    try {
        TFileOutput out(scratch.Fd());
        out.StartHash();
        WriteListLines(*this, out, turn);
        // The list's own hash covers the bytes written so far, hashed as they went out.
        if (!out.EndHash(ListHash)) {
            return TStatus::Error(WriteErrorText(fileName, kMsgListHashError));
        }
        out.WriteLine(HashLine(ListHash));
        out.Flush();
    } catch (const EWriteError& e) {
        return TStatus::Error(WriteErrorText(fileName, e.what()));
    }
    SaveStep("written");
    scratch.TakeOverMode();
    SaveStep("before rename");
    if (!scratch.Commit()) {
        return TStatus::Error(WriteErrorText(fileName, SystemErrorText(errno)));
    }
    ListHashCalculated = true;
    return {};
}
