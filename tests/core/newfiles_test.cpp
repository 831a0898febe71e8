// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// New files beside the listed ones: which files count, how they are named, turns and stops.
#include "core/newfiles.h"

#include "tests/util/ansi.h"
#include "tests/util/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Records the folders read; asks to stop at turn `StopAtTurn` (from 1; 0 never).
class TRecorder : public TNewFilesObserver {
  public:
    void Turn() override { ++Turns; }
    bool StopRequested() override { return StopAtTurn != 0 && Turns >= StopAtTurn; }
    void FolderStarting(int ordinal, int folders, const std::string& path) override {
        EXPECT_EQ(ordinal, static_cast<int>(Folders.size()));
        EXPECT_GT(folders, ordinal);
        Folders.push_back(path);
        TurnsAtFolder.push_back(Turns);
    }

    int StopAtTurn = 0;
    int Turns = 0;
    Names Folders;
    std::vector<int> TurnsAtFolder;
};

class NewFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDir(dir_ / "base");
        list_.BaseDir = dir_ / "base";
    }

    // Makes each file (paths relative to the temporary directory) with its folders.
    void Make(const Names& files) {
        for (const std::string& file : files) {
            for (size_t slash = file.find('/'); slash != std::string::npos;
                 slash = file.find('/', slash + 1)) {
                if (!std::filesystem::exists(dir_ / file.substr(0, slash))) {
                    MakeDir(dir_ / file.substr(0, slash));
                }
            }
            MakeFile(dir_ / file);
        }
    }

    // Entries as CP1251 texts; "@" stands for the temporary directory.
    void List(const Names& names) {
        for (const std::string& name : names) {
            auto item = std::make_unique<TVerItem>();
            item->FileName = Ansi(name.starts_with('@') ? dir_.path() + name.substr(1) : name);
            list_.AddItem(std::move(item));
        }
    }

    TempDir dir_;
    TVerItemList list_{"/"};
};

TEST_F(NewFilesTest, FilesBesideListedOnesNamedAsTheirFolderIsListed) {
    Make({"base/a.txt", "base/b.txt", "base/Список.txt", "base/new.txt", "base/Новый.txt",
          "base/.hidden", "base/sub/deeper.txt", "base/list.vrf", "base/quelt.log",
          "base/rel/r1.txt", "base/rel/r2.txt", "base/mixed/m1.txt", "base/mixed/m2.txt",
          "base/mixed/m3.txt", "abs/c.txt", "abs/d.txt", "abs/e.txt"});
    MakeSymlink("a.txt", dir_ / "base/link.txt");
    MakeSymlink("gone.txt", dir_ / "base/dangling.txt");
    MakeFifo(dir_ / "base/pipe");
    MakeSymlink(dir_ / "abs", dir_ / "alias");
    MakeFile(dir_ / "base/日本.txt");
    List({
        "./a.txt",             // the base folder: its first entry is relative
        "@/base/b.txt",        // the same folder named absolutely
        "./Список.txt",        // a name beyond ASCII
        "./rel/./r1.txt",      // "." segments name the folder "rel"
        "@/base/mixed/m1.txt", // absolute first: the folder's new files are absolute
        "./mixed/m2.txt", "@/abs/c.txt",
        "@/alias/d.txt", // the folder abs through a link: one folder, read once
        "@/abs/c.txt",   // named twice
        "@/gone/g.txt",  // a folder that no longer exists
        "",              // names no file
    });
    TRecorder recorder;
    const TNewFilesResult result = FindNewFiles(
        list_, {Ansi(dir_ / "base/list.vrf"), Ansi(dir_.path() + "/base//./quelt.log")}, recorder);

    const std::string base = Ansi(dir_ / "base");
    const std::string abs = Ansi(dir_ / "abs");
    Names paths;
    Names listNames;
    for (const TNewFile& file : result.Files) {
        paths.push_back(file.Path);
        listNames.push_back(file.ListName + " " + std::string(NewFileKindKeyword(file.Kind)) +
                            (file.Addable ? "+" : ""));
    }
    // Hidden names, links, pipes and subfolders are new too; "+" marks what may be added.
    EXPECT_EQ(listNames, (Names{"./.hidden file+", "./dangling.txt link", "./link.txt link+",
                                "./new.txt file+", "./pipe fifo", "./rel/r2.txt file+",
                                "./sub folder", "./sub/deeper.txt file+", Ansi("./Новый.txt file+"),
                                abs + "/e.txt file+", base + "/mixed/m3.txt file+"}));
    EXPECT_EQ(paths, (Names{base + "/.hidden", base + "/dangling.txt", base + "/link.txt",
                            base + "/new.txt", base + "/pipe", base + "/rel/r2.txt", base + "/sub",
                            base + "/sub/deeper.txt", base + Ansi("/Новый.txt"), abs + "/e.txt",
                            base + "/mixed/m3.txt"}));
    EXPECT_EQ(result.Unrepresentable, std::vector{TSysPath::FromSystem(dir_ / "base/日本.txt")});
    EXPECT_FALSE(result.Stopped);
    EXPECT_EQ(recorder.Folders, (Names{base, base + "/rel", base + "/mixed", abs}));
}

