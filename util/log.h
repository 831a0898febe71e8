#pragma once
#include <string>
#include <vector>

// One log entry per dialog: head line "<date time>  <CAPTION>", the text, an empty line.
// Throws EFileError when the log file cannot be opened or written.
void LogMsg(const std::string& fileName, const std::string& caption, const std::string& text);
void LogMsgList(const std::string& fileName, const std::string& caption,
                const std::vector<std::string>& lines);
// The head line and body of an entry, as written to the log (CP1251, CR LF).
std::string FormatLogEntry(const std::string& caption, const std::string& text);
std::string FormatLogListEntry(const std::string& caption, const std::vector<std::string>& lines);
