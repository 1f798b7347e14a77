// A launcher host for tests: it poses as any of the launcher's 22 consoles with a complete descriptor
// (every text, list and table filled) and a recording fake behind every callback of the descriptor and
// of every table it points to. Each call is recorded with its arguments in order; answers, out texts,
// out records and progress reports are scripted per test. Jobs call back from the launcher's worker
// thread, so everything here is guarded by one lock; `hold` keeps a callback waiting until the test
// releases it, and `wait_for_calls` lets a test wait for a worker without sleeping.
//
// Callback names are "<table>.<entry>": "host.disc_verify", "mods.feature_get", "netplay.get_lobby",
// "content.import", "rom_sources.get", "save_import.preview", "host_cards.assign", "music.select",
// "cards.execute", "ext.save_drop", "cartridges.entry", "fixed.mic_test", "session.launch_check".
// Only one host is current at a time (the newest); callbacks without a context reach it through that.
#pragma once

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "launcher/api/host_config.hpp"
#include "launcher/api/settings.hpp"

namespace sablon::testing {

// One console the launcher knows: the id its profile carries and the descriptor's console name.
struct LauncherConsole {
  const char* id;
  const char* console_name;
  int players;
  const char* media_word;
  int card_kind;  // 0 none, 1 native save, 2 card files, 3 host-managed cards
  bool disc_based;
};

// The 22 consoles, in the order console names are tried.
const std::vector<LauncherConsole>& launcher_consoles();

struct HostCall {
  std::string name;
  std::vector<std::string> args;  // texts as given ("(null)" for none), numbers in decimal, "ptr"/"null"
};

class LauncherTestHost {
 public:
  // Poses as the console with this id ("wii", "psx", ...); an unknown id fails the test.
  explicit LauncherTestHost(std::string_view console_id);
  ~LauncherTestHost();
  LauncherTestHost(const LauncherTestHost&) = delete;
  LauncherTestHost& operator=(const LauncherTestHost&) = delete;

  static LauncherTestHost* current();

  const LauncherConsole& console() const { return console_; }

  // The descriptor and everything it points to. Tests may change any field before building a model.
  TrelkLauncherCConfig config{};
  LauncherSettings settings{};
  LauncherSettings defaults{};
  TrelkLauncherCModProvider mods{};
  TrelkLauncherCNetplayCallbacks netplay{};
  TrelkLauncherCNetplaySession session{};
  TrelkLauncherCCustomContentCallbacks content{};
  TrelkLauncherCMusicCallbacks music{};
  TrelkLauncherCRomSourceCallbacks rom_sources{};
  TrelkLauncherCSaveImportCallbacks save_import{};
  TrelkLauncherCHostCards host_cards{};
  TrelkLauncherCCardService card_service{};
  TrelkLauncherCHostExt ext{};
  TrelkLauncherCCartridgeLibrary cartridges{};
  TrelkLauncherCFixedController fixed_controller{};
  TrelkLauncherCPeripheralRow peripherals[3]{};
  char media_key_path[1024] = {};
  s32 advanced_flag = 0;
  u64 dlc_installed = 0;

  // Every text field the descriptor and its records hold, by name, for checks over all of them.
  std::vector<std::pair<std::string, const char*>> texts() const;

  // Recorded calls, oldest first.
  std::vector<HostCall> calls() const;
  std::vector<HostCall> calls(std::string_view name) const;
  std::size_t count(std::string_view name) const;
  void clear_calls();
  // Blocks until `name` has been called at least `n` times in all.
  void wait_for_calls(std::string_view name, std::size_t n) const;

  // The answer of an int, u64 or bool callback: queued answers first, then the sticky one, else the
  // default (1 when the call filled an out record, else 0; counts answer their list's length).
  void answer(std::string_view name, long long value);
  void answer_once(std::string_view name, long long value);
  // The text a text callback returns (absent: null).
  void answer_text(std::string_view name, std::string text);
  // The text written into the k-th writable text buffer a callback receives (0 = first).
  void out_text(std::string_view name, int k, std::string text);
  // Out records: a callback with an index argument fills record [index] of its list, else record [0].
  template <typename T>
  void add_record(std::string_view name, const T& record) {
    std::lock_guard lock(mutex_);
    auto& list = records_[std::string(name)];
    list.emplace_back(sizeof(T));
    std::memcpy(list.back().data(), &record, sizeof(T));
  }
  void clear_records(std::string_view name);
  // Progress reports a job callback makes before it answers, from its own thread when asked.
  void progress(std::string_view name, std::vector<std::pair<float, std::string>> steps, bool own_thread = false);
  // Keeps `name` waiting inside its call until `release`.
  void hold(std::string_view name);
  void release(std::string_view name);

  // Used by the fakes.
  struct Outputs {
    bool filled_record = false;
  };
  void record_call(HostCall call);
  void wait_while_held(const std::string& name);
  bool next_answer(const std::string& name, long long* value);
  const char* text_answer(const std::string& name);
  void write_out_text(const std::string& name, int k, char* buffer, u64 size);
  bool fill_record(const std::string& name, long long index, void* out, std::size_t size);
  long long list_length(const std::string& name) const;
  void report_progress(const std::string& name, TrelkLauncherCProgressFn fn, void* job);

 private:
  void fill_descriptor();
  void wire_fakes();

  LauncherConsole console_;
  LauncherTestHost* previous_ = nullptr;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<HostCall> calls_;
  std::map<std::string, std::deque<long long>> queued_;
  std::map<std::string, long long> sticky_;
  std::map<std::string, std::string> texts_;
  std::map<std::string, std::map<int, std::string>> out_texts_;
  std::map<std::string, std::vector<std::vector<u8>>> records_;
  std::map<std::string, std::pair<std::vector<std::pair<float, std::string>>, bool>> progress_;
  std::map<std::string, bool> held_;
  // Storage for the descriptor's lists.
  std::vector<const char*> lists_[16];
  TrelkLauncherCDiscEntry discs_[3]{};
  TrelkLauncherCAcceptedImage accepted_[2]{};
  TrelkLauncherCHostCardSlot card_slots_[2]{};
  TrelkLauncherCPeripheralChoice peripheral_choices_[3]{};
  TrelkLauncherCMsu1Pack msu1_packs_[2]{};
  TrelkLauncherCHostShortcut shortcuts_[2]{};
  s32 shortcut_keys_[16]{};
  s32 shortcut_pads_[16]{};
  s32 internal_resolution_values_[3]{};
  s32 texture_filter_values_[2]{};
  s32 fixed_choice_ = 0;
  u8 sha256_[1][32]{};
};

}  // namespace sablon::testing
