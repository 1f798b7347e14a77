// A host for the in-game menu that keeps every value in a table and records each call the menu makes.
#pragma once

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "launcher/ingame_menu/runtime_ui.hpp"

namespace sablon::testing {

// Plays the program that owns the settings behind the menu. config() fills in callbacks that find
// their host again through the user pointer, so the host must stay at its address for as long as
// the menu lives. The callbacks read and write the tables here, while sets, actions, text changes
// and open or close events add a line to calls, which take() hands over and empties. Reads leave
// no line, so an empty record means that nothing was changed or announced.
struct RecordingHost {
  std::map<std::string, s32> values;
  std::map<std::string, std::string> texts;
  std::set<std::string> disabled;
  std::set<std::string> failing;  // get_value fails for these
  std::vector<std::string> calls;
  bool refuse_sets = false;

  static RecordingHost& of(void* user) { return *static_cast<RecordingHost*>(user); }

  TrelkRuntimeUiConfig config(const TrelkRuntimeUiItem* items, u64 count) {
    TrelkRuntimeUiConfig c{};
    c.title = "Settings";
    c.items = items;
    c.item_count = count;
    c.user = this;
    // An id without an entry reads as 0, because the lookup adds it to the table. Only an id in
    // failing makes the read fail.
    c.get_value = [](void* user, const TrelkRuntimeUiItem* item, s32* out) {
      auto& host = of(user);
      if (host.failing.count(item->id) != 0) return false;
      *out = host.values[item->id];
      return true;
    };
    c.set_value = [](void* user, const TrelkRuntimeUiItem* item, s32 value) {
      auto& host = of(user);
      // Noted before the refusal below, so a refused set still appears in the record although the
      // table keeps its old value.
      host.calls.push_back(std::string("set ") + item->id + " " + std::to_string(value));
      if (host.refuse_sets) return false;
      host.values[item->id] = value;
      return true;
    };
    c.run_action = [](void* user, const TrelkRuntimeUiItem* item) {
      of(user).calls.push_back(std::string("run ") + item->id);
      return true;
    };
    c.is_enabled = [](void* user, const TrelkRuntimeUiItem* item) { return of(user).disabled.count(item->id) == 0; };
    c.on_changed = [](void* user) { of(user).calls.push_back("changed"); };
    c.on_open_changed = [](void* user, s32 open) { of(user).calls.push_back("open " + std::to_string(open)); };
    c.get_text = [](void* user, const TrelkRuntimeUiItem* item, char* out, u64 size) {
      const std::string& text = of(user).texts[item->id];
      // The terminating zero needs room too: "name" takes five bytes. A text that does not fit
      // fails as a whole and is not cut short.
      if (text.size() + 1 > size) return false;
      std::memcpy(out, text.c_str(), text.size() + 1);
      return true;
    };
    c.set_text = [](void* user, const TrelkRuntimeUiItem* item, const char* text) {
      of(user).calls.push_back(std::string("text ") + item->id + " " + text);
      of(user).texts[item->id] = text;
      return true;
    };
    return c;
  }

  // The calls since the last look, and a fresh record.
  std::vector<std::string> take() { return std::exchange(calls, {}); }
};

// The id doubles as the label, and the default range 0 to 1 suits a toggle. The strings are kept
// as pointers, so they must outlive the item; the tests pass literals.
inline TrelkRuntimeUiItem item(const char* id, const char* path, s32 kind, s32 min = 0, s32 max = 1, s32 step = 1) {
  TrelkRuntimeUiItem i{};
  i.id = id;
  i.path = path;
  i.label = id;
  i.kind = kind;
  i.min = min;
  i.max = max;
  i.step = step;
  return i;
}

}  // namespace sablon::testing
