// The 22 console families and the names that choose them. Only what the model reads is filled in, and
// the panel lists of each console's pages, which the screens compose from the panel registry; the
// pictures and picker patterns belong to the screens and stay empty here.
#include <array>
#include <initializer_list>

#include "launcher/model/model_internal.hpp"

namespace {

// The single mode spans all 24 labelled rows of kPsxRows. The table's length is not stored with
// it, so pad_mode_count in profiles() has to be set to match.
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
// The label "Y" is left out, so pad indices jump from 2 to 4 and a row's position no longer equals
// its position in kGenericRows. The 11 labelled rows agree with the row count given for "3do".
constexpr LauncherProfileButton k3doRows[kLauncherBindingRows] = {
    {"Up", 8}, {"Down", 9}, {"Left", 10}, {"Right", 11}, {"A", 0},      {"B", 1},
    {"X", 2},  {"L", 4},    {"R", 5},     {"Start", 6},  {"Select", 7},
};
// Neither "X" nor "Y" appears, so the index goes from 1 for "B" straight to 4 for "L". Read the
// pad index from the row and do not compute it from the position.
constexpr LauncherProfileButton kGbaRows[kLauncherBindingRows] = {
    {"Up", 8}, {"Down", 9}, {"Left", 10}, {"Right", 11}, {"A", 0},
    {"B", 1},  {"L", 4},    {"R", 5},     {"Start", 6},  {"Select", 7},
};
// Directions start at 0 here, while kGenericRows puts them at 8 to 11. The Game Boy and Game Boy
// Color profiles point at this table too, so an edit changes three consoles.
constexpr LauncherProfileButton kNesRows[kLauncherBindingRows] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4}, {"B", 5}, {"Start", 6}, {"Select", 7},
};
// "Start" must stay at row 7, ahead of "X": the first pad mode counts 8 rows, which are rows 0 to
// 7, and so takes in "C" and "Start" but none of the four extra buttons.
constexpr LauncherProfileButton kGenesisRows[kLauncherBindingRows] = {
    {"Up", 0}, {"Down", 1},  {"Left", 2}, {"Right", 3}, {"A", 4},  {"B", 5},
    {"C", 6},  {"Start", 7}, {"X", 8},    {"Y", 9},     {"Z", 10}, {"Mode", 11},
};
// This table fills all 24 rows, so none is left without a label. The PlayStation 2 profile shares
// it, and a renamed or moved row shows up on both consoles.
constexpr LauncherProfileButton kPsxRows[kLauncherBindingRows] = {
    {"Up", 0},       {"Down", 1},      {"Left", 2},   {"Right", 3},    {"Triangle", 4}, {"Circle", 5},
    {"Cross", 6},    {"Square", 7},    {"L1", 8},     {"L2", 9},       {"R1", 10},      {"R2", 11},
    {"L3", 12},      {"R3", 13},       {"Start", 14}, {"Select", 15},  {"LS Up", 16},   {"LS Down", 17},
    {"LS Left", 18}, {"LS Right", 19}, {"RS Up", 20}, {"RS Down", 21}, {"RS Left", 22}, {"RS Right", 23},
};
// The Wii Remote's rows as its host maps them: the pad index is the host's row.
constexpr LauncherProfileButton kWiiRows[kLauncherBindingRows] = {
    {"Up", 0},
    {"Down", 1},
    {"Left", 2},
    {"Right", 3},
    {"1", 4},
    {"2", 5},
    {"+", 6},
    {"-", 7},
    {"A", 8},
    {"B", 9},
    {"HOME", 10},
    {"Pointer up", 11},
    {"Pointer down", 12},
    {"Pointer left", 13},
    {"Pointer right", 14},
};
// Buttons come before directions here, unlike in the other tables. The pad index equals the row
// throughout, so inserting a row in the middle means renumbering what follows.
constexpr LauncherProfileButton kN64Rows[kLauncherBindingRows] = {
    {"A", 0},         {"B", 1},          {"Z", 2},         {"Start", 3},       {"DPad Up", 4},     {"DPad Down", 5},
    {"DPad Left", 6}, {"DPad Right", 7}, {"L", 8},         {"R", 9},           {"C-Up", 10},       {"C-Down", 11},
    {"C-Left", 12},   {"C-Right", 13},   {"Stick Up", 14}, {"Stick Down", 15}, {"Stick Left", 16}, {"Stick Right", 17},
};

