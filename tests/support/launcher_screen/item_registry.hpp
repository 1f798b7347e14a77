// Every item Dear ImGui added in the last completed frame, with its id, screen rectangle, label and
// flags, as its item hooks report them. Installing the registry on a context starts the recording.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/types.hpp"

struct ImGuiContext;

namespace sablon::testing {

struct ScreenItem {
  u32 id = 0;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // logical window coordinates
  std::string label;                     // as passed to the widget, "##" parts included
  int item_flags = 0;
  int status_flags = 0;
  u32 window = 0;  // the id of the window the item was added in
  u32 scope = 0;   // the focus scope it was added in
  float centre_x() const { return (x0 + x1) / 2; }
  float centre_y() const { return (y0 + y1) / 2; }
  // The part of the label that is shown (before "##").
  std::string shown() const { return label.substr(0, label.find("##")); }
  // The label is `text` whole, or its shown part is, or (for a `text` that begins with "##") its id part
  // is: a hand-drawn caption reports "PLAY##play", found as "PLAY" and as "##play" (and "Q###key0_1" as
  // "##key0_1").
  bool named(std::string_view text) const {
    if (label == text || shown() == text) return true;
    const std::size_t at = label.find("##");
    if (!text.starts_with("##") || at == std::string::npos) return false;
    // "###" keeps an item's id whatever it shows; it is found by its "##" id all the same.
    std::string_view id = std::string_view(label).substr(at);
    if (id.starts_with("###") && !text.starts_with("###")) id.remove_prefix(1);
    return id == text;
  }
};

// Text with its lines ended by "\n" alone. Dear ImGui's log and the clipboard end them as the system
// does: "\r\n" on Windows.
std::string plain_line_ends(std::string_view text);

class ItemRegistry {
 public:
  void install(ImGuiContext* context);
  void uninstall();
  // The context's owner destroyed it: forget it without touching it.
  void detach() { context_ = nullptr; }
  ImGuiContext* context() const { return context_; }
  ~ItemRegistry() { uninstall(); }
  // Call before each NewFrame: the items of the frame just drawn become the ones answered below.
  void next_frame();
  const std::vector<ScreenItem>& items() const { return done_; }
  // The first item whose whole label is `label`, else whose shown part is, else (for a `label` that
  // begins with "##") whose id part is; null when absent.
  const ScreenItem* find(std::string_view label) const;
  // Items whose shown label begins with `prefix`, in drawing order.
  std::vector<ScreenItem> starting_with(std::string_view prefix) const;
  // The first child window named `name` (the last part of its window path, before the id Dear ImGui adds
  // to it), at any depth; null when none was drawn.
  const ScreenItem* child_window(std::string_view name) const;

  // From the next frame on, also keeps the text each frame rendered, through Dear ImGui's text log:
  // labels, texts and captions as drawn, lines in drawing order. Only what was not clipped is there.
  void record_text();
  // The text the last completed frame rendered.
  const std::string& text() const { return text_; }
  bool shows_text(std::string_view part) const { return text_.find(part) != std::string::npos; }

 private:
  static void on_add(void* user, u32 id, const float* rect, int flags);
  static void on_info(void* user, u32 id, const char* label, int status);
  ImGuiContext* context_ = nullptr;
  std::vector<ScreenItem> current_, done_;
  bool recording_text_ = false;
  std::string text_;
};

}  // namespace sablon::testing
