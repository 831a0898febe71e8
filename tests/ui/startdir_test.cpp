// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Open and Save as start in the folder of a list named on the command line relative to the
// working directory, not in the program's folder.
#include "app/cmdline.h"
#include "core/verlist.h"
#include "tests/ui/mainwindow_fixture.h"
#include "tests/util/run_list.h"
#include "util/runoptions.h"

#include <gtest/gtest.h>

namespace {

class StartDirTest : public MainWindowTest {};

TEST_F(StartDirTest, OpenAndSaveAsStartInTheFolderOfAListNamedRelatively) {
    MakeDir(Dir / "work");
    MakeFile(Dir / "work/a.txt", "alpha");
    TVerItemList list(Dir.path() + "/");
    list.AddItem(Item(Dir / "work/a.txt"));
    CalcWholeList(list);
    ASSERT_TRUE(list.Write(Dir / "work/list.vrf"));

    const TCommandLine line =
        ParseCommandLine({"/flist.vrf"}, Options.ProgramDir, TWorkingDir{Dir / "work", {}});
    ASSERT_FALSE(line.Error);
    Form = std::make_unique<TMainForm>(line.Options);
    ASSERT_EQ(List().Count(), 1);

    Picks = {{}, {}}; // both dialogs cancelled
    Trigger("SaveAsAction");
    Trigger("OpenAction");
    ASSERT_EQ(Requests.size(), 2u);
    for (const TFileDialogRequest& request : Requests)
        EXPECT_EQ(request.StartDir.toStdString(), Dir / "work") << request.Title.toStdString();
}

} // namespace
