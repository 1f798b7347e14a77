// The user's common key: the 16-byte AES key that opens every title key. None is built in. The user gives
// it as a file of 16 bytes or of 32 hexadecimal digits; it is kept in the user folder as
// wii-common-key.bin, written atomically and readable by its owner alone. Its bytes are never printed or
// logged: messages name the file only.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "import/aes128.hpp"

namespace sablon::import {

inline constexpr char kCommonKeyFile[] = "wii-common-key.bin";

// The key in a key file's bytes: exactly 16 bytes, or 32 hexadecimal digits (either case) that only ASCII
// white space may precede and follow. Nothing, with `reason` completing "it ...", otherwise.
std::optional<AesKey> parse_common_key(std::span<const u8> bytes, std::string& reason);

// Reads a key file the user chose; nothing with one sentence naming the file and the reason.
std::optional<AesKey> read_common_key(const std::filesystem::path& path, std::string& sentence);

// Stores the key as the user folder's wii-common-key.bin (16 bytes, mode 0600), first restricting the
// folder to its owner. When a title is installed and the WAD it came from can still be read, the key must
// open it first, or the kept key stays. False with one sentence naming the file and the reason.
bool store_common_key(const std::filesystem::path& user_folder, const AesKey& key, std::string& sentence);

// Whether `key` opens the title installed in the user folder: its ticket, in the WAD it was imported from,
// gives under the key a title key that decrypts one of its contents to its TMD digest. Nothing when no
// title is installed or its WAD can no longer be read, so that there is nothing to prove the key against.
std::optional<bool> key_opens_installed_title(const std::filesystem::path& user_folder, const AesKey& key);

// The stored key of the user folder; nothing with a sentence when it is missing or not a key.
std::optional<AesKey> load_common_key(const std::filesystem::path& user_folder, std::string& sentence);

}  // namespace sablon::import
