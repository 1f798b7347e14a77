// Three small panels for console extras: the input switches (multitap, multitap analog, virtual stylus),
// where the cartridge's solar sensor takes its light from, and the Transfer Pak cards with their Game Boy
// cartridge and battery save; and the pak kind combo the player screens share.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/players/path_text.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/theme/theme.hpp"

namespace {

// Draws panels that are rebuilt on each frame from the LauncherModel, with changes sent back
// through the model's own setters. The Transfer Pak path runs from the panel, which picks the
// ports and their widths, through a framed card per port, to the body that shows the cartridge and
// its battery save. When the host serves a cartridge library, a combo replaces the plain file
// browsing and decides whether the rest of the body is drawn. File choices arrive in callbacks
// holding the model pointer and port, so the model must still exist when the picker answers. The
// postal code and country rows keep their unfinished edits in static buffers here, outside the
// model.
const char* tr(const char* text) { return launcher_i18n_text(text); }
ImVec4 vec(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// The index is the stored pak kind: 0, 1 or 2. Both readers clamp the kind to that range before
// they index, so a new kind needs an entry here and a wider clamp.
constexpr const char* kPakKinds[] = {"None", "Transfer Pak", "Rumble Pak"};

// Text being typed has to outlive the frame, since the input widget is rendered afresh each time.
// The sizes 16 and 8 are repeated in the text_row calls and must change together with them.
char s_zip_buf[16] = {};
bool s_zip_editing = false;
char s_cc_buf[8] = {};
bool s_cc_editing = false;

bool bordered(const char* id) {
  // A zero width fills the parent, and the height follows the content. ImGui wants EndChild after
  // BeginChild even when it returns false, so callers end the child outside their if.
  return ImGui::BeginChild(id, ImVec2(0, 0),
                           ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened);
}

// Refers to the item submitted last, so it has to come straight after the widget it explains.
void tooltip(const char* text) {
  if (!ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) return;
  begin_focus_tooltip();
  ImGui::PushTextWrapPos(320);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

// Lowers the label to the text line of the framed widget that follows, so both sit level in the
// row.
void row_start(const char* label) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(tr(label));
}

// Stays on the current line and starts where a block of this width ends at the right edge: with
// the edge at 500 and a width of 78, at 422. Pass the width of everything still to be drawn there,
// gaps included. The max keeps a narrow window from placing it left of the line's start.
void right_aligned(float width) {
  ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - width));
}

// One editable text row of the live source: its value, or an input with Save and Cancel.
void text_row(LauncherModel* m, const LauncherTheme& theme, const char* label, const char* value, const char* empty,
              bool empty_muted, const char* input_id, char* buffer, int size, float min_width, const char* suffix,
              bool& editing, void (*commit)(LauncherModel*, const char*)) {
  row_start(label);
  char edit[24], save[24], cancel[24];
  // ImGui hides what follows "##" but counts it in the id. The suffix therefore separates the
  // buttons of two rows that stand in the same panel with the same words.
  std::snprintf(edit, sizeof edit, "%s%s", tr("Edit"), suffix);
  std::snprintf(save, sizeof save, "%s%s", tr("Save"), suffix);
  std::snprintf(cancel, sizeof cancel, "%s%s", tr("Cancel"), suffix);
  if (!editing) {
    ImGui::SameLine();
    if (value[0] != '\0')
      ImGui::TextUnformatted(value);
    else
      ImGui::TextColored(vec(empty_muted ? theme.text_muted : theme.text), "%s", empty);
    right_aligned(78);
    if (ImGui::Button(edit, ImVec2(78, 28))) {
      // The edit works on a copy, so the stored value stays untouched until Save. The input itself
      // appears on the next frame, once the flag is set.
      std::snprintf(buffer, static_cast<std::size_t>(size), "%s", value);
      editing = true;
    }
    return;
  }
  ImGui::SameLine();
  // Leaves room for two 78-wide buttons and the two gaps: with 400 available and a gap of 8, the
  // input gets 400 - 156 - 16 = 228.
  ImGui::SetNextItemWidth(std::max(min_width, ImGui::GetContentRegionAvail().x - 156 - 2 * theme.space_sm));
  const bool entered =
      ImGui::InputText(input_id, buffer, static_cast<std::size_t>(size), ImGuiInputTextFlags_EnterReturnsTrue);
  ImGui::SameLine(0, theme.space_sm);
  // The button stands first in the condition so that it is drawn on the frame where Enter was
  // pressed too; the other way round, the short circuit would skip it.
  if (ImGui::Button(save, ImVec2(78, 28)) || entered) {
    commit(m, buffer);
    editing = false;
  }
  ImGui::SameLine(0, theme.space_sm);
  // The abandoned text may stay in the buffer, because Edit overwrites it with the stored value.
  if (ImGui::Button(cancel, ImVec2(78, 28))) editing = false;
}

