#pragma once
#include <cstdint>
#include <string>

// Run options read from the command line at start; read by every layer.
struct TRunOptions {
    std::string ProgramDir; // directory of the executable, ending in "/"
    std::string BaseDirOption;
    std::string CheckFileOption;
    std::string ImportFileOption;
    bool LogEnabled = false;
    std::string LogFileName;
    bool CloseAfterRun = false;
    bool HiddenCheck = false;
    bool ShowOnErrors = false;
    bool ClearLog = false;
    int32_t TimeoutSeconds = 0;
};

TRunOptions& RunOptions();

// The program's version, as --version prints it and every list it writes records it.
inline constexpr const char* kProgramVersion = QUELT_VERSION;

// The process's exit codes.
inline constexpr int kExitOk = 0;          // normal end; the check passed; the import saved
inline constexpr int kExitCheckFailed = 1; // the check found errors, or its list was unreadable
inline constexpr int kExitImportIncomplete = 2; // an import's hash, name or list failed
inline constexpr int kExitStartStopped = 3;     // a wrong argument, or the log cannot be prepared
inline constexpr int kExitSaveFailed = 4;       // an import's list could not be saved
inline constexpr int kExitListMissing = 5;      // the /f file does not exist
inline constexpr int kExitBaseDirMissing = 6;   // the /d directory does not exist

// The exit code the process ends with, as it stands now.
int& ExitCode();
