/*
 * Turns the state of the model, of an automatch record or of a lobby snapshot into the footer's
 * short texts. The functions keep no state of their own: a fixed text comes back as a pointer to a
 * literal, and a composed one is written into the caller's buffer, cut to its size. Where several
 * conditions hold at once, the first test that matches picks the text, so the order of the tests
 * is part of the behaviour.
 */
#include "launcher/screens/frame/footer_text.hpp"

#include <cstdio>
#include <cstring>

#include "launcher/model/model.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/shell/assets.hpp"

const char* footer_play_caption(const LauncherModel* m) {
  if (m->in_game) return "RESUME";
  if (m->media_label == nullptr || m->media_key_required) return "PLAY";
  return "LAUNCH";
}

// Both tpak_port and card_slot count from zero, and a negative value means that none blocks. The
// noun falls back to "ROM" when the model's is null or empty.
bool footer_play_blocked_reason(const LauncherModel* m, int tpak_port, int card_slot, char* out, u64 size) {
  const char* noun = m->media_noun != nullptr && m->media_noun[0] != '\0' ? m->media_noun : "ROM";
  // Returns true so that a case can write its text and leave in one statement. The text goes
  // through "%s" so that a percent sign in it is not read as a format.
  const auto say = [&](const char* text) {
    std::snprintf(out, size, "%s", text);
    return true;
  };
  if (m->media_key_required && !m->media_key_present) return say("Select the common key in Settings first.");
  if (!launcher_model_rom_sources_ready(m)) return say("Select and verify every required game image on Home first.");
  if (launcher_model_custom_content_busy(m)) {
    return say(launcher_i18n_text(m->content_status.state == kContentReview
                                      ? "Complete or cancel the content review first."
                                      : "Wait for the current import to finish."));
  }
  if (m->named_bios_file != nullptr && launcher_model_bios_missing(m)) {
    std::snprintf(out, size, "Select the %s first", m->named_bios_file);
    return true;
  }
  if (m->bios_applies && !m->bios_usable) {
    return say(launcher_model_bundled_bios_offered(m)
                   ? "Select a valid BIOS first (or Use OpenBIOS when this build allows it)."
                   : "Select a valid BIOS first.");
  }
  // The verdict counts only under a profile whose verification is 1; there 0 and 3 both block.
  // With a loaded image and a known size the wording then changes from "valid" to "verified".
  const bool verification = m->system_profile != nullptr && m->system_profile->verification == 1;
  if (!m->rom_loaded || std::strcmp(m->rom_size_text, "--") == 0 ||
      (verification && (m->disc_verdict == 0 || m->disc_verdict == 3))) {
    std::snprintf(out, size,
                  !m->rom_loaded || std::strcmp(m->rom_size_text, "--") == 0 ? "Select a valid %s first"
                                                                             : "Select a verified %s first",
                  noun);
    return true;
  }
  if (tpak_port >= 0) {
    std::snprintf(out, size, "Select a cartridge and battery save for Player %d's Transfer Pak", tpak_port + 1);
    return true;
  }
  // The bound of 2 guards the index into host_card_info below; the slot's label has its own check
  // against slot_count. Without a label, slot 0 is named "Card 1".
  if (card_slot >= 0 && card_slot < 2) {
    char name[96];
    const TrelkLauncherCHostCards* cards = m->host_cards;
    const char* label = cards != nullptr && cards->slots != nullptr && card_slot < cards->slot_count
                            ? cards->slots[card_slot].label
                            : nullptr;
    if (label != nullptr && label[0] != '\0') {
      std::snprintf(name, sizeof name, "%s", label);
    } else {
      std::snprintf(name, sizeof name, "%s %d", launcher_i18n_text("Card"), card_slot + 1);
    }
    // One byte longer than the field, and read with a precision of the field's size, so a message
    // that fills the field without a terminator is neither overrun nor cut.
    char status[sizeof m->host_card_info[0].message + 1];
    std::snprintf(status, sizeof status, "%.*s", static_cast<int>(sizeof m->host_card_info[0].message),
                  m->host_card_info[card_slot].message);
    std::snprintf(out, size, "%s: %s", name,
                  status[0] != '\0' ? status : launcher_i18n_text("This memory card cannot be used."));
    return true;
  }
  if (m->job_busy) return say("Wait for the current setup job to finish");
  // The image has a message of its own, so out stays unwritten and the caller shows that instead.
  if (m->rom_message[0] != '\0') return false;
  std::snprintf(out, size, "Select a valid %s first", noun);
  return true;
}

void footer_automatch_label(const FooterAutomatch& a, char* out, u64 size) {
  if (a.queued()) {
    // 125 seconds reads 2:05.
    std::snprintf(out, size, "\xE2\x9A\xA1 %s %d:%02d", launcher_i18n_text("Queued"), a.seconds / 60, a.seconds % 60);
  } else {
    std::snprintf(out, size, "\xE2\x9A\xA1 %s", launcher_i18n_text("Automatch"));
  }
}

const char* footer_automatch_tooltip(const FooterAutomatch& a) {
  if (!a.supported) return "This build has no automatch support yet";
  if (!a.offered) return "This lobby server does not offer automatch";
  if (a.pending()) return "Answer the match offer to continue";
  if (a.queued()) {
    return a.waiting < 1 ? "Nobody else is waiting yet - click to leave"
                         : "Others are waiting in this queue - click to leave";
  }
  return "Queue for a match against anyone else waiting";
}

// The host's own missing game or files are named before those of the other players, since the host
// can settle them without waiting.
const char* footer_lobby_play_blocker(const LobbySnapshot& room) {
  if (room.occupied_seats < 2) return "Waiting for another player to join";
  if (room.cannot_launch != 0) return "Select your copy of the game first";
  if (room.local_missing_count > 0) return "Select the files this lobby's mods need first";
  if (room.not_ready_count > 0) {
    return "Waiting for every player to be ready (their copy of the game, or this lobby's mods)";
  }
  if (room.needs_files_count > 0) return "Waiting for every player to select the files this lobby's mods need";
  return nullptr;
}