// The host that runs Transfer Paks has their files tested for readability; on any other host a chosen
// file is taken as it is, since nothing ever tests it.
bool files_tested(const LauncherModel* m) { return m->cap_tpak; }

// Needs a path and, on a host that tests files, a positive test. With cap_tpak unset, a path alone
// is enough.
bool rom_usable(const LauncherModel* m, int port) {
  return m->settings.tpak_rom_path[port][0] != '\0' && (!files_tested(m) || m->tpak_rom_readable[port]);
}

void pick_battery_save(LauncherModel* m, int port) {
  ui_pick_file(m, "Select battery save", {"*.sav", "*.srm"}, "Game Boy battery save (.sav .srm)",
               [m, port](const char* chosen) {
                 if (chosen != nullptr) launcher_model_set_tpak_save(m, port, chosen);
               });
}

// The kind is set after the clear, so the port ends as a Transfer Pak without a cartridge whatever
// the clear does to the kind, and its card stays in the panel.
void clear_pak(LauncherModel* m, int port) {
  launcher_model_clear_tpak(m, port);
  launcher_model_set_n64_pak_kind(m, port, 1);
}

}  // namespace

void draw_input_controls(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || theme == nullptr) return;
  eyebrow_tracked(tr("INPUT"));
  struct Option {
    bool (*available)(const LauncherModel*);
    bool (*enabled)(const LauncherModel*);
    void (*toggle)(LauncherModel*);
    const char* label;
    const char* tip;
  };
  // A further switch takes one row here. A null tip means no tooltip.
  static constexpr Option kOptions[] = {
      {launcher_model_multitap_available, launcher_model_multitap_enabled, launcher_model_toggle_multitap, "Multitap",
       "Enable SCPH-1070 multitap for 3+ player seats. Off limits Play Local to two native controller ports. "
       "Netplay lobbies with 3 or more players always use multitap."},
      {launcher_model_multitap_analog_available, launcher_model_multitap_analog_enabled,
       launcher_model_toggle_multitap_analog, "Multitap analog (hack)",
       "Allow DualShock sticks on multitap tap seats (not faithful \xE2\x80\x94 many titles expect digital taps). "
       "Saved to game.toml / settings. Netplay hosts can enforce this for the lobby."},
      {launcher_model_virtual_stylus_available, launcher_model_virtual_stylus_enabled,
       launcher_model_toggle_virtual_stylus, "Virtual Stylus", nullptr},
  };
  // Counts what was drawn rather than the table index, since unavailable options are skipped and
  // the first visible one must not get a gap above it.
  bool first = true;
  for (const Option& option : kOptions) {
    if (!option.available(m)) continue;
    if (!first) ImGui::Dummy(ImVec2(0, theme->space_sm));
    first = false;
    bool on = option.enabled(m);
    // The checkbox changes a local copy while the model can only be toggled, so the state is
    // compared again before the toggle. Ticking an option that is off gives true against false and
    // toggles once.
    if (ImGui::Checkbox(tr(option.label), &on) && on != option.enabled(m)) option.toggle(m);
    if (option.tip != nullptr) tooltip(tr(option.tip));
  }
}

void panel_input_draw(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || theme == nullptr) return;
  if (bordered("input")) draw_input_controls(m, theme);
  // Outside the if because ImGui requires the call for a child that is clipped or collapsed as
  // well.
  ImGui::EndChild();
}

