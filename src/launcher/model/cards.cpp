// The save media: memory cards stored as files, cards the host manages, the card tabs, the PS1
// multitap, the N64 paks with their Transfer Pak files, and the game's native save.
#include <algorithm>
#include <cstdio>
#include <string>

#include "launcher/model/memory_card_file.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"

namespace {

constexpr u64 kPathLimit = 511;  // every card and pak path field holds this much

// Has a meaning only together with n64_pak_choices; without choices it is held at 1.
int n64_pak_options = 1;
// Borrowed from the caller, who must keep it alive while it is set, with an entry for each port in
// use (at most four). While it is set, the pak kinds are read from here and not from the settings.
u32* n64_pak_choices = nullptr;

// Null passes, as it means no path. 511 bytes fit; 512 would leave no room for the terminator.
bool fits(const char* path) { return path == nullptr || std::strlen(path) <= kPathLimit; }

bool card_kind_is(const LauncherModel* m, int kind) {
  return m->system_profile != nullptr && m->system_profile->card_kind == kind;
}

// The host's card service counts as present with `slots`, `assign` and one or two slots. Its other
// callbacks are optional, so each use tests them first.
bool host_service(const LauncherModel* m) {
  const TrelkLauncherCHostCards* c = m->host_cards;
  return card_kind_is(m, kCardHost) && c != nullptr && c->slots != nullptr && c->assign != nullptr &&
         (c->slot_count == 1 || c->slot_count == 2);
}

// Drops what was known about the card before, so that facts about the old file are not shown for
// the new one.
void clear_slot_state(LauncherModel* m, int slot) {
  m->memcard_new[slot] = m->memcard_info_valid[slot] = m->memcard_flag[slot] = false;
  m->memcard_blocks_mask[slot] = 0;
}

void inspect_host_card(LauncherModel* m, int slot);

bool pak_kinds(const LauncherModel* m) { return m->system_profile != nullptr && m->system_profile->pak_kinds != 0; }

// A positive pak_kind means on and a negative one off. At 0 the user has not decided, and a stored
// cartridge path turns the pak on. The caller must have checked the port.
bool tpak_on(const LauncherModel* m, int port) {
  if (n64_pak_choices != nullptr) return n64_pak_choices[port] == 1;
  const s32 kind = m->settings.pak_kind[port];
  return kind > 0 || (kind == 0 && m->settings.tpak_rom_path[port][0] != '\0');
}

bool port_ok(const LauncherModel* m, int port) {
  return m != nullptr && port >= 0 && port < launcher_model_pak_ports(m);
}

// Asks the host whether a cartridge (and save) may be used on the port; fills the refusal text when not.
bool tpak_refused(LauncherModel* m, int port, const char* cartridge, const char* save) {
  // Cleared before the early returns, so an earlier refusal does not outlive a new attempt.
  m->tpak_refusal[port][0] = '\0';
  if (m->tpak_inspect == nullptr || lm_empty(cartridge)) return false;
  TrelkLauncherCTpakInfo info{};
  // An inspection that fails is no refusal; the file is then accepted.
  if (m->tpak_inspect(cartridge, lm_empty(save) ? nullptr : save, &info) == 0) return false;
  // A refused save counts only when a save was passed in.
  if (info.rom_refused == 0 && (lm_empty(save) || info.save_refused == 0)) return false;
  info.message[sizeof info.message - 1] = '\0';
  lm_copy(m->tpak_refusal[port], info.message[0] != '\0' ? info.message : "This file cannot be used here.");
  return true;
}

// Refreshes what is known of one slot's card. A slot with no path may first get the host's default
// card, which is chosen through launcher_model_select_card_path. That function calls back here,
// but with the path now filled in, so this branch is not entered a second time.
void inspect_host_card(LauncherModel* m, int slot) {
  m->host_card_info[slot] = TrelkLauncherCHostCardInfo{};
  m->host_card_inspected[slot] = false;
  const TrelkLauncherCHostCards* c = m->host_cards;
  if (c == nullptr || slot >= c->slot_count) return;
  if (!m->in_game && host_service(m) && c->default_card != nullptr && m->settings.memcard_path[slot][0] == '\0') {
    // A slot that is switched off gets no default card.
    if (c->switchable != 0 && m->settings.memcard_enabled[slot] < 1) return;
    char path[512] = {};
    m->host_card_error[slot][0] = '\0';
    const int answer = c->default_card(c->context, slot, path, sizeof path, m->host_card_error[slot], 256);
    path[sizeof path - 1] = '\0';
    m->host_card_error[slot][255] = '\0';
    // On success the nested call has already inspected the card, so nothing is left to do.
    if (answer == 0 && path[0] != '\0' && launcher_model_select_card_path(m, slot, path, 0)) return;
    // The failure is recorded as an inspected card whose `ok` is 0, which is how
    // launcher_model_host_card_blocking_slot comes to report the slot.
    lm_copy(m->host_card_info[slot].message, m->host_card_error[slot][0] != '\0'
                                                 ? m->host_card_error[slot]
                                                 : "The default memory card could not be prepared.");
    m->host_card_inspected[slot] = true;
    return;
  }
  if (c->inspect == nullptr || m->settings.memcard_path[slot][0] == '\0') return;
  TrelkLauncherCHostCardInfo info{};
  // Here a nonzero return means success, while default_card, import, create and assign use 0 for
  // it. A failed inspection leaves the slot not inspected, and such a slot does not block.
  if (c->inspect(c->context, slot, m->settings.memcard_path[slot], &info) != 0) return;
  info.ok = info.ok != 0 ? 1 : 0;
  // The host's numbers are brought into range before use: 20 used of 15 blocks becomes 15, and a
  // negative total becomes 0 with nothing used.
  info.total_blocks = std::max(info.total_blocks, 0);
  info.used_blocks = info.total_blocks == 0 ? 0 : std::clamp(info.used_blocks, 0, info.total_blocks);
  info.message[sizeof info.message - 1] = '\0';
  m->host_card_info[slot] = info;
  m->host_card_inspected[slot] = true;
}

}  // namespace

