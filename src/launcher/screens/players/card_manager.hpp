// The memory card manager's engine: the binding to the host's card service, the one call that sends a
// request and reads both cards again, the requests behind the window's buttons, the confirmations and the
// unsaved-changes guard, and the single pending card-file pick. Failures are exceptions carrying the text
// the window shows in its notice line. UI thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/types.hpp"
#include "launcher/api/card_service.hpp"
#include "launcher/screens/players/card_picker.hpp"
#include "launcher/screens/players/card_view.hpp"

struct LauncherModel;

namespace card_manager_ui {

// Stands for the slot's revision when the request is sent.
inline constexpr u64 kCurrentRevision = ~u64{0};

// What the unsaved-changes guard will do once the user has answered for every dirty card.
enum GuardKind : s32 {
  kGuardNone = 0,
  kGuardOpen = 1,         // open the guard's path in its slot, then run the continuation
  kGuardReload = 2,       // read the slot again from its path
  kGuardClose = 3,        // close the manager
  kGuardCloseAndExit = 4  // close the manager, then let the launcher quit
};

struct Picker {
  bool pending = false;
  cardpicker::Kind kind = cardpicker::kOpenCard;
  std::filesystem::path start;
  std::function<void(const std::filesystem::path&)> callback;
};

struct SavePrompt {
  bool open = false;
  bool shown = false;  // its popup was requested
  s32 card = 0;
  u64 revision = 0;
  std::filesystem::path target;  // empty: the card's own file
};

struct DeletePrompt {
  bool open = false;
  bool shown = false;
  s32 card = -1;
  u64 save = 0;
  u64 revision = 0;
  std::string file;
  std::string title;
};

struct Guard {
  s32 kind = kGuardNone;
  s32 card = 0;
  std::filesystem::path path;
  std::function<void()> continuation;
  bool shown = false;
};

struct State {
  bool open = false;
  bool details = false;
  s32 details_slot = 0;
  bool exit_ready = false;
  std::string notice;
  cardview::View cards[2];
  void* service = nullptr;
  const TrelkLauncherCCardService* api = nullptr;
  Picker picker;
  SavePrompt save_prompt;
  DeletePrompt delete_prompt;
  Guard guard;
};

State& state();

// Sends one request and reads both cards again. Throws with "No card service" without a started service,
// and with the service's text when it refuses; the views then stay as they were.
void command(TrelkCardOp op, s32 slot, u64 save, s32 target_slot, const std::filesystem::path& path, bool confirmed,
             u64 revision);
// Writes a slot's draft to its file, or to `target` when given; the outcome goes to the notice.
bool save_now(s32 slot, const std::filesystem::path& target);
// Queues the one card-file pick; throws when one is already pending.
void pick(cardpicker::Kind kind, const std::filesystem::path& start,
          std::function<void(const std::filesystem::path&)> callback);
void request_open(s32 slot, std::function<void()> continuation);
void request_save(s32 slot, bool save_as);
void request_import(s32 slot);
void request_export(s32 slot);
void request_delete(s32 slot);
void copy_selected(LauncherModel* m, s32 slot);
void continue_guard();
// Starts the manager over the model's card service and opens both cards; false when it stays closed.
bool start(LauncherModel* m);
bool valid_selection(s32 slot);
// The start name of an export: the save's file name, separators and control characters made "_", with
// ".mcs" after it.
std::string export_file_name(const std::string& save_file);
// The text, or its longest prefix of whole UTF-8 characters with "..." that fits the width.
std::string fit(const std::string& text, float width);
// The same with a measure of its own, for tests.
std::string fit(const std::string& text, float width, const std::function<float(const std::string&)>& measure);

}  // namespace card_manager_ui