void panel_solar_draw(LauncherModel* m, const LauncherTheme* theme_ptr) {
  if (m == nullptr || theme_ptr == nullptr) return;
  const LauncherTheme& theme = *theme_ptr;
  if (bordered("solar")) {
    eyebrow_tracked(tr("SOLAR SENSOR"));
    // Source 0 is live and any other value draws as fixed. It is read once, so after a click the
    // rows below change on the next frame.
    const bool live = m->settings.solar_source == 0;
    row_start("Light source");
    right_aligned(96 * 2 + theme.space_sm);
    if (ImGui::Button(live ? "Live \xE2\x9C\x93" : "Live", ImVec2(96, 28))) launcher_model_set_solar_source(m, 0);
    tooltip(tr("Read the current sunlight where you are."));
    ImGui::SameLine(0, theme.space_sm);
    if (ImGui::Button(live ? "Fixed" : "Fixed \xE2\x9C\x93", ImVec2(96, 28))) launcher_model_set_solar_source(m, 1);
    tooltip(tr("Hold a chosen level. Makes no network request."));
    ImGui::Dummy(ImVec2(0, 4));
    if (!live) {
      row_start("Level");
      right_aligned(200);
      // The clamp affects the display alone: a stored 12 shows as 8 and remains 12 until the
      // slider is moved.
      int level = std::clamp(m->settings.solar_manual_step, 0, 8);
      ImGui::SetNextItemWidth(200);
      if (ImGui::SliderInt("##solarlevel", &level, 0, 8, "%d / 8")) launcher_model_set_solar_manual_step(m, level);
    } else {
      text_row(m, theme, "Postal code", m->settings.solar_zip, tr("(not set \xE2\x80\x94 sensor stays dark)"), true,
               "##solarzip", s_zip_buf, 16, 80, "", s_zip_editing, launcher_model_set_solar_zip);
      ImGui::Dummy(ImVec2(0, 4));
      // "us" is a placeholder for an empty setting. Showing it stores nothing, and Edit then opens
      // an empty field, since the value is copied and not the placeholder.
      text_row(m, theme, "Country", m->settings.solar_country, "us", true, "##solarcc", s_cc_buf, 8, 60, "##cc",
               s_cc_editing, launcher_model_set_solar_country);
      ImGui::Dummy(ImVec2(0, 4));
      row_start("Full sun");
      right_aligned(200);
      // Zero or less counts as unset and shows as 900, which is not written to the settings unless
      // the slider is moved.
      int full = m->settings.solar_full_sun < 1 ? 900 : m->settings.solar_full_sun;
      ImGui::SetNextItemWidth(200);
      if (ImGui::SliderInt("##solarfullsun", &full, 300, 1200, "%d W/m\xC2\xB2"))
        launcher_model_set_solar_full_sun(m, full);
      tooltip(tr("Irradiance that reads as a full gauge. Lower it in winter or at high latitude."));
    }
  }
  ImGui::EndChild();
}

// The combo previews the port's current kind even if the host does not offer it; the mask limits
// the list alone. None is always listed.
void pak_kind_picker(LauncherModel* m, int port, float width) {
  const int kind = std::clamp(launcher_model_n64_pak_kind(m, port), 0, 2);
  const int offered = launcher_model_n64_pak_options();
  ImGui::PushID("pak");
  ImGui::SetNextItemWidth(width);
  if (begin_combo("##pakkind", tr(kPakKinds[kind]))) {
    for (int k = 0; k < 3; ++k) {
      // k serves both as the kind and as its bit in the mask, which works because 1 and 2 are
      // single bits. A kind numbered 3 would match either bit.
      if (k != 0 && (offered & k) == 0) continue;  // value 1 offers the Transfer Pak, 2 the Rumble Pak
      if (combo_entry(tr(kPakKinds[k]), k == kind)) launcher_model_set_n64_pak_kind(m, port, k);
    }
    ImGui::EndCombo();
  }
  ImGui::PopID();
}

// The host's Game Boy cartridge library, when it serves the Transfer Pak.
const TrelkLauncherCCartridgeLibrary* cartridge_library(const LauncherModel* m) {
  // The library is read from the host extension held in save_panel_hook. Null tells
  // pak_body_transfer to browse for plain files; otherwise the result is the host's own object,
  // borrowed and not copied.
  const TrelkLauncherCHostExt* ext = m->save_panel_hook;
  if (ext == nullptr || ext->cartridges == nullptr) return nullptr;
  const TrelkLauncherCCartridgeLibrary* library = ext->cartridges;
  return library->transfer_pak != 0 && library->entry != nullptr ? library : nullptr;
}

// Fixed buffers that the host's entry callback fills. At over 4 KB an item, the loops reuse one
// instead of keeping a list.
struct LibraryItem {
  char name[96];
  char path[4096];
  bool known;  // the path is the cartridge's
};