// ---- Memory cards stored as files ----

void launcher_model_new_memcard(LauncherModel* m, int slot, const char* path) {
  if (m == nullptr) return;
  if (card_kind_is(m, kCardHost)) {
    launcher_model_select_card_path(m, slot, path, 1);
    return;
  }
  // A path the field cannot hold whole would name another file once stored: refuse it untouched.
  if (slot < 0 || slot > 1 || lm_empty(path) || !fits(path)) return;
  // The file is formatted before the setting changes, so a failure leaves the slot on its old
  // card.
  if (trelkui_memcard_format_file(path) != 0) return;
  lm_copy(m->settings.memcard_path[slot], path);
  clear_slot_state(m, slot);
  lm_memcard_hook_step(m, slot, path);
  // Set last, because clear_slot_state has just lowered it.
  m->memcard_new[slot] = true;
}

// Points a slot at a card file without formatting it. Cards the host manages go through
// launcher_model_select_card_path in mode 0 instead. Other paths that are too long are ignored, as
// a shortened one would name another file.
void launcher_model_set_memcard_path(LauncherModel* m, int slot, const char* path) {
  if (m == nullptr) return;
  if (card_kind_is(m, kCardHost)) {
    launcher_model_select_card_path(m, slot, path, 0);
    return;
  }
  if (slot < 0 || slot > 1 || !fits(path)) return;
  lm_copy(m->settings.memcard_path[slot], path);
  clear_slot_state(m, slot);
  lm_memcard_hook_step(m, slot, path);
}

u16 launcher_model_memcard_blocks_used(const LauncherModel* m, int slot) {
  if (m == nullptr || slot < 0 || slot > 1) return 0;
  // The inspected mask comes first. A fresh card, or one that the inspection hook gave no valid
  // result for, counts as empty. The profile's probe is asked after that and leaves its result in
  // the same mask.
  if (m->memcard_info_valid[slot]) return m->memcard_blocks_mask[slot];
  if (m->memcard_new[slot] || m->memcard_inspect != nullptr) return 0;
  if (m->system_profile != nullptr && m->system_profile->card_probe != nullptr &&
      m->system_profile->card_probe(m, slot)) {
    return m->memcard_blocks_mask[slot];
  }
  return slot == 0 ? 37 : 9;
}

void launcher_model_toggle_memcard(LauncherModel* m, int slot) {
  // Any value of 0 or less counts as off, so a negative one becomes 1.
  if (m != nullptr && slot >= 0 && slot <= 1)
    m->settings.memcard_enabled[slot] = m->settings.memcard_enabled[slot] > 0 ? 0 : 1;
}

// A memcard_slots below 1 sets no limit. Two console slots with a limit of 1 give 1.
int launcher_model_memcard_slot_count(const LauncherModel* m, int console_slots) {
  if (m == nullptr) return 0;
  return m->memcard_slots >= 1 ? std::min(console_slots, m->memcard_slots) : console_slots;
}