// The panels of each page, by registry id, in page order. Consoles share a list where theirs agree.
constexpr const char* kPanelsDashboardCommon[] = {"game", "controller", nullptr};
// The closing nullptr is what marks the end of a list, since PanelLists carries pointers without
// lengths. Add new panel ids before it, at the place they should take on the page.
constexpr const char* kPanelsDashboardDreamcast[] = {"game", "controller", "save", nullptr};
constexpr const char* kPanelsDashboardNds[] = {"game", "controller", "identity", nullptr};
constexpr const char* kPanelsDashboardN64[] = {"game", "controller", "tpak", nullptr};
// The ids equal those of kPanelsDashboardCommon, but the list stands alone, so a panel added here
// reaches the PlayStation 2 only.
constexpr const char* kPanelsDashboardPs2[] = {"game", "controller", nullptr};
constexpr const char* kPanelsDashboardPsx[] = {"game", "controller", "save", nullptr};
constexpr const char* kGameCubeDashboard[] = {"game", "controller", "save", nullptr};
constexpr const char* kVitaDashboard[] = {"game", "controller", nullptr};
constexpr const char* kPspDashboard[] = {"game", "controller", nullptr};
// Every profile except "psp" uses this list for its configuration page, so a panel added here
// appears on 21 consoles and has to be added to kPspController separately.
constexpr const char* kPanelsControllerCommon[] = {"controller_config", nullptr};
constexpr const char* kPspController[] = {"controller_config", nullptr};
constexpr const char* kPanelsSaturnSettings[] = {"video", "audio", "system", nullptr};
constexpr const char* kSmsggSettings[] = {"video", "audio", nullptr};
constexpr const char* kPanelsSettings3do[] = {"video", "audio", "system", "hotkeys", nullptr};
constexpr const char* kCdiSettingsPanels[] = {"video", "audio", "system", nullptr};
constexpr const char* kPanelsSettingsStub[] = {"video", "audio", "hotkeys", nullptr};
constexpr const char* kPanelsSettingsDreamcastBios[] = {"video", "audio", "input", nullptr};
// Differs from the Dreamcast BIOS list by the "system" panel, so a change meant for both consoles
// has to be made twice.
constexpr const char* kPanelsSettingsDreamcast[] = {"video", "audio", "system", "input", nullptr};
constexpr const char* k3dsSettingsPanels[] = {"video", "audio", nullptr};
// Order is page order, so "system" comes first on this page, where most of the other settings
// lists open with "video".
constexpr const char* kPanelsSettingsWii[] = {"system", "video", "audio", nullptr};
constexpr const char* kGameCubeSettings[] = {"system", nullptr};
constexpr const char* kPanelsSettingsNds[] = {"video", "audio", "input", nullptr};
// Shared by "gb" and "gbc". A panel meant for just one of them needs a list of its own.
constexpr const char* kPanelsSettingsGb[] = {"video", "audio", "system", nullptr};
constexpr const char* kPanelsSettingsGenesis[] = {"video", "audio", nullptr};
constexpr const char* kPanelsSettingsNes[] = {"video", "audio", "system", nullptr};
constexpr const char* kPanelsSettingsN64[] = {"video", "audio", nullptr};
constexpr const char* kPanelsSettingsGba[] = {"video", "audio", "system", "solar", "hotkeys", nullptr};
constexpr const char* kVitaSettings[] = {"video", "audio", nullptr};
constexpr const char* kPspSettings[] = {"system", "audio", nullptr};
constexpr const char* kPanelsSettingsPs2[] = {"video", "audio", nullptr};
constexpr const char* kPanelsSettingsPsx[] = {"video", "audio", "input", "system", "hotkeys", nullptr};
constexpr const char* kPanelsSettingsSnes[] = {"video", "audio", "hotkeys", nullptr};

// Holds bare pointers into the constant lists above, which live as long as the program, so copying
// this struct or a profile built from it copies no ids.
struct PanelLists {
  const char* const* dashboard;
  const char* const* settings;
  const char* const* config;
};

// The table fills these fields by position. Five neighbouring members have the same type, so
// swapping two of them, or adding one in the middle, still compiles while shifting values into the
// wrong field; change the table's rows together with this order.
struct ProfileRow {
  const char* id;
  const char* name;
  const char* media_word;
  s32 rows;
  s32 max_players;
  s32 card_kind;
  s32 card_slots;
  s32 disc_based;
  PanelLists panels;
};

// Starting from p{} matters: fields not assigned here, such as pad_modes, pad_mode_count and
// pak_kinds, begin empty, and profiles() sets them only for the consoles that need them. The
// button table is also left for profiles(), and the single binding column is a default that it may
// replace.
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
  p.dashboard_panels = row.panels.dashboard;
  p.settings_panels = row.panels.settings;
  p.config_panels = row.panels.config;
  return p;
}

// Each value is the position of that console's row in kRows, and nothing checks the match. For
// example kN64 is 8 and "n64" is the ninth row. Insert or move an entry in both places at once, or
// the overrides and name lookups will land on another console.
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

