// The 22 console families and the names that choose them. Only what the model reads is filled in;
// the pictures, panel lists and picker patterns belong to the screens and stay empty here.
#include <array>

#include "launcher/model/model_internal.hpp"

namespace {

constexpr LauncherPadMode kPsxPadModes[] = {{1, "Auto", 24}};
// The Genesis pads: three face buttons or six.
constexpr LauncherPadMode kGenesisPadModes[] = {{1, "3-button", 8}, {2, "6-button", 12}};

struct ProfileRow {
  const char* id;
  const char* name;
  const char* media_word;
  s32 rows;
  s32 max_players;
  s32 card_kind;
  s32 card_slots;
  s32 disc_based;
};

LauncherSystemProfile make(const ProfileRow& row) {
  LauncherSystemProfile p{};
  p.console_id = row.id;
  p.console_name = row.name;
  p.media_word = row.media_word;
  p.button_count = row.rows;
  p.max_players = row.max_players;
  p.card_kind = row.card_kind;
  p.card_slots = row.card_slots;
  p.disc_based = row.disc_based;
  p.binding_columns = 1;
  return p;
}

enum ProfileIndex : int {
  kSaturn,
  kCdi,
  kVita,
  kPsp,
  kPs2,
  kDreamcastBios,
  kPsx,
  kSnes,
  kN64,
  kGenesis,
  kGba,
  kNes,
  kGbc,
  kGb,
  kNds,
  kGameCube,
  kWii,
  k3ds,
  k3do,
  kSmsGg,
  kDreamcast,
  kVb,
};

const std::array<LauncherSystemProfile, kLauncherSystemProfileCount>& profiles() {
  static const auto table = [] {
    constexpr ProfileRow kRows[kLauncherSystemProfileCount] = {
        {"saturn", "SEGA SATURN", "Disc", 13, 2, 0, 0, 1},
        {"cdi", "PHILIPS CD-I", "Disc", 6, 1, 0, 0, 1},
        {"psvita", "PLAYSTATION VITA", "Backup", 20, 1, 0, 0, 1},
        {"psp", "PSP", "Game / VSH", 12, 1, 0, 0, 1},
        {"ps2", "PLAYSTATION 2", "Disc", 24, 2, 0, 0, 0},
        {"dreamcast-bios", "DREAMCAST BIOS", "BIOS", 15, 4, 3, 1, 0},
        {"psx", "PLAYSTATION", "Disc", 24, 8, 2, 2, 1},
        {"snes", "SUPER NINTENDO", "ROM", 12, 8, 1, 1, 0},
        {"n64", "NINTENDO 64", "ROM", 18, 4, 1, 1, 0},
        {"genesis", "SEGA GENESIS", "ROM", 12, 6, 1, 1, 0},
        {"gba", "GAME BOY ADVANCE", "ROM", 10, 1, 1, 1, 0},
        {"nes", "NINTENDO ENTERTAINMENT SYSTEM", "ROM", 8, 4, 1, 1, 0},
        {"gbc", "GAME BOY COLOR", "ROM", 8, 1, 1, 1, 0},
        {"gb", "GAME BOY", "ROM", 8, 1, 1, 1, 0},
        {"nds", "NINTENDO DS", "ROM", 12, 1, 0, 0, 0},
        {"gamecube", "NINTENDO GAMECUBE", "disc image", 22, 4, 3, 2, 1},
        {"wii", "NINTENDO WII", "Game", 15, 4, 0, 0, 0},
        {"3ds", "NINTENDO 3DS", "Cartridge", 16, 1, 0, 0, 0},
        {"3do", "3DO", "Disc", 11, 1, 1, 1, 0},
        {"smsgg", "MASTER SYSTEM", "ROM", 7, 1, 0, 0, 0},
        {"dreamcast", "SEGA DREAMCAST", "Disc", 15, 4, 3, 1, 1},
        {"vb", "VIRTUAL BOY", "ROM", 14, 4, 1, 1, 0},
    };
    std::array<LauncherSystemProfile, kLauncherSystemProfileCount> out{};
    for (int i = 0; i < kLauncherSystemProfileCount; ++i) out[i] = make(kRows[i]);
    out[kPsx].pad_modes = kPsxPadModes;
    out[kPsx].pad_mode_count = 1;
    out[kPsx].dashboard_tabbed = 1;
    out[kPsx].binding_columns = 2;
    out[kGenesis].pad_modes = kGenesisPadModes;
    out[kGenesis].pad_mode_count = 2;
    out[kGenesis].widescreen_cells = 1;
    out[kN64].pak_kinds = 1;
    return out;
  }();
  return table;
}

struct NameRow {
  const char* name;
  ProfileIndex profile;
};

// Tried in this order; the first equal name wins.
constexpr NameRow kNames[] = {
    {"saturn", kSaturn},
    {"sega saturn", kSaturn},
    {"PHILIPS CD-I", kCdi},
    {"PLAYSTATION VITA", kVita},
    {"PSP", kPsp},
    {"PLAYSTATION 2", kPs2},
    {"DREAMCAST BIOS", kDreamcastBios},
    {"PLAYSTATION", kPsx},
    {"SUPER NINTENDO", kSnes},
    {"NINTENDO 64", kN64},
    {"SEGA GENESIS", kGenesis},
    {"GENESIS", kGenesis},
    {"SEGA 32X", kGenesis},
    {"GAME BOY ADVANCE", kGba},
    {"NINTENDO ENTERTAINMENT SYSTEM", kNes},
    {"NINTENDO", kNes},
    {"FAMICOM", kNes},
    {"FAMICOM DISK SYSTEM", kNes},
    {"GAME BOY COLOR", kGbc},
    {"GAME BOY", kGb},
    {"NINTENDO DS", kNds},
    {"NINTENDO GAMECUBE", kGameCube},
    {"NINTENDO WII", kWii},
    {"NINTENDO 3DS", k3ds},
    {"3DO", k3do},
    {"MASTER SYSTEM", kSmsGg},
    {"GAME GEAR", kSmsGg},
    {"SEGA DREAMCAST", kDreamcast},
    {"VIRTUAL BOY", kVb},
};

}  // namespace

const LauncherSystemProfile* lm_profile_for_name(const char* console_name) {
  if (lm_empty(console_name)) return nullptr;
  for (const auto& row : kNames) {
    if (lm_equal_nocase(console_name, row.name)) return &profiles()[row.profile];
  }
  return nullptr;
}

const LauncherSystemProfile* lm_profile_psx() { return &profiles()[kPsx]; }
const LauncherSystemProfile* lm_profile_snes() { return &profiles()[kSnes]; }

const LauncherSystemProfile* lm_profile_by_id(const char* id) {
  for (const auto& p : profiles()) {
    if (lm_equal_nocase(p.console_id, id)) return &p;
  }
  return nullptr;
}

bool lm_profile_is(const LauncherModel* m, const char* id) {
  return m != nullptr && m->system_profile != nullptr && std::strcmp(m->system_profile->console_id, id) == 0;
}

bool lm_disc_based(const LauncherModel* m) {
  return m != nullptr && m->system_profile != nullptr &&
         (m->system_profile->disc_based != 0 || std::strcmp(m->system_profile->console_id, "ps2") == 0);
}