// ---- Cards the host manages ----

int launcher_model_host_card_slot_count(const LauncherModel* m) {
  return m != nullptr && host_service(m) ? m->host_cards->slot_count : 0;
}

bool launcher_model_host_card_has_switch(const LauncherModel* m) {
  return m != nullptr && host_service(m) && m->host_cards->switchable != 0;
}

bool launcher_model_host_card_enabled(const LauncherModel* m, int slot) {
  if (m == nullptr || slot < 0 || slot > 1) return false;
  // Without a switch there is nothing to turn off, so the card counts as enabled whatever
  // memcard_enabled holds.
  if (!card_kind_is(m, kCardHost) || !launcher_model_host_card_has_switch(m)) return true;
  return m->settings.memcard_enabled[slot] > 0;
}

void launcher_model_toggle_host_card(LauncherModel* m, int slot) {
  if (!launcher_model_host_card_has_switch(m) || slot < 0 || slot >= m->host_cards->slot_count || m->in_game) return;
  const bool on = m->settings.memcard_enabled[slot] < 1;
  // Stored before the inspection, which would skip the default card for a slot that is still off.
  m->settings.memcard_enabled[slot] = on ? 1 : 0;
  if (on && m->settings.memcard_path[slot][0] == '\0' && m->host_cards->default_card != nullptr) {
    inspect_host_card(m, slot);
  }
}

// The one route by which a card of the host enters the settings. Mode 2 imports the file first,
// mode 1 creates it, and any other mode takes the path as it is; all of them end in `assign`. On
// false the stored path is unchanged and, for a valid slot, host_card_error holds the reason.
bool launcher_model_select_card_path(LauncherModel* m, int slot, const char* path, int mode) {
  if (m == nullptr || slot < 0 || slot > 1) return false;
  char* error = m->host_card_error[slot];
  error[0] = '\0';
  if (!host_service(m) || slot >= m->host_cards->slot_count) {
    lm_copy(error, 256, "Host memory-card paths are unavailable.");
    return false;
  }
  if (m->in_game) {
    lm_copy(error, 256, "Close the game before changing memory cards.");
    return false;
  }
  if (!fits(path)) {
    lm_copy(error, 256, "The memory-card path is too long.");
    return false;
  }
  const TrelkLauncherCHostCards* c = m->host_cards;
  char chosen[512];
  lm_copy(chosen, path);
  // The error buffer was filled by the host, so it is terminated here, and a general text is used
  // if the host gave none.
  auto rejected = [&] {
    error[255] = '\0';
    if (error[0] == '\0') lm_copy(error, 256, "The host rejected this memory card.");
    return false;
  };
  // Without an import callback, or with an empty path, the import is skipped and the path is
  // assigned directly.
  if (mode == 2) {
    if (chosen[0] != '\0' && c->import != nullptr) {
      char imported[512] = {};
      const int answer = c->import(c->context, slot, chosen, imported, sizeof imported, error, 256);
      imported[sizeof imported - 1] = '\0';
      // A reported success without a resulting path is still a rejection, since there would be
      // nothing to assign.
      if (answer != 0 || imported[0] == '\0') return rejected();
      lm_copy(chosen, imported);
    }
  } else if (mode == 1) {
    if (c->create == nullptr || chosen[0] == '\0') {
      lm_copy(error, 256, "Creating memory cards is unavailable.");
      return false;
    }
    if (c->create(c->context, slot, chosen, error, 256) != 0) return rejected();
  }
  // The host must accept the card before the setting is written, so that both keep naming the same
  // card.
  if (c->assign(c->context, slot, chosen, error, 256) != 0) return rejected();
  lm_copy(m->settings.memcard_path[slot], chosen);
  error[0] = '\0';
  // For an empty path this may fetch the host's default card, so clearing an active slot can end
  // with that card selected.
  inspect_host_card(m, slot);
  return true;
}

bool launcher_model_import_card_path(LauncherModel* m, int slot, const char* path) {
  return launcher_model_select_card_path(m, slot, path, 2);
}

void launcher_model_refresh_host_cards(LauncherModel* m) {
  if (m == nullptr || m->in_game) return;
  inspect_host_card(m, 0);
  // On a host with one slot this just clears the second slot's old result.
  inspect_host_card(m, 1);
}

