// What the host's hooks report of a memory card or a Transfer Pak's files.
#include "launcher/model/model_internal.hpp"

// Asks the host's hooks about memory cards and Transfer Pak files and keeps the answers in the
// model, per slot or port. The card step writes only after a successful report, while the Transfer
// Pak check clears its old result first.
void lm_memcard_hook_step(LauncherModel* m, int slot, const char* given_path) {
  if (m == nullptr || slot < 0 || slot > 1 || m->memcard_inspect == nullptr) return;
  const char* stored = m->settings.memcard_path[slot];
  if (stored[0] == '\0') return;
  TrelkLauncherCMemcardInfo info{};
  if (m->memcard_inspect(stored, &info, given_path, slot) == 0) return;
  u16 mask = 0;
  // Bit i stands for block i: blocks 0 and 3 in use give 1 + 8 = 9.
  for (int i = 0; i < 15; ++i) {
    if (info.block_used[i] != 0) mask = static_cast<u16>(mask | (1u << i));
  }
  m->memcard_blocks_mask[slot] = mask;
  m->memcard_info_valid[slot] = true;
  m->memcard_flag[slot] = info.flag != 0;
}

static bool has_a_byte(const char* path) {
  if (lm_empty(path)) return false;
  std::error_code error;
  const auto file = lm_open_file_utf8(path, {.follow_links = true}, error);
  u8 byte;
  // Reading one byte, not merely opening, makes an empty file count as unreadable.
  return file && file->read_at(0, std::span<u8>(&byte, 1), error) == 1;
}

bool launcher_model_tpak_file_readable(const char* path) { return has_a_byte(path); }

void lm_inspect_tpak(LauncherModel* m, int port) {
  if (m == nullptr || port < 0 || port > 3) return;
  m->tpak_info[port] = TrelkLauncherCTpakInfo{};
  m->tpak_info_ok[port] = false;
  const char* rom = m->settings.tpak_rom_path[port];
  const char* save = m->settings.tpak_save_path[port];
  if (m->cap_tpak) {
    m->tpak_rom_readable[port] = has_a_byte(rom);
    m->tpak_save_readable[port] = has_a_byte(save);
  }
  if (m->tpak_inspect != nullptr && rom[0] != '\0') {
    TrelkLauncherCTpakInfo info{};
    // An unset save path goes as null, not as an empty string.
    if (m->tpak_inspect(rom, save[0] != '\0' ? save : nullptr, &info) != 0) {
      m->tpak_info[port] = info;
      m->tpak_info_ok[port] = true;
    }
  }
}
