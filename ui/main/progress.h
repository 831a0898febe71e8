#pragma once
// Progress of a long run in the status line and the progress bar.
#include <chrono>
#include <string>

class TMainForm;

// Painting the status line and the progress bar for every entry would cost more than
// hashing a small file, so a run shows its progress at most once per interval (and its
// last step always). Tests set 0 to see every step.
void SetProgressInterval(std::chrono::nanoseconds interval);
std::chrono::nanoseconds ProgressInterval();

// Collects the progress of one run and writes it to the window no more often than the
// interval allows. The text is only built when it is shown.
class TProgressDisplay {
  public:
    // `format` is a CP1251 text with "%d", "%d" and "%s": step, total and name.
    TProgressDisplay(TMainForm& form, std::string format, int total);
    ~TProgressDisplay() = default;
    TProgressDisplay(const TProgressDisplay&) = delete;
    TProgressDisplay& operator=(const TProgressDisplay&) = delete;

    // Step k of the total is about to run on the entry named `name` (kept by reference
    // until the next call or Flush).
    void Step(int k, const std::string& name);
    // The progress bar's position after a step; shows the step when the interval is over.
    void Position(int position);
    // Writes what is pending now; the window then shows the latest step.
    void Flush();

  private:
    void FlushIfDue();

    TMainForm& Form;
    std::string Format;
    int Total;
    int StepNo = 0;
    const std::string* Name = nullptr;
    int Pos = 0;
    bool TextPending = false;
    bool PosPending = false;
    std::chrono::steady_clock::time_point LastShown{};
};

// printf-style formatting of CP1251 texts ("%d" and "%s" only).
std::string FormatText(const std::string& format, int a, int b, const std::string& s = {});
