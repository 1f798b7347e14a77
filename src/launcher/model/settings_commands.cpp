// The display, video, emulation, audio and input commands of the settings pages, and their labels.
// Each changes one field of the working settings, most only when the host offers the feature.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"

namespace {

// Edits the working settings from page commands and turns the stored numbers back into display
// text. Commands write their fields in place, so a label read afterwards shows the new state.
// Where the host supplies a list of names or values, it replaces the built-in choices, and a
// command and its label have to pick the same source to agree. Stored numbers may be out of range,
// so labels clamp them or fall back without rewriting the setting. Labels that format numbers use
// a static buffer of their own, so that text lasts only until the same function runs again.
constexpr const char* kNames[3] = {"Off", "Borderless", "Exclusive"};
constexpr const char* kLabels[3] = {"4:3 (Native)", "16:9 (Widescreen)", "21:9 (Ultrawide)"};
constexpr const char* kScreenKinds[4] = {"Raw", "CRT", "Composite", "Trinitron"};
constexpr s32 kRewindIntervals[6] = {1, 4, 8, 12, 15, 30};
constexpr s32 kInterpFpsTable[7] = {0, 90, 120, 144, 165, 240, 360};

// Any nonzero value, negative ones included, becomes 0, so the result is 0 or 1 whatever was
// stored.
s32 flip(s32 value) { return value != 0 ? 0 : 1; }

// The next index of a host list: a negative value becomes 1 mod count.
s32 next_index(s32 value, int count) { return value < 0 ? 1 % count : (std::min(value, count - 1) + 1) % count; }

// Never returns less than 1, so callers may use it as a divisor and clamp to count - 1. The
// fallback 4 must equal the length of kScreenKinds.
int screen_kind_count(const LauncherModel* m) {
  const LauncherSystemProfile* p = m->system_profile;
  return p != nullptr && p->screen_kinds != nullptr && p->screen_kind_count >= 1 ? p->screen_kind_count : 4;
}

// When true, the list has at least one entry, so clamping an index to 0..view_mode_count - 1 is
// valid.
bool view_labels(const LauncherModel* m) { return m->view_modes != nullptr && m->view_mode_count >= 1; }
// A stored adaptive_view counts only while the host offers the feature; a leftover flag is
// otherwise ignored, not cleared.
bool adaptive_on(const LauncherModel* m) { return m->cap_adaptive_view && m->settings.adaptive_view != 0; }

}  // namespace

// ---- Window and screen ----

void launcher_model_cycle_scale(LauncherModel* m) {
  // The scale applies to a window, so it is left untouched while either fullscreen mode is active.
  if (m == nullptr || m->settings.fullscreen != 0) return;
  s32& scale = m->settings.window_scale;
  // Steps 1 to 6 and wraps: 5 gives 6, 6 gives 1, and a stray 0 or 9 also gives 1. The upper limit
  // must match the clamp in launcher_model_set_scale.
  scale = scale >= 1 && scale <= 5 ? scale + 1 : 1;
}

void launcher_model_set_scale(LauncherModel* m, int scale) {
  if (m != nullptr && m->settings.fullscreen == 0) m->settings.window_scale = std::clamp(scale, 1, 6);
}

void launcher_model_cycle_window_size(LauncherModel* m) {
  if (m == nullptr) return;
  s32& w = m->settings.window_width;
  // A width outside the four known ones, such as 1000, goes to 1280, the step after the smallest.
  w = w == 960 ? 1280 : w == 1280 ? 1600 : w == 1600 ? 1920 : w == 1920 ? 960 : 1280;
}

const char* launcher_model_window_size_label(const LauncherModel* m) {
  static char text[32];
  if (m == nullptr) return "";
  // An unset or negative width is shown as 960 but not stored.
  const s32 w = m->settings.window_width < 1 ? 960 : m->settings.window_width;
  const s32 a = m->settings.display_aspect;
  // Integer division rounds the height down: a width of 1280 gives 960 for 4:3, 720 for 16:9 and
  // 548 for 21:9.
  const s32 h = a <= 0 ? w * 3 / 4 : a == 1 ? w * 9 / 16 : w * 9 / 21;
  std::snprintf(text, sizeof text, "%d × %d", w, h);
  return text;
}

void launcher_model_cycle_fullscreen(LauncherModel* m) {
  if (m == nullptr) return;
  s32& f = m->settings.fullscreen;
  // A negative mode counts as 0 and so moves to 1; 2 or more wraps to 0.
  f = f < 0 ? 1 : f >= 2 ? 0 : f + 1;
}

void launcher_model_set_fullscreen(LauncherModel* m, int mode) {
  if (m != nullptr) m->settings.fullscreen = std::clamp(mode, 0, 2);
}

void launcher_model_toggle_fullscreen(LauncherModel* m) {
  // Both fullscreen modes switch to 0, and switching on again gives 1, so a previous Exclusive
  // choice is not remembered.
  if (m != nullptr) m->settings.fullscreen = m->settings.fullscreen == 0 ? 1 : 0;
}