// Returns the lowest slot whose card was inspected and found not ok, or -1. Slots that are off,
// have no card or were not inspected do not block.
int launcher_model_host_card_blocking_slot(const LauncherModel* m) {
  if (m == nullptr || m->in_game || !host_service(m)) return -1;
  const TrelkLauncherCHostCards* c = m->host_cards;
  auto active = [&](int slot) { return c->switchable == 0 || m->settings.memcard_enabled[slot] > 0; };
  // A host with a default card counts as having one even when the path is empty; otherwise a
  // default that could not be prepared would go unnoticed.
  auto has_card = [&](int slot) { return m->settings.memcard_path[slot][0] != '\0' || c->default_card != nullptr; };
  auto refused = [&](int slot) { return m->host_card_inspected[slot] && m->host_card_info[slot].ok == 0; };
  if (active(0) && has_card(0) && refused(0)) return 0;
  if (c->slot_count == 2 && active(1) && has_card(1) && refused(1)) return 1;
  return -1;
}

// ---- Tabs and the multitap ----

int launcher_model_card_tabs(const LauncherModel* m) {
  if (m == nullptr || m->system_profile == nullptr || m->system_profile->dashboard_tabbed == 0) return 0;
  if (card_kind_is(m, kCardHost)) return launcher_model_host_card_slot_count(m);
  if (card_kind_is(m, kCardFiles)) {
    // Any card_slots value other than 1 means two slots; a memcard_slots of 1 or more can lower
    // that but not raise it.
    int slots = m->system_profile->card_slots == 1 ? 1 : 2;
    if (m->memcard_slots >= 1 && m->memcard_slots < slots) slots = m->memcard_slots;
    return slots;
  }
  return 0;
}

int launcher_model_card_tab(const LauncherModel* m) {
  const int tabs = launcher_model_card_tabs(m);
  if (tabs == 0 || m->card_tab < 0) return 0;
  // The stored tab may lie beyond the current count, so it is limited on reading: tab 1 with a
  // single tab gives 0.
  return std::min(m->card_tab, tabs - 1);
}

void launcher_model_set_card_tab(LauncherModel* m, int tab) {
  if (m != nullptr) m->card_tab = std::clamp(tab, 0, 1);
}

bool launcher_model_multitap_available(const LauncherModel* m) {
  return m != nullptr && m->player_count > 2 && lm_profile_is(m, "psx");
}

bool launcher_model_multitap_enabled(const LauncherModel* m) {
  return launcher_model_multitap_available(m) && m->settings.multitap != 0;
}

void launcher_model_toggle_multitap(LauncherModel* m) {
  if (!launcher_model_multitap_available(m)) return;
  m->settings.multitap = m->settings.multitap != 0 ? 0 : 1;
  const int seats = m->settings.multitap != 0 ? std::min(m->player_count, 8) : 2;
  // Turning the multitap off leaves two seats, so a configured player 3 (fourth seat) moves back
  // to 1 and does not point at a hidden seat.
  m->config_player = std::min(m->config_player, seats - 1);
}

// ---- N64 paks ----

int trelk_launcher_set_n64_pak_options(int mask, u32* choices) {
  n64_pak_choices = choices;
  n64_pak_options = choices != nullptr ? mask : 1;
  return 1;
}

int launcher_model_n64_pak_options() { return n64_pak_options; }

// With a profile that has pak kinds, every visible seat gets a port or none does; otherwise
// pak_port_count sets the limit. The result stays within 0 to 4 and is the bound that port_ok
// applies to the per-port arrays.
int launcher_model_pak_ports(const LauncherModel* m) {
  if (m == nullptr) return 0;
  const int seats = launcher_model_visible_player_count(m);
  int ports;
  if (pak_kinds(m)) {
    ports =
        (n64_pak_choices != nullptr && n64_pak_options == 0) || (n64_pak_choices == nullptr && m->pak_port_count < 1)
            ? 0
            : seats;
  } else {
    ports = std::min(seats, m->pak_port_count);
  }
  return std::clamp(ports, 0, 4);
}

int launcher_model_n64_pak_kind(const LauncherModel* m, int port) {
  if (!port_ok(m, port)) return 0;
  // The caller's array can hold any kind; without it the answer is just 1 for the Transfer Pak and
  // 0 for none.
  if (n64_pak_choices != nullptr)
    return pak_kinds(m) && n64_pak_options == 0 ? 0 : static_cast<int>(n64_pak_choices[port]);
  return tpak_on(m, port) ? 1 : 0;
}

