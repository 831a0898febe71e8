#pragma once
#include <string>
#include <string_view>
#include <vector>

// Appends the full paths (CP1251) of the files under `directory` matching the ";"-separated
// masks. Depth first, subdirectories before the directory's own files, each listing sorted
// by name. Hidden directories are not entered, links to directories are not followed; only
// regular files and links to regular files are collected. `stop` is read before every entry
// and every mask; pending events run before every entry. Names that CP1251 cannot hold are
// skipped and, when `unrepresentable` is given, appended there as UTF-8 full paths.
void FindFiles(std::vector<std::string>& list, const std::string& directory,
               const std::string& masks, bool recurse, bool& stop,
               std::vector<std::string>* unrepresentable = nullptr);

// "*" any run, "?" one character, ASCII letters ignoring case; "*.*" matches every name.
bool MatchesMask(std::string_view name, std::string_view mask);