// Below a watched folder every folder is read through its parent's descriptor: a new one is
// reported with all it holds, links are never entered, a watched subfolder is read on its own,
// and one on the way to a listed or excluded file is read without being new itself. Depth is
// bounded: a deeper folder is reported unchecked.
TEST_F(NewFilesTest, SubfoldersAreSearchedWholeWithoutFollowingLinks) {
    Make({"base/a.txt", "base/drop/x/y/z.txt", "base/drop/.h/secret", "outside/o.txt",
          "base/way/extra.txt", "base/way/inner/i.txt", "base/way/inner/i2.txt",
          "base/logs/quelt.log", "base/logs/other.txt", "base/empty/.keep"});
    MakeSymlink(dir_ / "outside", dir_ / "base/drop/tolink");
    MakeSocket(dir_ / "base/sock");
    MakeSymlink(dir_ / "outside", dir_ / "base/way/lnk"); // on the way to a listed file
    std::string chain = "base/chain";
    for (int level = 0; level <= NewFilesMaxDepth(); ++level) {
        MakeDir(dir_ / chain);
        chain += "/c";
    }
    List({"./a.txt", "./way/inner/i.txt", "./way/lnk/o.txt"});
    TRecorder recorder;
    const TNewFilesResult result =
        FindNewFiles(list_, {Ansi(dir_ / "base/logs/quelt.log")}, recorder);

    Names found;
    for (const TNewFile& file : result.Files)
        if (!file.ListName.starts_with("./chain"))
            found.push_back(file.ListName + " " + std::string(NewFileKindKeyword(file.Kind)));
    EXPECT_EQ(found, (Names{"./drop folder", "./drop/.h folder", "./drop/.h/secret file",
                            "./drop/tolink link", "./drop/x folder", "./drop/x/y folder",
                            "./drop/x/y/z.txt file", "./empty folder", "./empty/.keep file",
                            "./logs/other.txt file", "./sock socket", "./way/extra.txt file",
                            "./way/inner/i2.txt file"}));
    // The chain's folders down to the limit are new; the one past it is not entered.
    const auto chained =
        std::count_if(result.Files.begin(), result.Files.end(),
                      [](const TNewFile& file) { return file.ListName.starts_with("./chain"); });
    EXPECT_EQ(chained, NewFilesMaxDepth() + 1);
    ASSERT_EQ(result.Unchecked.size(), 1u);
    EXPECT_EQ(result.Unchecked[0].Path, Ansi(dir_ / chain.substr(0, chain.size() - 2)));
    EXPECT_EQ(result.Unchecked[0].Reason, Ansi("вложенность глубже 128 уровней"));
    EXPECT_EQ(recorder.Folders, (Names{Ansi(dir_ / "base"), Ansi(dir_ / "base/way/inner"),
                                       Ansi(dir_ / "base/way/lnk")}));
}

TEST_F(NewFilesTest, RootAsBaseDirectoryGivesTheAddingCommandsNames) {
    Make({"base/a.txt", "base/new.txt"});
    list_.BaseDir = "/";
    List({"." + dir_.path().substr(1) + "/base/a.txt"});
    TRecorder recorder;
    const TNewFilesResult result = FindNewFiles(list_, {}, recorder);
    ASSERT_EQ(result.Files.size(), 1u);
    EXPECT_EQ(result.Files[0].Path, dir_ / "base/new.txt");
    EXPECT_EQ(result.Files[0].ListName, "." + dir_.path().substr(1) + "/base/new.txt");
}

TEST_F(NewFilesTest, StopEndsTheSearchBeforeAndInsideAFolder) {
    const int files = 2 * NewFilesTurnEvery();
    for (int i = 0; i < files; ++i) {
        MakeFile(dir_ / ("base/f" + std::to_string(i)));
    }
    List({"./f0"});

    TRecorder unstopped;
    const TNewFilesResult all = FindNewFiles(list_, {}, unstopped);
    EXPECT_FALSE(all.Stopped);
    EXPECT_EQ(all.Files.size(), static_cast<size_t>(files - 1));
    ASSERT_EQ(unstopped.TurnsAtFolder.size(), 1u);
    // The folder's turn, then at least one per NewFilesTurnEvery() entries inside it.
    EXPECT_GE(unstopped.Turns, unstopped.TurnsAtFolder[0] + 2);

    for (const int stopAt : {1, unstopped.TurnsAtFolder[0] + 2}) {
        TRecorder recorder;
        recorder.StopAtTurn = stopAt;
        const TNewFilesResult stopped = FindNewFiles(list_, {}, recorder);
        EXPECT_TRUE(stopped.Stopped) << stopAt;
        EXPECT_LT(stopped.Files.size(), all.Files.size()) << stopAt;
        EXPECT_EQ(recorder.Turns, stopAt); // nothing more after the stop was asked
    }
}

} // namespace