// One item of the library; false when the host lists none at that index. The texts are the host's,
// cut within their buffers.
bool library_item(const TrelkLauncherCCartridgeLibrary& library, int index, LibraryItem& item) {
  // Cleared first because callers pass the same item for successive indexes, and an old path must
  // not survive into the next one.
  item = LibraryItem{};
  int known = 0;
  if (library.entry(library.context, index, item.name, sizeof item.name, item.path, sizeof item.path, &known) == 0)
    return false;
  // Terminators are forced, since a text that fills its buffer may arrive without one. An item
  // marked known but without a path counts as unknown, so the user is asked to locate it.
  item.name[sizeof item.name - 1] = item.path[sizeof item.path - 1] = '\0';
  item.known = known != 0 && item.path[0] != '\0';
  return true;
}

// Bounds the walk, which runs during drawing: a count of -1 becomes 0, and 5000 becomes 4096.
int library_count(const TrelkLauncherCCartridgeLibrary& library) { return std::clamp(library.entry_count, 0, 4096); }

// An empty prefix matches nothing; otherwise a cartridge without a title would match the first
// item.
bool begins_with(const char* text, const std::string& prefix) {
  return !prefix.empty() && std::strncmp(text, prefix.c_str(), prefix.size()) == 0;
}

// The library's combo; true when the port's cartridge is one of its items. A cartridge that is not is
// taken off the pak.
bool draw_library_choice(LauncherModel* m, const TrelkLauncherCCartridgeLibrary& library, int port, float width) {
  const TrelkLauncherCTpakInfo& info = m->tpak_info[port];
  // The title field may be full without a terminator, so its length is bounded by the array.
  const std::string title(info.title, strnlen(info.title, sizeof info.title));
  const bool rom_set = m->settings.tpak_rom_path[port][0] != '\0';
  const int count = library_count(library);
  bool matched = false;
  // An item matches when its name begins with the inspected title, as "ABC (1)" does for "ABC". A
  // cartridge that was not inspected, was refused, has no title or is not usable never matches.
  if (rom_set && m->tpak_info_ok[port] && info.rom_refused == 0 && !title.empty() && rom_usable(m, port)) {
    LibraryItem item;
    for (int i = 0; i < count && !matched; ++i)
      matched = library_item(library, i, item) && begins_with(item.name, title);
  }
  // Runs while drawing, so a path set on a library port has to be inspected before the next draw,
  // or it is dropped here.
  if (rom_set && !matched) clear_pak(m, port);
  ImGui::SetNextItemWidth(width);
  if (!begin_combo("##cartridge", matched ? title.c_str() : tr("No Cartridge"))) return matched;
  if (combo_entry(tr("No Cartridge"), !matched)) clear_pak(m, port);
  LibraryItem item;
  for (int i = 0; i < count; ++i) {
    // Skipped items still use up their index, which keeps i equal to the number the host expects
    // in locate.
    if (!library_item(library, i, item) || item.name[0] == '\0') continue;
    ImGui::PushID(i);
    if (combo_entry(item.name, matched && begins_with(item.name, title))) {
      if (item.known) {
        launcher_model_set_tpak_rom(m, port, item.path);
      } else {
        char locate[160];
        // The name is cut at 127 bytes, which leaves 32 of the 160 for the translated words around
        // it, beside the terminator.
        std::snprintf(locate, sizeof locate, tr("Locate %.127s"), item.name);
        ui_pick_file(
            m, locate, {"*.gb", "*.gbc"}, "Game Boy cartridge (.gb .gbc)",
            [m, port, index = i, library = &library](const char* chosen) {
              // The host must accept the file for this index before it goes on the port. The
              // lambda holds the library's address, so the host's object has to live until the
              // picker answers.
              if (chosen != nullptr && library->locate != nullptr &&
                  library->locate(library->context, index, chosen) != 0) {
                launcher_model_set_tpak_rom(m, port, chosen);
                return;
              }
              // A cancelled picker and a refused file both empty the port, but a cancel leaves no
              // message. The refusal is written after the clear, so the clear cannot remove it.
              clear_pak(m, port);
              if (chosen == nullptr) return;
              const char* error = library->locate_error != nullptr ? library->locate_error(library->context) : nullptr;
              std::snprintf(m->tpak_refusal[port], sizeof m->tpak_refusal[port], "%s",
                            error != nullptr && error[0] != '\0' ? error : tr("That file is not this cartridge."));
            });
      }
    }
    ImGui::PopID();
  }
  ImGui::EndCombo();
  return matched;
}

