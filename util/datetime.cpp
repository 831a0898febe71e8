// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/datetime.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {
// Days from 30.12.1899 to 01.01.1970.
constexpr double kUnixEpochDays = 25569.0;
constexpr double kSecondsPerDay = 86400.0;
} // namespace

TDateTime Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    // Local wall-clock time expressed as if it were UTC gives the local day count.
    const double localSeconds = static_cast<double>(ts.tv_sec + local.tm_gmtoff) +
                                static_cast<double>(ts.tv_nsec / 1000000) / 1000.0;
    return kUnixEpochDays + localSeconds / kSecondsPerDay;
}

std::string DateTimeToStr(TDateTime value) {
    if (!std::isfinite(value) || value < -693593.0 || value > 2958466.0)
        return {};
    // Round to whole milliseconds, as the stored value is a day fraction.
    const auto totalMs = static_cast<long long>(std::llround(value * kSecondsPerDay * 1000.0));
    long long days = totalMs / 86400000LL;
    long long msOfDay = totalMs % 86400000LL;
    if (msOfDay < 0) {
        // Before 1899 the fraction still counts forward from midnight.
        msOfDay = -msOfDay;
    }
    const time_t secs =
        static_cast<time_t>((days - static_cast<long long>(kUnixEpochDays)) * 86400LL);
    std::tm date{};
    gmtime_r(&secs, &date);
    char buf[64];
    const int written = std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", date.tm_mday,
                                      date.tm_mon + 1, date.tm_year + 1900);
    std::string text(buf, static_cast<size_t>(written));
    const long long secOfDay = msOfDay / 1000;
    if (secOfDay != 0 || msOfDay != 0) {
        std::snprintf(buf, sizeof buf, " %02lld:%02lld:%02lld", secOfDay / 3600,
                      (secOfDay / 60) % 60, secOfDay % 60);
        text += buf;
    }
    return text;
}
