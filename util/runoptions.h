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
int& ExitCode();
