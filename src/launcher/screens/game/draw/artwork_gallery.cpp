// The chosen disc's artwork: its pictures loaded once per serial, stepped through with arrows, and a large
// view in a popup.
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "launcher/model/model_record.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/game/artwork_scan.hpp"
#include "launcher/screens/game/cover_logic.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/widgets/dialog_place.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/shell/platform.hpp"
#include "platform/path_text.hpp"

namespace {

namespace fs = std::filesystem;

// The textures can be fewer than the paths, since a picture that fails to load or exceeds the
// budget gets no texture. The current index therefore counts textures and must not be used on the
// paths.
struct ArtworkGallery {
  std::string key;
  std::vector<fs::path> paths;
  std::vector<LauncherTexture> textures;
  std::size_t current = 0;
  bool popup_open = false;
};

ArtworkGallery g_artwork;

bool loaded(const LauncherTexture& texture) { return texture.id != 0 && texture.width > 0 && texture.height > 0; }

// Leaves the key, index and popup flag alone; both callers set those themselves.
void free_all() {
  for (LauncherTexture& t : g_artwork.textures) launcher_texture_free(&t);
  g_artwork.textures.clear();
  g_artwork.paths.clear();
}

fs::path artwork_folder(const LauncherModel* m) {
  const char* base = asset("");
  return launcher_artwork::folder_for(m->artwork_gallery,
                                      base != nullptr ? sablon::platform::path_from_utf8(base) : fs::path());
}

// Scans the serial's folder and loads its pictures in order, within the pixel budget.
void reload(const LauncherModel* m, const std::string& serial) {
  free_all();
  // Recorded even when no picture is found, so an empty folder is not scanned again on each frame.
  // Files added later show up only after a reset or a change of serial.
  g_artwork.key = serial;
  g_artwork.current = 0;
  // BeginPopupModal closes a popup whose flag is false, so a large view left open for the previous
  // serial goes away.
  g_artwork.popup_open = false;
  g_artwork.paths = launcher_artwork::scan(artwork_folder(m), serial);
  std::uint64_t total = 0;
  for (const fs::path& path : g_artwork.paths) {
    const std::u8string name = path.u8string();
    LauncherTexture texture = launcher_texture_load(reinterpret_cast<const char*>(name.c_str()));
    if (!loaded(texture)) {
      launcher_texture_free(&texture);
      continue;
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(texture.width) * static_cast<std::uint64_t>(texture.height);
    // Applies the rule of within_budget one picture at a time, because a size is known only after
    // loading and a refused texture can be freed before the next load. The total stays within the
    // budget, so the subtraction cannot wrap.
    if (pixels > launcher_artwork::kPixelBudget - total) {
      launcher_texture_free(&texture);  // a later, smaller picture may still fit
      continue;
    }
    total += pixels;
    // From here the gallery owns the texture, and free_all releases it.
    g_artwork.textures.push_back(texture);
  }
}

// The picture fitted into a box, centred across it, covered by an invisible button; true when clicked.
bool fitted_picture(const LauncherTexture& texture, const char* id, float area_width, float max_height,
                    ImGuiButtonFlags flags) {
  float w = 0, h = 0;
  if (texture.width > 0 && texture.height > 0 && area_width > 0 && max_height > 0) {
    // The smaller scale keeps both sides inside the box: 600x800 in an area 300 wide and 500 high
    // gives min(0.625, 0.5), so 300x400. Small pictures are enlarged in the same way.
    const float scale =
        std::min(max_height / static_cast<float>(texture.height), area_width / static_cast<float>(texture.width));
    w = scale * static_cast<float>(texture.width);
    h = scale * static_cast<float>(texture.height);
  }
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const ImVec2 p(start.x + (area_width - w) / 2.0f, start.y);
  ImGui::SetCursorScreenPos(p);
  // InvisibleButton does not accept a zero size, so an empty item stands in and later item queries
  // still have something to refer to.
  if (w <= 0 || h <= 0) {
    ImGui::Dummy(ImVec2(0, 0));
    return false;
  }
  ImGui::GetWindowDrawList()->AddImage(ImTextureRef(static_cast<ImTextureID>(texture.id)), p, ImVec2(p.x + w, p.y + h));
  return ImGui::InvisibleButton(id, ImVec2(w, h), flags);
}

void large_view() {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // Applied only when the popup appears, so a size the user drags it to holds while it is open.
  ImGui::SetNextWindowSize(ImVec2(0.8f * display.x, 0.85f * display.y), ImGuiCond_Appearing);
  centre_next_dialog("Cover gallery");
  // EndPopup may be called only after this returns true, hence the early return.
  if (!ImGui::BeginPopupModal("Cover gallery", &g_artwork.popup_open, ImGuiWindowFlags_NoSavedSettings)) return;
  const LauncherTexture& shown =
      g_artwork.textures.empty() ? g_boxart : g_artwork.textures[g_artwork.current % g_artwork.textures.size()];
  const ImVec2 room = ImGui::GetContentRegionAvail();
  // Keeps two rows free for the button below, and at least one pixel of height in a tiny window.
  const float height = std::max(1.0f, room.y - 2.0f * ImGui::GetFrameHeightWithSpacing());
  fitted_picture(shown, "##large_cover", room.x, height, ImGuiButtonFlags_None);
  if (ImGui::Button(launcher_i18n_text("Close"))) {
    g_artwork.popup_open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

}  // namespace

// Counts loaded textures, not files found, so it is false before the first draw has loaded the
// folder and while only the box art is shown.
bool artwork_gallery_has_pictures() { return !g_artwork.textures.empty(); }

void artwork_gallery_reset() {
  free_all();
  // With the key empty, the next draw for a disc that has a serial loads its folder again.
  g_artwork.key.clear();
  g_artwork.current = 0;
  g_artwork.popup_open = false;
}

void draw_artwork_gallery(LauncherModel* m, float max_height, float width) {
  if (m == nullptr) return;
  // The length is bounded by the field, so a serial that fills it without a terminator is not read
  // past its end.
  const std::string serial(m->disc_serial, strnlen(m->disc_serial, sizeof m->disc_serial));
  if (serial != g_artwork.key) reload(m, serial);
  if (g_artwork.textures.empty() && !loaded(g_boxart)) {
    hero_boxart_centered(LauncherTexture{}, max_height, width);
    ImGui::TextDisabled("%s", launcher_i18n_text("No readable cover images in this folder."));
    return;
  }
  const std::size_t count = g_artwork.textures.size();
  if (count > 0) g_artwork.current %= count;
  const LauncherTexture& shown = count == 0 ? g_boxart : g_artwork.textures[g_artwork.current];
  const float frame = ImGui::GetFrameHeight();
  // Room for an arrow on either side: with a width of 300 and a frame of 20, the margin is 24 and
  // the picture gets 252.
  const float margin = count >= 2 ? frame + 4.0f : 0.0f;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float area = std::max(1.0f, width - 2.0f * margin);
  ImGui::SetCursorScreenPos(ImVec2(origin.x + margin, origin.y));
  if (fitted_picture(shown, "##enlarge_cover", area, max_height, ImGuiButtonFlags_MouseButtonLeft)) {
    g_artwork.popup_open = true;
    // The name must match the one in large_view, and both calls must run at the same ID stack
    // level for the popup to be found.
    ImGui::OpenPopup("Cover gallery");
  }
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) focus_tooltip("%s", launcher_i18n_text("Click to enlarge"));
  // Refers to the last item, so it has to be read before the arrow buttons replace the picture as
  // that item.
  const float bottom = ImGui::GetItemRectMax().y;
  if (count >= 2) {
    const float arrow_y = origin.y + max_height / 2.0f;
    ImGui::SetCursorScreenPos(ImVec2(origin.x, arrow_y));
    // Adding the count first keeps the unsigned index from wrapping below zero: with 3 pictures,
    // index 0 steps to (0 + 3 - 1) % 3 = 2.
    if (ImGui::ArrowButton("##cover_previous", ImGuiDir_Left))
      g_artwork.current = (g_artwork.current + count - 1) % count;
    ImGui::SetCursorScreenPos(ImVec2(origin.x + width - frame, arrow_y));
    if (ImGui::ArrowButton("##cover_next", ImGuiDir_Right)) g_artwork.current = (g_artwork.current + 1) % count;
  }
  // The arrows moved the cursor, so it is set back to the left edge below the picture.
  ImGui::SetCursorScreenPos(ImVec2(origin.x, std::max(bottom, origin.y) + ImGui::GetStyle().ItemSpacing.y));
  if (count >= 2) {
    // An arrow click already shows in this number, while the picture drawn above changes on the
    // next frame.
    ImGui::TextDisabled("%u / %u", static_cast<unsigned>(g_artwork.current + 1), static_cast<unsigned>(count));
  } else {
    ImGui::Dummy(ImVec2(0, 0));
  }
  // Runs on each frame that gets this far, not just after a click, because an open popup has to be
  // submitted every frame.
  large_view();
}
