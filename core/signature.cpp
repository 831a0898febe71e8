// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Ed25519 signatures of list files through libcrypto. Every file is opened once and judged and
// read through that one descriptor; the list is mapped, so that its bytes are signed or
// verified in place.
#include "core/signature.h"

#include "util/ansitext.h"
#include "util/fd.h"
#include "util/files.h"
#include "util/scratchfile.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kSignatureSize = 64;
// A PEM key is a few hundred bytes; anything much larger is not a key.
constexpr off_t kMaxKeyFileSize = 64 * 1024;

std::string Reason(std::string_view head, const std::string& name, int error) {
    return std::string(head) + name + ": " + SystemErrorText(error);
}

// A regular file opened once for reading (CP1251 name): the descriptor and its size, or the
// errno value why it cannot be read.
struct TOpenedFile {
    TFd Fd;
    off_t Size = 0;
    int Error = 0;
    // Someone else may write it: another owner, or a group or others with write permission.
    bool OthersMayWrite = false;
};

TOpenedFile OpenRegular(const std::string& fileName) {
    TOpenedFile file;
    file.Fd = OpenNameWithoutBlocking(fileName, O_RDONLY);
    struct stat st {};
    if (file.Fd.Get() < 0 || ::fstat(file.Fd.Get(), &st) != 0) {
        file.Error = errno;
        return file;
    }
    // A FIFO or device would stream or hang; a folder is no file.
    if (!S_ISREG(st.st_mode)) {
        file.Error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return file;
    }
    file.Size = st.st_size;
    file.OthersMayWrite = st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return file;
}

// The whole of a small file, read through its descriptor; false with errno set.
bool ReadWhole(int fd, size_t size, std::string& bytes) {
    bytes.assign(size, '\0');
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes.data() + done, size - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break; // shorter than it was: what is there is what counts
        }
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    return true;
}

// A file's bytes mapped read-only for as long as the object lives. An empty file maps
// nothing and reads as no bytes. A file someone else may write is read into memory instead:
// shrunk while it is mapped, reading a page past its new end would kill the process (SIGBUS).
class TMappedFile {
  public:
    explicit TMappedFile(const TOpenedFile& file) {
        if (file.Size <= 0) {
            return;
        }
        if (static_cast<uint64_t>(file.Size) > SIZE_MAX) {
            Failure = EFBIG;
            return;
        }
        if (file.OthersMayWrite) {
            if (!ReadWhole(file.Fd.Get(), static_cast<size_t>(file.Size), Copy)) {
                Failure = errno;
            }
            Copied = true;
            return;
        }
        Size = static_cast<size_t>(file.Size);
        void* data = ::mmap(nullptr, Size, PROT_READ, MAP_PRIVATE, file.Fd.Get(), 0);
        if (data == MAP_FAILED) {
            Failure = errno;
            Size = 0;
            return;
        }
        Data = data;
        // The bytes are read once from start to end.
        ::madvise(Data, Size, MADV_SEQUENTIAL);
    }
    ~TMappedFile() {
        if (Data != nullptr) {
            ::munmap(Data, Size);
        }
    }
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;

    int Error() const { return Failure; }
    std::string_view Bytes() const {
        if (Copied) {
            return Copy;
        }
        return Data == nullptr ? std::string_view()
                               : std::string_view(static_cast<char*>(Data), Size);
    }

  private:
    std::string Copy;
    bool Copied = false;
    void* Data = nullptr;
    size_t Size = 0;
    int Failure = 0;
};