// The table is built on the first call and kept until the program ends; C++ guarantees that
// concurrent first calls build it once. Callers may therefore keep pointers into it. Running the
// steps in a lambda lets the finished table be const although it is filled in stages.
const std::array<LauncherSystemProfile, kLauncherSystemProfileCount>& profiles() {
  static const auto table = [] {
    // One row a console: id, name, media word, binding rows, most players, card kind, card slots, disc
    // based, and the dashboard, settings and configuration panel lists.
    // clang-format off
    constexpr ProfileRow kRows[kLauncherSystemProfileCount] = {
        {"saturn",         "SEGA SATURN",                   "Disc",       13, 2, 0, 0, 1,
         {kPanelsDashboardCommon, kPanelsSaturnSettings, kPanelsControllerCommon}},
        {"cdi",            "PHILIPS CD-I",                  "Disc",       6,  1, 0, 0, 1,
         {kPanelsDashboardCommon, kCdiSettingsPanels, kPanelsControllerCommon}},
        {"psvita",         "PLAYSTATION VITA",              "Backup",     20, 1, 0, 0, 1,
         {kVitaDashboard, kVitaSettings, kPanelsControllerCommon}},
        {"psp",            "PSP",                           "Game / VSH", 12, 1, 0, 0, 1,
         {kPspDashboard, kPspSettings, kPspController}},
        {"ps2",            "PLAYSTATION 2",                 "Disc",       24, 2, 0, 0, 0,
         {kPanelsDashboardPs2, kPanelsSettingsPs2, kPanelsControllerCommon}},
        {"dreamcast-bios", "DREAMCAST BIOS",                "BIOS",       15, 4, 3, 1, 0,
         {kPanelsDashboardDreamcast, kPanelsSettingsDreamcastBios, kPanelsControllerCommon}},
        {"psx",            "PLAYSTATION",                   "Disc",       24, 8, 2, 2, 1,
         {kPanelsDashboardPsx, kPanelsSettingsPsx, kPanelsControllerCommon}},
        {"snes",           "SUPER NINTENDO",                "ROM",        12, 8, 1, 1, 0,
         {kPanelsDashboardCommon, kPanelsSettingsSnes, kPanelsControllerCommon}},
        {"n64",            "NINTENDO 64",                   "ROM",        18, 4, 1, 1, 0,
         {kPanelsDashboardN64, kPanelsSettingsN64, kPanelsControllerCommon}},
        {"genesis",        "SEGA GENESIS",                  "ROM",        12, 6, 1, 1, 0,
         {kPanelsDashboardCommon, kPanelsSettingsGenesis, kPanelsControllerCommon}},
        {"gba",            "GAME BOY ADVANCE",              "ROM",        10, 1, 1, 1, 0,
         {kPanelsDashboardCommon, kPanelsSettingsGba, kPanelsControllerCommon}},
        {"nes",            "NINTENDO ENTERTAINMENT SYSTEM", "ROM",        8,  4, 1, 1, 0,
         {kPanelsDashboardCommon, kPanelsSettingsNes, kPanelsControllerCommon}},
        {"gbc",            "GAME BOY COLOR",                "ROM",        8,  1, 1, 1, 0,
         {kPanelsDashboardCommon, kPanelsSettingsGb, kPanelsControllerCommon}},
        {"gb",             "GAME BOY",                      "ROM",        8,  1, 1, 1, 0,
         {kPanelsDashboardCommon, kPanelsSettingsGb, kPanelsControllerCommon}},
        {"nds",            "NINTENDO DS",                   "ROM",        12, 1, 0, 0, 0,
         {kPanelsDashboardNds, kPanelsSettingsNds, kPanelsControllerCommon}},
        {"gamecube",       "NINTENDO GAMECUBE",             "disc image", 22, 4, 3, 2, 1,
         {kGameCubeDashboard, kGameCubeSettings, kPanelsControllerCommon}},
        {"wii",            "NINTENDO WII",                  "Game",       15, 4, 0, 0, 0,
         {kPanelsDashboardCommon, kPanelsSettingsWii, kPanelsControllerCommon}},
        {"3ds",            "NINTENDO 3DS",                  "Cartridge",  16, 1, 0, 0, 0,
         {kPanelsDashboardCommon, k3dsSettingsPanels, kPanelsControllerCommon}},
        {"3do",            "3DO",                           "Disc",       11, 1, 1, 1, 0,
         {kPanelsDashboardCommon, kPanelsSettings3do, kPanelsControllerCommon}},
        {"smsgg",          "MASTER SYSTEM",                 "ROM",        7,  1, 0, 0, 0,
         {kPanelsDashboardCommon, kSmsggSettings, kPanelsControllerCommon}},
        {"dreamcast",      "SEGA DREAMCAST",                "Disc",       15, 4, 3, 1, 1,
         {kPanelsDashboardDreamcast, kPanelsSettingsDreamcast, kPanelsControllerCommon}},
        {"vb",             "VIRTUAL BOY",                   "ROM",        14, 4, 1, 1, 0,
         {kPanelsDashboardCommon, kPanelsSettingsStub, kPanelsControllerCommon}},
    };
    // clang-format on
    std::array<LauncherSystemProfile, kLauncherSystemProfileCount> out{};
    for (int i = 0; i < kLauncherSystemProfileCount; ++i) out[i] = make(kRows[i]);
    // Gives every profile a table before the exceptions below replace it, so this loop has to come
    // first. A console's row count may exceed the labels: "saturn" counts 13 rows while
    // kGenericRows names 12, and the thirteenth then has no label.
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
    out[kWii].buttons = kWiiRows;
    out[kPsx].pad_modes = kPsxPadModes;
    // Must equal the length of kPsxPadModes, because the pointer alone does not tell a reader
    // where the modes end.
    out[kPsx].pad_mode_count = 1;
    out[kPsx].dashboard_tabbed = 1;
    // The Wii's output runs at one rate and is never smoothed by a linear filter.
    out[kWii].no_linear_filter = out[kWii].hide_sample_rate = 1;
    // Replaces the 1 set by make(), as do the next two steps. Consoles named in none of them, such
    // as "snes" and "wii", keep one column.
    out[kPsx].binding_columns = 2;
    out[kGbc].binding_columns = out[kGb].binding_columns = 2;
    // These consoles give no slot count; the binding grid then draws one slot per binding.
    for (ProfileIndex i : {kSaturn, k3do, kDreamcastBios, kDreamcast, k3ds, kGameCube, kNds, kNes, kPsp}) {
      // Zero is a distinct setting, not a missing value: make() has already stored 1, so it has to
      // be written explicitly. A new console that gives no slot count must be added to this list.
      out[i].binding_columns = 0;
    }
    out[kGenesis].pad_modes = kGenesisPadModes;
    // Counts both entries of kGenesisPadModes, whose 8 and 12 rows index into kGenesisRows; the
    // larger one equals the profile's own row count.
    out[kGenesis].pad_mode_count = 2;
    out[kGenesis].widescreen_cells = 1;
    out[kN64].pak_kinds = 1;
    return out;
  }();
  return table;
}

