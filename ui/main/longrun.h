// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// One long command of the window (calculate, check, adding, report) from start to end: the
// work state, the hourglass, the progress bar and status text, the pacing of progress and
// events, and the way back to the ready state on every path, failures included.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class TMainForm;
enum class TWorkState;

// Painting the status line and the progress bar, and letting events run, for every entry
// would cost more than hashing a small file, so a run does both at most once per interval.
// Tests set 0 to see every turn.
void SetProgressInterval(std::chrono::nanoseconds interval);
std::chrono::nanoseconds ProgressInterval();

// printf-style formatting of CP1251 texts ("%d" and "%s" only).
std::string FormatText(std::string_view format, int a, int b, const std::string& s = {});

class TLongRun {
  public:
    // Switches the window to `state` (the running state unless told otherwise) and shows the
    // hourglass.
    explicit TLongRun(TMainForm& form, TWorkState state);
    // Ends the run if the command did not (a failure on the way).
    ~TLongRun();
    TLongRun(const TLongRun&) = delete;
    TLongRun& operator=(const TLongRun&) = delete;

    // Runs the command's body, then its completion with whether the body failed; a failure is
    // passed on after the completion, so that the window is whole again when it is shown.
    static void Guarded(const std::function<void()>& body,
                        const std::function<void(bool failed)>& completion);

    // The progress bar from 0 to `maximum`, at 0, shown.
    void ShowBar(int maximum);
    // The status text and bar position to show at the next turn that is due. The formatted
    // text is built only when it is shown; `format` must live until then, `name` is copied
    // (the entry may be gone by the time the turn is due).
    void SetStatus(std::string text);
    void SetStatus(std::string_view format, int a, int b, const std::string& name);
    void SetPosition(int position);
    // Rows processed by the run leave the selection at every turn that shows progress.
    void Deselect(int row);
    // A row whose result was applied is drawn again at the next turn that shows progress.
    void Redraw(int row);

    // When the interval is over: shows what is pending, then lets the window run its events.
    void Turn();
    // Shows what is pending now (before a dialog opens over the window, and at the end).
    void Show();
    // Hides the bar, returns the window to the ready state and restores the cursor. Later
    // calls do nothing.
    void End();

  private:
    void ApplyDeselection();
    bool StopAsked() const;

    TMainForm& Form;
    bool Ended = false;
    std::string Status;
    std::optional<std::string_view> Format;
    int A = 0;
    int B = 0;
    std::string Name; // its capacity is reused from one entry to the next
    bool StatusPending = false;
    int Position = 0;
    bool PositionPending = false;
    int FirstRow = -1; // processed rows not yet taken out of the selection
    int LastRow = -1;
    int FirstDone = -1; // rows with results not yet drawn again
    int LastDone = -1;
    std::chrono::steady_clock::time_point LastTurn{};
};
