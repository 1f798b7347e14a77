// The game WAD: the installable package of one title as it is distributed. A 32-byte header names the
// sizes of its sections, which follow one another, each starting on a 64-byte boundary: the certificate
// chain, the revocation list, the ticket (which carries the title key, encrypted under the common key),
// the TMD (which lists the contents with their sizes and SHA-1 digests) and the contents, each encrypted
// under the title key and padded to 64 bytes. Signatures are not checked: no root key is shipped.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.hpp"
#include "import/aes128.hpp"
#include "ios/fs/sha1.hpp"

namespace sablon::import {

inline constexpr u32 kWadHeaderBytes = 0x20;
inline constexpr u32 kWadAlignment = 64;
inline constexpr u16 kWadInstallable = 0x4973;  // "Is"
inline constexpr u16 kWadBootPackage = 0x6962;  // "ib"
inline constexpr u32 kTicketBytes = 676;
// Ticket fields beyond those the title services read.
inline constexpr u32 kTicketTitleKey = 0x1BF;
inline constexpr u32 kTicketCommonKeyIndex = 0x1F1;
// Eight entries of a limit kind and its value; a kind other than 0 limits how the title may be used.
inline constexpr u32 kTicketLimits = 0x264;
inline constexpr u32 kTicketLimitCount = 8;
// The certificates, ticket and TMD of a WAD lie in its first bytes, never more than these.
inline constexpr u64 kLargestWadHead = u64{4} << 20;

struct WadContent {
  u32 id = 0;
  u16 index = 0;
  u16 type = 0;
  u64 size = 0;
  Sha1Digest sha1{};
  u64 offset = 0;  // of its encrypted bytes in the file
  bool shared() const { return type & 0x8000; }
  // Its encrypted length: whole AES blocks.
  u64 stored_size() const { return (size + 15) & ~u64{15}; }
};

struct Wad {
  u64 title_id = 0;
  u64 ios_title_id = 0;
  u16 group_id = 0;
  u16 title_version = 0;
  u16 boot_index = 0;
  std::vector<u8> ticket;  // the ticket as it is installed
  std::vector<u8> tmd;     // the TMD as it is installed
  std::vector<WadContent> contents;

  // The content whose index is the TMD's boot index (always present in a WAD that was read).
  const WadContent& boot_content() const;
};

// What a person can do about a refused WAD, which its refusal carries with its words.
enum class WadFault : u8 {
  kDamaged,        // damaged, or no game of this console
  kUnreadable,     // the system could not read it, and says why in its own words
  kShrank,         // it became shorter while it was read: it is still being copied
  kIncomplete,     // it is cut short
  kNotWad,         // it is no WAD package at all
  kLimitedTicket,  // its ticket limits how the title may be played
};

// Why a WAD is refused: `text` completes "it ...", and `fault` says what can be done about it.
struct WadRefusal {
  std::string text;
  WadFault fault = WadFault::kDamaged;
};

// Takes the WAD apart without decrypting anything. Every size and offset is checked against the file, and
// the ticket and TMD against what the title services and a launch accept of them; nothing when the bytes
// are not a title WAD this system installs and runs, with `reason` saying why.
std::optional<Wad> read_wad(std::span<const u8> file, WadRefusal& reason);
// The same from the first bytes of a WAD of `file_size` bytes, enough of them to hold its ticket and TMD.
std::optional<Wad> read_wad_head(std::span<const u8> head, u64 file_size, WadRefusal& reason);
// What a person can do about a WAD refused for `fault`, as a sentence of its own; empty where nothing in
// the file is to blame.
std::string_view wad_refusal_action(WadFault fault);
// The action for a WAD damaged, or no game of this console.
inline constexpr std::string_view kWadCopyAgain = "Copy or download the WAD again, or choose this game's WAD.";

// The title key of the WAD's ticket, decrypted under the common key.
AesKey title_key(const Wad& wad, const AesKey& common_key);

// Decrypts one content of `file` and checks it against its TMD digest: the content's bytes, or nothing
// with `reason` saying why when they do not match.
std::optional<std::vector<u8>> decrypt_content(std::span<const u8> file, const WadContent& content,
                                               const AesKey& title_key, WadRefusal& reason);
// The same for the encrypted bytes of the content alone, read from the WAD at its offset.
std::optional<std::vector<u8>> decrypt_stored_content(std::span<const u8> stored, const WadContent& content,
                                                      const AesKey& title_key, WadRefusal& reason);

// Decrypts one content piece by piece as its encrypted bytes are read in order, and checks the whole
// against its TMD digest, so that no more than a piece of it is held at a time.
class ContentDecryptor {
 public:
  ContentDecryptor(const WadContent& content, const AesKey& title_key);
  // Decrypts the next encrypted bytes of the content, whole blocks, in place: the plain bytes of the content
  // among them, without the padding past its size.
  std::span<const u8> decrypt(std::span<u8> stored);
  // Whether every encrypted byte was given and the plain bytes match the TMD digest; when not, `reason`
  // says why.
  bool finish(WadRefusal& reason);

 private:
  const WadContent& content_;
  AesKey key_;
  AesBlock iv_{};
  u64 given_ = 0;
  Sha1Stream digest_;
};

// "00010001-53424c4e" style text of a title id, as people read it.
std::string title_text(u64 title_id);

// A size as a person reads it: "381 MB", "1.5 GB".
std::string size_text(u64 bytes);

}  // namespace sablon::import
