// The selected feature's pane: name, badges and package, author and source, the stability note, the
// description, the camera note, the Input Display switch of an input-overlay pair, the options, the
// files the feature needs, its state and its validation messages. All of it is read again every frame.
#include <SDL3/SDL.h>
#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/settings/mod_actions.hpp"
#include "launcher/screens/settings/mod_rules.hpp"
#include "launcher/screens/settings/pages/mod_options.hpp"
#include "launcher/screens/settings/pages/mods_page.hpp"
#include "launcher/screens/settings/pages/page_text.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"
#include "launcher/shell/mod_visibility.hpp"
#include "launcher/theme/theme.hpp"

namespace {

using namespace page_text;

const char* tr(const char* text) { return launcher_i18n_text(text); }

ImVec4 vec(const ZavColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// The text goes in with an explicit end and not as a format string, so a '%' in a mod's name or
// description is drawn as it stands. A null colour keeps the current text colour, and a wrap
// position of 0 wraps at the window's right edge. Each push is popped under the same condition,
// which keeps ImGui's stacks balanced.
void line(const ImVec4* colour, const std::string& text, bool wrapped = false) {
  if (colour != nullptr) ImGui::PushStyleColor(ImGuiCol_Text, *colour);
  if (wrapped) ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
  if (wrapped) ImGui::PopTextWrapPos();
  if (colour != nullptr) ImGui::PopStyleColor();
}

// The pane's colours, with the default text colour where the page has no theme.
struct Colours {
  ImVec4 accent, accent2, muted, warn;
  // Returns a pointer to the argument itself, or null without a theme, which line() takes as
  // "leave the colour alone". The pointer is good only as long as the Colours object it points
  // into.
  const ImVec4* of(const LauncherTheme* theme, const ImVec4& c) const { return theme != nullptr ? &c : nullptr; }
};

Colours colours(const LauncherTheme* theme) {
  // Without a theme the colours are all zero, alpha included, so text drawn with them would be
  // invisible. That is why they are passed through of() and not used directly.
  if (theme == nullptr) return {};
  return {vec(theme->accent), vec(theme->accent2), vec(theme->text_muted), vec(theme->warn)};
}

constexpr const char* kExperimentalNote =
    "Works, but has not been validated on this game. Expect rough edges, and turn it off if something looks wrong.";
constexpr const char* kDeveloperNote =
    "A work-in-progress instrument rather than a player feature. Released builds do not include it -- you are "
    "seeing it because this is a local build.";

void link(const std::string& label, const std::string& url, const char* id) {
  draw_mod_url_link(label.c_str(), url.c_str(), id);
}

void heading(const LauncherTheme* theme, const Colours& c, const std::string& text) {
  line(c.of(theme, c.accent), text);
  ImGui::Separator();
}

// Draws the switch of a second feature, osd, inside the pane of the selected one. The change goes
// to change_mod_feature with osd, so the selected feature's own enabled state is not touched here.
void input_display(LauncherModel* m, const TrelkLauncherCModFeature& osd) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(tr("Input Display"));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(220);
  const bool on = osd.enabled != 0;
  if (begin_combo("##input_display", tr(on ? "On" : "Off"))) {
    if (combo_entry(tr("Off"), !on)) change_mod_feature(m, osd, false);
    // The preview reads "On" for a non-zero state, but this entry is marked only for exactly 1.
    // With enabled at 2 the closed combo says "On" and neither entry is marked, so picking one is
    // still a visible choice.
    if (combo_entry(tr("On"), osd.enabled == 1)) change_mod_feature(m, osd, true);
    ImGui::EndCombo();
  }
  const std::string description = field(osd.description);
  if (!description.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
    focus_tooltip("%s", description.c_str());
}

void options(LauncherModel* m, const LauncherTheme* theme, const Colours& c, const TrelkLauncherCModFeature& f) {
  const TrelkLauncherCModProvider* p = m->mod_provider;
  // Options need both the reader and the writer: a provider that can list them but not store them
  // shows none. The provider pointer itself is used without a test, so it must be set before the
  // pane is drawn.
  if (p->feature_option_get == nullptr || p->feature_set_option == nullptr || f.option_count <= 0) return;
  small_space(theme);
  ImGui::Separator();
  const std::string package_id = field(f.package_id), id = field(f.id);
  std::string shown_section;
  for (int k = 0; k < f.option_count; ++k) {
    TrelkLauncherCModOption option{};
    if (p->feature_option_get(p->context, package_id.c_str(), id.c_str(), k, &option) == 0) continue;
    const std::string section = field(option.section);
    // A heading is drawn when the section differs from that of the previous option shown, so
    // options of one section must be adjacent: A, A, B, A gives three headings. Leading options
    // without a section match the empty start value and get no heading, while an empty section
    // after a named one is headed "Configuration".
    if (section != shown_section) {
      small_space(theme);
      heading(theme, c, section.empty() ? tr("Configuration") : section);
      shown_section = section;
    }
    // The index keeps the widgets of two options apart even if both carry the same option id,
    // which the option's own drawing pushes next.
    ImGui::PushID(k);
    draw_mod_feature_option(m, f, option);
    ImGui::PopID();
  }
}

// The colour of a resource's state line.
const ImVec4* resource_state_colour(const LauncherTheme* theme, const Colours& c, const TrelkLauncherCModResource& r,
                                    const std::string& status) {
  // Static because the function returns its address, which must outlive the call.
  static const ImVec4 kTexturePackReady(0.25f, 0.8f, 0.35f, 1.0f);
  // The order of the tests decides the colour. Ready wins over everything, and the "not installed"
  // wordings are tested before the required flag, so a required resource that is merely not
  // installed is muted and not shown as a warning. The prefixes are matched against the provider's
  // text before any translation here, so a change of that wording changes the colour.
  if (r.ready != 0) return field(r.type_label) == "HD texture pack" ? &kTexturePackReady : c.of(theme, c.accent2);
  if (status.starts_with("Not installed") || status.starts_with("No texture pack installed"))
    return c.of(theme, c.muted);
  if (r.required != 0 || r.current_path[0] != '\0') return c.of(theme, c.warn);
  return c.of(theme, c.muted);
}

// Has two ways to fail, no URL for the path or no opener for the URL, and both end in the same
// note with the reason in error. The early return keeps a success from being overwritten by that
// note.
void open_folder(LauncherModel* m, const TrelkLauncherCModResource& r) {
  std::string url, error;
  if (launcher_directory_url(field(r.current_path).c_str(), &url, &error)) {
    if (SDL_OpenURL(url.c_str())) {
      // The translated text is the format here, so a translation must keep its single %s. snprintf
      // cuts the note to the size of mod_note.
      std::snprintf(m->mod_note, sizeof m->mod_note, tr("%s opened."), field(r.name).c_str());
      return;
    }
    const char* opener = SDL_GetError();
    error = opener != nullptr && opener[0] != '\0' ? opener : tr("The system folder opener failed.");
  }
  std::snprintf(m->mod_note, sizeof m->mod_note, tr("Could not open folder: %s"), error.c_str());
}

void resource_row(LauncherModel* m, const LauncherTheme* theme, const Colours& c, const TrelkLauncherCModFeature& f,
                  const TrelkLauncherCModResource& r) {
  const TrelkLauncherCModProvider* p = m->mod_provider;
  const std::string package_id = field(f.package_id), id = field(f.id), name = field(r.name);
  const std::string path = field(r.current_path), status = field(r.status_text), mode = field(r.mode);
  const bool folder = mod_resource_is_directory(r);
  // Rows share button labels such as "Clear selection", and ImGui derives a button's identity from
  // its label. The resource id on the ID stack keeps a click in one row from counting for another.
  ImGui::PushID(field(r.id).c_str());
  line(nullptr, r.required != 0 ? name : name + " " + tr("(optional)"));
  const std::string description = field(r.description);
  if (!description.empty()) line(nullptr, description, true);
  if (!folder) {
    char types[512];
    std::snprintf(types, sizeof types, tr("File types: %s"), mod_file_types_text(field(r.extensions).c_str()).c_str());
    line(nullptr, types, true);
  }
  line(resource_state_colour(theme, c, r, status), status.empty() ? tr("Not selected") : status, true);
  if (!path.empty()) {
    // Both separators are accepted, so "C:\packs\disc.bin" and "/packs/disc.bin" are shown as
    // "disc.bin". The tooltip carries the full path.
    const std::size_t cut = path.find_last_of("\\/");
    line(c.of(theme, c.muted), cut == std::string::npos ? path : path.substr(cut + 1));
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) focus_tooltip("%s", path.c_str());
  }
  // The texture pack label is tested first and stays the same whether or not a path is set. Other
  // resources say "Select" while the path is empty and "Change" afterwards, with "folder" or
  // "file" by kind.
  const char* choose = field(r.type_label) == "HD texture pack" ? "Select Texture Pack Folder"
                       : path.empty()                           ? (folder ? "Select folder" : "Select file")
                                                                : (folder ? "Change folder" : "Change file");
  if (ImGui::Button(tr(choose))) pick_mod_feature_resource(m, package_id.c_str(), id.c_str(), r, nullptr);
  if (mode == "file-or-directory") {
    ImGui::SameLine();
    // The "##as_folder" suffix is not displayed but gives this button its own ID, since the button
    // before it may carry the same "Select folder" label.
    if (ImGui::Button((std::string(tr("Select folder")) + "##as_folder").c_str())) {
      // The picker gets a copy whose mode is "directory", so this one pick asks for a folder while
      // the resource keeps its "file-or-directory" mode.
      TrelkLauncherCModResource as_folder = r;
      std::snprintf(as_folder.mode, sizeof as_folder.mode, "%s", "directory");
      pick_mod_feature_resource(m, package_id.c_str(), id.c_str(), as_folder, nullptr);
    }
  }
  // Clearing is offered for optional resources that have a path. It stores an empty path, and a
  // non-zero result means the provider accepted it.
  if (r.required == 0 && !path.empty() && p->resource_set_path != nullptr) {
    ImGui::SameLine();
    if (ImGui::Button(tr("Clear selection"))) {
      if (p->resource_set_path(p->context, package_id.c_str(), id.c_str(), field(r.id).c_str(), "") != 0)
        std::snprintf(m->mod_note, sizeof m->mod_note, tr("%s selection cleared. Changes apply on PLAY."),
                      name.c_str());
      else
        mod_note_error(m);
    }
  }
  if (folder && !path.empty()) {
    ImGui::SameLine();
    if (ImGui::Button(tr("Open folder"))) open_folder(m, r);
  }
  small_space(theme);
  ImGui::PopID();
}

void files(LauncherModel* m, const LauncherTheme* theme, const Colours& c, const TrelkLauncherCModFeature& f) {
  const TrelkLauncherCModProvider* p = m->mod_provider;
  // The list needs a way to read resources and at least one way to give them a file, by path or by
  // import. Otherwise the rows would have buttons that could do nothing.
  if (p->resource_count == nullptr || p->resource_get == nullptr ||
      (p->resource_set_path == nullptr && p->resource_import == nullptr))
    return;
  const std::string package_id = field(f.package_id), id = field(f.id);
  const int n = p->resource_count(p->context, package_id.c_str(), id.c_str());
  if (n <= 0) return;
  small_space(theme);
  ImGui::Separator();
  small_space(theme);
  line(c.of(theme, c.accent), tr("Files"));
  for (int k = 0; k < n; ++k) {
    TrelkLauncherCModResource r{};
    if (p->resource_get(p->context, package_id.c_str(), id.c_str(), k, &r) == 0) continue;
    if (field(r.mode) == "managed") continue;
    // Without a path setter, a resource is shown only if it can be imported and the provider has
    // an importer. Those skipped here and the "managed" ones above get no row.
    if (p->resource_set_path == nullptr && !(r.importable != 0 && p->resource_import != nullptr)) continue;
    resource_row(m, theme, c, f, r);
  }
}

void validation(LauncherModel* m, const LauncherTheme* theme, const Colours& c, const TrelkLauncherCModFeature& f) {
  const TrelkLauncherCModProvider* p = m->mod_provider;
  if (p->feature_diagnostic_count == nullptr || p->feature_diagnostic_get == nullptr) return;
  const std::string package_id = field(f.package_id), id = field(f.id);
  const int n = p->feature_diagnostic_count(p->context, package_id.c_str(), id.c_str());
  // The count is tested before the heading, so a feature without messages shows no Validation
  // section.
  if (n <= 0) return;
  small_space(theme);
  heading(theme, c, tr("Validation"));
  for (int k = 0; k < n; ++k) {
    TrelkLauncherCModDiagnostic d{};
    if (p->feature_diagnostic_get(p->context, package_id.c_str(), id.c_str(), k, &d) == 0) continue;
    ImGui::PushID(k);
    // Severity 2 takes the warning colour and other severities are muted.
    line(d.severity == 2 ? c.of(theme, c.warn) : c.of(theme, c.muted), field(d.message), true);
    const std::string resource = field(d.resource), related = field(d.related_feature);
    if (!resource.empty()) {
      char text[256];
      std::snprintf(text, sizeof text, tr("Resource: %s"), resource.c_str());
      line(c.of(theme, c.muted), text, true);
    }
    if (!related.empty()) {
      const std::string package = field(d.related_package);
      char text[256];
      // The separator depends on the package: package "pack" and feature "hud" give "pack / hud",
      // while an empty package gives just "hud".
      std::snprintf(text, sizeof text, tr("Also involved: %s%s%s"), package.c_str(), package.empty() ? "" : " / ",
                    related.c_str());
      line(c.of(theme, c.muted), text, true);
    }
    ImGui::PopID();
  }
}

}  // namespace