const char* launcher_model_fullscreen_label(const LauncherModel* m) {
  return m == nullptr ? "" : kNames[std::clamp(m->settings.fullscreen, 0, 2)];
}

void launcher_model_toggle_filter(LauncherModel* m) {
  if (m == nullptr) return;
  m->settings.linear_filtering = flip(m->settings.linear_filtering);
  // Where the three-way scaling filter is offered, linear and sharp fractional exclude each other.
  // Without that feature sharp_fractional keeps its value.
  if (m->settings.linear_filtering != 0 && m->cap_scaling_filter) m->settings.sharp_fractional = 0;
}

void launcher_model_cycle_scaling_filter(LauncherModel* m) {
  if (m == nullptr || !m->cap_scaling_filter) return;
  LauncherSettings& s = m->settings;
  // Order is Nearest, Linear, Sharp fractional, Nearest. Sharp is tested first, as in the label,
  // so if both flags were stored the press leaves what the label shows and clears both.
  if (s.sharp_fractional != 0) {
    s.sharp_fractional = s.linear_filtering = 0;
  } else if (s.linear_filtering != 0) {
    s.linear_filtering = 0;
    s.sharp_fractional = 1;
  } else {
    s.linear_filtering = 1;
  }
}

const char* launcher_model_scaling_filter_label(const LauncherModel* m) {
  if (m == nullptr) return "";
  if (m->settings.sharp_fractional != 0) return "Sharp fractional";
  return m->settings.linear_filtering != 0 ? "Linear" : "Nearest";
}

void launcher_model_toggle_affine_filter(LauncherModel* m) {
  if (m != nullptr && m->cap_affine_filter) m->settings.affine_filter = flip(m->settings.affine_filter);
}

void launcher_model_toggle_frame_blend(LauncherModel* m) {
  if (m != nullptr && m->cap_frame_blend) m->settings.frame_blend = flip(m->settings.frame_blend);
}

void launcher_model_toggle_scanlines(LauncherModel* m) {
  if (m == nullptr || !m->cap_scanlines) return;
  m->settings.scanlines = flip(m->settings.scanlines);
  // Turning scanlines on with a strength of 0 would show nothing, so 50 is stored. Other values
  // stay as they are: 130 remains stored, and the getter below reports it as 50.
  if (m->settings.scanlines != 0 && m->settings.scanline_strength_pct == 0) m->settings.scanline_strength_pct = 50;
}

int launcher_model_scanline_strength_pct(const LauncherModel* m) {
  if (m == nullptr) return 50;
  const s32 v = m->settings.scanline_strength_pct;
  // An out-of-range strength falls back to 50 and is not clamped, so 130 reads as 50, not 100.
  return v >= 1 && v <= 100 ? v : 50;
}

void launcher_model_set_scanline_strength_pct(LauncherModel* m, int pct) {
  // The lower limit is 1 because 0 is treated as unset by the getter and the toggle. Scanlines
  // themselves are not switched on here.
  if (m != nullptr && m->cap_scanlines) m->settings.scanline_strength_pct = std::clamp(pct, 1, 100);
}

void launcher_model_cycle_screen_kind(LauncherModel* m) {
  // With the four built-in kinds, 3 wraps to 0, a stray 9 counts as 3 and also gives 0, and -1
  // gives 1.
  if (m != nullptr) m->settings.screen_kind = next_index(m->settings.screen_kind, screen_kind_count(m));
}

void launcher_model_set_screen_kind(LauncherModel* m, int kind) {
  if (m != nullptr && m->cap_screen_kind) m->settings.screen_kind = std::clamp(kind, 0, screen_kind_count(m) - 1);
}

int launcher_model_screen_kind_count(const LauncherModel* m) { return m == nullptr ? 0 : screen_kind_count(m); }

const char* launcher_model_screen_kind_name(const LauncherModel* m, int index) {
  if (m == nullptr) return "";
  const LauncherSystemProfile* p = m->system_profile;
  if (p != nullptr && p->screen_kinds != nullptr && p->screen_kind_count >= 1) {
    // An index outside the host's list takes the nearest end, and a null entry becomes empty text,
    // so the result is never null.
    const char* name = p->screen_kinds[std::clamp(index, 0, p->screen_kind_count - 1)];
    return name != nullptr ? name : "";
  }
  return kScreenKinds[std::clamp(index, 0, 3)];
}

const char* launcher_model_screen_kind_label(const LauncherModel* m) {
  return m == nullptr ? "" : launcher_model_screen_kind_name(m, m->settings.screen_kind);
}

void launcher_model_toggle_widescreen(LauncherModel* m) {
  if (m != nullptr && m->cap_widescreen) m->settings.widescreen = flip(m->settings.widescreen);
}

void launcher_model_toggle_adaptive_view(LauncherModel* m) {
  if (m != nullptr && m->cap_adaptive_view) m->settings.adaptive_view = flip(m->settings.adaptive_view);
}

