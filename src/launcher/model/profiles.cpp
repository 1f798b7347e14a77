// The 22 console families and the names that choose them. Only what the model reads is filled in;
// the pictures, panel lists and picker patterns belong to the screens and stay empty here.
#include <array>

#include "launcher/model/model_internal.hpp"

namespace {

constexpr LauncherPadMode kPsxPadModes[] = {{1, "Auto", 24}};
// The Genesis pads, as the Genesis store orders its buttons: the pad of three face buttons binds the rows
// up to Start, the pad of six adds X, Y, Z and Mode.
constexpr LauncherPadMode kGenesisPadModes[] = {{1, "3-button", 8}, {2, "6-button", 12}};

// Binding rows in the order of the store that keeps each console's keys; the pad index is the store's
// button. Consoles on the generic key store take its first rows through the store's row table, so their
// rows read as the launcher's button names do. Every table covers all 24 rows; a row that no store names
// has no label.
constexpr LauncherProfileButton kGenericRows[kLauncherBindingRows] = {
    {"Up", 8}, {"Down", 9}, {"Left", 10}, {"Right", 11}, {"A", 0},     {"B", 1},
    {"X", 2},  {"Y", 3},    {"L", 4},     {"R", 5},      {"Start", 6}, {"Select", 7},
};
constexpr LauncherProfileButton k3doRows[kLauncherBindingRows] = {
    {"Up", 8}, {"Down", 9}, {"Left", 10}, {"Right", 11}, {"A", 0},      {"B", 1},
    {"X", 2},  {"L", 4},    {"R", 5},     {"Start", 6},  {"Select", 7},
};
constexpr LauncherProfileButton kGbaRows[kLauncherBindingRows] = {
    {"Up", 8}, {"Down", 9}, {"Left", 10}, {"Right", 11}, {"A", 0},
    {"B", 1},  {"L", 4},    {"R", 5},     {"Start", 6},  {"Select", 7},
};
constexpr LauncherProfileButton kNesRows[kLauncherBindingRows] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4}, {"B", 5}, {"Start", 6}, {"Select", 7},
};
constexpr LauncherProfileButton kGenesisRows[kLauncherBindingRows] = {
    {"Up", 0}, {"Down", 1},  {"Left", 2}, {"Right", 3}, {"A", 4},  {"B", 5},
    {"C", 6},  {"Start", 7}, {"X", 8},    {"Y", 9},     {"Z", 10}, {"Mode", 11},
};
constexpr LauncherProfileButton kPsxRows[kLauncherBindingRows] = {
    {"Up", 0},       {"Down", 1},      {"Left", 2},   {"Right", 3},    {"Triangle", 4}, {"Circle", 5},
    {"Cross", 6},    {"Square", 7},    {"L1", 8},     {"L2", 9},       {"R1", 10},      {"R2", 11},
    {"L3", 12},      {"R3", 13},       {"Start", 14}, {"Select", 15},  {"LS Up", 16},   {"LS Down", 17},
    {"LS Left", 18}, {"LS Right", 19}, {"RS Up", 20}, {"RS Down", 21}, {"RS Left", 22}, {"RS Right", 23},
};
constexpr LauncherProfileButton kN64Rows[kLauncherBindingRows] = {
    {"A", 0},         {"B", 1},          {"Z", 2},         {"Start", 3},       {"DPad Up", 4},     {"DPad Down", 5},
    {"DPad Left", 6}, {"DPad Right", 7}, {"L", 8},         {"R", 9},           {"C-Up", 10},       {"C-Down", 11},
    {"C-Left", 12},   {"C-Right", 13},   {"Stick Up", 14}, {"Stick Down", 15}, {"Stick Left", 16}, {"Stick Right", 17},
};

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
    for (auto& p : out) p.buttons = kGenericRows;
    out[k3do].buttons = k3doRows;
    out[kGba].buttons = kGbaRows;
    out[kNes].buttons = kNesRows;
    out[kGb].buttons = kNesRows;
    out[kGbc].buttons = kNesRows;
    out[kGenesis].buttons = kGenesisRows;
    out[kPsx].buttons = kPsxRows;
    out[kPs2].buttons = kPsxRows;
    out[kN64].buttons = kN64Rows;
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
