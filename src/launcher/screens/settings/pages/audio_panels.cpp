// The "audio" panel with its AUDIO section, and the "identity" panel with the online player name.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/api/custom_content.hpp"
#include "launcher/api/host_records.hpp"
#include "launcher/api/mod_provider.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/frame/host_controls.hpp"
#include "launcher/screens/settings/mod_actions.hpp"
#include "launcher/screens/settings/pages/mod_options.hpp"
#include "launcher/screens/settings/pages/page_text.hpp"
#include "launcher/screens/settings/pages/settings_rows.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/shell/mod_visibility.hpp"
#include "launcher/theme/theme.hpp"

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }
ImVec4 vec(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

void muted(const LauncherTheme* theme, const char* text) {
  if (theme != nullptr) ImGui::PushStyleColor(ImGuiCol_Text, vec(theme->text_muted));
  ImGui::TextUnformatted(text);
  if (theme != nullptr) ImGui::PopStyleColor();
}

// Draws minus button, value and plus button, and keeps the two presses in flags. The model is
// changed only after EndGroup, so the number drawn this frame is the one before the press.
void volume_row(LauncherModel* m, const LauncherTheme* theme) {
  row_label_right("Volume", theme, 150);
  ImGui::BeginGroup();
  constexpr const char* kVolumeTip = "Adjust the game's output volume.";
  const bool down = ImGui::Button("-##volume", ImVec2(32, 30));
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) focus_tooltip("%s", kVolumeTip);
  ImGui::SameLine(0, 6);
  char value[16];
  std::snprintf(value, sizeof value, "%d%s", m->settings.volume, "%");
  const float text_w = ImGui::CalcTextSize(value).x;
  const float slot_x = ImGui::GetCursorPosX();
  // Centres the text in a slot 74 wide: text 30 wide starts 22 in. Text wider than the slot starts
  // at its left edge, since the offset never goes below zero.
  ImGui::SetCursorPosX(slot_x + std::max(0.0f, (74 - text_w) * 0.5f));
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(value);
  ImGui::SameLine(0, 0);
  // Placed from the slot start, not from the end of the text, so the plus button stays put when
  // the value grows from 5% to 100%.
  ImGui::SetCursorPosX(slot_x + 74 + 6);
  const bool up = ImGui::Button("+##volume", ImVec2(32, 30));
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) focus_tooltip("%s", kVolumeTip);
  ImGui::EndGroup();
  if (up)
    launcher_model_volume_delta(m, +5);
  else if (down)
    launcher_model_volume_delta(m, -5);
}

