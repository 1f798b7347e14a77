// The room snapshot and the lobby file checks: what the room, its footer and the "play" command read.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/model/model.hpp"
#include "launcher/moderation/moderation.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/netplay/netplay_rules.hpp"

namespace {

// Appends "sep + text" within the buffer, cutting the text at the end.
void join(char* out, u64 size, const char* text) {
  // `out` must already hold a terminated string, as the zeroed snapshot fields do. The separator
  // is added only after existing text, so the first entry has no leading comma, and a 160 byte
  // field keeps at most 159 characters.
  std::string joined = out;
  if (!joined.empty()) joined += ", ";
  joined += text;
  const u64 n = std::min<u64>(joined.size(), size - 1);
  std::memcpy(out, joined.data(), n);
  out[n] = '\0';
}

// Stops at the terminator or at `size`, so a fixed field filled to its last byte is read without
// running past it.
std::string cut(const char* text, u64 size) { return std::string(text, strnlen(text, size)); }

// Empty parts are dropped: "a,,b," gives "a" and "b", and an empty text gives no parts.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  u64 start = 0;
  while (start <= text.size()) {
    u64 end = text.find(sep, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

void np_lobby_snapshot(const LauncherModel* m, const TrelkLauncherCNetplayCallbacks* t, LobbySnapshot* out) {
  if (out == nullptr) return;
  *out = LobbySnapshot{};
  // The snapshot has already been zeroed, so a caller without a model or table gets an empty room
  // and not last frame's.
  if (m == nullptr || t == nullptr) return;
  out->is_host = t->is_host != nullptr && t->is_host(t->context) != 0;
  const int members = t->member_count != nullptr ? t->member_count(t->context) : 0;
  int seats = 0;
  const int room = t->room_max_players != nullptr ? t->room_max_players(t->context) : 0;
  // A size above 1 from the host wins and is also written to the model, where it serves as the
  // fallback when the host gives none. A room of 12 is stored as 12 but shown with 8 seats, the
  // length of the seat arrays. Without any usable size the room has 2 seats.
  if (room > 1) {
    const_cast<LauncherModel*>(m)->room_max_players = room;
    seats = std::min(room, 8);
  } else {
    int stored = m->room_max_players;
    if (stored < 1) stored = launcher_model_netplay_room_max_players(m, m->in_lan_lobby);
    seats = stored > 1 ? std::min(stored, 8) : 2;
  }
  out->seat_count = seats;
  if (t->spectators_enabled != nullptr && t->spectators_enabled(t->context) != 0) {
    const int places = t->spectator_places != nullptr ? std::clamp(t->spectator_places(t->context), 0, 4) : 0;
    const int first = t->spectator_first_slot != nullptr ? t->spectator_first_slot(t->context, 0) : 0;
    // Without a first slot of at least 1 the spectator count stays zero, and the place check below
    // then drops every spectating member.
    if (first >= 1) {
      out->spectator_count = places;
      out->first_spectator_slot = first;
    }
  }
  for (int i = 0; i < members && i < 64 && t->get_member != nullptr; ++i) {
    TrelkLauncherCNetplayMember member{};
    if (t->get_member(t->context, i, &member) == 0) continue;
    // The text fields are read as C strings from here on, so each is terminated whatever the
    // callback wrote.
    member.name[sizeof member.name - 1] = '\0';
    member.account_id[sizeof member.account_id - 1] = '\0';
    member.country[sizeof member.country - 1] = '\0';
    member.missing_files[sizeof member.missing_files - 1] = '\0';
    if (member.spectating != 0) {
      // Spectators use the slot numbering of the room, so it is turned into an array index: with
      // the first spectator slot at 8, slot 9 becomes place 1. Places outside the announced count
      // are ignored.
      const long place = static_cast<long>(member.slot) - out->first_spectator_slot;
      if (place >= 0 && place < out->spectator_count) {
        out->spectators[place] = member;
        out->spectator_occupied[place] = member.name[0] != '\0';
      }
    } else if (member.slot >= 0 && member.slot < 8) {
      out->seats[member.slot] = member;
      // A member with an empty name is copied but leaves the seat unoccupied, which keeps it out
      // of all the counts below.
      out->seat_occupied[member.slot] = member.name[0] != '\0';
    }
  }
  // Members are stored for any slot up to 7, but only those within the room's size count: in a
  // room of four, a member in slot 5 is not included.
  for (int s = 0; s < out->seat_count; ++s) out->occupied_seats += out->seat_occupied[s];
  for (int s = 0; s < out->seat_count; ++s) {
    const TrelkLauncherCNetplayMember& member = out->seats[s];
    // The host is left out of both lists, so neither files nor readiness is ever reported for the
    // host's seat.
    if (!out->seat_occupied[s] || member.is_host != 0) continue;
    // The local player's own missing files are collected separately further down. Someone who also
    // lacks mods is left out here.
    if (member.files_missing > 0 && member.is_self == 0 && member.mods_missing == 0) {
      const std::string labels = lobby_files_labels(m, member.missing_files);
      const std::string entry = std::string(member.name) + " (" + labels + ")";
      join(out->needs_files, sizeof out->needs_files, entry.c_str());
      ++out->needs_files_count;
    }
    // Once a member's mod check is done, missing mods outweigh the ready flag, so a ready player
    // can still be listed. Until then the flag alone decides.
    if (member.ready == 0 || (member.mod_check_done != 0 && member.mods_missing != 0)) {
      join(out->not_ready_names, sizeof out->not_ready_names, member.name);
      ++out->not_ready_count;
    }
  }
  for (const LobbyMissingFile& file : lobby_local_missing_files(m, t)) {
    join(out->local_missing, sizeof out->local_missing, cut(file.resource.name, sizeof file.resource.name).c_str());
    ++out->local_missing_count;
  }
  out->cannot_launch = !launcher_model_can_launch(m);
  // Only rooms of four seats or more can set this: either the lobby type is already 1, or the host
  // reports that lobby types are supported.
  if (out->seat_count > 3) {
    if (t->lobby_type != nullptr && t->lobby_type(t->context) == 1) {
      out->linked_consoles = 1;
    } else if (t->lobby_types_supported != nullptr) {
      out->linked_consoles = t->lobby_types_supported(t->context) != 0;
    }
  }
}

// Goes from the lobby's plan to the features each package needs, and from there to the resources
// of each feature, keeping those this player still has to supply.
std::vector<LobbyMissingFile> lobby_local_missing_files(const LauncherModel* m,
                                                        const TrelkLauncherCNetplayCallbacks* t) {
  std::vector<LobbyMissingFile> files;
  if (m == nullptr || t == nullptr) return files;
  const TrelkLauncherCModProvider* p = m->mod_provider;
  // All four callbacks are needed. Without them the list is empty, which callers cannot tell apart
  // from nothing being missing.
  if (p == nullptr || p->resource_count == nullptr || p->resource_get == nullptr || t->plan_count == nullptr ||
      t->get_plan_entry == nullptr)
    return files;
  const int entries = t->plan_count(t->context);
  for (int i = 0; i < entries && i < 256; ++i) {
    TrelkLauncherCNetplayPlanEntry entry{};
    // Packages that are not installed are skipped, so the list concerns only files for mods the
    // player already has.
    if (t->get_plan_entry(t->context, i, &entry) == 0 || entry.installed == 0) continue;
    const std::string id = cut(entry.id, sizeof entry.id);
    const std::string name = cut(entry.name, sizeof entry.name);
    // `needed` is a comma separated list of features; an empty one yields no resource queries.
    for (const std::string& feature : split(cut(entry.needed, sizeof entry.needed), ',')) {
      const int n = p->resource_count(p->context, id.c_str(), feature.c_str());
      for (int r = 0; r < n && r < 256; ++r) {
        TrelkLauncherCModResource res{};
        if (p->resource_get(p->context, id.c_str(), feature.c_str(), r, &res) == 0) continue;
        res.id[sizeof res.id - 1] = '\0';
        res.name[sizeof res.name - 1] = '\0';
        if (res.required == 0 || res.ready != 0) continue;
        // Duplicates are judged by the displayed name, not the id. If two features both want "Disc
        // 1", it is listed once, with the package and feature that asked first.
        const bool listed = std::any_of(files.begin(), files.end(), [&](const LobbyMissingFile& f) {
          return std::strcmp(f.resource.name, res.name) == 0;
        });
        if (!listed) files.push_back({id, feature, name, res});
      }
    }
  }
  return files;
}

// Two lists give the same key only if they name the same files in the same order, in the form
// "package/feature/resource;". An empty list gives an empty key.
std::string lobby_missing_files_key(const std::vector<LobbyMissingFile>& files) {
  std::string key;
  for (const LobbyMissingFile& f : files) key += f.package_id + "/" + f.feature_id + "/" + f.resource.id + ";";
  return key;
}

// Turns tokens such as "pack/video;pack/audio" into readable names, without repeats and in order
// of first appearance. The names come from this launcher's own mod provider, even when the text
// describes another player.
std::string lobby_files_labels(const LauncherModel* m, const char* text) {
  std::vector<std::string> labels;
  if (text == nullptr) return {};
  const TrelkLauncherCModProvider* p = m != nullptr ? m->mod_provider : nullptr;
  const bool resources = p != nullptr && p->resource_count != nullptr && p->resource_get != nullptr;
  auto add = [&](const std::string& label) {
    if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(label);
  };
  for (const std::string& token : split(text, ';')) {
    // Only the first slash separates, so a feature may contain more of them. A token without a
    // slash is ignored.
    const u64 slash = token.find('/');
    if (slash == std::string::npos) continue;
    const std::string package = token.substr(0, slash);
    const std::string feature = token.substr(slash + 1);
    bool any = false;
    if (resources) {
      const int n = p->resource_count(p->context, package.c_str(), feature.c_str());
      for (int r = 0; r < n && r < 256; ++r) {
        TrelkLauncherCModResource res{};
        // Unlike lobby_local_missing_files, this does not look at `ready`: that flag tells about
        // the files here, while np_lobby_snapshot passes in what another member lacks. All
        // required resources of the feature are therefore named.
        if (p->resource_get(p->context, package.c_str(), feature.c_str(), r, &res) == 0 || res.required == 0) continue;
        add(cut(res.name, sizeof res.name));
        any = true;
      }
    }
    // When the provider is absent or knows no required resource for the feature, the feature's own
    // name stands in, so the token does not vanish from the text.
    if (!any) add(feature);
  }
  std::string joined;
  for (const std::string& label : labels) joined += (joined.empty() ? "" : ", ") + label;
  return joined;
}

bool np_room_is_psx(const LauncherModel* m) {
  return m != nullptr && m->system_profile != nullptr && m->system_profile->console_id != nullptr &&
         std::strcmp(m->system_profile->console_id, "psx") == 0;
}

// Zero means no card. The stored number counts only when both choice entries are set; with just
// one of them set the result is 1, whatever the number says.
int np_local_card(const LauncherModel* m) {
  if (m == nullptr || m->ps1_card_enabled == 0) return 0;
  return m->ps1_card_choice[0] && m->ps1_card_choice[1] ? m->ps1_card_number : 1;
}

// The cases are tried in order: no seated host gives null, a host on the built-in BIOS decides for
// the room, and only then does it matter whether everyone has a dump. `warn` may be null and is
// true only in the last case, where somebody's missing dump changes the outcome.
const char* np_bios_line(const LobbySnapshot& room, bool* warn) {
  bool host_seated = false, host_builtin = false, everyone_has_dump = true;
  for (int s = 0; s < room.seat_count && s < 8; ++s) {
    if (!room.seat_occupied[s]) continue;
    const TrelkLauncherCNetplayMember& who = room.seats[s];
    if (who.is_host != 0) {
      host_seated = true;
      // A BIOS that has not been reported counts as built-in for the host and as no dump for
      // anyone, so the line stays on the OpenBIOS side until reports arrive.
      host_builtin = who.bios_reported == 0 || who.uses_builtin_bios != 0;
    }
    if (who.bios_reported == 0 || who.has_bios_dump == 0) everyone_has_dump = false;
  }
  if (warn != nullptr) *warn = false;
  if (!host_seated) return nullptr;
  if (host_builtin)
    return "Host has selected OpenBIOS for this session.\nNote: Save states are not cross compatible with SCPH1001 "
           "and OpenBIOS sessions";
  if (everyone_has_dump)
    return "All users agree on proprietary BIOS SCPH1001.bin for this session.\nNote: Save states are not cross "
           "compatible with SCPH1001 and OpenBIOS sessions";
  if (warn != nullptr) *warn = true;
  return "1 or more users lacks proprietary BIOS, using OpenBIOS for this session instead.\nNote: Save states are "
         "not cross compatible with SCPH1001 and OpenBIOS sessions";
}

NpGuestCard np_guest_card(const TrelkLauncherCNetplayMember& p2, bool allowed, bool viewer_is_host) {
  NpGuestCard card;
  const std::string name = cut(p2.name, sizeof p2.name);
  const bool own = p2.is_self != 0;
  // Three things must hold on the guest's side: a launcher that can bring a card, a card in the
  // slot, and the offer itself. The host's permission is added separately, so the tooltip can tell
  // which one is lacking.
  const bool brings = p2.can_bring_card != 0 && p2.has_card != 0 && p2.offers_card != 0;
  card.in = brings && allowed;
  // The guest's own card and the host's view are clickable; other viewers only get the
  // explanation, and the "Click to" hints are left off for them.
  card.clickable = own || viewer_is_host;
  char text[320];
  const char* older = "%s's launcher cannot bring a memory card (older build).";
  if (card.in) {
    std::snprintf(text, sizeof text,
                  "P2's memory card is in: %s brings their slot-1 card and it becomes\nslot 2 for everyone this match. "
                  "The host's slot-2 card is not used.%s",
                  name.c_str(), card.clickable ? "\nClick to turn it off." : "");
  } else if (!allowed) {
    // Tested before the host's setting is mentioned, since allowing guest cards would change
    // nothing for a launcher that cannot bring one.
    if (p2.can_bring_card == 0) {
      std::snprintf(text, sizeof text, older, name.c_str());
    } else {
      std::snprintf(text, sizeof text,
                    "Guest memory cards are turned off by the host \xE2\x80\x94 the match uses the\nhost's slot "
                    "choices only.%s",
                    viewer_is_host ? "\nClick to allow P2's card." : "");
    }
  } else if (p2.can_bring_card == 0) {
    std::snprintf(text, sizeof text, older, name.c_str());
  } else if (p2.has_card != 0) {
    if (own) {
      std::snprintf(text, sizeof text, "%s",
                    "Click to bring your slot-1 memory card to this match. It becomes\nslot 2 for everyone while "
                    "the match runs.");
    } else {
      // The name fills two places in the sentence and so is passed twice.
      std::snprintf(text, sizeof text, "%s has a memory card but has not offered it. Only %s can turn\nthat on.",
                    name.c_str(), name.c_str());
    }
  } else if (own) {
    std::snprintf(text, sizeof text, "%s",
                  "No memory card enabled in your slot 1. Enable one on the\ndashboard to bring it to the match.");
  } else {
    std::snprintf(text, sizeof text, "%s has no slot-1 memory card to bring.", name.c_str());
  }
  card.tooltip = text;
  return card;
}

bool s_lobby_rom_dismissed = false;
bool g_lobby_settings_synced = false;

// One step of the lobby; the result says whether the player is still in one. Polling comes first
// so that the error, readiness and launch checks work on current state, and the launch is tried
// after this player's readiness has been passed on.
bool np_lobby_tick(LauncherModel* m) {
  if (m == nullptr || !m->netplay_available || m->netplay == nullptr) return false;
  const TrelkLauncherCNetplayCallbacks* t = m->netplay;
  if (t->poll != nullptr) t->poll(t->context);
  np_ingest_last_error(m, t);
  // Repeated on every tick, so a card changed in the settings reaches the room without a separate
  // notice.
  if (np_room_is_psx(m) && t->set_memory_card != nullptr) t->set_memory_card(t->context, np_local_card(m), -1);
  if (t->set_local_ready != nullptr) {
    // With a cartridge library the player is ready once the library's own check passes too.
    const TrelkLauncherCCartridgeLibrary* library = m->cartridges;
    const bool cartridges_ready =
        library == nullptr || library->ready == nullptr || library->ready(library->context, 1) != 0;
    t->set_local_ready(t->context, launcher_model_can_launch(m) && cartridges_ready ? 1 : 0);
  }
  if (t->launch_ready != nullptr && t->launch_ready(t->context) != 0) np_try_launch(m);
  // Without an in_lobby callback the model's own LAN flag answers.
  return t->in_lobby != nullptr ? t->in_lobby(t->context) != 0 : m->in_lan_lobby;
}

bool np_room_has_side_tabs(const LauncherModel* m) {
  return m != nullptr && m->cartridges != nullptr && m->cartridges->transfer_pak != 0;
}

bool np_lobby_chat_unread(LauncherModel* m, const TrelkLauncherCNetplayCallbacks* t) {
  if (m == nullptr || t == nullptr || t->lobby_chat_count == nullptr || t->lobby_chat_get == nullptr) return false;
  const int count = std::min(t->lobby_chat_count(t->context), 4096);
  int newest = 0, newest_heard = 0;
  for (int i = 0; i < count; ++i) {
    TrelkLauncherCNetplayChatMessage msg{};
    if (t->lobby_chat_get(t->context, i, &msg) == 0) continue;
    msg.sender_id[sizeof msg.sender_id - 1] = '\0';
    newest = std::max(newest, msg.sequence);
    // System lines, the player's own and those of ignored senders never mark the chat as unread.
    if (msg.system == 0 && msg.own == 0 && !trelk_moderation_is_ignored(msg.sender_id))
      newest_heard = std::max(newest_heard, msg.sequence);
  }
  // A newest line older than the one counted before belongs to another room: its lines are all new.
  if (newest < m->lobby_chat_counted) m->lobby_chat_seen = 0;
  // After a room whose newest line was 40, a room at 3 resets the seen mark to 0, so its lines
  // count as unread. The seen mark is never raised here, so the answer stays true until the mark
  // is moved elsewhere.
  m->lobby_chat_counted = newest;
  return newest_heard > m->lobby_chat_seen;
}
