// Installs the game's WAD into the package's managed NAND profile, nand/<title id> below the user folder.
// Every content is decrypted and proved against its TMD digest, and the boot content against the checks a
// run makes of its program, before anything is written; the WAD is read in pieces, once to check it and
// once to write it, so that an import's memory does not grow with its size. The new ticket, TMD, contents, content-map
// records and user-id entry are then written to a staging folder inside the profile's import lock,
// ".sablon-wad-import.lock", and moved into place as one commit (see install_commit.hpp) together with the
// user folder's boot.cfg and game-wad.cfg; the title's data folder, where its saves live, is kept as it is.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/types.hpp"
#include "import/aes128.hpp"
#include "import/boot_record.hpp"

namespace sablon::import {

inline constexpr char kImportLockFolder[] = ".sablon-wad-import.lock";
// The largest WAD an import reads.
inline constexpr u64 kLargestWad = u64{4} << 30;
inline constexpr char kStagingPrefix[] = ".sablon-import-";

struct GameImport {
  std::filesystem::path wad;  // the user's WAD
  std::filesystem::path user_folder;
  u64 title_id = 0;  // the package's title: the WAD must hold this one
  u32 uid = 0;       // the user id and group id the game runs with
  u16 gid = 0;
};

// Called with the fraction done (0 to 1) and what is being done.
using ImportProgress = std::function<void(float fraction, const std::string& status)>;

// The managed profile of a title in the user folder.
std::filesystem::path managed_profile(const std::filesystem::path& user_folder, u64 title_id);

// Completes, or undoes, an install of the title that a kill or a failing disk cut short, so that the profile
// and the user folder hold one whole install, the old one or the new one: called before the installed title
// is checked or run. Nothing is done while an import into the profile holds its lock. False with one
// sentence when what was cut short can be neither completed nor undone.
bool settle_cut_short_install(const std::filesystem::path& user_folder, u64 title_id, std::string& sentence);

// Why an import refused its WAD, where what a person does next depends on it.
enum class ImportRefusal {
  kOther,
  kWrongKey,  // the WAD does not open with the common key, which opens no installed title either
};

// Imports the WAD; the record written to boot.cfg, or nothing with one sentence naming the file and the
// reason (and, when `refusal` is given, its kind), the profile then holding what it held before.
std::optional<BootRecord> import_game_wad(const GameImport& request, const AesKey& common_key, std::string& sentence,
                                          const ImportProgress& progress = {}, ImportRefusal* refusal = nullptr);

}  // namespace sablon::import