// Follows one of three cycles: the host's view labels if it has any, else the widescreen flag when
// aspect_mask is 0, else the aspects whose bits are set in the mask. The order of these tests must
// match launcher_model_view_mode_label, or a press would change something other than what is
// shown.
void launcher_model_cycle_view_mode(LauncherModel* m) {
  if (m == nullptr) return;
  LauncherSettings& s = m->settings;
  if (view_labels(m)) {
    // Tested before the index because display_aspect keeps its last value while adaptive view is
    // on. Leaving adaptive view therefore resets it to the first label.
    if (adaptive_on(m)) {
      s.adaptive_view = 0;
      s.display_aspect = 0;
    } else if (s.display_aspect + 1 < m->view_mode_count && s.display_aspect >= 0) {
      s.display_aspect += 1;
    } else if (m->cap_adaptive_view) {
      // Follows the last label, so three labels run 0, 1, 2, adaptive, 0. A negative or too large
      // index also arrives here.
      s.adaptive_view = 1;
    } else {
      s.display_aspect = 0;
    }
    return;
  }
  if (m->aspect_mask == 0) {
    // Native, 16:9 fixed, Adaptive, each when offered.
    if (adaptive_on(m)) {
      // Clearing both flags guarantees that the next state is Native, even if widescreen had been
      // left set underneath.
      s.adaptive_view = s.widescreen = 0;
    } else if (s.widescreen != 0) {
      s.widescreen = 0;
      // Widescreen goes off as adaptive view comes on; if adaptive view is not offered, this step
      // returns to Native.
      s.adaptive_view = m->cap_adaptive_view ? 1 : 0;
    } else if (m->cap_widescreen) {
      s.widescreen = 1;
    } else if (m->cap_adaptive_view) {
      // Reached from Native when widescreen is not offered. If neither feature is offered, the
      // press changes nothing.
      s.adaptive_view = 1;
    }
    return;
  }
  if (adaptive_on(m)) {
    s.adaptive_view = 0;
    s.display_aspect = 0;
    return;
  }
  // Bit n of the mask offers aspect n, and aspect 0 needs no bit. With a mask of 4, a press at 0
  // skips 1 and stores 2. A negative aspect counts as 0, and one of 2 or more skips the loop and
  // ends the cycle.
  for (int next = std::max(s.display_aspect, 0) + 1; next <= 2; ++next) {
    if ((m->aspect_mask & (1 << next)) != 0) {
      s.display_aspect = next;
      return;
    }
  }
  if (m->cap_adaptive_view) {
    // No wider aspect is left, so adaptive view takes the last place before the wrap to native.
    // display_aspect stays behind and is reset when adaptive view is left.
    s.adaptive_view = 1;
  } else {
    s.display_aspect = 0;
  }
}

const char* launcher_model_view_mode_label(const LauncherModel* m) {
  if (m == nullptr) return "Native";
  // Must come before the other cases: display_aspect still holds the last fixed choice while
  // adaptive view is on and would give the wrong name.
  if (adaptive_on(m)) return "Adaptive";
  if (view_labels(m)) {
    const char* label = m->view_modes[std::clamp(m->settings.display_aspect, 0, m->view_mode_count - 1)];
    return label != nullptr ? label : "";
  }
  if (m->aspect_mask == 0) return m->settings.widescreen != 0 ? "16:9 fixed" : "Native";
  return kLabels[std::clamp(m->settings.display_aspect, 0, 2)];
}

void launcher_model_cycle_aspect(LauncherModel* m) {
  if (m == nullptr) return;
  LauncherSettings& s = m->settings;
  // In fullscreen with adaptive view on, the aspect is locked; in a window it can still be
  // changed.
  if (m->cap_adaptive_view && s.adaptive_view != 0 && s.fullscreen != 0) return;
  if (view_labels(m)) {
    s.display_aspect = next_index(s.display_aspect, m->view_mode_count);
    return;
  }
  if (m->aspect_mask == 0) return;
  // Clamping first makes a stray 7 count as 2, so it wraps to 0, and -3 count as 0.
  const int next = (std::clamp(s.display_aspect, 0, 2) + 1) % 3;
  if (next == 0) {
    s.display_aspect = 0;
  } else if (next == 1 && (m->aspect_mask & 2) != 0) {
    s.display_aspect = 1;
  } else {
    // Handles a next step of 2, and also a next step of 1 that the mask lacks. A mask of 4 takes 0
    // straight to 2, while a mask of 2 takes 1 back to 0.
    s.display_aspect = (m->aspect_mask & 4) != 0 ? 2 : 0;
  }
}

bool launcher_model_aspect_offered(const LauncherModel* m, int ratio) {
  if (m == nullptr) return false;
  // The native ratio needs no bit. The others use bit value 2 for ratio 1 and 4 for ratio 2, and
  // the range test comes first so the shift never gets a wild count.
  if (ratio == 0) return true;
  return (ratio == 1 || ratio == 2) && (m->aspect_mask & (1 << ratio)) != 0;
}

