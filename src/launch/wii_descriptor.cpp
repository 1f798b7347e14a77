#include "launch/wii_descriptor.hpp"

#include "import/boot_record.hpp"
#include "import/common_key.hpp"
#include "launch/gameplay_mods.hpp"
#include "launch/host_jobs.hpp"
#include "launch/host_state.hpp"
#include "launch/page_profile.hpp"
#include "launch/play.hpp"
#include "launch/text_fields.hpp"
#include "launch/wii_bindings.hpp"

namespace sablon::launch {

namespace {

constexpr const char* kWadFilters[] = {"*.wad"};
constexpr const char* kKeyFilters[] = {"*.bin", "*.key", "*.txt"};

}  // namespace

WiiDescriptor::WiiDescriptor(const TitlePackage& package, const std::filesystem::path& user_folder)
    : title_(package.name),
      settings_path_((user_folder / "config.ini").string()),
      selection_path_((user_folder / import::kSelectionFile).string()),
      installed_wad_(kWadPathBufferSize, '\0'),
      key_path_(kKeyPathBufferSize, '\0') {
  TrelkLauncherCConfig& c = config_;
  c.title = title_.c_str();
  c.console_name = kWiiConsoleName;
  c.console_id = nullptr;
  c.settings_path = settings_path_.c_str();
  c.players = kWiiPlayers;
  c.cap_keyboard_mouse = 1;
  c.cap_host_bindings = 1;
  c.settings_defaults = &wii_default_settings();

  // The game file: the user's WAD, imported by the host's job; no digest is expected, so it shows as not
  // verified and Play is allowed.
  c.media_noun = "Game WAD";
  c.media_label = "Game WAD";
  c.media_name = "Game WAD";
  c.media_import_button = "Import game WAD";
  c.media_help_text = "Select the original retail game WAD. Its data is imported automatically.";
  c.image_filters = kWadFilters;
  c.image_filter_count = 1;
  c.image_filter_text = "Original WiiWare game (*.wad)";
  c.disc_prepare_progress = import_game_wad_job;
  c.disc_prepare_busy_text = "Checking and importing game files...";
  c.disc_prepare_done_text = "Game WAD imported.";
  c.rom_cfg_path = selection_path_.c_str();
  c.host_persists_selection = 1;
  // The WAD the game panel names: the installed one, remembered from an earlier run and replaced as soon
  // as an import ends well.
  put_text(installed_wad_.data(), installed_wad_.size(), remembered_wad(user_folder).value_or("").string());
  c.media_source_path = installed_wad_.data();
  c.media_imported = wad_imported;

  // The common key, required before a WAD can be imported.
  c.media_key_title = "Wii common key";
  c.media_key_help =
      "The Wii common key decrypts your WAD. Select your own 16-byte key file or its 32-digit hexadecimal text.";
  c.media_key_filters = kKeyFilters;
  c.media_key_filter_count = 3;
  c.media_key_filter_text = "Wii common key (*.bin; *.key; *.txt)";
  c.media_key_required = 1;
  c.media_key_present = common_key_present() ? 1 : 0;
  if (c.media_key_present) put_text(key_path_.data(), key_path_.size(), key_row_path(user_folder));
  with_host_state([&](HostState& state) {
    state.key_path = key_path_.data();
    state.key_path_size = key_path_.size();
    state.installed_wad = installed_wad_.data();
    state.installed_wad_size = installed_wad_.size();
  });
  c.media_key_set = set_common_key;
  c.media_key_path = key_path_.data();
  c.media_key_path_size = key_path_.size();

  c.mod_provider = gameplay_mod_provider();
  // Restoring the defaults replaces config.ini's settings only: the key, the title in the NAND profile and
  // the game's saves there, and the mods' choices, are kept apart from it.
  c.restore_defaults_keeps = "Your Wii common key, the installed game and its saves are not changed.";
  // A start from a desktop icon takes no argument: holding Shift as the game starts opens the launcher.
  c.skip_launcher_return = "To open it again, hold Shift as the game starts (or start it with \"--launcher\").";

  // Profile-guided pages, where this computer can build the game again.
  if (page_rebuild(package.folder)) {
    c.pgo_optimize = optimize_pages_job;
    c.pgo_busy_text = kOptimizeBusyText;
    c.pgo_done_text = kOptimizeDoneText;
    c.pgo_words.title = "Optimize for this computer";
    c.pgo_words.note =
        "Builds the game again, guided by how its code runs here: a training copy runs the game's first "
        "half-minute unseen, then the game is rebuilt with what it learnt. Your saves are not touched.";
    c.pgo_words.confirm_text =
        "This builds a training copy of the game, runs its first half-minute unseen on a copy of the installed "
        "game, then builds the game again with what the training learnt.";
    c.pgo_words.confirm_warning =
        "Expect several minutes. Keep this launcher open until it finishes; start the game again afterwards to "
        "run its new code.";
  }
}

WiiDescriptor::~WiiDescriptor() {
  with_host_state([&](HostState& state) {
    if (state.key_path == key_path_.data()) {
      state.key_path = nullptr;
      state.key_path_size = 0;
    }
    if (state.installed_wad == installed_wad_.data()) {
      state.installed_wad = nullptr;
      state.installed_wad_size = 0;
    }
  });
}

}  // namespace sablon::launch