// Stores an index and not a pointer, because the profiles are built at run time while the name
// table is a compile-time constant. Several names may lead to one profile.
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

// Compares whole names without regard to case, so "playstation" does not stop at "PLAYSTATION 2".
// "famicom" yields the "nes" profile, and "GAME GEAR" yields one whose console_name is "MASTER
// SYSTEM", so the result's name may differ from the one asked for. An empty or unknown name gives
// null, which callers must handle.
const LauncherSystemProfile* lm_profile_for_name(const char* console_name) {
  if (lm_empty(console_name)) return nullptr;
  for (const auto& row : kNames) {
    if (lm_equal_nocase(console_name, row.name)) return &profiles()[row.profile];
  }
  return nullptr;
}

// Indexes the table directly, so unlike the lookups by name or id the result is never null.
const LauncherSystemProfile* lm_profile_psx() { return &profiles()[kPsx]; }
const LauncherSystemProfile* lm_profile_snes() { return &profiles()[kSnes]; }

// Searches the short ids and not the names in kNames: "n64" is found here but not by
// lm_profile_for_name, and "NINTENDO 64" the other way round. Returns null when no id matches.
const LauncherSystemProfile* lm_profile_by_id(const char* id) {
  for (const auto& p : profiles()) {
    if (lm_equal_nocase(p.console_id, id)) return &p;
  }
  return nullptr;
}

// A missing model or profile counts as no match, and the order of the tests keeps strcmp from
// reaching through a null pointer. Case matters here, unlike in lm_profile_by_id: pass "psx", as
// "PSX" gives false.
bool lm_profile_is(const LauncherModel* m, const char* id) {
  return m != nullptr && m->system_profile != nullptr && std::strcmp(m->system_profile->console_id, id) == 0;
}

// The "ps2" row stores 0 in disc_based, yet this function answers true for it. Code that wants
// this answer has to call the function, since reading the field gives a different result for that
// console. Without a model or profile the answer is false.
bool lm_disc_based(const LauncherModel* m) {
  return m != nullptr && m->system_profile != nullptr &&
         (m->system_profile->disc_based != 0 || std::strcmp(m->system_profile->console_id, "ps2") == 0);
}
