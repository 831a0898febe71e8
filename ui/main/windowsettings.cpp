// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "ui/main/windowsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <utility>
#include <vector>

namespace NWindowSettings {

namespace {

// How many lists keep their base directory; the least recently saved or set go first.
constexpr int kBaseDirCount = 200;
// An array's size is read from the file: one that claims more is not believed.
constexpr int kLongestArray = 1000;

// Each dialog has its own key under "Folders". Report, and any value outside the enum, leaves the
// switch and gets the report key, so every path returns a key.
const char* folderKey(TFolder dialog) {
    switch (dialog) {
    case TFolder::Open:
        return "Folders/Open";
    case TFolder::Save:
        return "Folders/Save";
    case TFolder::Add:
        return "Folders/Add";
    case TFolder::Import:
        return "Folders/Import";
    case TFolder::Report:
        break;
    }
    return "Folders/Report";
}

// An integer value, or nothing when the key is missing or holds something else.
std::optional<int> intValue(const QSettings& settings, const char* key) {
    bool ok = false;
    // The value is converted through its text, so "120" is read whether it was stored as a number
    // or as text. A missing key, an empty value or "12px" leaves ok false and gives nothing.
    const int value = settings.value(key).toString().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A string value; empty when the key is missing or holds a list or a structure.
QString stringValue(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    // A value that is not a plain string, such as a list, reads as empty rather than as a joined
    // or partial text.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QString existingDirectory(const QString& folder) {
    // An empty folder is returned as empty without asking the file system. A path that now names a
    // file or nothing at all also gives empty.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

// The name a list file is known by: its canonical path, so that a link or a ".." leads to
// the same list; a file that does not exist (yet) is known by its absolute path.
QString listKey(const QString& fileName) {
    const QFileInfo info(fileName);
    // canonicalFilePath is empty for a file that does not exist. Such a file falls back to its
    // cleaned absolute path: "lists/../a.vrf" in /home/u becomes "/home/u/a.vrf".
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The pairs of an array of two keys, as far as they are whole strings.
std::vector<std::pair<QString, QString>> readPairs(QSettings& settings, const char* array,
                                                   const char* first, const char* second) {
    std::vector<std::pair<QString, QString>> pairs;
    // The size comes from the file. A count of 5000 reads only the first 1000 entries, and a
    // negative count reads none.
    const int size = std::clamp(settings.beginReadArray(array), 0, kLongestArray);
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        QString a = stringValue(settings, first);
        QString b = stringValue(settings, second);
        // A pair missing either side, or holding a non-string, is skipped. The index still
        // advances, so later pairs are still read.
        if (!a.isEmpty() && !b.isEmpty())
            pairs.emplace_back(std::move(a), std::move(b));
    }
    settings.endArray();
    return pairs;
}

void writePairs(QSettings& settings, const char* array, const char* first, const char* second,
                const std::vector<std::pair<QString, QString>>& pairs) {
    // The old array is removed first, so that entries of a longer earlier array do not stay in the
    // file beyond the new size.
    settings.remove(array);
    settings.beginWriteArray(array, static_cast<int>(pairs.size()));
    for (size_t i = 0; i < pairs.size(); ++i) {
        settings.setArrayIndex(static_cast<int>(i));
        settings.setValue(first, pairs[i].first);
        settings.setValue(second, pairs[i].second);
    }
    settings.endArray();
}

QStringList readRecent(QSettings& settings) {
    QStringList lists;
    const int size = std::clamp(settings.beginReadArray("RecentLists"), 0, kLongestArray);
    // Empty and repeated names are skipped, and reading stops at kRecentCount names. A file
    // holding "a", "a", "b" yields ["a", "b"].
    for (int i = 0; i < size && lists.size() < kRecentCount; ++i) {
        settings.setArrayIndex(i);
        const QString name = stringValue(settings, "File");
        if (!name.isEmpty() && !lists.contains(name))
            lists << name;
    }
    settings.endArray();
    return lists;
}

void writeRecent(QSettings& settings, const QStringList& lists) {
    settings.remove("RecentLists");
    settings.beginWriteArray("RecentLists",
                             static_cast<int>(std::min<qsizetype>(lists.size(), kRecentCount)));
    for (qsizetype i = 0; i < lists.size() && i < kRecentCount; ++i) {
        settings.setArrayIndex(static_cast<int>(i));
        settings.setValue("File", lists[i]);
    }
    settings.endArray();
}

} // namespace

QString SettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/quelt/quelt.conf";
}

std::optional<TPlace> Place() {
    // Each call opens the file anew, so it sees whatever the last write left there.
    const QSettings settings(SettingsFile(), QSettings::IniFormat);
    const auto left = intValue(settings, "Window/Left");
    const auto top = intValue(settings, "Window/Top");
    const auto width = intValue(settings, "Window/Width");
    const auto height = intValue(settings, "Window/Height");
    // All four values must be present, with a positive size. Width=0 or a missing Top gives
    // nothing, and the caller keeps its default place.
    if (!left || !top || !width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    return TPlace{.Position = {*left, *top},
                  .Size = {*width, *height},
                  .Maximized = stringValue(settings, "Window/Maximized") == "true"};
}

void SetPlace(const TPlace& place) {
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    // When the window is maximised, only the flag is written. Place then returns the last normal
    // geometry with Maximized true.
    if (!place.Maximized) {
        settings.setValue("Window/Left", place.Position.x());
        settings.setValue("Window/Top", place.Position.y());
        settings.setValue("Window/Width", place.Size.width());
        settings.setValue("Window/Height", place.Size.height());
    }
    settings.setValue("Window/Maximized", place.Maximized ? "true" : "false");
}

QString Folder(TFolder dialog) {
    const QSettings settings(SettingsFile(), QSettings::IniFormat);
    return existingDirectory(stringValue(settings, folderKey(dialog)));
}

void SetFolder(TFolder dialog, const QString& folder) {
    // An empty folder keeps the one stored before.
    if (folder.isEmpty())
        return;
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.setValue(folderKey(dialog), QDir::cleanPath(folder));
}

QStringList RecentLists() {
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    return readRecent(settings);
}

void AddRecentList(const QString& fileName) {
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    // Keying by listKey makes different spellings of one file share a single slot. The list's
    // entry is removed and put first, and writeRecent drops whatever falls beyond kRecentCount.
    const QString name = listKey(fileName);
    QStringList lists = readRecent(settings);
    lists.removeAll(name);
    lists.prepend(name);
    writeRecent(settings, lists);
}

void RemoveRecentList(const QString& fileName) {
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    QStringList lists = readRecent(settings);
    // Both the name as given and its key are removed. The file is written only when at least one
    // entry went.
    if (lists.removeAll(fileName) + lists.removeAll(listKey(fileName)) > 0)
        writeRecent(settings, lists);
}

QString BaseDirOf(const QString& listFile) {
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    const QString key = listKey(listFile);
    // SetBaseDirOf keeps one pair per key, so the first match is the only one. A directory that no
    // longer exists reads as empty, while its pair stays stored.
    for (const auto& [list, dir] : readPairs(settings, "BaseDirs", "List", "Dir"))
        if (list == key)
            return existingDirectory(dir);
    return {};
}

void SetBaseDirOf(const QString& listFile, const QString& baseDir) {
    // With either side empty, nothing is stored.
    if (listFile.isEmpty() || baseDir.isEmpty())
        return;
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    const QString key = listKey(listFile);
    auto pairs = readPairs(settings, "BaseDirs", "List", "Dir");
    // The old pair for the list is dropped and the new one is put first, so the oldest pairs sit
    // at the end. With 200 stored pairs, adding a new list makes 201, and the last pair is cut.
    std::erase_if(pairs, [&key](const auto& pair) { return pair.first == key; });
    pairs.emplace(pairs.begin(), key, baseDir);
    if (pairs.size() > static_cast<size_t>(kBaseDirCount))
        pairs.resize(kBaseDirCount);
    writePairs(settings, "BaseDirs", "List", "Dir", pairs);
}

} // namespace NWindowSettings
