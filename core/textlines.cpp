#include "core/textlines.h"

#include "core/vrffile.h"
#include "util/ansi.h"
#include "util/cp1251.h"
#include "util/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kChunk = 256 * 1024;

// Owns a file descriptor.
class TDescriptor {
  public:
    explicit TDescriptor(int fd) : Fd(fd) {}
    ~TDescriptor() {
        if (Fd >= 0) {
            ::close(Fd);
        }
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return Fd; }
    // Closes now, so that a failed close (data not on disk) can be reported; errno says why.
    bool Close() {
        const int fd = Fd;
        Fd = -1;
        return ::close(fd) == 0;
    }

  private:
    int Fd;
};

[[noreturn]] void ThrowReadError(const std::string& fileName, const std::string& reason) {
    throw EFileError(Ansi("Ошибка чтения из файла ") + fileName + ": " + reason);
}

[[noreturn]] void ThrowWriteError(const std::string& fileName, int error) {
    throw EFileError(Ansi("Ошибка записи в файл ") + fileName + ": " + SystemErrorText(error));
}

void WriteOrThrow(int fd, std::string_view data, const std::string& fileName) {
    if (!WriteAll(fd, data)) {
        ThrowWriteError(fileName, errno);
    }
}

} // namespace

std::vector<std::string> SplitTextLines(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') {
            ++start;
        }
    }
    return lines;
}

std::vector<std::string> ReadTextLines(const std::string& fileName) {
    // Non-blocking, so that a FIFO without a writer cannot hold the program.
    TDescriptor fd(::open(Cp1251ToUtf8(fileName).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) {
        throw EFileError(Ansi("Не удается открыть файл ") + fileName + ": " +
                         SystemErrorText(errno));
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        ThrowReadError(fileName, SystemErrorText(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        ThrowReadError(fileName, Ansi("Не является обычным файлом"));
    }
    std::string text;
    std::string chunk(kChunk, '\0');
    for (;;) {
        const ssize_t got = ::read(fd.Get(), chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowReadError(fileName, SystemErrorText(errno));
        }
        if (got == 0) {
            break;
        }
        text.append(chunk, 0, static_cast<size_t>(got));
    }
    return SplitTextLines(text);
}

void WriteTextLines(const std::string& fileName, int count,
                    const std::function<const std::string&(int)>& lineAt) {
    TDescriptor fd(::open(Cp1251ToUtf8(fileName).c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666));
    if (fd.Get() < 0) {
        throw EFileError(Ansi("Не удается создать файл ") + fileName + ": " +
                         SystemErrorText(errno));
    }
    std::string buffer;
    for (int i = 0; i < count; ++i) {
        buffer += lineAt(i);
        buffer += "\r\n";
        if (buffer.size() >= kChunk) {
            WriteOrThrow(fd.Get(), buffer, fileName);
            buffer.clear();
        }
    }
    WriteOrThrow(fd.Get(), buffer, fileName);
    if (!fd.Close()) {
        ThrowWriteError(fileName, errno);
    }
}