void launcher_model_set_n64_pak_kind(LauncherModel* m, int port, int kind) {
  if (!port_ok(m, port)) return;
  if (n64_pak_choices != nullptr) {
    if (n64_pak_choices[port] == static_cast<u32>(kind)) return;
    n64_pak_choices[port] = static_cast<u32>(kind);
  } else {
    const s32 current = m->settings.pak_kind[port];
    const bool want = kind != 0;
    // Nothing is written when the pak is already in the wanted state. An undecided 0 thus stays 0
    // when a stored cartridge already turns the pak on.
    if ((current == 1 && want) || (current == -1 && !want) || (current == 0 && tpak_on(m, port) == want)) return;
    m->settings.pak_kind[port] = kind != 0 ? 1 : -1;
  }
  // launcher_model_refresh_tpak_files skips ports that are off, so these flags may be old when the
  // pak is chosen and are read anew.
  if (kind == 1 && m->cap_tpak) {
    m->tpak_rom_readable[port] = launcher_model_tpak_file_readable(m->settings.tpak_rom_path[port]);
    m->tpak_save_readable[port] = launcher_model_tpak_file_readable(m->settings.tpak_save_path[port]);
  }
}

bool launcher_model_tpak_enabled(const LauncherModel* m, int port) { return port_ok(m, port) && tpak_on(m, port); }

void launcher_model_toggle_tpak(LauncherModel* m, int port) {
  if (!port_ok(m, port)) return;
  const bool on = n64_pak_choices != nullptr ? n64_pak_choices[port] == 1 : tpak_on(m, port);
  m->settings.pak_kind[port] = on ? -1 : 1;
}

// Chooses the cartridge for a port. The host judges it before anything is stored, so a refused
// file leaves the old cartridge and save in place.
void launcher_model_set_tpak_rom(LauncherModel* m, int port, const char* path) {
  if (!port_ok(m, port) || !fits(path)) return;
  if (!lm_empty(path) && tpak_refused(m, port, path, nullptr)) return;
  char* rom = m->settings.tpak_rom_path[port];
  // A save belongs to its cartridge, so replacing or clearing the cartridge drops it. Choosing the
  // same path again keeps it, and so does the first cartridge after a save was set.
  if (m->cap_tpak && rom[0] != '\0' && (path == nullptr || std::strcmp(rom, path) != 0)) {
    m->settings.tpak_save_path[port][0] = '\0';
  }
  // `rom` is a plain pointer, so the size of the field has to be given.
  lm_copy(rom, 512, path);
  // A chosen cartridge turns the pak on even if it was switched off; clearing the path leaves
  // pak_kind alone.
  if (rom[0] != '\0') m->settings.pak_kind[port] = 1;
  lm_inspect_tpak(m, port);
}

void launcher_model_set_tpak_save(LauncherModel* m, int port, const char* path) {
  if (!port_ok(m, port) || !fits(path)) return;
  if (!lm_empty(path)) {
    // The save is judged together with the stored cartridge. With no cartridge set, the host is
    // not asked and the save is stored.
    if (tpak_refused(m, port, m->settings.tpak_rom_path[port], path)) return;
  } else {
    m->tpak_refusal[port][0] = '\0';
  }
  lm_copy(m->settings.tpak_save_path[port], path);
  lm_inspect_tpak(m, port);
}

void launcher_model_clear_tpak(LauncherModel* m, int port) {
  if (!port_ok(m, port)) return;
  m->tpak_refusal[port][0] = '\0';
  m->settings.tpak_rom_path[port][0] = m->settings.tpak_save_path[port][0] = '\0';
  // Back to undecided rather than off, so with the settings in charge the empty cartridge path
  // keeps the pak off.
  m->settings.pak_kind[port] = 0;
  lm_inspect_tpak(m, port);
}

void launcher_model_refresh_tpak_files(LauncherModel* m) {
  if (m == nullptr || !m->cap_tpak || m->in_game) return;
  for (int port = 0; port < launcher_model_pak_ports(m); ++port) {
    if (!tpak_on(m, port)) continue;
    m->tpak_rom_readable[port] = launcher_model_tpak_file_readable(m->settings.tpak_rom_path[port]);
    m->tpak_save_readable[port] = launcher_model_tpak_file_readable(m->settings.tpak_save_path[port]);
  }
}