// A URL that mod_link_openable turns down is drawn as plain text, so the label stays readable but
// cannot be clicked. This test stands before the SDL_OpenURL call for both author and source
// links.
void draw_mod_url_link(const char* label, const char* url, const char* id) {
  if (!mod_link_openable(url)) {
    ImGui::TextUnformatted(label);
    return;
  }
  // Label and ID are passed separately, so a label taken from a mod has no say in the button's
  // identity.
  if (page_text::verbatim_button(label, ("##" + std::string(id)).c_str(), ImVec2(0, 0), true)) SDL_OpenURL(url);
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) focus_tooltip("%s", url);
}

void draw_linkified_mod_author(const char* author, const TrelkLauncherCModAuthorLink* links, int count,
                               const LauncherTheme* theme) {
  if (author == nullptr || author[0] == '\0') return;
  const Colours c = colours(theme);
  line(c.of(theme, c.muted), tr("by: "));
  int k = 0;
  for (const ModAuthorPiece& piece : mod_author_pieces(author, links, count)) {
    // Zero spacing joins the pieces into one running line, as if the author text had not been
    // split.
    ImGui::SameLine(0, 0);
    // All link pieces use the ID "author", so the running number is what tells two links on this
    // line apart.
    ImGui::PushID(k++);
    if (piece.url.empty())
      line(c.of(theme, c.muted), piece.text);
    else
      link(piece.text, piece.url, "author");
    ImGui::PopID();
  }
}

