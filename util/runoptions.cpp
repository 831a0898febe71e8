#include "util/runoptions.h"

TRunOptions& RunOptions() {
    static TRunOptions options;
    return options;
}

int& ExitCode() {
    static int code = 0;
    return code;
}