const char* launcher_model_aspect_label(const LauncherModel* m) {
  if (m == nullptr) return "";
  // Unlike the view mode label, this ignores adaptive view and names the aspect stored beneath it.
  if (view_labels(m)) {
    const char* label = m->view_modes[std::clamp(m->settings.display_aspect, 0, m->view_mode_count - 1)];
    return label != nullptr ? label : "";
  }
  return kLabels[std::clamp(m->settings.display_aspect, 0, 2)];
}

void launcher_model_cycle_display_layout(LauncherModel* m) {
  if (m == nullptr || m->display_layouts == nullptr || m->display_layout_count < 1) return;
  m->settings.display_layout = next_index(m->settings.display_layout, m->display_layout_count);
}

const char* launcher_model_display_layout_label(const LauncherModel* m) {
  if (m == nullptr) return "";
  // With no list from the host there is nothing to choose, and the cycle command above does
  // nothing either.
  if (m->display_layouts == nullptr || m->display_layout_count < 1) return "Default";
  const char* label = m->display_layouts[std::clamp(m->settings.display_layout, 0, m->display_layout_count - 1)];
  return label != nullptr ? label : "";
}

void launcher_model_ws_cells_delta(LauncherModel* m, int delta) {
  if (m == nullptr || m->system_profile == nullptr || m->system_profile->widescreen_cells == 0) return;
  // A stored 0 means not set and counts as 8, so a delta of -1 gives 7. The sum is made in 64 bits
  // so that a huge delta cannot overflow before the clamp. As the lower limit is 1, a step never
  // stores 0 again.
  const s64 base = m->settings.ws_cells == 0 ? 8 : m->settings.ws_cells;
  m->settings.ws_cells = static_cast<s32>(std::clamp<s64>(base + delta, 1, 16));
}

const char* launcher_model_ws_cells_label(const LauncherModel* m) {
  static char text[16];
  if (m == nullptr) return "";
  // Reads 0 as 8, as the delta command does, so the first press moves on from the number shown.
  std::snprintf(text, sizeof text, "%d cells", std::clamp(m->settings.ws_cells == 0 ? 8 : m->settings.ws_cells, 1, 16));
  return text;
}

// ---- Renderer and video ----

bool launcher_model_renderer_offered(const LauncherModel* m) {
  // An id list that is present but empty withdraws the option. With no id list the option stays,
  // since labels or the two built-in names can serve.
  return m != nullptr && m->cap_renderer && (m->renderer_ids == nullptr || m->renderer_count > 0);
}

int launcher_model_renderer_count(const LauncherModel* m) {
  if (m == nullptr) return 0;
  // An id list decides the count even when it is empty; only without one do the labels, or the
  // built-in pair, count.
  if (m->renderer_ids != nullptr) return std::max(m->renderer_count, 0);
  return m->renderer_labels != nullptr && m->renderer_count >= 1 ? m->renderer_count : 2;
}

static const char* fallback_renderer_label(const LauncherModel* m, int index) {
  const LauncherSystemProfile* p = m->system_profile;
  // Every index but 0 is treated as 1, so the two-entry arrays are never read out of bounds. A
  // profile may rename one entry and leave the other at its built-in name.
  const int i = index == 0 ? 0 : 1;
  if (p != nullptr && p->renderer_labels[i] != nullptr) return p->renderer_labels[i];
  return i == 0 ? "Software" : "OpenGL";
}

const char* launcher_model_renderer_label_at(const LauncherModel* m, int index) {
  if (m == nullptr) return "";
  if (m->renderer_ids != nullptr) {
    if (index < 0 || index >= m->renderer_count) return "";
    // An id doubles as the visible name when the host gives no label or an empty one.
    if (m->renderer_labels != nullptr && !lm_empty(m->renderer_labels[index])) return m->renderer_labels[index];
    return m->renderer_ids[index] != nullptr ? m->renderer_ids[index] : "";
  }
  if (m->renderer_labels != nullptr && m->renderer_count >= 1) {
    if (index < 0 || index >= m->renderer_count) return "";
    return m->renderer_labels[index] != nullptr ? m->renderer_labels[index] : "";
  }
  return fallback_renderer_label(m, index);
}

const char* launcher_model_renderer_label(const LauncherModel* m) {
  if (m == nullptr) return "";
  const s32 index = m->settings.renderer_index;
  // With labels only, a stale index is clamped to the nearest entry. With ids it goes to
  // launcher_model_renderer_label_at unclamped, where an index outside the list gives empty text.
  if (m->renderer_ids == nullptr && m->renderer_labels != nullptr && m->renderer_count >= 1) {
    const char* label = m->renderer_labels[std::clamp(index, 0, m->renderer_count - 1)];
    return label != nullptr ? label : "";
  }
  return launcher_model_renderer_label_at(m, index);
}

// Returns the settings buffer itself, so the text changes when another renderer is set.
const char* launcher_model_renderer_id(const LauncherModel* m) { return m == nullptr ? "" : m->settings.renderer; }

const char* launcher_model_renderer_note(const LauncherModel* m) { return m == nullptr ? nullptr : m->renderer_note; }

