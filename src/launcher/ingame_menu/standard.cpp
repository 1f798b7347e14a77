// The standard pages: one item for each feature bit a runtime sets, in a fixed order.
#include <array>
#include <bit>
#include <new>

#include "launcher/ingame_menu/menu_record.hpp"

namespace {

// Builds a menu from a mask of feature bits. A constant table describes the standard items; the
// create function copies the rows whose bit is set, fills in the maxima and labels that depend on
// the runtime, and appends the caller's extra items. It hands a configuration pointing into its
// local vectors to trelk_runtime_ui_create and, on success, moves those vectors into the menu,
// which then owns that storage. The table's strings and the fixed label arrays are static and need
// no owner.
constexpr std::array<const char*, 3> kFullscreenModes = {"Windowed", "Borderless", "Exclusive"};
constexpr std::array<const char*, 2> kTextureFilters = {"Nearest", "Linear"};
constexpr std::array<const char*, 4> kFmvFilters = {"Nearest", "Bilinear", "Sharp", "Bicubic"};

// Where an item's maximum comes from. For anything but kFixedMax the row's own `max` is ignored
// and a field of TrelkRuntimeUiStandard is used.
enum MaxFrom { kFixedMax, kWindowScaleMax, kResolutionScaleMax, kStateSlots };
// Which label list a choice gets. The view mode labels are put together at run time; the others
// are the arrays above.
enum Labels { kNoLabels, kFullscreenLabels, kViewModeLabels, kTextureLabels, kFmvLabels };

struct StandardItem {
  // A bit number, not a mask. It must be below kTrelkUiFeatureBits, or the feature mask drops it
  // and the row is never built.
  u32 bit;
  const char* id;
  const char* page;
  const char* label;
  s32 kind;
  s32 min, max, step;
  MaxFrom max_from;
  Labels labels;
  // Prompt for a second press, or null. A row that sets it needs its bit in kConfirmBits, because
  // only those bits give `confirms` any entries to write to.
  const char* confirm;
  const char* help;
};

// In the order the pages show them; bit 19 makes two items.
constexpr std::array kStandardItems = std::to_array<StandardItem>({
    {0, "display.fullscreen", "Display", "Fullscreen", kTrelkUiChoice, 0, 2, 1, kFixedMax, kFullscreenLabels, nullptr,
     "Choose windowed or fullscreen output."},
    {1, "display.window_scale", "Display", "Window scale", kTrelkUiRange, 1, 0, 1, kWindowScaleMax, kNoLabels, nullptr,
     "Resize the window in native-size steps."},
    {2, "display.view_mode", "Display", "View mode", kTrelkUiChoice, 0, 2, 1, kFixedMax, kViewModeLabels, nullptr,
     "Native, fixed widescreen, or live window aspect."},
    {3, "display.widescreen_hud", "Display", "Edge HUD", kTrelkUiToggle, 0, 1, 1, kFixedMax, kNoLabels, nullptr,
     "Anchor status groups to widescreen edges."},
    {19, "display.menu_dim", "Display", "Game dimming", kTrelkUiRange, 0, 100, 10, kFixedMax, kNoLabels, nullptr,
     "How dark the game gets behind a menu."},
    {19, "display.menu_opacity", "Display", "Menu opacity", kTrelkUiRange, 0, 100, 10, kFixedMax, kNoLabels, nullptr,
     "How solid the menus' backgrounds are."},
    {4, "graphics.integer_scale", "Graphics", "Integer scaling", kTrelkUiToggle, 0, 1, 1, kFixedMax, kNoLabels, nullptr,
     "Snap output to whole native-pixel multiples."},
    {5, "graphics.linear_filter", "Graphics", "Linear filter", kTrelkUiToggle, 0, 1, 1, kFixedMax, kNoLabels, nullptr,
     "Smooth the final game image."},
    {6, "graphics.texture_filter", "Graphics", "Texture filtering", kTrelkUiChoice, 0, 1, 1, kFixedMax, kTextureLabels,
     nullptr, "Choose nearest or linear sampling."},
    {16, "graphics.fmv_filter", "Graphics", "FMV filtering", kTrelkUiChoice, 0, 3, 1, kFixedMax, kFmvLabels, nullptr,
     "Choose how full-motion video is scaled up."},
    {7, "graphics.resolution_scale", "Graphics", "Resolution scale", kTrelkUiRange, 1, 0, 1, kResolutionScaleMax,
     kNoLabels, nullptr, "Set the internal rendering resolution."},
    {8, "graphics.color_correction", "Graphics", "Color correction", kTrelkUiToggle, 0, 1, 1, kFixedMax, kNoLabels,
     nullptr, "Use display-aware handheld color correction."},
    {9, "graphics.lcd_ghosting", "Graphics", "LCD ghosting", kTrelkUiToggle, 0, 1, 1, kFixedMax, kNoLabels, nullptr,
     "Simulate the original LCD response."},
    {10, "audio.enabled", "Audio", "Audio", kTrelkUiToggle, 0, 1, 1, kFixedMax, kNoLabels, nullptr,
     "Enable or mute game audio output."},
    {11, "audio.volume", "Audio", "Volume", kTrelkUiRange, 0, 100, 5, kFixedMax, kNoLabels, nullptr,
     "Set the in-game mixer volume."},
    {12, "system.resume", "System", "Resume game", kTrelkUiAction, 0, 0, 1, kFixedMax, kNoLabels, nullptr,
     "Close settings and return to the game."},
    {21, "system.state_slot", "System", "State slot", kTrelkUiRange, 1, 0, 1, kStateSlots, kNoLabels, nullptr,
     "The slot Save state and Load state use."},
    {13, "system.save_state", "System", "Save state", kTrelkUiAction, 0, 0, 1, kFixedMax, kNoLabels, nullptr,
     "Save the current state."},
    {14, "system.load_state", "System", "Load state", kTrelkUiAction, 0, 0, 1, kFixedMax, kNoLabels, nullptr,
     "Load the current state slot."},
    {20, "system.pause_in_menu", "System", "Pause in menu", kTrelkUiToggle, 0, 1, 1, kFixedMax, kNoLabels, nullptr,
     "Hold the game while a menu is open."},
    {15, "system.reset", "System", "Reset game", kTrelkUiAction, 0, 0, 1, kFixedMax, kNoLabels, nullptr,
     "Reset the emulated machine."},
    {17, "system.return_to_launcher", "System", "Return to launcher", kTrelkUiAction, 0, 0, 1, kFixedMax, kNoLabels,
     "Press again for the launcher", "Close the game, open the launcher. Press twice."},
    {18, "system.quit", "System", "Quit game", kTrelkUiAction, 0, 0, 1, kFixedMax, kNoLabels, "Press again to quit",
     "Close the game. Press twice."},
});

// The low 22 bits. Unknown higher bits must go before the count is taken, or it would include
// items the table does not have.
constexpr u64 kFeatureMask = (u64{1} << kTrelkUiFeatureBits) - 1;
constexpr u64 kTwoItemBit = u64{1} << 19;
constexpr u64 kConfirmBits = (u64{1} << 17) | (u64{1} << 18);

// Replaces 0 and negative values only; there is no upper limit.
s32 at_least_one(s32 value, s32 fallback) { return value < 1 ? fallback : value; }

}  // namespace