void pak_body_transfer(LauncherModel* m, const LauncherTheme* theme_ptr, int port) {
  const LauncherTheme& theme = *theme_ptr;
  const float width = std::min(340.0f, ImGui::GetContentRegionAvail().x);
  const ImVec2 button((width - theme.space_sm) / 2, 32);
  const char* rom = m->settings.tpak_rom_path[port];
  const char* save = m->settings.tpak_save_path[port];
  // This flag and the inspected one are read before the library combo runs, so a cartridge changed
  // there shows with its new state from the next frame.
  const bool usable = rom_usable(m, port);
  const TrelkLauncherCTpakInfo& info = m->tpak_info[port];
  const bool inspected = m->tpak_info_ok[port];
  const TrelkLauncherCCartridgeLibrary* library = cartridge_library(m);
  const bool matched = library != nullptr && draw_library_choice(m, *library, port, width);
  // Picture 0 stands for a cartridge that is absent, not inspected or not in the library. The
  // clamp keeps the host's number within 0 to 4, so 7 shows picture 4.
  const int picture = inspected && (library == nullptr || matched) ? std::clamp(info.host_value, 0, 4) : 0;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (width - 120) / 2));
  image_fit(g_cart[picture], 120, 78);
  // Without a matching library cartridge the body ends here, and the battery save rows are not
  // drawn.
  if (library != nullptr && !matched) {
    const char* refusal = m->tpak_refusal[port];
    if (strnlen(refusal, sizeof m->tpak_refusal[port]) > 0) {
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
      // The precision stops the read at the end of the array, which need not hold a terminator.
      ImGui::TextColored(vec(theme.warn), "%.*s", static_cast<int>(sizeof m->tpak_refusal[port]), refusal);
      ImGui::PopTextWrapPos();
    }
    return;
  }
  char shown[128];
  if (library == nullptr) {
    char name[128];
    const std::string title(info.title, strnlen(info.title, sizeof info.title));
    // The name falls back in order: no path, the inspected title, then the file name from the
    // path.
    if (rom[0] == '\0')
      std::snprintf(name, sizeof name, "%s", tr("No cartridge"));
    else if (inspected && !title.empty())
      std::snprintf(name, sizeof name, "%s", title.c_str());
    else
      std::snprintf(name, sizeof name, "%s", path_file_part(rom));
    elide_left(name, width, shown, sizeof shown);
    ImGui::TextColored(vec(usable ? theme.text : theme.text_muted), "%s", shown);
  }
  const std::string detail(info.name, strnlen(info.name, sizeof info.name));
  const std::string id(info.game_id, strnlen(info.game_id, sizeof info.game_id));
  if (inspected && !detail.empty()) {
    char line[160];
    if (!id.empty())
      std::snprintf(line, sizeof line, "%s  \xC2\xB7  ID %s", detail.c_str(), id.c_str());
    else
      std::snprintf(line, sizeof line, "%s", detail.c_str());
    elide_left(line, width, shown, sizeof shown);
    ImGui::TextColored(vec(theme.text_muted), "%s", shown);
  }
  // Can appear only on a host that tests files, since elsewhere a path alone makes the cartridge
  // usable.
  if (rom[0] != '\0' && !usable) ImGui::TextColored(vec(theme.text_muted), "%s", tr("Cartridge file unavailable"));
  // A library cartridge is chosen in its combo; a plain one is browsed for.
  if (library == nullptr) {
    if (ImGui::Button(tr("Browse"), button))
      ui_pick_file(m, "Select Game Boy cartridge", {"*.gb", "*.gbc"}, "Game Boy cartridge (.gb .gbc)",
                   [m, port](const char* chosen) {
                     if (chosen != nullptr) launcher_model_set_tpak_rom(m, port, chosen);
                   });
    ImGui::SameLine(0, theme.space_sm);
    ImGui::BeginDisabled(rom[0] == '\0' && save[0] == '\0');
    if (ImGui::Button(tr("Clear"), button)) clear_pak(m, port);
    ImGui::EndDisabled();
  }

  ImGui::Dummy(ImVec2(0, 6));
  ImGui::TextUnformatted(tr("Battery save"));
  if (save[0] != '\0') {
    elide_left(path_file_part(save), width, shown, sizeof shown);
    ImGui::TextColored(vec(theme.text_muted), "%s", shown);
    if (files_tested(m) && !m->tpak_save_readable[port])
      ImGui::TextColored(vec(theme.text_muted), "%s", tr("Battery save file unavailable"));
  } else {
    ImGui::TextColored(vec(theme.text_muted), "%s", tr("No save selected"));
  }
  const std::string refusal(m->tpak_refusal[port], strnlen(m->tpak_refusal[port], sizeof m->tpak_refusal[port]));
  const std::string message(info.message, strnlen(info.message, sizeof info.message));
  // A refusal stored on the port wins over the inspection's message, which counts only when the
  // cartridge or the save was refused.
  const char* warning = !refusal.empty()                                                 ? refusal.c_str()
                        : inspected && (info.rom_refused != 0 || info.save_refused != 0) ? message.c_str()
                                                                                         : nullptr;
  if (warning != nullptr && warning[0] != '\0') {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::TextColored(vec(theme.warn), "%s", warning);
    ImGui::PopTextWrapPos();
  }
  // Browse and Clear also exist for the cartridge above under the same labels; this scope keeps
  // their ids apart.
  ImGui::PushID("battery");
  // Choosing a save needs a usable cartridge, but clearing one does not, so a leftover save can
  // still be removed.
  ImGui::BeginDisabled(!usable);
  if (ImGui::Button(tr("Browse"), button)) pick_battery_save(m, port);
  ImGui::EndDisabled();
  ImGui::SameLine(0, theme.space_sm);
  ImGui::BeginDisabled(save[0] == '\0');
  if (ImGui::Button(tr("Clear"), button)) launcher_model_set_tpak_save(m, port, "");
  ImGui::EndDisabled();
  ImGui::PopID();
}

