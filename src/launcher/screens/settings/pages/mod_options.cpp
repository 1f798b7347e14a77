/*
 * Draws the editor for a single mod option and passes a changed value to the mod provider.
 * draw_mod_feature_option calls draw_mod_option_editor, which picks a control by the option's
 * kind; the control writes text into a 128-byte buffer and returns true in the frame the value
 * should be stored. Edits in progress outlive a frame in static state keyed by ImGui ID: a map for
 * numbers, one shared text buffer and one shared binding capture. The surrounding ID stack must
 * therefore stay the same from frame to frame. Browsing for a path is the exception: it stores its
 * result itself through the file picker's callback.
 */
#include "launcher/screens/settings/pages/mod_options.hpp"

#include <SDL3/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "launcher/model/model_record.hpp"
#include "launcher/screens/settings/mod_actions.hpp"
#include "launcher/screens/settings/mod_rules.hpp"
#include "launcher/screens/settings/mod_text_edit.hpp"
#include "launcher/screens/settings/pages/page_text.hpp"
#include "launcher/screens/settings/pages/settings_rows.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/shell/mod_visibility.hpp"

namespace {

using namespace page_text;

// A number field's edit: the value being typed or dragged and the value text it started from, so that
// an edit survives between frames and an outside change of the value starts it again.
struct NumberEdit {
  // Held in the option's unscaled integer units, also while a decimal slider is showing it divided
  // by the scale.
  s64 value;
  std::string text;
};
std::unordered_map<ImGuiID, NumberEdit>& number_edits() {
  // Allocated once and never deleted, so no destructor runs at exit. References to entries stay
  // valid when the map grows.
  static auto* edits = new std::unordered_map<ImGuiID, NumberEdit>();
  return *edits;
}

// Only the text field being edited holds the shared buffer; the others show their own value.
ModTextEdit& text_edit() {
  static ModTextEdit edit;
  return edit;
}

constexpr s64 kSliderLimit = s64{1} << 62;
constexpr s64 kDecimalLimit = (s64{1} << 53) - 1;

bool stepped_field(s64* value, s64 step) {
  // The same step is given for normal and fast stepping, so holding Ctrl on the plus and minus
  // buttons does not make larger jumps.
  return ImGui::InputScalar("##integer", ImGuiDataType_S64, value, &step, &step, "%lld");
}

// Holds borrowed pointers only. The strings behind them must live until the editor call that reads
// the choices has returned.
struct FeatureChoices {
  const TrelkLauncherCModProvider* provider;
  const char* package_id;
  const char* feature_id;
  const char* option_id;
};

bool feature_choice(const void* context, int index, TrelkLauncherCModChoice* out) {
  // Cleared first, so a missing provider or reader leaves an empty choice and not data from an
  // earlier read.
  const auto* c = static_cast<const FeatureChoices*>(context);
  *out = {};
  const TrelkLauncherCModProvider* p = c->provider;
  return p != nullptr && p->feature_choice_get != nullptr &&
         p->feature_choice_get(p->context, c->package_id, c->feature_id, c->option_id, index, out) != 0;
}

}  // namespace

// Draws the label and sets the width for the next item, so the control must be the next thing
// drawn. In compact mode the label and width come from the shared settings row helpers instead.
void mod_option_control(const char* label) {
  if (g_psx_compact_settings) {
    const float w = settings_fit_w(label, g_th, 0, false);
    row_label_right(label, g_th, w);
    ImGui::SetNextItemWidth(w);
    return;
  }
  const float x = ImGui::GetCursorPosX();
  const float available = ImGui::GetContentRegionAvail().x;
  const float label_w = ImGui::CalcTextSize(label).x;
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(label);
  ImGui::PopTextWrapPos();
  // The label column is 260 wide and the control 230, which makes the 490 needed for one line.
  // With 600 available and a label of 200 the control starts at x + 260; with 400 available it
  // goes below the label, still 230 wide.
  if (available >= 490 && label_w <= 240) ImGui::SameLine(x + 260);
  // Kept at 1 or more because ImGui measures a negative width from the right edge.
  ImGui::SetNextItemWidth(std::max(1.0f, std::min(ImGui::GetContentRegionAvail().x, 230.0f)));
}