void launcher_model_set_renderer(LauncherModel* m, int index) {
  if (m == nullptr || !m->cap_renderer) return;
  LauncherSettings& s = m->settings;
  if (m->renderer_ids != nullptr && m->renderer_count >= 1) {
    // Index and id are stored together and must name the same entry, because readers may use
    // either one.
    s.renderer_index = index < 0 ? 0 : std::min(index, m->renderer_count - 1);
    lm_copy(s.renderer, m->renderer_ids[s.renderer_index]);
    return;
  }
  const int last = m->renderer_labels != nullptr && m->renderer_count >= 1 ? m->renderer_count - 1 : 1;
  s.renderer_index = index < 0 ? 0 : std::min(index, last);
  // Without an id list no id can belong to the new index, so the old one is cleared to keep it
  // from naming another renderer.
  s.renderer[0] = '\0';
}

void launcher_model_set_renderer_id(LauncherModel* m, const char* id) {
  if (m == nullptr || !m->cap_renderer || m->renderer_ids == nullptr || lm_empty(id)) return;
  // An id that is not in the list leaves both fields as they were. Null entries are skipped before
  // strcmp, which must not be given null.
  for (int i = 0; i < m->renderer_count; ++i) {
    if (m->renderer_ids[i] != nullptr && std::strcmp(m->renderer_ids[i], id) == 0) {
      m->settings.renderer_index = i;
      lm_copy(m->settings.renderer, m->renderer_ids[i]);
      return;
    }
  }
}

void launcher_model_toggle_renderer(LauncherModel* m) {
  if (m == nullptr) return;
  LauncherSettings& s = m->settings;
  if (m->renderer_ids != nullptr && m->renderer_count >= 1) {
    // Clamping before the step brings a stale index into the list: with three entries, 9 counts as
    // 2 and moves to 0.
    s.renderer_index = (std::clamp(s.renderer_index, 0, m->renderer_count - 1) + 1) % m->renderer_count;
    lm_copy(s.renderer, m->renderer_ids[s.renderer_index]);
  } else if (m->renderer_labels != nullptr && m->renderer_count >= 1) {
    s.renderer_index = (std::clamp(s.renderer_index, 0, m->renderer_count - 1) + 1) % m->renderer_count;
  } else {
    s.renderer_index = s.renderer_index == 0 ? 1 : 0;
  }
}

void launcher_model_set_vsync(LauncherModel* m, int mode) {
  if (m == nullptr || !m->cap_vsync) return;
  // Unknown modes are ignored, not clamped, and mode 4 is accepted only with VRR support, so a bad
  // request cannot change the current mode.
  if ((mode >= 1 && mode <= 3) || (mode == 4 && m->cap_vrr)) m->settings.vsync = mode;
}

void launcher_model_toggle_vsync(LauncherModel* m) {
  // Mode 2 is Off. Every other mode, Adaptive and VRR included, goes to Off, and the next press
  // returns to On, not to the earlier mode.
  if (m != nullptr && m->cap_vsync) m->settings.vsync = m->settings.vsync == 2 ? 1 : 2;
}

void launcher_model_cycle_vsync(LauncherModel* m) {
  if (m == nullptr || !m->cap_vsync) return;
  const int last = m->cap_vrr ? 4 : 3;
  // A mode that is not offered counts as 1. A stored 4 without VRR support is thus read as On, and
  // the press gives 2, Off.
  const s32 v = m->settings.vsync < 1 || m->settings.vsync > last ? 1 : m->settings.vsync;
  m->settings.vsync = v >= last ? 1 : v + 1;
}

const char* launcher_model_vsync_label(const LauncherModel* m) {
  if (m == nullptr) return "";
  switch (m->settings.vsync) {
    case 2: return "Off";
    case 3: return "Adaptive";
    case 4: return "VRR";
    default: return "On";
  }
}

// Asks the mod provider for the first enabled feature that forces vsync off and returns its name,
// or null if there is none or the provider lacks either callback.
const char* launcher_model_vsync_forced_off_by(const LauncherModel* m) {
  static char text[128];
  if (m == nullptr || m->mod_provider == nullptr || m->mod_provider->feature_count == nullptr ||
      m->mod_provider->feature_get == nullptr) {
    return nullptr;
  }
  const TrelkLauncherCModProvider* p = m->mod_provider;
  const int count = p->feature_count(p->context);
  for (int i = 0; i < count; ++i) {
    static TrelkLauncherCModFeature feature;
    // The record is static and would keep the previous feature's data, so it is cleared before
    // each call; a field that the provider leaves unset then reads as zero.
    feature = TrelkLauncherCModFeature{};
    if (p->feature_get(p->context, i, &feature) == 0 || feature.enabled == 0 || feature.forces_vsync_off == 0) continue;
    // The provider fills these arrays, so the last byte is forced to zero before they are read as
    // strings.
    feature.name[sizeof feature.name - 1] = '\0';
    feature.id[sizeof feature.id - 1] = '\0';
    // Copied out because the record is reused by the next call. The id stands in for an empty
    // name.
    lm_copy(text, feature.name[0] != '\0' ? feature.name : feature.id);
    return text;
  }
  return nullptr;
}

