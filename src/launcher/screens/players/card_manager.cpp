/*
 * Holds the card manager's state and carries out its actions. Requests to the service go through
 * command(), which throws on refusal and otherwise rebuilds both card views. Actions that need a
 * file queue a pick, and run_pending_pick later hands the chosen path to the stored callback.
 * Actions that could lose a draft set the guard first; continue_guard then either performs them or
 * returns with a dirty card named for the window to ask about. start() has to bind a service
 * before a command can succeed, and shutdown() releases it and clears everything.
 */
#include "launcher/screens/players/card_manager.hpp"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "launcher/model/model.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/widgets/pickers.hpp"

namespace card_manager_ui {

namespace {

State g_state;

// A slot other than 1 maps to the first card, so the index stays within the two views.
cardview::View& view(s32 slot) { return g_state.cards[slot == 1 ? 1 : 0]; }

// A failed open leaves the reason on a slot that shows no card.
void mark_unavailable(s32 slot, const std::filesystem::path& path, const std::string& reason) {
  cardview::View& card = view(slot);
  // A card that is already loaded keeps its view when another file fails to open; the reason then
  // shows in the notice alone.
  if (card.loaded) return;
  card.unavailable = reason;
  card.path = path;
}

void send_copy(s32 source, u64 save, u64 revision, s32 target) {
  command(TRELK_CARD_COPY_SAVE, source, save, target, {}, false, revision);
  g_state.notice = "Save copied to the other card draft. Use Save Card to write it.";
}

}  // namespace

State& state() { return g_state; }

void command(TrelkCardOp op, s32 slot, u64 save, s32 target_slot, const std::filesystem::path& path, bool confirmed,
             u64 revision) {
  if (g_state.service == nullptr || g_state.api == nullptr) throw std::runtime_error("No card service");
  // Kept in a local because the request holds just a pointer to these bytes, which must live until
  // execute returns.
  const std::string text = cardview::utf8_bytes(path);
  TrelkLauncherCCardRequest request{};
  request.op = op;
  request.slot = slot;
  request.target_slot = target_slot;
  request.confirmed = confirmed ? 1 : 0;
  request.save = save;
  // The placeholder is resolved at sending time. A revision captured earlier goes out unchanged,
  // so it still names the draft the caller was looking at.
  request.revision = revision == kCurrentRevision ? view(slot).revision : revision;
  request.path = text.c_str();
  char error[1024] = {};
  const s32 ok = g_state.api->execute(g_state.service, &request, error, sizeof error);
  // The service's text is read within the buffer, whatever it wrote.
  error[sizeof error - 1] = '\0';
  if (ok == 0) throw std::runtime_error(error);
  // Both slots are read again whichever one was named, since a copy changes the target slot and
  // not the one in request.slot.
  for (s32 s = 0; s < 2; ++s) {
    const TrelkLauncherCCardInfo* info = g_state.api->info(g_state.service, s);
    if (info != nullptr) cardview::rebuild(view(s), *info);
  }
}

bool save_now(s32 slot, const std::filesystem::path& target) {
  try {
    command(target.empty() ? TRELK_CARD_SAVE : TRELK_CARD_SAVE_AS, slot, 0, 0, target, true, kCurrentRevision);
    g_state.notice = "Memory Card " + std::to_string(slot + 1) + " saved. Backups verified.";
    return true;
  } catch (const std::exception& e) {
    g_state.notice = e.what();
    return false;
  }
}

void pick(cardpicker::Kind kind, const std::filesystem::path& start,
          std::function<void(const std::filesystem::path&)> callback) {
  // A second request is refused rather than replacing the first one's callback; callers need to
  // catch this.
  if (g_state.picker.pending) throw std::runtime_error("A file selection is already pending");
  g_state.picker = Picker{true, kind, start, std::move(callback)};
}

void request_open(s32 slot, std::function<void()> continuation) {
  pick(cardpicker::kOpenCard, view(slot).path,
       [slot, continuation = std::move(continuation)](const std::filesystem::path& path) {
         // This runs after the pick. A clean card is opened at once, while a dirty one leaves the
         // guard set so that the window asks first.
         g_state.guard = Guard{kGuardOpen, slot, path, continuation, false};
         if (!view(slot).dirty) continue_guard();
       });
}

void request_save(s32 slot, bool save_as) {
  if (!save_as) {
    // The revision is stored so that the prompt can tell whether the draft changed between the
    // request and the answer.
    g_state.save_prompt = SavePrompt{true, false, slot, view(slot).revision, {}};
    return;
  }
  pick(cardpicker::kSaveCardAs, view(slot).path, [slot](const std::filesystem::path& path) {
    g_state.save_prompt = SavePrompt{true, false, slot, view(slot).revision, path};
  });
}

void request_import(s32 slot) {
  pick(cardpicker::kImportSave, view(slot).path.parent_path(), [slot](const std::filesystem::path& path) {
    command(TRELK_CARD_IMPORT_SAVE, slot, 0, 0, path, false, kCurrentRevision);
    g_state.notice = "Save imported into the draft. Use Save Card to write changes.";
  });
}

void request_export(s32 slot) {
  if (!valid_selection(slot)) return;
  // A copy, not a reference: the callback runs after the pick, when the view may have been
  // rebuilt, and must send the index and revision that belong together.
  const cardview::View card = view(slot);
  const u64 index = static_cast<u64>(card.selected);
  const std::filesystem::path start =
      card.path.parent_path() / cardview::from_utf8(export_file_name(card.content.saves[index].file));
  pick(cardpicker::kExportSave, start, [slot, card, index](const std::filesystem::path& path) {
    command(TRELK_CARD_EXPORT_SAVE, slot, index, 0, path, false, card.revision);
    g_state.notice = "MCS exported. No card changed and no backup created.";
  });
}

void request_delete(s32 slot) {
  if (!valid_selection(slot)) return;
  const cardview::View& card = view(slot);
  const cardview::Save& save = card.content.saves[static_cast<std::size_t>(card.selected)];
  g_state.delete_prompt =
      DeletePrompt{true, false, slot, static_cast<u64>(card.selected), card.revision, save.file, save.title};
}

void copy_selected(LauncherModel*, s32 slot) {
  if (!valid_selection(slot)) return;
  // Index and revision are taken now, because the copy may have to wait for a pick and an open of
  // the other card.
  const u64 save = static_cast<u64>(view(slot).selected);
  const u64 revision = view(slot).revision;
  const s32 other = 1 - (slot == 1 ? 1 : 0);
  try {
    if (view(other).loaded) {
      send_copy(slot, save, revision, other);
      return;
    }
    // With no card in the other slot, one is opened first and the copy follows as the
    // continuation. It catches its own failure because continue_guard calls it outside its try
    // block.
    request_open(other, [slot, save, revision, other] {
      try {
        send_copy(slot, save, revision, other);
      } catch (const std::exception& e) {
        g_state.notice = e.what();
      }
    });
  } catch (const std::exception& e) {
    g_state.notice = e.what();
  }
}

// Called again after each answer until nothing is in the way. With both cards dirty, the first
// call returns naming card 0, the next names card 1 once card 0 is clean, and the third closes the
// manager.
void continue_guard() {
  Guard& guard = g_state.guard;
  switch (guard.kind) {
    case kGuardClose:
    case kGuardCloseAndExit: {
      if (view(0).dirty) {
        guard.card = 0;
        return;
      }
      if (view(1).dirty) {
        guard.card = 1;
        return;
      }
      const bool exit = guard.kind == kGuardCloseAndExit;
      g_state.open = false;
      g_state.details = false;
      guard.kind = kGuardNone;
      g_state.exit_ready = exit;
      return;
    }
    case kGuardOpen:
    case kGuardReload: {
      // Copied out because the guard is reset below, before the continuation runs.
      const std::function<void()> continuation = guard.continuation;
      const s32 slot = guard.card;
      const std::filesystem::path path = guard.path;
      try {
        command(TRELK_CARD_OPEN, slot, 0, 0, path, false, kCurrentRevision);
      } catch (const std::exception& e) {
        g_state.notice = e.what();
        mark_unavailable(slot, path, e.what());
        // Nothing is left to save on a clean draft: asking about it would only repeat the failure.
        if (!view(slot).dirty) guard = Guard{};
        return;
      }
      guard = Guard{};
      // The old index referred to the list of the card that was replaced.
      view(slot).selected = -1;
      if (continuation) continuation();
      return;
    }
    default: return;
  }
}

void shutdown() {
  // The service is destroyed before the state is reset, since the reset drops the only handle to
  // it.
  if (g_state.service != nullptr && g_state.api != nullptr && g_state.api->destroy != nullptr)
    g_state.api->destroy(g_state.service);
  g_state = State{};
}

// Returns true once a service exists, even if neither card could be opened; each failed slot then
// shows its reason.
bool start(LauncherModel* m) {
  if (g_state.open || m == nullptr || m->in_game || m->card_service == nullptr ||
      m->card_service->version != kTrelkCardServiceVersion)
    return false;
  // Closing the window leaves the service alive, so one from an earlier session is released here
  // before a new one is created.
  shutdown();
  const TrelkLauncherCCardService* api = m->card_service;
  void* service = api->create != nullptr ? api->create() : nullptr;
  if (service == nullptr) {
    g_state.notice = "Cannot create card service";
    return false;
  }
  // Both must be set before the loop, as command() throws without them.
  g_state.api = api;
  g_state.service = service;
  for (s32 slot = 0; slot < 2; ++slot) {
    const char* stored = m->settings.memcard_path[slot];
    // The length is bounded by the array, so a path that fills it without a terminator is not read
    // past its end.
    const std::filesystem::path path =
        cardview::from_utf8(std::string(stored, strnlen(stored, sizeof m->settings.memcard_path[slot])));
    // One try for each slot, so a failure on the first card does not stop the second from opening.
    try {
      command(TRELK_CARD_OPEN, slot, 0, 0, path, false, kCurrentRevision);
      view(slot).selected = -1;
    } catch (const std::exception& e) {
      g_state.notice = e.what();
      mark_unavailable(slot, path, e.what());
    }
  }
  g_state.open = true;
  return true;
}

bool valid_selection(s32 slot) {
  const cardview::View& card = view(slot);
  return card.selected >= 0 && static_cast<std::size_t>(card.selected) < card.content.saves.size();
}

std::string export_file_name(const std::string& save_file) {
  std::string name = save_file;
  for (char& c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
  }
  // A name of dots alone would step out of the folder.
  if (name.find_first_not_of('.') == std::string::npos) name = std::string(name.size(), '_');
  return name + ".mcs";
}

std::string fit(const std::string& text, float width, const std::function<float(const std::string&)>& measure) {
  if (measure(text) <= width) return text;
  std::string cut = text;
  while (!cut.empty()) {
    if (measure(cut + "...") <= width) return cut + "...";
    // Steps back over UTF-8 continuation bytes to the start of the last character, so a two-byte
    // letter is dropped whole. At 10 units a character and a width of 50, "abcdef" ends as
    // "ab...".
    std::size_t end = cut.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
    cut.resize(end);
  }
  // Returned even when the dots themselves are wider than the width.
  return "...";
}

bool unsaved_changes() { return g_state.cards[0].dirty || g_state.cards[1].dirty; }

void guard_close(LauncherModel*) {
  g_state.guard = Guard{kGuardCloseAndExit, 0, {}, {}, false};
  // The window has to be open for the question to be drawn. With no dirty card, continue_guard
  // closes it again straight away and sets exit_ready.
  g_state.open = true;
  continue_guard();
}

bool exit_ready() { return g_state.exit_ready; }

void run_pending_pick(LauncherModel* m) {
  if (!g_state.picker.pending) return;
  // Taken out and cleared before it runs, so that a callback may queue another pick without
  // meeting the pending check.
  Picker taken = std::move(g_state.picker);
  g_state.picker = Picker{};
  auto callback = std::move(taken.callback);
  ui_pick(m, cardpicker::pick_request(cardpicker::Request{taken.kind, taken.start},
                                      [callback](const cardpicker::Result& result) {
                                        if (!result.error.empty()) {
                                          g_state.notice = result.error;
                                          return;
                                        }
                                        // An empty path without an error means nothing was chosen,
                                        // and the state stays as it was.
                                        if (result.path.empty() || !callback) return;
                                        try {
                                          callback(result.path);
                                        } catch (const std::exception& e) {
                                          g_state.notice = e.what();
                                        }
                                      }));
}

}  // namespace card_manager_ui