// Devices are matched and stored by name, not by list index. An empty stored name stands for the
// system default, which is set by passing null.
void device_row(LauncherModel* m, const LauncherTheme* theme) {
  row_label("Output device", theme);
  ImGui::SetNextItemWidth(-1);
  const char* chosen = m->settings.audio_device;
  if (begin_combo("##audio_device", tr(launcher_model_audio_device_label(m)))) {
    if (combo_entry(tr("(system default)"), chosen[0] == 0)) launcher_model_set_audio_device(m, nullptr);
    for (int i = 0; i < m->audio_output_count; ++i) {
      const char* name = m->audio_outputs[i];
      // An empty name would compare equal to the empty stored name and be highlighted together
      // with the system default, so it is left out.
      if (name == nullptr || name[0] == 0) continue;
      ImGui::PushID(i);
      if (combo_entry(name, std::strcmp(name, chosen) == 0)) launcher_model_set_audio_device(m, name);
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
}

// Picks a file, yet the path goes through the same setter as the folder picked in msu1_block. The
// callback keeps the raw model pointer, so the model must outlive the picker.
void pick_msu_file(LauncherModel* m) {
  ui_pick_file(m, "Select MSU-1 music file", {"*.msu"}, "MSU-1 music",
               [m](const char* path) { launcher_model_set_msu1_dir(m, path); });
}

// The soundtrack the host's music table offers, and the import buttons of its music content types.
void soundtrack(LauncherModel* m, const TrelkLauncherCMusicCallbacks* music) {
  // The four callbacks are needed together; without one of them nothing is drawn, import buttons
  // included. The note and the two type ids are optional and tested where they are used.
  if (music->count == nullptr || music->get == nullptr || music->current == nullptr || music->select == nullptr) return;
  const char* current_text = music->current(music->context);
  const std::string current = current_text != nullptr ? current_text : "";
  const int n = music->count(music->context);
  // Text for when no listed choice has the current id: a stored id "abc" that is absent from the n
  // choices shows as previously selected, while a match replaces the text with its label.
  std::string preview = current.empty() ? "Installed pack music" : "Previously selected soundtrack (not installed)";
  for (int k = 0; k < n; ++k) {
    TrelkLauncherCMusicChoice choice{};
    if (launcher_model_music_choice_get(m, k, &choice) && current == choice.id) {
      preview = choice.label;
      break;
    }
  }
  ImGui::TextUnformatted(tr("Soundtrack"));
  ImGui::BeginDisabled(launcher_model_custom_content_busy(m));
  ImGui::SetNextItemWidth(-1);
  if (ImGui::BeginCombo("##soundtrack", "", page_text::kVerbatimPreview)) {
    if (combo_entry(tr("Installed pack music"), current.empty())) music->select(music->context, "");
    for (int k = 0; k < n; ++k) {
      TrelkLauncherCMusicChoice choice{};
      if (!launcher_model_music_choice_get(m, k, &choice)) continue;
      ImGui::PushID(k);
      if (page_text::verbatim_combo_entry(page_text::field(choice.label), "##entry", current == choice.id))
        music->select(music->context, choice.id);
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  page_text::verbatim_preview(preview);
  if (music->note != nullptr && music->note[0] != 0) {
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(music->note);
    ImGui::PopTextWrapPos();
  }
  const auto is = [](const char* type_id, const char* id) {
    return type_id != nullptr && std::strcmp(type_id, id) == 0;
  };
  const int types = m->custom_content != nullptr && m->custom_content->type_count != nullptr
                        ? m->custom_content->type_count(m->custom_content->context)
                        : 0;
  for (int k = 0; k < types; ++k) {
    TrelkLauncherCCustomContentType type{};
    if (!launcher_model_custom_content_type_get(m, k, &type) || type.id[0] == 0) continue;
    const bool folder = type.folder != 0;
    // A folder type is compared with folder_type_id only and a file type with pack_type_id only,
    // so a folder type carrying the pack id gets no button.
    if (!(folder ? is(music->folder_type_id, type.id) : is(music->pack_type_id, type.id))) continue;
    ImGui::PushID(k);
    ImGui::BeginDisabled(g_picker.open || m->content_dialog_open);
    // content_pick sees that this id belongs to the music table and, unless the type needs no
    // file, imports as soon as a path is picked, without opening the content dialog.
    if (ImGui::Button(folder ? "Import music folder..." : "Import music pack...")) content_pick(m, type);
    ImGui::EndDisabled();
    ImGui::PopID();
  }
  ImGui::EndDisabled();
}

// The audio buffer row of the host's low-latency audio feature, when its provider lists one.
void audio_buffer_rows(LauncherModel* m, const LauncherTheme* theme) {
  const TrelkLauncherCModProvider* p = m->mod_provider;
  if (p == nullptr || p->feature_count == nullptr || p->feature_get == nullptr || p->feature_option_get == nullptr ||
      p->feature_set_option == nullptr)
    return;
  TrelkLauncherCModFeature feature{};
  bool found = false;
  const int n = p->feature_count(p->context);
  // Ends at the first match because found is part of the loop condition, which leaves feature
  // holding that match. The struct is cleared before each call so no field survives from the
  // previous one.
  for (int k = 0; k < n && !found; ++k) {
    feature = {};
    found = p->feature_get(p->context, k, &feature) != 0 &&
            std::string(feature.package_id, strnlen(feature.package_id, sizeof feature.package_id)) ==
                "psx.audio.low-latency" &&
            std::string(feature.id, strnlen(feature.id, sizeof feature.id)) == "low-latency-audio" &&
            launcher_mod_feature_listed(p, &feature);
  }
  if (!found) return;
  // strnlen stops at the array's end, so a field that fills it without a terminator is still read
  // within bounds; the copies give the calls below terminated strings.
  const std::string package_id(feature.package_id, strnlen(feature.package_id, sizeof feature.package_id));
  const std::string feature_id(feature.id, strnlen(feature.id, sizeof feature.id));
  ImGui::PushID("audio_buffer_settings");
  ImGui::BeginDisabled(!launcher_model_can_open_mods(m) || feature.enabled == 0);
  for (int k = 0; k < feature.option_count; ++k) {
    TrelkLauncherCModOption o{};
    if (p->feature_option_get(p->context, package_id.c_str(), feature_id.c_str(), k, &o) == 0) continue;
    const std::string id(o.id, strnlen(o.id, sizeof o.id));
    // The slider call takes no range, so only an option declaring exactly 20 to 180 in steps of 5
    // is drawn with it. The same id with a maximum of 200 falls through both branches and draws
    // nothing.
    if (id == "target_ms" && o.min == 20 && o.max == 180 && o.step == 5) {
      ImGui::BeginDisabled(o.disabled != 0);
      row_label_right("Audio Buffer", theme, 150);
      ImGui::SetNextItemWidth(150);
      char value[129];
      std::snprintf(value, sizeof value, "%.*s", static_cast<int>(strnlen(o.value, sizeof o.value)), o.value);
      int ms = std::atoi(value);
      // The disabled test is repeated so that a change is never sent for an option the host
      // reported as disabled.
      if (draw_audio_buffer_slider("##audio_buffer", &ms) && o.disabled == 0) {
        std::snprintf(value, sizeof value, "%d", ms);
        if (p->feature_set_option(p->context, package_id.c_str(), feature_id.c_str(), id.c_str(), value) == 0)
          mod_note_error(m);
      }
      ImGui::EndDisabled();
    } else if (id == "diagnostics") {
      draw_mod_feature_option(m, feature, o);
    }
  }
  ImGui::TextDisabled("Applies at next game start.");
  ImGui::EndDisabled();
  ImGui::PopID();
}

// Works from the switch down to the narrower choices: the host's soundtrack table or else its
// note, then the pack list, then the path row. Each early return drops the rows below it.
void msu1_block(LauncherModel* m, const LauncherTheme* theme) {
  bool on = m->settings.msu1_enabled != 0;
  if (ImGui::Checkbox(tr("Enable MSU-1 music"), &on)) launcher_model_toggle_msu1(m);
  const TrelkLauncherCMusicCallbacks* music = m->audio_extra;
  if (music != nullptr) soundtrack(m, music);
  if (music == nullptr) {
    if (m->audio_note != nullptr && m->audio_note[0] != 0) {
      ImGui::SameLine(0, 6);
      if (theme != nullptr) ImGui::PushStyleColor(ImGuiCol_Text, vec(theme->accent));
      ImGui::TextUnformatted("(?)");
      if (theme != nullptr) ImGui::PopStyleColor();
      if (ImGui::IsItemHovered()) {
        begin_focus_tooltip();
        ImGui::PushTextWrapPos(360);
        ImGui::TextUnformatted(m->audio_note);
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
      }
    }
  }
  // A host that chooses the music itself keeps only the switch.
  if (m->hides_msu1_chooser) return;
  const char* selected = m->settings.msu1_pack;
  bool pack_selected = false;
  if (m->msu1_pack_count > 0 && m->msu1_packs != nullptr) {
    // Stands unless a pack's non-empty id equals the stored one. The loop runs on after a match,
    // so with duplicate ids the last label is shown.
    const char* preview = "Custom...";
    for (int i = 0; i < m->msu1_pack_count; ++i) {
      const TrelkLauncherCMsu1Pack& pack = m->msu1_packs[i];
      if (pack.id != nullptr && pack.id[0] != 0 && std::strcmp(pack.id, selected) == 0) {
        preview = pack.label != nullptr ? pack.label : "";
        pack_selected = true;
      }
    }
    ImGui::SetNextItemWidth(-1);
    if (ImGui::BeginCombo("##msu1_pack", "", page_text::kVerbatimPreview)) {
      for (int i = 0; i < m->msu1_pack_count; ++i) {
        const TrelkLauncherCMsu1Pack& pack = m->msu1_packs[i];
        const bool empty = pack.id == nullptr || pack.id[0] == 0;
        ImGui::PushID(i);
        // A pack without an id is listed but cannot be clicked, so the setter below never gets a
        // null or empty id from this entry; the same flag keeps strcmp from a null pointer.
        ImGui::BeginDisabled(empty);
        if (page_text::verbatim_combo_entry(pack.label != nullptr ? pack.label : "", "##entry",
                                            !empty && std::strcmp(pack.id, selected) == 0))
          launcher_model_set_msu1_pack(m, pack.id);
        ImGui::EndDisabled();
        ImGui::PopID();
      }
      if (combo_entry("Custom...", !pack_selected)) {
        // The pack id is cleared before the picker opens, so from the next frame no pack matches
        // and the path row appears, even if no file is picked.
        launcher_model_set_msu1_pack(m, "");
        pick_msu_file(m);
      }
      ImGui::EndCombo();
    }
    page_text::verbatim_preview(preview);
  }
  if (pack_selected) return;
  if (m->msu1_pack_count <= 0) ImGui::SameLine(0, 14);
  const float browse = 78;
  const float small = theme != nullptr ? theme->space_sm : 8.0f;
  char shown[512];
  // Leaves room for the button and a gap: with 400 available and a gap of 8 the path gets 400 - 78
  // - 8 = 314, and never less than 50.
  elide_left(m->settings.msu1_dir[0] != 0 ? m->settings.msu1_dir : "(not set)",
             std::max(50.0f, ImGui::GetContentRegionAvail().x - browse - small), shown, sizeof shown);
  ImGui::AlignTextToFramePadding();
  muted(theme, shown);
  ImGui::SameLine();
  // Moves the button to the right edge: with 120 left after the path it shifts by 120 - 78 = 42.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, ImGui::GetContentRegionAvail().x - browse));
  if (ImGui::Button(tr("Browse##msu1"), ImVec2(browse, 30))) {
    // With a pack list the custom choice is a single file, without one it is a folder; both end in
    // the same setting.
    if (m->msu1_pack_count > 0)
      pick_msu_file(m);
    else
      ui_pick_folder(m, tr("Select MSU-1 music folder"),
                     [m](const char* path) { launcher_model_set_msu1_dir(m, path); });
  }
}

// Asks for the tall form when a row that depends on the host or its data may appear, or when the
// settings are not in two columns.
bool audio_panel_tall(const LauncherModel* m) {
  return m->audio_extra != nullptr || m->msu1_pack_count > 0 || m->cap_audio_extra || m->language_count > 0 ||
         m->audio_output_count > 0 || !g_settings_two_col;
}

}  // namespace

// Also handed to settings_panel_region as a callback by panel_audio_draw, so its parameters must
// keep matching. The rows each test their own capability or data; the volume row is unconditional.
void draw_audio_controls(LauncherModel* m, const LauncherTheme* theme) {
  eyebrow_tracked(tr("AUDIO"));
  const TrelkLauncherCHostControls* controls = launcher_host_controls();
  if (controls != nullptr && controls->sound_toggle != 0) {
    row_label_right("Enable sound", theme, ImGui::GetFrameHeight());
    bool on = m->settings.enable_audio != 0;
    if (ImGui::Checkbox("##enable_sound", &on)) m->settings.enable_audio = on ? 1 : 0;
  }
  // A frequency of 0 hides the row, and system_profile is read only after that test, so it must be
  // set whenever the frequency is positive.
  if (m->settings.audio_freq > 0 && !m->system_profile->hide_sample_rate) {
    const float w = settings_cycle_w(m, "Sample rate", theme, launcher_model_cycle_freq, launcher_model_freq_label);
    row_label_right("Sample rate", theme, w);
    if (ImGui::Button(tr(launcher_model_freq_label(m)), ImVec2(w, 30))) launcher_model_cycle_freq(m);
    if (ImGui::IsItemHovered())
      focus_tooltip("%s", tr("Choose the host audio output sample rate. Game and music speed stay unchanged."));
  }
  volume_row(m, theme);
  if (m->audio_output_count > 0 && m->audio_outputs != nullptr) device_row(m, theme);
  if (m->cap_audio_extra) {
    row_label_right("High-quality SPU", theme, ImGui::GetFrameHeight());
    bool on = m->settings.spu_hq != 0;
    if (ImGui::Checkbox("##spu_hq", &on)) launcher_model_toggle_spu_hq(m);
    if (ImGui::IsItemHovered())
      focus_tooltip("%s", tr("Enhance supported SPU voices after verification. CD/XA movie audio immediately uses "
                             "the full original mix; other unsupported mixes fall back after verification. No "
                             "extra delay is added."));
  }
  if (m->cap_msu1) msu1_block(m, theme);
  if (m->language_count > 0) {
    ImGui::Dummy(ImVec2(0, 6));
    eyebrow_tracked(tr("LOCALIZATION"));
    const float w =
        settings_cycle_w(m, "Language", theme, launcher_model_cycle_language, launcher_model_language_label);
    row_label_right("Language", theme, w);
    if (ImGui::Button(tr(launcher_model_language_label(m)), ImVec2(w, 30))) launcher_model_cycle_language(m);
  }
  audio_buffer_rows(m, theme);
}

void panel_audio_draw(LauncherModel* m, const LauncherTheme* theme) {
  settings_panel_region("audio", audio_panel_tall(m), m, theme, draw_audio_controls);
}

void panel_identity_draw(LauncherModel* m, const LauncherTheme* theme) {
  // ImGui wants EndChild after BeginChild whatever it returned, so the call stands outside the if;
  // EndPopup and EndCombo differ and run only on true.
  if (ImGui::BeginChild("identity", ImVec2(0, 0),
                        ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened)) {
    eyebrow_tracked(tr("ONLINE"));
    ImGui::TextUnformatted(tr("Player name"));
    ImGui::SetNextItemWidth(-1);
    // Edits the setting in place. sizeof gives the capacity because the field is an array, and an
    // empty name shows the hint text.
    ImGui::InputTextWithHint("##player_name", tr("console default"), m->settings.netplay_name,
                             sizeof m->settings.netplay_name);
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
      focus_tooltip("%s", tr("The name other players see online (the console nickname). Leave empty for the default."));
    if (m->identity_info != nullptr && m->identity_info[0] != 0) {
      ImGui::Dummy(ImVec2(0, 4));
      if (theme != nullptr) ImGui::PushStyleColor(ImGuiCol_Text, vec(theme->text_muted));
      ImGui::PushTextWrapPos(0);
      ImGui::TextUnformatted(m->identity_info);
      ImGui::PopTextWrapPos();
      if (theme != nullptr) ImGui::PopStyleColor();
    }
  }
  ImGui::EndChild();
}