// Returns null for a null argument, for an empty selection, when memory runs out and when the menu
// itself cannot be created.
TrelkRuntimeUi* trelk_runtime_ui_create_standard(const TrelkRuntimeUiStandard* standard) {
  if (standard == nullptr) return nullptr;
  const u64 features = standard->features & kFeatureMask;
  // Without an item array the extra count is ignored.
  const u64 extras = standard->extra_items != nullptr ? standard->extra_count : 0;
  // Each set bit counts once, so bit 19 needs one more for its second item: bits 0 and 19 with two
  // extras give 2 + 1 + 2 = 5.
  const u64 count = static_cast<u64>(std::popcount(features)) + ((features & kTwoItemBit) != 0 ? 1 : 0) + extras;
  if (count == 0) return nullptr;
  try {
    std::vector<TrelkRuntimeUiItem> items;
    items.reserve(count);
    // Labels and values run in parallel, and the native mode is present whatever view_modes says.
    // With only bit 2 set they become Native, Adaptive and 0, 2.
    std::vector<const char*> view_labels = {standard->native_label != nullptr ? standard->native_label : "Native"};
    std::vector<s32> view_values = {0};
    // Both lists must be complete before the table loop takes their data(), since a later
    // push_back could move the buffers.
    if ((standard->view_modes & 2u) != 0) {
      view_labels.push_back(standard->fixed_label != nullptr ? standard->fixed_label : "16:9 fixed");
      view_values.push_back(1);
    }
    if ((standard->view_modes & 4u) != 0) {
      view_labels.push_back(standard->adaptive_label != nullptr ? standard->adaptive_label : "Adaptive");
      view_values.push_back(2);
    }
    std::vector<std::string> confirms;
    // One entry per item, extras included, so a prompt is found by its item's index; items without
    // a prompt keep an empty string. With neither confirm bit set the vector stays empty.
    if ((features & kConfirmBits) != 0) confirms.resize(count);

    for (const StandardItem& row : kStandardItems) {
      if ((features & (u64{1} << row.bit)) == 0) continue;
      TrelkRuntimeUiItem item{};
      item.id = row.id;
      item.path = row.page;
      item.label = row.label;
      item.help = row.help;
      item.kind = row.kind;
      item.min = row.min;
      item.step = row.step;
      switch (row.max_from) {
        case kFixedMax: item.max = row.max; break;
        case kWindowScaleMax: item.max = at_least_one(standard->window_scale_max, 8); break;
        case kResolutionScaleMax: item.max = at_least_one(standard->resolution_scale_max, 8); break;
        case kStateSlots: item.max = at_least_one(standard->state_slots, 10); break;
      }
      switch (row.labels) {
        case kNoLabels: break;
        case kFullscreenLabels: item.choice_labels = kFullscreenModes.data(), item.choice_count = 3; break;
        case kTextureLabels: item.choice_labels = kTextureFilters.data(), item.choice_count = 2; break;
        case kFmvLabels: item.choice_labels = kFmvFilters.data(), item.choice_count = 4; break;
        case kViewModeLabels:
          // The value list is needed because the modes can have a gap: in the 0, 2 case, min + i
          // would give 1 for the second label.
          item.choice_labels = view_labels.data(), item.choice_values = view_values.data();
          item.choice_count = view_labels.size();
          break;
      }
      // items.size() is the index this item is about to get, so this must come before the
      // push_back.
      if (row.confirm != nullptr) confirms[items.size()] = row.confirm;
      items.push_back(item);
    }
    // The structs are copied, but the strings and arrays they point to still belong to the caller
    // and are not taken over.
    for (u64 i = 0; i < extras; ++i) items.push_back(standard->extra_items[i]);

    // Works on a copy, so the caller's configuration keeps its own item fields while callbacks,
    // titles and flags carry over.
    TrelkRuntimeUiConfig config = standard->config;
    // Taken only after the last push_back, when the buffer no longer moves.
    config.items = items.data();
    config.item_count = items.size();
    TrelkRuntimeUi* ui = trelk_runtime_ui_create(&config);
    // The vectors still belong to this function here and are freed on return.
    if (ui == nullptr) return nullptr;
    // Moving the vectors keeps their buffers, so the pointers into them stay good.
    ui->owned_items = std::move(items);
    ui->owned_labels = std::move(view_labels);
    ui->owned_values = std::move(view_values);
    ui->owned_confirms = std::move(confirms);
    return ui;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