struct TFreeMdCtx {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using TMdCtx = std::unique_ptr<EVP_MD_CTX, TFreeMdCtx>;
struct TFreeBio {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

// Ed25519 is given no digest: it hashes the message itself, whole. A message of no bytes is
// handed over as an empty text, never as a null pointer.
const unsigned char* MessageOf(std::string_view bytes) {
    static const unsigned char kNothing = 0;
    return bytes.empty() ? &kNothing : reinterpret_cast<const unsigned char*>(bytes.data());
}

// What the passphrase callback saw, for the message after a failed load.
struct TPassphraseAsk {
    const TPassphraseSource* Ask = nullptr;
    const std::string* KeyFile = nullptr;
    bool Needed = false;    // the key is protected
    bool Answered = false;  // a passphrase was given
    bool Cancelled = false; // the operator gave none
};

int PassphraseCallback(char* buffer, int size, int /*rwflag*/, void* data) {
    auto& ask = *static_cast<TPassphraseAsk*>(data);
    ask.Needed = true;
    // Asked once: a wrong answer is not asked again within the same load.
    if (ask.Answered || ask.Cancelled || ask.Ask == nullptr || !*ask.Ask) {
        return -1;
    }
    std::optional<std::string> answer = (*ask.Ask)(*ask.KeyFile);
    if (!answer) {
        ask.Cancelled = true;
        return -1;
    }
    ask.Answered = true;
    const bool fits = answer->size() <= static_cast<size_t>(size);
    const int length = fits ? static_cast<int>(answer->size()) : -1;
    if (fits) {
        std::memcpy(buffer, answer->data(), answer->size());
    }
    OPENSSL_cleanse(answer->data(), answer->size());
    return length;
}

} // namespace

void TSignatureKey::TFree::operator()(evp_pkey_st* key) const {
    EVP_PKEY_free(key);
}

struct TKeyLoader {
    static TKeyLoad Load(const std::string& keyFile, bool privateKey,
                         const TPassphraseSource* ask) {
        TKeyLoad load;
        TOpenedFile file = OpenRegular(keyFile);
        if (file.Error == 0 && file.Size > kMaxKeyFileSize) {
            file.Error = EFBIG;
        }
        std::string pem;
        if (file.Error == 0 && !ReadWhole(file.Fd.Get(), static_cast<size_t>(file.Size), pem)) {
            file.Error = errno;
        }
        if (file.Error != 0) {
            load.Error = Reason("Не удается прочитать файл ключа "_cp, keyFile, file.Error);
            return load;
        }
        const std::unique_ptr<BIO, TFreeBio> bio(
            BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
        TPassphraseAsk asked{.Ask = ask, .KeyFile = &keyFile};
        EVP_PKEY* key = nullptr;
        if (bio) {
            // Always a callback of our own: the library's default one would ask on a terminal.
            key = privateKey
                      ? PEM_read_bio_PrivateKey(bio.get(), nullptr, PassphraseCallback, &asked)
                      : PEM_read_bio_PUBKEY(bio.get(), nullptr, PassphraseCallback, &asked);
        }
        OPENSSL_cleanse(pem.data(), pem.size());
        ERR_clear_error();
        load.Key.Key.reset(key);
        if (!load.Key) {
            if (asked.Cancelled) {
                load.Cancelled = true;
            } else if (asked.Needed && !asked.Answered) {
                load.Error = "Ключ "_cp + keyFile +
                             " защищен паролем. Пароль запрашивается только в окне программы"_cp;
            } else if (asked.Answered) {
                load.Error = "Неверный пароль ключа "_cp + keyFile;
            } else if (privateKey) {
                load.Error = "Файл "_cp + keyFile + " не содержит закрытого ключа в формате PEM"_cp;
            } else {
                load.Error = "Файл "_cp + keyFile + " не содержит открытого ключа в формате PEM"_cp;
            }
            return load;
        }
        if (EVP_PKEY_get_base_id(load.Key.Get()) != EVP_PKEY_ED25519) {
            load.Key = {};
            load.Error = "Ключ "_cp + keyFile + " не является ключом Ed25519"_cp;
        }
        return load;
    }
};

std::string SignatureFileOf(const std::string& listFile) {
    return listFile + ".sig";
}

TKeyLoad LoadPrivateKey(const std::string& keyFile, const TPassphraseSource& ask) {
    return TKeyLoader::Load(keyFile, true, &ask);
}

TKeyLoad LoadPublicKey(const std::string& keyFile) {
    return TKeyLoader::Load(keyFile, false, nullptr);
}

std::optional<std::string> SignBytes(std::string_view bytes, const TSignatureKey& key) {
    const TMdCtx ctx(EVP_MD_CTX_new());
    std::string signature(kSignatureSize, '\0');
    size_t length = signature.size();
    const bool signedOk =
        ctx && key && EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.Get()) == 1 &&
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       MessageOf(bytes), bytes.size()) == 1 &&
        length == kSignatureSize;
    ERR_clear_error();
    if (!signedOk) {
        return std::nullopt;
    }
    return signature;
}

