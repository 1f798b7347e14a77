// The PlayStation target's settings pages: cards mixing the launcher's own sections with the runtime
// options and enhancement packages its mod provider publishes, and the Picture preset row.
#include "launcher/screens/settings/pages/psx_pages.hpp"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/settings/mod_rules.hpp"
#include "launcher/screens/settings/pages/mod_options.hpp"
#include "launcher/screens/settings/pages/mods_page.hpp"
#include "launcher/screens/settings/pages/page_text.hpp"
#include "launcher/screens/settings/pages/settings_rows.hpp"
#include "launcher/screens/settings/psx_presets.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"

namespace {

using namespace page_text;

const char* tr(const char* text) { return launcher_i18n_text(text); }

// Indexed by the page number that draw_psx_settings_page takes. The strings are also the feature
// ids looked up in kPsxSettingsPackage, so a changed spelling here would leave the page without
// its runtime options.
constexpr const char* kPages[] = {"general", "display", "pgxp"};
// One row per entry of kPages, in the same order. A null third name means that the page has two
// cards. psx_settings_card compares these names literally, so a name it doesn't know gives an
// empty bordered box.
constexpr const char* kCards[3][3] = {
    {"System", "Audio", "Input"}, {"Display", "Image", "Effects"}, {"PGXP", "PGXP CPU", nullptr}};

// An option sorted under a heading card of its own rather than by its id.
bool under_heading(const TrelkLauncherCModFeature& f, const TrelkLauncherCModOption& o) {
  // A section that only repeats the feature's group or name doesn't count as a heading. For a
  // feature named "Display", an option with section "Display" stays in the cards sorted by id,
  // while one with section "Hacks" gets a card called "Hacks".
  const std::string section = field(o.section);
  return !section.empty() && section != field(f.group) && section != field(f.name);
}

// Runs psx_runtime_rows twice: first with draw off, just to count, so that no header appears above
// an empty block, then with draw on if the header is open.
void tuning_block(LauncherModel* m, const char* page, const char* card) {
  if (psx_runtime_rows(m, page, card, nullptr, false) <= 0) return;
  if (ImGui::CollapsingHeader("PGXP tuning", ImGuiTreeNodeFlags_DefaultOpen))
    psx_runtime_rows(m, page, card, nullptr, true);
}

void caption(const char* text) { eyebrow_tracked(tr(text)); }

}  // namespace

// Walks the options of the page's feature and collects each section that under_heading accepts. A
// missing model, provider, option call or feature gives an empty list, and the page then shows its
// fixed cards alone.
std::vector<std::string> psx_page_headings(const LauncherModel* m, const char* page) {
  std::vector<std::string> headings;
  const TrelkLauncherCModProvider* p = m != nullptr ? m->mod_provider : nullptr;
  TrelkLauncherCModFeature f;
  if (p == nullptr || p->feature_option_get == nullptr || !psx_feature(m, kPsxSettingsPackage, page, &f) ||
      f.option_count <= 0)
    return headings;
  for (int k = 0; k < f.option_count; ++k) {
    TrelkLauncherCModOption o{};
    // The provider answers 0 when it can't give the option; such an index is passed over and the
    // walk goes on with the next one.
    if (p->feature_option_get(p->context, kPsxSettingsPackage, page, k, &o) == 0 || !under_heading(f, o)) continue;
    const std::string section = field(o.section);
    // The linear search keeps the first appearance of a section and drops repeats: sections A, B,
    // A give the cards A, B.
    if (std::find(headings.begin(), headings.end(), section) == headings.end()) headings.push_back(section);
  }
  return headings;
}

// One walk serves counting and drawing, so both agree on which options belong. A non-null
// `heading` decides alone and `card` is then ignored; with both null nothing belongs and the
// answer is 0.
int psx_runtime_rows(LauncherModel* m, const char* page, const char* card, const char* heading, bool draw) {
  const TrelkLauncherCModProvider* p = m != nullptr ? m->mod_provider : nullptr;
  TrelkLauncherCModFeature f;
  if (p == nullptr || p->feature_option_get == nullptr || !psx_feature(m, kPsxSettingsPackage, page, &f)) return 0;
  const std::string package = field(f.package_id), id = field(f.id);
  // While the Mods view can't be opened the rows are still drawn and counted, but greyed out.
  const bool locked = !launcher_model_can_open_mods(m);
  // The ids of package and feature scope the option widgets, so that equal option ids in two
  // features don't collide. The block after the loop undoes this in reverse order under the same
  // condition; a return between the two would leave ImGui's stacks unbalanced.
  if (draw) {
    ImGui::PushID(package.c_str());
    ImGui::PushID(id.c_str());
    if (locked) ImGui::BeginDisabled();
  }
  const bool has_pgxp = psx_has_pgxp_page(m);
  int count = 0;
  for (int k = 0; k < f.option_count; ++k) {
    TrelkLauncherCModOption o{};
    if (p->feature_option_get(p->context, package.c_str(), id.c_str(), k, &o) == 0) continue;
    // An option lands either under its heading or in a card, not in both: the card branch refuses
    // whatever under_heading accepts. The card name comes from psx_option_class, which is also
    // told whether there is a PGXP page, so an option's card can depend on that.
    const bool belongs = heading != nullptr
                             ? under_heading(f, o) && field(o.section) == heading
                             : !under_heading(f, o) && card != nullptr &&
                                   std::string(psx_option_class(id.c_str(), field(o.id).c_str(), has_pgxp)) == card;
    if (!belongs) continue;
    ++count;
    if (draw) draw_mod_feature_option(m, f, o);
  }
  if (draw) {
    if (locked) ImGui::EndDisabled();
    ImGui::PopID();
    ImGui::PopID();
  }
  return count;
}

