// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Fuzzes reading a verification file of either format. Whatever the bytes, Read must end
// without a crash, hang or huge allocation; a list it accepts must save in the current
// format and read back unchanged.
#include "core/verlist.h"
#include "util/files.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// An in-memory file, opened by the program through its /proc name like any other file.
class TMemFile {
  public:
    explicit TMemFile(const char* label) : Fd(::memfd_create(label, MFD_CLOEXEC)) {
        if (Fd < 0) {
            std::abort();
        }
        Name = "/proc/self/fd/" + std::to_string(Fd);
    }
    ~TMemFile() { ::close(Fd); }
    TMemFile(const TMemFile&) = delete;
    TMemFile& operator=(const TMemFile&) = delete;

    void Set(const uint8_t* data, size_t size) {
        if (::ftruncate(Fd, 0) != 0 || ::pwrite(Fd, data, size, 0) != static_cast<ssize_t>(size)) {
            std::abort();
        }
    }
    const std::string& Path() const { return Name; }

  private:
    int Fd;
    std::string Name;
};

void Require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

void RequireSameList(const TVerItemList& a, const TVerItemList& b) {
    Require(a.Version == b.Version);
    Require(a.Description == b.Description);
    Require(std::bit_cast<uint64_t>(a.CreationDate) == std::bit_cast<uint64_t>(b.CreationDate));
    Require(a.ListHash == b.ListHash);
    Require(a.Count() == b.Count());
    for (int i = 0; i < a.Count(); ++i) {
        Require(a.Strings(i) == b.Strings(i));
        Require(a.Items(i).Calculated == b.Items(i).Calculated);
        Require(a.Items(i).Hash == b.Items(i).Hash);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TMemFile input("vrf-input");
    static TMemFile output("vrf-output");
    input.Set(data, size);

    TVerItemList list("/nonexistent/");
    try {
        if (!list.Read(input.Path())) {
            return 0;
        }
    } catch (const EFileError&) {
        std::abort(); // the input always exists
    }
    Require(list.ListHashCalculated);

    // A text holding a line break cannot be saved in the current format (refused, false).
    if (list.WriteNewFormat(output.Path()) && list.AppendListHash(output.Path())) {
        TVerItemList back("/nonexistent/");
        Require(back.Read(output.Path()).Ok());
        Require(back.NewFormat);
        RequireSameList(list, back);
    }
    return 0;
}