bool VerifyBytes(std::string_view bytes, std::string_view signature, const TSignatureKey& key) {
    if (signature.size() != kSignatureSize || !key) {
        return false;
    }
    const TMdCtx ctx(EVP_MD_CTX_new());
    const bool valid =
        ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.Get()) == 1 &&
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                         signature.size(), MessageOf(bytes), bytes.size()) == 1;
    ERR_clear_error();
    return valid;
}

std::optional<THashValue> HashAboveLastLine(std::string_view bytes) {
    // The last line ends in LF; the line before it ends where the hashed part ends.
    if (bytes.empty() || bytes.back() != '\n') {
        return std::nullopt;
    }
    const size_t end = bytes.substr(0, bytes.size() - 1).rfind('\n');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    THashStream stream;
    stream.Update(bytes.substr(0, end + 1));
    THashValue hash{};
    if (!stream.Final(hash)) {
        return std::nullopt;
    }
    return hash;
}

std::optional<std::string> SignList(const std::string& listFile, const TSignatureKey& key,
                                    const std::optional<THashValue>& listHash) {
    const auto failed = [&listFile](const std::string& why) {
        return "Не удается подписать список "_cp + listFile + ": " + why;
    };
    const TOpenedFile file = OpenRegular(listFile);
    if (file.Error != 0) {
        return failed(SystemErrorText(file.Error));
    }
    const TMappedFile mapped(file);
    if (mapped.Error() != 0) {
        return failed(SystemErrorText(mapped.Error()));
    }
    if (listHash) {
        const std::optional<THashValue> held = HashAboveLastLine(mapped.Bytes());
        if (!held || !SameHash(*held, *listHash)) {
            return "Файл "_cp + listFile + " изменен после сохранения. Подпись не записана"_cp;
        }
    }
    const std::optional<std::string> signature = SignBytes(mapped.Bytes(), key);
    if (!signature) {
        return failed(std::string("ошибка подписи"_cp));
    }
    return ReplaceFileWith(SignatureFileOf(listFile), *signature);
}

TSignatureCheck VerifyList(const std::string& listFile, const TSignatureKey& key) {
    TSignatureCheck check;
    const std::string signatureFile = SignatureFileOf(listFile);
    const TOpenedFile signatureOpened = OpenRegular(signatureFile);
    if (signatureOpened.Error == ENOENT) {
        check.Verdict = TSignatureVerdict::Missing;
        return check;
    }
    std::string signature;
    if (signatureOpened.Error != 0) {
        check.Error =
            Reason("Не удается прочитать подпись "_cp, signatureFile, signatureOpened.Error);
        return check;
    }
    // A file of any other size than a signature's is no signature: it is read no further.
    if (signatureOpened.Size != static_cast<off_t>(kSignatureSize)) {
        return check;
    }
    if (!ReadWhole(signatureOpened.Fd.Get(), kSignatureSize, signature)) {
        check.Error = Reason("Не удается прочитать подпись "_cp, signatureFile, errno);
        return check;
    }

    const TOpenedFile list = OpenRegular(listFile);
    const TMappedFile mapped(list);
    if (list.Error != 0 || mapped.Error() != 0) {
        check.Error =
            Reason(kCannotOpenFile, listFile, list.Error != 0 ? list.Error : mapped.Error());
        return check;
    }
    if (VerifyBytes(mapped.Bytes(), signature, key)) {
        check.Verdict = TSignatureVerdict::Valid;
        check.SignedListHash = HashAboveLastLine(mapped.Bytes());
    }
    return check;
}