bool draw_mod_choice_option(const TrelkLauncherCModOption& option, char (&value)[128],
                            bool (*get)(const void* context, int index, TrelkLauncherCModChoice* out),
                            const void* context) {
  mod_option_control(field(option.label).c_str());
  // Without a reader the count is 0, so the list is empty and the loop never calls the null
  // pointer.
  const int count = get != nullptr ? option.choice_count : 0;
  const auto read = [&](int k, TrelkLauncherCModChoice* out) { return get(context, k, out); };
  const std::string preview = mod_choice_preview(value, count, read);
  // Copied before the loop, so the marked entry does not move when a pick overwrites value halfway
  // through the list.
  const std::string current = field(value);
  bool changed = false;
  if (ImGui::BeginCombo("##choice", "", kVerbatimPreview)) {
    for (int k = 0; k < count; ++k) {
      TrelkLauncherCModChoice choice{};
      if (!read(k, &choice)) continue;
      const std::string choice_value = field(choice.value);
      const bool selected = choice_value == current;
      ImGui::PushID(k);
      // Picking the entry that is already selected also counts as a change and is stored again.
      if (verbatim_combo_entry(field(choice.label), "##entry", selected)) {
        put(value, choice_value);
        changed = true;
      }
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  // The combo was opened with an empty preview, and its text is drawn here, after the popup has
  // been handled.
  verbatim_preview(preview);
  return changed;
}

bool draw_audio_buffer_slider(const char* id, int* ms) {
  static constexpr const char* kSliderTip =
      "20-180 ms target in 5 ms steps. Next game start only. 70 ms: Recommended/default. Below 70 ms: "
      "Experimental; 20 ms: unstable. Above 70 ms: more buffer reserve. This is not measured speaker latency.";
  static constexpr const char* kResetTip =
      "Reset Audio Buffer to 70 ms. Applies at the next game start; other settings are unchanged.";
  ImGui::PushID(id);
  // The slider moves over positions and not milliseconds: 20 to 180 in steps of 5 is 160 / 5 = 32
  // intervals, hence the range 0 to 32. A value between two stops cannot be dragged to.
  int position = audio_buffer_position(*ms);
  char shown[64];
  // The slider's text is a format; the word never holds '%'.
  std::snprintf(shown, sizeof shown, "%d ms - %s", *ms, audio_buffer_word(*ms));
  bool changed = false;
  // Typing is turned off because the field would take a position, while the text on it shows
  // milliseconds.
  if (ImGui::SliderInt("##slider", &position, 0, 32, shown, ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoInput)) {
    *ms = audio_buffer_ms(position);
    changed = true;
  }
  // Hovering is accepted on a disabled item too, so the explanation can still be read when the
  // option is read-only.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) focus_tooltip("%s", kSliderTip);
  if (ImGui::SmallButton("Reset to Defaults")) {
    *ms = 70;
    changed = true;
  }
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) focus_tooltip("%s", kResetTip);
  ImGui::PopID();
  return changed;
}

bool draw_mod_integer_option(const TrelkLauncherCModOption& o, char (&value)[128], bool low_latency) {
  mod_option_control(field(o.label).c_str());
  const std::string text = field(o.value);
  const s64 v = mod_number_value(text.c_str(), o.min, o.max);
  // The audio slider has the range 20 to 180 and the step 5 built in, so it is used only if the
  // option declares exactly those. Otherwise the option falls through to the general number
  // controls.
  if (o.max == 180 && o.min == 20 && low_latency && o.step == 5) {
    int ms = static_cast<int>(v);
    if (!draw_audio_buffer_slider("##audio_buffer", &ms)) return false;
    std::snprintf(value, sizeof value, "%d", ms);
    return true;
  }
  // The ID depends on the ID stack, so options drawn under different pushed IDs keep separate
  // edits although they all use "##integer".
  const ImGuiID key = ImGui::GetID("##integer");
  auto& edits = number_edits();
  auto found = edits.find(key);
  if (found == edits.end()) {
    found = edits.emplace(key, NumberEdit{v, text}).first;
  } else if (found->second.text != text) {
    found->second = NumberEdit{v, text};
  }
  NumberEdit& edit = found->second;
  // A step of 0 or less would leave the buttons without effect or reversed, so at least 1 is used.
  const s64 step = std::max<s64>(o.step, 1);
  bool changed = false;
  switch (mod_number_control(o)) {
    case ModNumberControl::kIntegerSlider:
      changed = ImGui::SliderScalar("##integer", ImGuiDataType_S64, &edit.value, &o.min, &o.max, "%lld");
      value_slider_tip(nullptr);
      break;
    case ModNumberControl::kDecimalSlider: {
      const double scale = static_cast<double>(o.scale);
      // With a scale of 100, the stored 125 is shown as 1.25.
      double shown = static_cast<double>(edit.value) / scale;
      const double low = static_cast<double>(o.min) / scale, high = static_cast<double>(o.max) / scale;
      char format[16];
      // Builds the format at run time: two decimals give "%.2f".
      std::snprintf(format, sizeof format, "%%.%df", mod_slider_decimals(o.scale));
      if (ImGui::SliderScalar("##integer", ImGuiDataType_Double, &shown, &low, &high, format,
                              ImGuiSliderFlags_AlwaysClamp)) {
        // Rounded because the product can fall just short: 1.15 * 100 is slightly below 115 in a
        // double, and a plain cast would store 114.
        edit.value = static_cast<s64>(std::llround(shown * scale));
        changed = true;
      }
      value_slider_tip(nullptr);
      break;
    }
    case ModNumberControl::kStepped: changed = stepped_field(&edit.value, step); break;
  }
  // Nothing is stored while the field is being typed in or dragged.
  const bool commit = ImGui::IsItemDeactivatedAfterEdit() || (changed && !ImGui::IsItemActive());
  // The other half of the test catches a change reported while the item is not held active, which
  // has no later deactivation to wait for.
  if (!commit) return false;
  // Snapped only on commit, so a half-typed number is not pulled to the range or step while the
  // user is still typing.
  const s64 stored = mod_number_snap(edit.value, o.min, o.max, o.step);
  char number[32];
  std::snprintf(number, sizeof number, "%lld", static_cast<long long>(stored));
  // Remembers the text about to be stored. If the provider takes it, the next frame finds the same
  // text and keeps the edit; if it refuses, the texts differ and the field returns to the stored
  // value.
  edit = NumberEdit{stored, number};
  put(value, number);
  return true;
}

// Returns false, with nothing opened, when the option is not registered as a path. True means the
// picker was requested, not that a path was chosen.
bool tkui_mod_text_browse(LauncherModel* m, const char* package_id, const char* feature_id, const char* option_id,
                          const char* title, const char* pending) {
  const TrelkLauncherCModProvider* p = m != nullptr ? m->mod_provider : nullptr;
  TrelkLauncherCModTextPath registration{};
  if (!trelk_launcher_get_mod_text_path_v1(p, package_id, feature_id, option_id, &registration)) return false;
  std::vector<std::string> patterns;
  // Limits the loop to 8 patterns whatever count the registration reports, and a negative count
  // gives none.
  const int count = std::clamp(registration.filter_count, 0, 8);
  for (int k = 0; k < count; ++k) patterns.push_back(field(registration.filter_patterns[k]));
  // Captures the model and provider as plain pointers, so both must still exist when the picker
  // calls back.
  const auto store = [m, p](const std::string& package, const std::string& feature, const std::string& option,
                            const char* path) {
    if (launcher_mod_text_path_set(p, package.c_str(), feature.c_str(), option.c_str(), path))
      mod_bios_recheck(m);
    else
      mod_note_error(m);
  };
  // Copies for the callback, which may run after the caller's strings are gone; the text editor
  // passes temporaries that end with its call.
  const std::string package = package_id != nullptr ? package_id : "";
  const std::string feature = feature_id != nullptr ? feature_id : "";
  const std::string option = option_id != nullptr ? option_id : "";
  // Stored before the picker opens, so an edit or a clear made in the same frame is kept even if
  // the user cancels.
  if (pending != nullptr) store(package, feature, option, pending);
  ui_pick_file(m, title, std::move(patterns), field(registration.filter_description).c_str(),
               [store, package, feature, option](const char* path) {
                 // A null or empty path leaves the stored value alone.
                 if (path != nullptr && path[0] != '\0') store(package, feature, option, path);
               });
  return true;
}

bool draw_mod_text_option(LauncherModel* m, const char* package_id, const char* feature_id,
                          const TrelkLauncherCModOption& o, char (&value)[128]) {
  mod_option_control(field(o.label).c_str());
  // Read back from the width mod_option_control just set, before it is replaced by one that leaves
  // room for the buttons.
  const float set_width = ImGui::CalcItemWidth();
  const TrelkLauncherCModProvider* p = m != nullptr ? m->mod_provider : nullptr;
  TrelkLauncherCModTextPath registration{};
  const bool path_option =
      trelk_launcher_get_mod_text_path_v1(p, package_id, feature_id, field(o.id).c_str(), &registration);
  const ImGuiStyle& style = ImGui::GetStyle();
  const float available = ImGui::GetContentRegionAvail().x;
  // Two label widths, padding on both sides of each button (4 in all) and one gap between them.
  const float buttons = ImGui::CalcTextSize(launcher_i18n_text("Browse")).x +
                        ImGui::CalcTextSize(launcher_i18n_text("Clear")).x + 4 * style.FramePadding.x +
                        style.ItemSpacing.x;
  // The buttons share the field's line only if 96 remains for the text. With buttons of 120 and a
  // gap of 8, that takes 96 + 120 + 8 = 224.
  const bool buttons_inline = path_option && available >= 96 + buttons + style.ItemSpacing.x;
  float width = std::min(set_width, available);
  if (buttons_inline) width = std::min(set_width, available - style.ItemSpacing.x - buttons);
  ImGui::SetNextItemWidth(std::max(1.0f, width));

  ModTextEdit& edit = text_edit();
  const ImGuiID id = ImGui::GetID("##text");
  char shown[128];
  put(shown, edit.shown(id, value));
  bool changed = false;
  if (ImGui::InputText("##text", shown, sizeof shown)) edit.update(id, shown);
  // On activation the edit starts from the stored value and then takes over what the field shows,
  // so a change made in this very frame is not lost.
  if (ImGui::IsItemActivated()) {
    edit.begin(id, value);
    edit.update(id, shown);
  }
  if (ImGui::IsItemDeactivated()) {
    std::string typed;
    // Called before the edited test and not inside it, so the shared buffer is released even when
    // the user leaves the field without changing it.
    const bool owned = edit.end(id, &typed);
    if (owned && ImGui::IsItemDeactivatedAfterEdit()) {
      put(value, typed);
      changed = true;
    }
  }
  if (!path_option) return changed;
  if (buttons_inline) ImGui::SameLine();
  const bool browse = ImGui::Button(launcher_i18n_text("Browse"));
  // Clear moves to its own line when both buttons do not fit side by side.
  if (available >= buttons) ImGui::SameLine();
  if (ImGui::Button(launcher_i18n_text("Clear"))) {
    value[0] = '\0';
    changed = true;
  }
  if (!browse) return changed;
  // A change made in this frame goes along as the pending value. The browse function stores it, so
  // false is returned to keep the caller from storing it again.
  tkui_mod_text_browse(m, package_id, feature_id, field(o.id).c_str(), field(o.label).c_str(),
                       changed ? value : nullptr);
  return false;
}

// A click on a slot starts a capture, later frames keep it alive by stamping the frame number, and
// once capture.result is filled the slot takes it. The capture is shared by the binding editors,
// so one slot at a time can be waiting.
bool draw_mod_binding_option(const TrelkLauncherCModOption& o, char (&value)[128]) {
  ModBindingCapture& capture = s_mod_binding_capture;
  const int now = ImGui::GetFrameCount();
  // Ends a capture whose option is no longer drawn. The gap of 1 must be allowed because another
  // option may be drawn before the owner has stamped this frame: stamped at 100, it lives at 101
  // and is dropped at 102. Losing keyboard focus ends it as well.
  if (capture.active != 0 && (now - capture.frame > 1 || SDL_GetKeyboardFocus() == nullptr)) capture = {};
  const ImGuiID id = ImGui::GetID("##binding");
  ModBindingSlots slots = mod_binding_slots(field(o.value).c_str());
  bool changed = false;
  const bool owner = capture.active != 0 && capture.active == id;
  if (owner) {
    capture.frame = now;
    // The slot number indexes an array of three, so it is checked before use.
    if (capture.result[0] != '\0' && capture.slot >= 0 && capture.slot < 3) {
      slots.slot[capture.slot] = field(capture.result);
      capture = {};
      changed = true;
    }
  }
  const float x = ImGui::GetCursorPosX();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(field(o.label).c_str());
  ImGui::SameLine(x + 260);
  for (int k = 0; k < 3; ++k) {
    const bool pressing = capture.active != 0 && capture.active == id && capture.slot == k;
    const std::string text =
        pressing ? std::string("Press...") : mod_binding_button_text(slots.slot[k], [](int scancode) {
          return SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
        });
    ImGui::PushID(k);
    if (k > 0) ImGui::SameLine();
    if (verbatim_button(text, "##slot", ImVec2(120, 0))) {
      // Replaces a capture already running, also one that belongs to another option.
      capture = {};
      capture.active = id;
      capture.slot = k;
      capture.frame = now;
      capture.wheel_allowed = o.allow_wheel != 0;
    }
    if (ImGui::IsItemHovered()) {
      focus_tooltip("%s\nClick to rebind; right-click to clear. Escape cancels.%s", text.c_str(),
                    o.allow_wheel != 0 ? " Wheel input is allowed." : "");
      // A right click clears the slot by storing "none", except while that slot is waiting for
      // input.
      if (!pressing && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
        slots.slot[k] = "none";
        changed = true;
      }
    }
    ImGui::PopID();
  }
  ImGui::SameLine();
  if (ImGui::SmallButton("Reset")) {
    capture = {};
    // Returns at once with the default, so a slot changed earlier in the same frame is not joined
    // over it.
    put(value, field(o.default_value));
    return true;
  }
  if (!changed) return false;
  // The option is stored as one text, so changing one slot writes all three back together.
  put(value, mod_binding_join(slots));
  return true;
}

bool draw_mod_option_editor(LauncherModel* m, const char* package_id, const char* feature_id,
                            const TrelkLauncherCModOption& o, char (&value)[128], const ModChoiceSource& choices,
                            bool low_latency) {
  // Starts from the stored text, so value is valid even when the control changes nothing.
  put(value, field(o.value));
  const bool disabled = o.disabled != 0;
  if (disabled) ImGui::BeginDisabled();
  bool changed = false;
  switch (o.kind) {
    case kModOptionSwitch: {
      // Exactly "true" is on; other text, an empty one included, shows as off.
      bool on = field(o.value) == "true";
      const std::string label = field(o.label);
      if (g_psx_compact_settings) {
        row_label_right(label.c_str(), g_th, ImGui::GetFrameHeight());
        changed = ImGui::Checkbox("##boolean", &on);
      } else {
        changed = ImGui::Checkbox((label + "##boolean").c_str(), &on);
      }
      if (changed) put(value, on ? "true" : "false");
      break;
    }
    case kModOptionChoice: changed = draw_mod_choice_option(o, value, choices.get, choices.context); break;
    case kModOptionText: changed = draw_mod_text_option(m, package_id, feature_id, o, value); break;
    case kModOptionKey: changed = draw_mod_binding_option(o, value); break;
    // A kind not listed above is edited as a number.
    default: changed = draw_mod_integer_option(o, value, low_latency); break;
  }
  if (disabled) ImGui::EndDisabled();
  const std::string description = field(o.description);
  // This asks about the last item the control drew, which for a key binding is its Reset button.
  if (!description.empty() && ImGui::IsItemHovered()) wrapped_tooltip(description);
  // A read-only option never produces a value to store.
  return changed && !disabled;
}

void draw_mod_feature_option(LauncherModel* m, const TrelkLauncherCModFeature& f, const TrelkLauncherCModOption& o) {
  const std::string package_id = field(f.package_id), feature_id = field(f.id), option_id = field(o.id);
  ImGui::PushID(option_id.c_str());
  const FeatureChoices choices{m != nullptr ? m->mod_provider : nullptr, package_id.c_str(), feature_id.c_str(),
                               option_id.c_str()};
  char value[128];
  // All three ids must match, and the number editor still checks range and step before it shows
  // the audio slider.
  const bool low_latency =
      package_id == "psx.audio.low-latency" && feature_id == "low-latency-audio" && option_id == "target_ms";
  const bool changed = draw_mod_option_editor(m, package_id.c_str(), feature_id.c_str(), o, value,
                                              {feature_choice, &choices}, low_latency);
  if (changed && m != nullptr) {
    const TrelkLauncherCModProvider* p = m->mod_provider;
    if (p != nullptr && p->feature_set_option != nullptr &&
        p->feature_set_option(p->context, package_id.c_str(), feature_id.c_str(), option_id.c_str(), value) == 0)
      mod_note_error(m);
    // Runs after a change whether or not the provider accepted it.
    mod_bios_recheck(m);
  }
  ImGui::PopID();
}