// Goes through the provider's whole feature list and draws a block for each feature of this
// package. If the package isn't there, nothing is drawn, so callers need no test of their own.
void psx_package_group(LauncherModel* m, const char* package) {
  const TrelkLauncherCModProvider* p = m != nullptr ? m->mod_provider : nullptr;
  if (p == nullptr || p->feature_count == nullptr || p->feature_get == nullptr || p->feature_option_get == nullptr)
    return;
  const bool pgxp = std::string(package) == "psx.enhancement.pgxp";
  const int n = p->feature_count(p->context);
  for (int i = 0; i < n; ++i) {
    TrelkLauncherCModFeature f{};
    if (p->feature_get(p->context, i, &f) == 0 || field(f.package_id) != package) continue;
    const std::string id = field(f.id);
    ImGui::PushID(package);
    ImGui::PushID(id.c_str());
    // Each block uses the same "##group" and "##enabled" ids; the package and feature ids pushed
    // above keep their open states and clicks apart.
    if (verbatim_header(tr(field(f.name).c_str()), "##group", ImGuiTreeNodeFlags_DefaultOpen)) {
      // Two disabled scopes are nested. The outer one greys the whole block while mods can't be
      // opened; the inner one greys the options of a switched-off feature and leaves its switch
      // usable, so that it can be turned on again.
      ImGui::BeginDisabled(!launcher_model_can_open_mods(m));
      row_label_right(pgxp ? "CPU/culling add-on" : "Enabled", g_th, ImGui::GetFrameHeight());
      bool on = f.enabled != 0;
      // The switch changes the local `on`, while `f` stays as it was read this frame. The options
      // below therefore follow the new state from the next frame on, when the feature is fetched
      // again.
      if (ImGui::Checkbox("##enabled", &on)) change_mod_feature(m, f, on);
      if (pgxp && ImGui::IsItemHovered())
        focus_tooltip("%s",
                      "The visual vertex and texture corrections work independently. This add-on also enables its "
                      "saved CPU propagation and precise-culling options. Precise culling can change game math.");
      ImGui::BeginDisabled(f.enabled == 0);
      for (int k = 0; k < f.option_count; ++k) {
        TrelkLauncherCModOption o{};
        if (p->feature_option_get(p->context, package, id.c_str(), k, &o) != 0) draw_mod_feature_option(m, f, o);
      }
      ImGui::EndDisabled();
      ImGui::EndDisabled();
      const std::string status = field(f.status_text);
      if (!status.empty() && ImGui::IsItemHovered()) focus_tooltip("%s", status.c_str());
    }
    ImGui::PopID();
    ImGui::PopID();
  }
}

