#pragma once
// The list the screenshot tools show: `files` report files of a small data directory, listed
// relative to it, calculated and saved as daily.vrf; the run options then open it at start.
#include "core/verlist.h"
#include "tests/util/run_list.h"
#include "tests/util/temp_dir.h"
#include "util/ansi.h"
#include "util/runoptions.h"

#include <memory>
#include <string>

inline void OpenReportList(const TempDir& dir, int files, TRunOptions& options) {
    MakeDir(dir / "data");
    TVerItemList list(options.ProgramDir);
    list.BaseDir = dir / "data";
    list.Description = Ansi("Ежедневная проверка каталога данных");
    for (int i = 1; i <= files; ++i) {
        const std::string name = "report-" + std::to_string(1000 + i) + ".csv";
        MakeFile(dir / ("data/" + name), "row;" + std::to_string(i) + "\n");
        auto item = std::make_unique<TVerItem>();
        item->FileName = "./" + name;
        list.AddItem(std::move(item));
    }
    CalcWholeList(list);
    const std::string vrf = dir / "daily.vrf";
    (void)list.Write(vrf);
    options.CheckFileOption = vrf;
    options.BaseDirOption = dir / "data";
}
