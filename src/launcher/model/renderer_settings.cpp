// The renderer and internal-resolution choices, brought in line with the host's lists.
#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"

// Saved renderer and internal-resolution choices are checked against the host's lists, and one
// that is no longer listed falls back to an entry that is. Renderer ids come before labels,
// because an id still finds its entry after the list is reordered.
void launcher_model_apply_renderer_settings(LauncherModel* m) {
  if (m == nullptr || !m->cap_renderer) return;
  LauncherSettings& s = m->settings;
  if (m->renderer_ids != nullptr) {
    if (m->renderer_count < 1) {
      s.renderer_index = 0;
      s.renderer[0] = '\0';
      return;
    }
    for (int i = 0; i < m->renderer_count; ++i) {
      if (s.renderer[0] != '\0' && m->renderer_ids[i] != nullptr && std::strcmp(m->renderer_ids[i], s.renderer) == 0) {
        s.renderer_index = i;
        lm_copy(s.renderer, m->renderer_ids[i]);
        return;
      }
    }
    s.renderer_index = 0;
    lm_copy(s.renderer, m->renderer_ids[0]);
    return;
  }
  // Without ids a saved index is kept while in range. Otherwise the first label containing
  // "OpenGL" wins, or entry 0: with labels Vulkan, OpenGL a saved 5 becomes 1.
  if (m->renderer_labels != nullptr && m->renderer_count >= 1) {
    if (s.renderer_index >= 0 && s.renderer_index < m->renderer_count) return;
    s.renderer_index = 0;
    for (int i = 0; i < m->renderer_count; ++i) {
      if (m->renderer_labels[i] != nullptr && std::strstr(m->renderer_labels[i], "OpenGL") != nullptr) {
        s.renderer_index = i;
        break;
      }
    }
    return;
  }
  // With neither list the index is a plain switch: 3 becomes 1.
  s.renderer_index = s.renderer_index != 0 ? 1 : 0;
}

static bool internal_resolution_lists(const LauncherModel* m) {
  return m != nullptr && m->cap_internal_resolution && m->internal_resolution_labels != nullptr &&
         m->internal_resolution_values != nullptr;
}

void launcher_model_apply_internal_resolution_settings(LauncherModel* m) {
  if (!internal_resolution_lists(m) || m->internal_resolution_count < 1) return;
  for (int i = 0; i < m->internal_resolution_count; ++i) {
    if (m->internal_resolution_values[i] == m->settings.internal_resolution) return;
  }
  // A saved 5 against the values 1, 2, 4 becomes 1.
  m->settings.internal_resolution = m->internal_resolution_values[0];
}