void launcher_model_cycle_supersampling(LauncherModel* m) {
  if (m == nullptr) return;
  s32& v = m->settings.supersampling;
  // Runs 1, 2, 3, 4, 1. A value below 1 counts as 1, which is also what the label shows, and so
  // moves to 2.
  v = v < 1 ? 2 : v >= 4 ? 1 : v + 1;
}

const char* launcher_model_supersampling_label(const LauncherModel* m) {
  static char text[24];
  if (m == nullptr) return "";
  const s32 v = m->settings.supersampling;
  std::snprintf(text, sizeof text, "%dx", v > 1 ? std::min(v, 4) : 1);
  return text;
}

void launcher_model_cycle_aa(LauncherModel* m) {
  if (m == nullptr) return;
  s32& v = m->settings.antialiasing;
  // Sample counts run 0, 2, 4, 8, 0. Any other stored count, which the label shows as On, goes to
  // 0.
  v = v == 0 ? 2 : v == 2 ? 4 : v == 4 ? 8 : 0;
}

const char* launcher_model_aa_label(const LauncherModel* m) {
  if (m == nullptr) return "";
  switch (m->settings.antialiasing) {
    case 0: return "Off";
    case 2: return "2x";
    case 4: return "4x";
    case 8: return "8x";
    default: return "On";
  }
}

void launcher_model_toggle_automatic_quality(LauncherModel* m) {
  if (m != nullptr && m->cap_automatic_quality) m->settings.automatic_quality = flip(m->settings.automatic_quality);
}

bool launcher_model_render_pipeline_offered(const LauncherModel* m) {
  // Tied to renderer index 1. Choosing another renderer hides the pipeline options but leaves
  // their stored flag, so they return as they were with that renderer.
  return m != nullptr && m->cap_render_pipeline && m->settings.renderer_index == 1;
}

bool launcher_model_render_pipeline_children_enabled(const LauncherModel* m) {
  return launcher_model_render_pipeline_offered(m) && m->settings.render_pipeline_enabled != 0;
}

static bool internal_lists(const LauncherModel* m) {
  // The null check here also covers the count function, which returns 0 for a null model. Callers
  // that test an index against that count may then use m without a check of their own.
  return m != nullptr && m->cap_internal_resolution && m->internal_resolution_labels != nullptr &&
         m->internal_resolution_values != nullptr;
}

bool launcher_model_internal_resolution_offered(const LauncherModel* m) {
  return internal_lists(m) && m->internal_resolution_count > 0;
}

int launcher_model_internal_resolution_count(const LauncherModel* m) {
  return internal_lists(m) ? std::max(m->internal_resolution_count, 0) : 0;
}

const char* launcher_model_internal_resolution_label_at(const LauncherModel* m, int index) {
  if (index < 0 || index >= launcher_model_internal_resolution_count(m)) return "";
  const char* label = m->internal_resolution_labels[index];
  return label != nullptr ? label : "";
}

int launcher_model_internal_resolution_index(const LauncherModel* m) {
  const int count = launcher_model_internal_resolution_count(m);
  for (int i = 0; i < count; ++i) {
    // The setting holds a value, not a position, so the position is searched for each time. The
    // first match wins, and -1 means that the stored value is not in the list, which the label
    // turns into empty text.
    if (m->internal_resolution_values[i] == m->settings.internal_resolution) return i;
  }
  return -1;
}

const char* launcher_model_internal_resolution_label(const LauncherModel* m) {
  return launcher_model_internal_resolution_label_at(m, launcher_model_internal_resolution_index(m));
}

void launcher_model_set_internal_resolution(LauncherModel* m, int index) {
  if (index >= 0 && index < launcher_model_internal_resolution_count(m)) {
    // Stores the value behind the position: with values 1, 2, 4, index 2 stores 4. A host may then
    // reorder its list without changing the user's choice.
    m->settings.internal_resolution = m->internal_resolution_values[index];
  }
}

const char* launcher_model_internal_resolution_note(const LauncherModel* m) {
  return launcher_model_internal_resolution_offered(m) ? m->internal_resolution_note : nullptr;
}

static bool filter_values(const LauncherModel* m) {
  return m->texture_filter_values != nullptr && m->texture_filter_count >= 1;
}

void launcher_model_toggle_texture_filter(LauncherModel* m) {
  if (m == nullptr) return;
  s32& v = m->settings.texture_filter;
  // Without a value list the setting is a plain 0 or 1 switch.
  if (!filter_values(m)) {
    v = v == 0 ? 1 : 0;
    return;
  }
  for (int i = 0; i < m->texture_filter_count; ++i) {
    if (m->texture_filter_values[i] == v) {
      // Moves to the next value in list order, so the values need not be consecutive: with 0, 2,
      // 5, a stored 5 wraps to 0. They must be distinct, since the search stops at the first
      // match; in 0, 2, 2, 5 the cycle would never reach 5.
      v = m->texture_filter_values[(i + 1) % m->texture_filter_count];
      return;
    }
  }
  v = m->texture_filter_values[0];
}