void draw_mod_feature_detail(LauncherModel* m, const LauncherTheme* theme, int index,
                             const TrelkLauncherCModFeature& f) {
  const Colours c = colours(theme);
  const TrelkLauncherCModProvider* p = m->mod_provider;
  // Scopes the widget IDs below to this feature, so state kept by ID does not carry over when
  // another index is selected.
  ImGui::PushID(index);
  line(c.of(theme, c.accent2), field(f.name), true);
  if (m->cap_save_extras && p->feature_set_quick != nullptr) {
    bool quick = f.show_in_quick_mods != 0;
    // The provider is called only in the frame the box is clicked, because && stops at an
    // unchanged checkbox. The local flag starts from the feature's record on each draw, so a
    // refused change is not kept here.
    if (ImGui::Checkbox(tr("Show in Quick Mods"), &quick) &&
        p->feature_set_quick(p->context, field(f.package_id).c_str(), field(f.id).c_str(), quick ? 1 : 0) == 0)
      mod_note_error(m);
  }
  if (f.stability == 1 || f.stability == 2) {
    // The badge and the group continue the line of the last item drawn, which is the Quick Mods
    // checkbox when it is shown and the name otherwise.
    ImGui::SameLine();
    line(f.stability == 1 ? c.of(theme, c.warn) : c.of(theme, c.accent2),
         tr(f.stability == 1 ? "EXPERIMENTAL" : "DEVELOPER"));
  }
  const std::string group = field(f.group);
  if (!group.empty()) {
    ImGui::SameLine();
    line(c.of(theme, c.muted), group);
  }
  const std::string package_name = field(f.package_name), version = field(f.version);
  // A missing package name falls back to the package id, and the space before the version is added
  // only with a version: "From Pack 1.2" or "From Pack".
  line(c.of(theme, c.muted),
       std::string(tr("From")) + " " + (package_name.empty() ? field(f.package_id) : package_name) +
           (version.empty() ? "" : " ") + version,
       true);
  const std::string author = field(f.author);
  if (!author.empty()) draw_linkified_mod_author(author.c_str(), f.author_links, f.author_link_count, theme);
  const std::string url = field(f.source_url);
  if (!url.empty()) {
    std::string label = field(f.source_label);
    if (label.empty()) label = tr("Project page");
    line(c.of(theme, c.muted), tr("Source: "));
    ImGui::SameLine(0, 0);
    link(label, url, "source");
  }
  if (f.stability == 1 || f.stability == 2) {
    line(f.stability == 1 ? c.of(theme, c.warn) : c.of(theme, c.accent2),
         tr(f.stability == 1 ? kExperimentalNote : kDeveloperNote), true);
    small_space(theme);
  }
  const std::string description = field(f.description);
  if (!description.empty()) {
    line(nullptr, description, true);
    small_space(theme);
  }
  if (f.camera_controls != 0) {
    ImGui::Separator();
    line(c.of(theme, c.accent), tr("3D camera controls"));
    // The bindings button is offered only while the feature is on. When it is off, the text says
    // how to make the bindings appear.
    if (f.enabled != 0) {
      line(nullptr,
           tr("This mod adds live camera input. Review the current right-stick and keyboard bindings before playing."),
           true);
      if (ImGui::Button(tr("Review Camera Bindings"))) launcher_model_open_config(m, 0);
    } else {
      line(c.of(theme, c.muted), tr("Enable this feature to expose its camera bindings on the Controller page."), true);
    }
    small_space(theme);
  }
  TrelkLauncherCModFeature osd{};
  // The sibling is looked up only for the feature with id "inputs". osd is filled by that lookup,
  // so it must not be read unless the call succeeded.
  if (field(f.id) == "inputs" && diagnostic_sibling(p, f, "osd", &osd)) input_display(m, osd);
  options(m, theme, c, f);
  files(m, theme, c, f);
  const std::string status = field(f.status_text);
  if (!status.empty()) {
    small_space(theme);
    line(f.status_warning != 0 ? c.of(theme, c.warn) : c.of(theme, c.muted), status, true);
  }
  validation(m, theme, c, f);
  // Closes the ID scope opened at the top. An early return added above would have to pop it too.
  ImGui::PopID();
}