// Maps a card name to its contents, with the launcher's own controls ahead of the provider's rows
// where a card has both. The name is also the child window's id, so it must differ between the
// cards of one page.
void psx_settings_card(LauncherModel* m, const LauncherTheme* theme, const char* card) {
  const std::string name = card;
  if (ImGui::BeginChild(card, ImVec2(0, 0),
                        ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened)) {
    if (name == "System") {
      draw_system_controls(m, theme);
      psx_runtime_rows(m, "general", "System", nullptr, true);
      psx_package_group(m, "psx.feature.rewind");
    } else if (name == "Audio") {
      draw_audio_controls(m, theme);
      psx_runtime_rows(m, "general", "Audio", nullptr, true);
      psx_package_group(m, "psx.enhancement.enhanced-audio");
    } else if (name == "Input") {
      draw_input_controls(m, theme);
      psx_runtime_rows(m, "general", "Input", nullptr, true);
    } else if (name == "Display") {
      draw_display_controls(m, theme);
      // Gathers the options of the display page classed as "Display" in a collapsible block. Those
      // classed as "Picture" are drawn by draw_display_controls just before, as part of the
      // compact form.
      tuning_block(m, "display", "Display");
    } else if (name == "Image") {
      caption("IMAGE QUALITY");
      psx_package_group(m, "psx.enhancement.image-filtering");
      psx_runtime_rows(m, "display", "Image", nullptr, true);
    } else if (name == "Effects") {
      caption("EFFECTS AND PRESENTATION");
      psx_runtime_rows(m, "display", "Effects", nullptr, true);
      psx_package_group(m, "psx.enhancement.crt-filter");
    } else if (name == "PGXP") {
      caption("PGXP");
      psx_runtime_rows(m, "pgxp", "PGXP", nullptr, true);
      // This card draws on two features: the "pgxp" options above, and here those of the "display"
      // feature that psx_option_class puts in the "PGXP tuning" class.
      tuning_block(m, "display", "PGXP tuning");
    } else if (name == "PGXP CPU") {
      caption("PGXP CPU AND CULLING");
      psx_package_group(m, "psx.enhancement.pgxp");
    }
  }
  // ImGui wants EndChild after every BeginChild, even one that answered false, so it stands
  // outside the condition.
  ImGui::EndChild();
}

void draw_psx_settings_page(LauncherModel* m, const LauncherTheme* theme, int page) {
  if (m == nullptr || page < 0 || page > 2) return;
  if (page == 1) {
    ImGui::TextUnformatted(tr("Picture preset"));
    ImGui::SameLine();
    ImGui::TextDisabled("%s", tr(psx_current_preset(m)));
    const bool available = psx_preset_available(m);
    // The presets are greyed out when psx_preset_available refuses. The hover test after
    // EndDisabled needs AllowWhenDisabled, or the explanation would be missing just while the
    // buttons can't be used.
    ImGui::BeginDisabled(!available);
    if (ImGui::Button(tr("Faithful"))) psx_apply_preset(m, false);
    ImGui::SameLine();
    if (ImGui::Button(tr("Best"))) psx_apply_preset(m, true);
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
      begin_focus_tooltip();
      ImGui::PushTextWrapPos(360);
      ImGui::TextUnformatted(
          "Faithful: native resolution, 4:3, original geometry, nearest filtering and PS1 dithering.\nBest: high "
          "resolution, corrected geometry/textures and higher-quality filtering. More GPU work; hardware may limit "
          "resolution.\nBoth use 4:3 and keep original game timing and motion. A preset sets only the settings this "
          "game offers. Audio, bindings, cards and game-specific tuning are retained. Applies next launch; explicit "
          "command-line and environment overrides still win.");
      ImGui::PopTextWrapPos();
      ImGui::EndTooltip();
    }
    ImGui::Spacing();
  }
  const int columns = psx_settings_columns(ImGui::GetContentRegionAvail().x);
  const std::vector<std::string> headings = psx_page_headings(m, kPages[page]);
  // draw_display_controls reads this flag and adds the PlayStation rows while it is set. It has to
  // be set before the cards are drawn and cleared after the table, because that function also
  // serves the ordinary settings panel.
  g_psx_compact_settings = true;
  if (ImGui::BeginTable("psx_settings_groups", columns, ImGuiTableFlags_SizingStretchSame)) {
    ImGui::TableNextColumn();
    psx_settings_card(m, theme, kCards[page][0]);
    // With one column no new cell is opened and the second card simply stacks under the first one
    // in the same cell.
    if (columns > 1) ImGui::TableNextColumn();
    psx_settings_card(m, theme, kCards[page][1]);
    if (kCards[page][2] != nullptr) {
      // An odd column count opens a new cell for the third card: with 3 columns the third one,
      // with 1 column a new row. With 2 columns it stays in the second cell, below the second
      // card.
      if (columns % 2 == 1) ImGui::TableNextColumn();
      psx_settings_card(m, theme, kCards[page][2]);
    }
    for (const std::string& heading : headings) {
      ImGui::TableNextColumn();
      // The page id keeps apart the child windows of two pages that have a heading with the same
      // text.
      ImGui::PushID(kPages[page]);
      if (ImGui::BeginChild(heading.c_str(), ImVec2(0, 0),
                            ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened)) {
        std::string upper = tr(heading.c_str());
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which the bytes of translated text can have where char is signed.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        eyebrow_tracked(upper.c_str());
        // Passes no card, since the heading alone selects the rows. It is the untranslated
        // heading, because it is compared with the provider's section text.
        psx_runtime_rows(m, kPages[page], nullptr, heading.c_str(), true);
      }
      ImGui::EndChild();
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  g_psx_compact_settings = false;
}
