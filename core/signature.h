// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Detached Ed25519 signatures of verification lists: "<list>.sig" holds the 64 raw bytes of a
// signature over every byte of the list file, as any Ed25519 tool makes and checks them. Keys
// are PEM files (a PKCS#8 private key, possibly protected by a passphrase, and a
// SubjectPublicKeyInfo public key). The list is mapped, not copied, so that a list of a
// gigabyte and more signs and verifies without doubling the memory. Texts are CP1251.
#include "core/hashvalue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct evp_pkey_st;

// The signature file that belongs to a list file (CP1251): "<list>.sig".
std::string SignatureFileOf(const std::string& listFile);

// Asks for the passphrase of a protected key; nullopt when none is given (the operator
// cancelled, or nobody can be asked).
using TPassphraseSource = std::function<std::optional<std::string>(const std::string& keyFile)>;

// A loaded Ed25519 key, private or public.
class TSignatureKey {
  public:
    TSignatureKey() = default;
    explicit operator bool() const { return Key != nullptr; }
    evp_pkey_st* Get() const { return Key.get(); }

  private:
    friend struct TKeyLoader;
    struct TFree {
        void operator()(evp_pkey_st* key) const;
    };
    std::unique_ptr<evp_pkey_st, TFree> Key;
};

// A key, or why it could not be loaded (the text the caller shows).
struct TKeyLoad {
    TSignatureKey Key;
    std::string Error;
    bool Cancelled = false; // the passphrase was asked for and not given by an operator
};

// Loads the private key from the PEM file `keyFile` (CP1251). A protected key asks `ask` for
// its passphrase; without `ask` (an unattended run) it fails with a clear error, and the
// passphrase is never asked for on a terminal. A key of another type than Ed25519 is refused.
TKeyLoad LoadPrivateKey(const std::string& keyFile, const TPassphraseSource& ask);
// Loads the public key from the PEM file `keyFile` (CP1251); only Ed25519 is accepted.
TKeyLoad LoadPublicKey(const std::string& keyFile);

// Signs the list file (CP1251) with `key` and writes its signature file whole, by the same
// scratch-file and link rules as the list's save. `listHash`, when given, is the list's own
// hash as its save computed it: a file that no longer holds that list (replaced since the
// save) is not signed. The error text when it fails; the old signature file is then as it was.
std::optional<std::string> SignList(const std::string& listFile, const TSignatureKey& key,
                                    const std::optional<THashValue>& listHash = std::nullopt);

enum class TSignatureVerdict : uint8_t {
    NotRequired, // no public key was given
    Valid,       // the signature verifies over the list's bytes
    Invalid,     // it does not, it cannot be read, or the key cannot be loaded
    Missing,     // there is no signature file
};

struct TSignatureCheck {
    TSignatureVerdict Verdict = TSignatureVerdict::Invalid;
    // Why the signature could not be judged at all (the key or a file could not be read);
    // empty when it was judged. CP1251.
    std::string Error;
    // Of a list in the current text format: the hash of the signed bytes above their last line,
    // the list's own hash line. The check compares it with the list it read, so that the list
    // checked is the list signed.
    std::optional<THashValue> SignedListHash;
};

// Verifies the signature file of the list file (both CP1251) with the public key `key`.
TSignatureCheck VerifyList(const std::string& listFile, const TSignatureKey& key);

// The hash of the bytes above the last line of `bytes`: what a list of the current format
// stores as its own hash on that line. nullopt when the bytes hold no complete last line.
std::optional<THashValue> HashAboveLastLine(std::string_view bytes);

// The signature of `bytes` with the private `key`; nullopt when the signing engine failed.
std::optional<std::string> SignBytes(std::string_view bytes, const TSignatureKey& key);
// Whether `signature` is a valid signature of `bytes` with the public `key`.
bool VerifyBytes(std::string_view bytes, std::string_view signature, const TSignatureKey& key);
