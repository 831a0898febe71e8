#include "core/report.h"

#include "util/ansi.h"
#include "util/cp1251.h"
#include "util/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace {

// The report's fixed texts.
struct TReportTexts {
    std::string Title = Ansi("     КОНТРОЛЬ ЦЕЛОСТНОСТИ ФАЙЛОВ");
    std::string VrfName = Ansi("     Имя файла верификации: ");
    std::string Description = Ansi("Описание:");
    std::string CreationDate = Ansi("Дата и время создания:");
    std::string FileCount = Ansi("Число контролируемых файлов:");
    std::string ListHash = Ansi("Значение хэш-функции на список верификации:");
    std::string NotCalculated = Ansi("Не рассчитано");
    std::string FileList = Ansi("Список контролируемых файлов:");
    std::string ItemName = Ansi("Имя = ");
    std::string ItemHash = Ansi("Хэш =");
    // The entry's own wording differs from the list's ("Не рассчитано") and is kept so.
    std::string ItemNotCalculated = Ansi("Хэш = Не расчитан");
    std::string CannotWrite = Ansi("Не удается записать файл ");
};

const TReportTexts& Texts() {
    static const TReportTexts texts;
    return texts;
}

// The name part of a path: the text after its last "/".
std::string ExtractFileName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void AddHeader(const TVerItemList& list, const std::string& vrfFileName, TReport& report) {
    const TReportTexts& t = Texts();
    report.SetSize(TReport::kTitleSize);
    report.AddLine(t.Title);
    report.AddLine(t.VrfName + ExtractFileName(vrfFileName));
    report.SetSize(TReport::kBodySize);
    report.AddHeading(t.Description);
    report.AddLine(list.Description);
    report.AddHeading(t.CreationDate);
    report.AddLine(DateTimeToStr(list.CreationDate));
    report.AddHeading(t.FileCount);
    report.AddLine(std::to_string(list.Count()));
    report.AddHeading(t.ListHash);
    if (list.ListHashCalculated) {
        report.AddHash(list.ListHash);
    } else {
        report.AddLine(t.NotCalculated);
    }
    report.AddHeading(t.FileList);
}

void AddItemBlock(const TVerItem& item, TReport& report) {
    const TReportTexts& t = Texts();
    report.AddLine(t.ItemName + item.FileName);
    if (item.Calculated) {
        report.AddLine(t.ItemHash);
        report.AddHash(item.Hash);
    } else {
        report.AddLine(t.ItemNotCalculated);
    }
    report.AddLine({});
}

} // namespace

void TReport::AddLine(std::string text) {
    Lines.push_back({std::move(text), false, CurrentSize});
}

void TReport::AddHeading(const std::string& text) {
    AddLine({});
    Lines.push_back({text, true, CurrentSize});
    AddLine({});
}

void TReport::AddHash(const THashValue& hash) {
    const std::string text = HashToStr(hash);
    const size_t lineBreak = text.find("\r\n");
    AddLine(text.substr(0, lineBreak));
    AddLine(text.substr(lineBreak + 2));
}

bool BuildReport(const TVerItemList& list, const std::string& vrfFileName, TReport& report,
                 const TReportProgress& progress) {
    report.Clear();
    AddHeader(list, vrfFileName, report);
    const int count = list.Count();
    for (int i = 0; i < count; ++i) {
        if (progress && !progress(i + 1, count)) {
            return false;
        }
        AddItemBlock(list.Items(i), report);
    }
    return true;
}

std::string ReportText(const TReport& report) {
    std::string text;
    for (const TReportLine& line : report.Lines) {
        text += line.Text;
        text += "\r\n";
    }
    return text;
}

void SaveReport(const TReport& report, const std::string& fileName) {
    const std::string path = Cp1251ToUtf8(fileName);
    // Non-blocking open: a FIFO without a reader fails at once instead of hanging.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        throw EFileError(Texts().CannotWrite + fileName + ": " + SystemErrorText(errno));
    }
    const bool written = WriteAll(fd, ReportText(report));
    const int writeError = errno;
    // A failed close can mean the data never reached the file (say, on a full network disk).
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        throw EFileError(Texts().CannotWrite + fileName + ": " +
                         SystemErrorText(written ? errno : writeError));
    }
}