// Returns the first port whose Transfer Pak would hold up the game, or -1. It relies on the
// readable flags and inspection results stored earlier and opens no file itself.
int launcher_model_tpak_blocking_port(const LauncherModel* m) {
  if (m == nullptr || !m->cap_tpak || m->in_game) return -1;
  const int ports = launcher_model_pak_ports(m);
  for (int port = 0; port < ports; ++port) {
    const bool on = n64_pak_choices != nullptr ? n64_pak_choices[port] == 1 && n64_pak_options != 0 : tpak_on(m, port);
    if (!on) continue;
    // In a netplay session a port with no cartridge of its own is passed over.
    if (m->netplay_session != nullptr && m->settings.tpak_rom_path[port][0] == '\0') continue;
    const bool refused =
        m->tpak_info_ok[port] && (m->tpak_info[port].rom_refused != 0 || m->tpak_info[port].save_refused != 0);
    if (!m->tpak_rom_readable[port] || !m->tpak_save_readable[port] || refused) return port;
  }
  return -1;
}

// ---- The native save ----

const char* launcher_model_native_save_path(const LauncherModel* m) {
  if (m == nullptr) return nullptr;
  // The callback's answer is final, even when it is null; the fixed path is used only when there
  // is no callback. The result may change with rom_path.
  if (m->native_save_path_for != nullptr) return m->native_save_path_for(m->native_save_context, m->rom_path);
  return m->native_save_path;
}

// Returns -1 for an empty path or a file that cannot be opened or measured, so 0 is left to mean
// an empty file.
s64 launcher_native_save_size(const char* path) {
  if (lm_empty(path)) return -1;
  std::FILE* file = lm_fopen_utf8(path, "rb");
  if (file == nullptr) return -1;
  s64 size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = ftello(file);
  std::fclose(file);
  return size;
}

void launcher_model_import_sram(LauncherModel* m, const char* path) {
  if (m == nullptr) return;
  const char* target = launcher_model_native_save_path(m);
  if (lm_empty(target) || lm_empty(path)) return;
  // Compares the text of the paths, and stops before a file would be imported onto itself.
  if (std::strcmp(target, path) == 0) {
    lm_copy(m->save_message, "That file is already the current save.");
    return;
  }
  const s64 size = launcher_native_save_size(path);
  const u64 expected = m->native_save_size;
  // An expected size of 0 means unknown and lets any file that is not empty through. With 32768
  // expected, a file of 512 bytes is rejected.
  if (size > 0 && (expected == 0 || static_cast<u64>(size) == expected)) {
    if (lm_import_file_atomic(path, target)) {
      std::snprintf(m->save_message, sizeof m->save_message, "Imported %lld native save bytes.",
                    static_cast<long long>(size));
      std::fprintf(stderr, "[launcher:save-import] imported source=\"%s\" target=\"%s\" bytes=%lld\n", path, target,
                   static_cast<long long>(size));
    } else {
      lm_copy(m->save_message, "Could not import the save; the existing save was kept.");
      std::fprintf(stderr, "[launcher:save-import] failed source=\"%s\" target=\"%s\"\n", path, target);
    }
    return;
  }
  // With no expected size, getting this far means that the size was 0 or -1, hence the wording of
  // the other message.
  if (expected != 0) {
    std::snprintf(m->save_message, sizeof m->save_message,
                  "Save import rejected: %lld bytes; expected %llu native save bytes.", static_cast<long long>(size),
                  static_cast<unsigned long long>(expected));
  } else {
    lm_copy(m->save_message, "Save import rejected: the file is empty or unreadable.");
  }
  std::fprintf(stderr, "[launcher:save-import] rejected source=\"%s\" target=\"%s\" bytes=%lld expected=%llu\n", path,
               target, static_cast<long long>(size), static_cast<unsigned long long>(expected));
}

// Moves the save aside as a .bak file. Every failure on the way leaves the save where it is, and
// no message is set.
void launcher_model_clear_sram(LauncherModel* m) {
  if (m == nullptr) return;
  const char* save = launcher_model_native_save_path(m);
  if (lm_empty(save)) return;
  const std::string backup = std::string(save) + ".bak";
  // A backup name of 600 bytes or more ends the call before a file is opened.
  if (backup.size() >= 600) return;
  std::FILE* in = lm_fopen_utf8(save, "rb");
  if (in == nullptr) return;
  // Opening for writing empties an earlier backup of the same name.
  std::FILE* out = lm_fopen_utf8(backup.c_str(), "wb");
  if (out == nullptr) {
    std::fclose(in);
    return;
  }
  // The save is removed only after the copy reports success, so a failed copy does not cost the
  // user the original.
  if (lm_copy_open_files(in, out)) std::remove(save);
}
