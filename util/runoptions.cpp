/*
 * Both accessors return process-wide statics made on first use; the exit code starts as Ok.
 */
#include "util/runoptions.h"

TRunOptions& RunOptions() {
    static TRunOptions options;
    return options;
}

TExitCode& ExitCode() {
    static TExitCode code = TExitCode::Ok;
    return code;
}
