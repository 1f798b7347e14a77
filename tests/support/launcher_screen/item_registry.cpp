#include "launcher_screen/item_registry.hpp"

#include "launcher/screens/widgets/item_hooks.hpp"

namespace sablon::testing {

namespace {
LauncherItemRecorder g_recorder;
}

void ItemRegistry::install(ImGuiContext* context) {
  context_ = context;
  g_recorder = LauncherItemRecorder{on_add, on_info, this};
  launcher_item_recorder_install(context, &g_recorder);
}

void ItemRegistry::uninstall() {
  if (context_ != nullptr) launcher_item_recorder_install(context_, nullptr);
  context_ = nullptr;
}

void ItemRegistry::next_frame() {
  done_ = std::move(current_);
  current_.clear();
}

const ScreenItem* ItemRegistry::find(std::string_view label) const {
  for (const ScreenItem& item : done_)
    if (item.label == label) return &item;
  for (const ScreenItem& item : done_)
    if (item.shown() == label) return &item;
  return nullptr;
}

std::vector<ScreenItem> ItemRegistry::starting_with(std::string_view prefix) const {
  std::vector<ScreenItem> found;
  for (const ScreenItem& item : done_)
    if (item.shown().starts_with(prefix)) found.push_back(item);
  return found;
}

void ItemRegistry::on_add(void* user, u32 id, const float* rect, int flags) {
  auto* self = static_cast<ItemRegistry*>(user);
  ScreenItem item;
  item.id = id;
  item.x0 = rect[0];
  item.y0 = rect[1];
  item.x1 = rect[2];
  item.y1 = rect[3];
  item.item_flags = flags;
  self->current_.push_back(item);
}

void ItemRegistry::on_info(void* user, u32 id, const char* label, int status) {
  auto* self = static_cast<ItemRegistry*>(user);
  for (auto it = self->current_.rbegin(); it != self->current_.rend(); ++it) {
    if (it->id == id) {
      it->label = label != nullptr ? label : "";
      it->status_flags = status;
      return;
    }
  }
}

}  // namespace sablon::testing
