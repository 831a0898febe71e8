#include "ui/main/progress.h"

#include "ui/main/mainform.h"

#include <QProgressBar>

namespace {

std::chrono::nanoseconds& progressInterval() {
    // About the refresh period of a screen: faster updates could not be seen anyway.
    static std::chrono::nanoseconds interval = std::chrono::milliseconds(15);
    return interval;
}

} // namespace

void SetProgressInterval(std::chrono::nanoseconds interval) {
    progressInterval() = interval;
}

std::chrono::nanoseconds ProgressInterval() {
    return progressInterval();
}

std::string FormatText(const std::string& format, int a, int b, const std::string& s) {
    // The values are put in as they are: a name holding "%" stays as it is.
    std::string text;
    int numbers = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 'd') {
                text += std::to_string(numbers++ == 0 ? a : b);
                ++i;
                continue;
            }
            if (format[i + 1] == 's') {
                text += s;
                ++i;
                continue;
            }
        }
        text += format[i];
    }
    return text;
}

TProgressDisplay::TProgressDisplay(TMainForm& form, std::string format, int total)
    : Form(form), Format(std::move(format)), Total(total) {}

void TProgressDisplay::Step(int k, const std::string& name) {
    StepNo = k;
    Name = &name;
    TextPending = true;
}

void TProgressDisplay::Position(int position) {
    Pos = position;
    PosPending = true;
    // Events run only between two entries, so this is the moment the window can next show
    // anything: the text and the position of the step just done are both current here.
    FlushIfDue();
}

void TProgressDisplay::FlushIfDue() {
    if (std::chrono::steady_clock::now() - LastShown >= progressInterval())
        Flush();
}

void TProgressDisplay::Flush() {
    if (TextPending && Name != nullptr)
        Form.SetStatusText(FormatText(Format, StepNo, Total, *Name));
    if (PosPending)
        Form.Gauge->setValue(Pos);
    TextPending = false;
    PosPending = false;
    LastShown = std::chrono::steady_clock::now();
}