void draw_pak_card(LauncherModel* m, const LauncherTheme* theme, int port, float width) {
  char outer[16], inner[16];
  std::snprintf(outer, sizeof outer, "pk%d", port);
  std::snprintf(inner, sizeof inner, "pak%d", port);
  if (begin_container(outer, ImVec2(width, 0))) {
    if (ImGui::BeginChild(inner, ImVec2(width, 0),
                          ImGuiChildFlags_Borders | ImGuiChildFlags_AutoResizeY | ImGuiChildFlags_NavFlattened)) {
      const int kind = std::clamp(launcher_model_n64_pak_kind(m, port), 0, 2);
      char heading[64];
      std::snprintf(heading, sizeof heading, "%s %d - %s", tr("PLAYER"), port + 1, tr(kPakKinds[kind]));
      // Changes ASCII letters alone, so the multi-byte characters of a translated heading stay
      // whole: "Player 1 - Rumble Pak" becomes "PLAYER 1 - RUMBLE PAK".
      for (char* c = heading; *c != '\0'; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
      eyebrow_tracked(heading);
      ImGui::PushID(port);
      if (kind == 1) pak_body_transfer(m, theme, port);
      ImGui::PopID();
    }
    ImGui::EndChild();
  }
  ImGui::EndChild();
}

void panel_tpak_draw(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || theme == nullptr) return;
  const int ports = launcher_model_pak_ports(m);
  // Holds port numbers, not card positions: kinds 1, 2, 1, 0 give ports 0 and 2, and n is 2.
  int cards[4];
  int n = 0;
  for (int p = 0; p < ports && n < 4; ++p)
    if (launcher_model_n64_pak_kind(m, p) == 1) cards[n++] = p;
  if (n == 0) return;
  const float available = ImGui::GetContentRegionAvail().x;
  const float gap = theme->space_md;
  // Counts the 300-wide columns that fit, gaps included: 950 available with a gap of 16 gives 966
  // / 316, so 3, then at most n. With two cards that is 2 columns of (950 - 16) / 2 = 467. The
  // return on n == 0 keeps the clamp's bounds in order.
  const int columns = std::clamp(static_cast<int>((available + gap) / (300 + gap)), 1, n);
  float width = (available - static_cast<float>(columns - 1) * gap) / static_cast<float>(columns);
  if (width < 1) width = available;
  for (int i = 0; i < n; ++i) {
    if (i > 0) {
      // The first card of a row gets a vertical gap above it, the others continue the line. Three
      // cards in two columns break before the third.
      if (i % columns == 0)
        ImGui::Dummy(ImVec2(0, gap));
      else
        ImGui::SameLine(0, gap);
    }
    draw_pak_card(m, theme, cards[i], width);
  }
}
