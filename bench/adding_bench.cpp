// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Times the main window's Add command on directory trees of two sizes and its Delete command on
// selections of two sizes, with the window shown (offscreen unless a display is set), and prints
// the best of a few runs and the ratio of the larger size to the smaller. Twice the files should
// take about twice as long; a ratio above kMaxRatio points to work that grows faster than the
// count. Exit code 1 when one does.
//   bench_adding [small count [add|delete]]
// The large count is twice the small one (default 50000); without a command word both run.
#include "tests/ui/mainform_access.h"
#include "ui/dialogs/addform.h"
#include "ui/dialogs/hooks.h"
#include "ui/dialogs/msgform.h"
#include "ui/main/filedialogs.h"
#include "ui/main/filelistmodel.h"
#include "ui/main/mainform.h"
#include "util/runoptions.h"

#include <QAction>
#include <QApplication>
#include <QItemSelection>
#include <QListView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kMaxRatio = 2.3;
constexpr int kFilesPerDirectory = 1000;
constexpr int kRuns = 3;

// A scratch directory, removed with its contents.
class TScratchDir {
  public:
    TScratchDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/quelt-bench-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        Path = pattern;
    }
    ~TScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;
    std::string Path;
};

// A tree of `count` empty files, kFilesPerDirectory to a subdirectory.
void MakeTree(const std::string& root, int count) {
    std::filesystem::create_directories(root);
    for (int i = 0; i < count; ++i) {
        const std::string dir = root + "/d" + std::to_string(i / kFilesPerDirectory);
        if (i % kFilesPerDirectory == 0)
            std::filesystem::create_directory(dir);
        const std::string file = dir + "/f" + std::to_string(i) + ".dat";
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot create " + file);
        ::close(fd);
    }
}

double Ms(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

void Require(bool ok, const std::string& what) {
    if (!ok)
        throw std::runtime_error(what + " failed");
}

// Runs the window's command of this action name.
void Run(TMainForm& window, const char* action) {
    window.findChild<QAction*>(action)->trigger();
}

// A fresh window with a new, empty list, shown.
void NewList(TMainForm& window) {
    Access(window).Document().Modified = false;
    Run(window, "CreateAction");
    QApplication::processEvents();
}

// The Add command collecting the whole tree by "*.*" with subdirectories.
double AddTree(TMainForm& window, const std::string& root, int expected) {
    NewList(window);
    SetAddFormHook([](TAddForm& form) {
        form.Load({true, false, true, "*.*", ""});
        return int(QDialog::Accepted);
    });
    SetFileDialogHook(
        [&](const TFileDialogRequest&) { return QStringList{QString::fromStdString(root)}; });
    const double ms = Ms([&] { Run(window, "AddFileAction"); });
    Require(Access(window).Document().List().Count() == expected,
            "adding " + std::to_string(expected));
    Require(Access(window).ListModel().rowCount() == expected, "rows after adding");
    return ms;
}

// The Delete command on every other row of a list of `count` entries.
double DeleteEveryOther(TMainForm& window, int count) {
    NewList(window);
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<TVerItem>();
        item->FileName = "/d/f" + std::to_string(i);
        Access(window).ListModel().AppendItem(std::move(item));
    }
    Access(window).UpdateCounters();
    QItemSelection selection;
    for (int i = 0; i < count; i += 2)
        selection.select(Access(window).ListModel().index(i), Access(window).ListModel().index(i));
    QItemSelectionModel* selectionModel = window.findChild<QListView*>("ListLB")->selectionModel();
    selectionModel->select(selection, QItemSelectionModel::Select);
    selectionModel->setCurrentIndex(Access(window).ListModel().index(count / 2),
                                    QItemSelectionModel::NoUpdate);
    SetMsgAnswerHook([](TMsgForm&) { return int(mrYes); });
    const double ms = Ms([&] { Run(window, "DeleteFileAction"); });
    Require(Access(window).Document().List().Count() == count / 2,
            "deleting " + std::to_string(count / 2));
    Require(Access(window).ListModel().rowCount() == count / 2, "rows after deleting");
    return ms;
}

double Best(const std::function<double()>& run) {
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i)
        best = std::min(best, run());
    return best;
}

bool Report(const char* what, int small, double smallMs, int large, double largeMs) {
    const double ratio = largeMs / smallMs;
    std::printf("%-34s %7d: %9.1f ms   %7d: %9.1f ms   ratio %.2f%s\n", what, small, smallMs, large,
                largeMs, ratio, ratio > kMaxRatio ? "   TOO HIGH" : "");
    return ratio <= kMaxRatio;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int small = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int large = 2 * small;
    const std::string only = argc > 2 ? argv[2] : "";
    try {
        TScratchDir scratch;
        const TRunOptions options{.ProgramDir = scratch.Path + "/"};
        InstallMessageHooks(DialogSettingsFrom(options));
        SetProcessEventsHook([] { QCoreApplication::processEvents(); });
        TMainForm window(options);
        window.show();
        QApplication::processEvents();

        bool ok = true;
        if (only != "delete") {
            MakeTree(scratch.Path + "/small", small);
            MakeTree(scratch.Path + "/large", large);
            const double addSmall =
                Best([&] { return AddTree(window, scratch.Path + "/small", small); });
            const double addLarge =
                Best([&] { return AddTree(window, scratch.Path + "/large", large); });
            ok = Report("Add: directory tree of files", small, addSmall, large, addLarge) && ok;
        }
        if (only != "add") {
            const double delSmall = Best([&] { return DeleteEveryOther(window, small); });
            const double delLarge = Best([&] { return DeleteEveryOther(window, large); });
            ok = Report("Delete: every other row selected", small, delSmall, large, delLarge) && ok;
        }
        Access(window).Document().Modified = false;
        return ok ? 0 : 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_adding: %s\n", failure.what());
        return 2;
    }
}