// Returns a usable filter value without storing it; the caller has to do that. A value missing
// from the list becomes the first entry, not the nearest one.
int launcher_model_normalize_texture_filter(const LauncherModel* m, int value) {
  if (m == nullptr || !filter_values(m)) return value != 0 ? 1 : 0;
  for (int i = 0; i < m->texture_filter_count; ++i) {
    if (m->texture_filter_values[i] == value) return value;
  }
  return m->texture_filter_values[0];
}

const char* launcher_model_texture_filter_label(const LauncherModel* m) {
  if (m == nullptr) return "";
  if (m->texture_filter_labels != nullptr && m->texture_filter_count >= 1) {
    // Position 0 is kept when no value matches, which agrees with the entry that normalizing would
    // pick.
    int position = 0;
    for (int i = 0; m->texture_filter_values != nullptr && i < m->texture_filter_count; ++i) {
      if (m->texture_filter_values[i] == m->settings.texture_filter) {
        position = i;
        break;
      }
    }
    const char* label = m->texture_filter_labels[position];
    return label != nullptr ? label : "";
  }
  return m->settings.texture_filter != 0 ? "Bilinear" : "Nearest";
}

void launcher_model_cycle_fmv_filter(LauncherModel* m) {
  if (m == nullptr || !m->cap_fmv_filter) return;
  s32& v = m->settings.fmv_filter;
  // Only 1 to 3 step up; everything else goes to 1. An unset 0 is labelled Bicubic like 4, and
  // both move on to Nearest.
  v = v >= 1 && v < 4 ? v + 1 : 1;
}

const char* launcher_model_fmv_filter_label(const LauncherModel* m) {
  if (m == nullptr) return "Bicubic";
  switch (m->settings.fmv_filter) {
    case 1: return "Nearest";
    case 2: return "Bilinear";
    case 3: return "Sharp";
    default: return "Bicubic";
  }
}

void launcher_model_set_shader_path(LauncherModel* m, const char* path) {
  if (m == nullptr || !m->cap_shader) return;
  LauncherSettings& s = m->settings;
  lm_copy(s.shader, path);
  // An empty path ends here, with the shader cleared and the output method and renderer left
  // alone.
  if (s.shader[0] == '\0') return;
  s.output_method = 2;
  // A shader also selects renderer index 1, and the id below is taken from the same list position
  // to keep the two in step.
  s.renderer_index = 1;
  lm_copy(s.renderer, m->renderer_ids != nullptr && m->renderer_count >= 2 ? m->renderer_ids[1] : nullptr);
}

void launcher_model_clear_shader_path(LauncherModel* m) {
  // Leaves the output method and renderer as the shader choice set them; the earlier ones are not
  // restored.
  if (m != nullptr && m->cap_shader) m->settings.shader[0] = '\0';
}

// ---- Emulation ----

void launcher_model_set_run_ahead(LauncherModel* m, int frames) {
  if (m != nullptr && m->cap_run_ahead) m->settings.run_ahead = std::clamp(frames, 0, 4);
}

void launcher_model_toggle_rewind_enabled(LauncherModel* m) {
  if (m != nullptr && m->cap_rewind) m->settings.rewind_enabled = flip(m->settings.rewind_enabled);
}

void launcher_model_cycle_rewind_depth(LauncherModel* m) {
  if (m == nullptr || !m->cap_rewind) return;
  s32& v = m->settings.rewind_depth;
  // An unknown depth such as 75 is labelled 50, so the press gives 100, the step after the one
  // shown.
  v = v == 50 ? 100 : v == 100 ? 150 : v == 150 ? 200 : v == 200 ? 50 : 100;
}

const char* launcher_model_rewind_depth_label(const LauncherModel* m) {
  static char text[16];
  if (m == nullptr) return "";
  const s32 v = m->settings.rewind_depth;
  std::snprintf(text, sizeof text, "%d", v == 50 || v == 100 || v == 150 || v == 200 ? v : 50);
  return text;
}

void launcher_model_cycle_rewind_interval(LauncherModel* m) {
  if (m == nullptr || !m->cap_rewind) return;
  s32& v = m->settings.rewind_interval;
  for (int i = 0; i < 6; ++i) {
    if (kRewindIntervals[i] == v) {
      v = kRewindIntervals[(i + 1) % 6];
      return;
    }
  }
  // An unknown interval is labelled 15, and 30 is the table entry after 15, so the press still
  // follows what the user sees.
  v = 30;
}

const char* launcher_model_rewind_interval_label(const LauncherModel* m) {
  static char text[16];
  if (m == nullptr) return "";
  const s32 v = m->settings.rewind_interval;
  const bool known =
      std::find(std::begin(kRewindIntervals), std::end(kRewindIntervals), v) != std::end(kRewindIntervals);
  std::snprintf(text, sizeof text, "%d", known ? v : 15);
  return text;
}

bool launcher_model_record_replay_available(const LauncherModel* m) {
  // Recording cannot be switched during a game; the toggle below relies on this test for its null
  // check too.
  return m != nullptr && m->cap_record_replay && !m->in_game;
}

