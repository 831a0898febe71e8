#include "core/hashvalue.h"

#include "hash/hash.h"
#include "util/cp1251.h"
#include "util/text.h"

#include <optional>
#include <sys/stat.h>

namespace {

constexpr std::string_view kHashDelimiters = " \r\n";
constexpr size_t kMaxWordInMessage = 40;

// The file-system (UTF-8) name of a CP1251 path; none when the path cannot name a file:
// an embedded zero byte would silently cut it short and so name another file.
std::optional<std::string> SystemPath(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return Cp1251ToUtf8(path);
}

bool IsHiddenName(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return nameStart < path.size() && path[nameStart] == '.';
}

[[noreturn]] void ThrowNotHex(const std::string& word) {
    std::string shown =
        word.size() > kMaxWordInMessage ? word.substr(0, kMaxWordInMessage) + "..." : word;
    // "Неверное шестнадцатеричное число в значении Хэш-функции: "
    throw EConvertError("\xCD\xE5\xE2\xE5\xF0\xED\xEE\xE5 "
                        "\xF8\xE5\xF1\xF2\xED\xE0\xE4\xF6\xE0\xF2\xE5\xF0\xE8\xF7\xED\xEE\xE5 "
                        "\xF7\xE8\xF1\xEB\xEE \xE2 \xE7\xED\xE0\xF7\xE5\xED\xE8\xE8 "
                        "\xD5\xFD\xF8-\xF4\xF3\xED\xEA\xF6\xE8\xE8: '" +
                        shown + "'");
}

// The low 8 bits of a hexadecimal word of any length; only its last two digits count,
// so a long word cannot overflow.
uint8_t ParseHexByte(const std::string& word) {
    unsigned value = 0;
    for (char c : word) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            ThrowNotHex(word);
        }
        value = ((value << 4) | static_cast<unsigned>(digit)) & 0xFFu;
    }
    return static_cast<uint8_t>(value);
}

} // namespace

TFileProbe ProbeFile(const std::string& path) {
    const std::optional<std::string> systemPath = SystemPath(path);
    struct stat st {};
    if (!systemPath || stat(systemPath->c_str(), &st) != 0) {
        return {};
    }
    TFileProbe probe;
    probe.Exists = !S_ISDIR(st.st_mode);
    if (S_ISREG(st.st_mode) && !IsHiddenName(path)) {
        probe.SizeOf = static_cast<int64_t>(st.st_size);
    }
    return probe;
}

int64_t FileSizeOf(const std::string& path) {
    return ProbeFile(path).SizeOf;
}

bool CalcFileHash(const std::string& path, THashValue& hash) {
    return CalcFileHashOfSize(path, FileSizeOf(path), hash);
}

namespace {

int ReportToProgress(void* context, uint64_t bytesDone) {
    return static_cast<THashProgress*>(context)->Report(bytesDone) ? 1 : 0;
}

class TNoProgress final : public THashProgress {
  public:
    bool Report(uint64_t) override { return false; }
};

// The hash of a file whose FileSizeOf is known: the fixed value for an empty file, else the
// library's.
int16_t HashOfSize(const std::string& path, int64_t sizeOf, THashValue& hash,
                   THashProgress& progress) {
    if (sizeOf == 0) {
        hash.fill(0xFF);
        return HASH_OK;
    }
    const std::optional<std::string> systemPath = SystemPath(path);
    if (!systemPath) {
        return HASH_ERR_OPEN;
    }
    THashValue buffer{};
    const int16_t result =
        HashFileProgress(systemPath->c_str(), buffer.data(), &ReportToProgress, &progress);
    if (result == HASH_OK) {
        hash = buffer;
    }
    return result;
}

} // namespace

bool CalcFileHashOfSize(const std::string& path, int64_t sizeOf, THashValue& hash) {
    TNoProgress progress;
    return HashOfSize(path, sizeOf, hash, progress) == HASH_OK;
}

TFileResult HashFileOf(const std::string& path, THashProgress& progress) {
    const TFileProbe probe = ProbeFile(path);
    if (!probe.Exists) {
        return {TFileResult::TOutcome::NotFound, {}};
    }
    progress.Start(probe.SizeOf);
    TFileResult result;
    switch (HashOfSize(path, probe.SizeOf, result.Hash, progress)) {
    case HASH_OK:
        result.Outcome = TFileResult::TOutcome::Hashed;
        break;
    case HASH_STOPPED:
        result.Outcome = TFileResult::TOutcome::Stopped;
        break;
    default:
        result.Outcome = TFileResult::TOutcome::Failed;
        break;
    }
    return result;
}

TFileResult HashFileOf(const std::string& path) {
    TNoProgress progress;
    return HashFileOf(path, progress);
}

void ClearHash(THashValue& hash) {
    hash.fill(0);
}

bool SameHash(const THashValue& a, const THashValue& b) {
    return a == b;
}

std::string HashToStr(const THashValue& hash) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(98);
    for (size_t i = 0; i < hash.size(); ++i) {
        if (i == 16) {
            text += "\r\n";
        }
        text += kDigits[hash[i] >> 4];
        text += kDigits[hash[i] & 0x0F];
        text += ' ';
    }
    return text;
}

void StrToHash(const std::string& text, THashValue& hash) {
    ClearHash(hash);
    if (WordCount(text, kHashDelimiters) != static_cast<int>(hash.size())) {
        return;
    }
    THashValue parsed{};
    for (size_t i = 0; i < parsed.size(); ++i) {
        parsed[i] = ParseHexByte(ExtractWord(static_cast<int>(i) + 1, text, kHashDelimiters));
    }
    hash = parsed;
}