void launcher_model_toggle_record_replay(LauncherModel* m) {
  if (launcher_model_record_replay_available(m)) m->settings.record_replay = flip(m->settings.record_replay);
}

const char* launcher_model_record_replay_tooltip(const LauncherModel* m) {
  // An empty tooltip is reported as null, so callers have one case for no tooltip.
  return m == nullptr || lm_empty(m->record_replay_tooltip) ? nullptr : m->record_replay_tooltip;
}

void launcher_model_toggle_frame_interp(LauncherModel* m) {
  if (m != nullptr) m->settings.frame_interpolation = flip(m->settings.frame_interpolation);
}

void launcher_model_cycle_interp_fps(LauncherModel* m) {
  if (m == nullptr || m->interp_tier < 2) return;
  // The tier is the number of table entries offered: tier 3 allows 0, 90 and 120. A tier below 2
  // leaves nothing to cycle through, and the cap of 7 keeps the index inside the table.
  const int tier = std::min(m->interp_tier, 7);
  s32& v = m->settings.interp_fps;
  for (int i = 0; i < tier; ++i) {
    if (kInterpFpsTable[i] == v) {
      v = kInterpFpsTable[(i + 1) % tier];
      return;
    }
  }
  // A rate above the current tier restarts at the first fixed rate: a stored 240 in tier 3 becomes
  // 90.
  v = 90;
}

const char* launcher_model_interp_fps_label(const LauncherModel* m) {
  static char text[24];
  if (m == nullptr) return "";
  // The stored 0 stands for following the display. Other rates are printed as stored, even if the
  // tier no longer offers them.
  if (m->settings.interp_fps == 0) return "Display refresh";
  std::snprintf(text, sizeof text, "%d fps", m->settings.interp_fps);
  return text;
}

void launcher_model_toggle_skip_fmv(LauncherModel* m) {
  if (m != nullptr) m->settings.skip_fmv = flip(m->settings.skip_fmv);
}

void launcher_model_toggle_turbo_loads(LauncherModel* m) {
  if (m != nullptr) m->settings.turbo_loads = flip(m->settings.turbo_loads);
}

void launcher_model_cycle_language(LauncherModel* m) {
  if (m == nullptr || m->language_count <= 0) return;
  // Widened before adding 1 so that the largest index cannot overflow. With 5 languages, 4 wraps
  // to 0 and -1 counts as 0, giving 1.
  m->settings.language =
      static_cast<s32>((static_cast<s64>(std::max(m->settings.language, 0)) + 1) % m->language_count);
}

const char* launcher_model_language_label(const LauncherModel* m) {
  if (m == nullptr || m->languages == nullptr || m->language_count <= 0) return "";
  const char* label = m->languages[std::clamp(m->settings.language, 0, m->language_count - 1)];
  return label != nullptr ? label : "";
}

// ---- Audio and input ----

void launcher_model_cycle_freq(LauncherModel* m) {
  if (m == nullptr) return;
  s32& f = m->settings.audio_freq;
  // 32040 has no test of its own: it takes the last branch to 32000, as does any unknown rate.
  f = f == 32000 ? 44100 : f == 44100 ? 48000 : f == 48000 ? 32040 : 32000;
}

void launcher_model_volume_delta(LauncherModel* m, int delta) {
  if (m == nullptr) return;
  // Added in 64 bits so that an extreme delta cannot overflow before the clamp; 95 plus 10 stores
  // 100.
  m->settings.volume = static_cast<s32>(std::clamp<s64>(static_cast<s64>(m->settings.volume) + delta, 0, 100));
}

void launcher_model_toggle_spu_hq(LauncherModel* m) {
  if (m != nullptr) m->settings.spu_hq = flip(m->settings.spu_hq);
}

void launcher_model_set_audio_device(LauncherModel* m, const char* name) {
  if (m != nullptr) lm_copy(m->settings.audio_device, name);
}

const char* launcher_model_audio_device_label(const LauncherModel* m) {
  if (m == nullptr) return "";
  // An empty device name stands for the system's default device.
  return m->settings.audio_device[0] != '\0' ? m->settings.audio_device : "(system default)";
}

void launcher_model_cycle_deadzone_pct(LauncherModel* m) {
  if (m == nullptr) return;
  // Rounds down to a multiple of 5 before stepping: 12 becomes 10, then 15. From 50 the step gives
  // 55, which wraps to 0.
  s32 v = std::clamp(m->settings.gamepad_deadzone[0], 0, 50) / 5 * 5 + 5;
  if (v > 50) v = 0;
  // Both entries get the same value, worked out from the first, which is also the only one the
  // label reads.
  m->settings.gamepad_deadzone[0] = m->settings.gamepad_deadzone[1] = v;
}

const char* launcher_model_deadzone_pct_label(const LauncherModel* m) {
  static char text[8];
  if (m == nullptr) return "";
  std::snprintf(text, sizeof text, "%d%%", std::clamp(m->settings.gamepad_deadzone[0], 0, 50));
  return text;
}
