// The first-run setup's texts and choices, read from the model.
#include "launcher/screens/game/setup_text.hpp"

#include <cstring>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/model/system_profile.hpp"

namespace {

// Folds ASCII letters only and ignores the locale, so bytes of accented characters must match
// exactly.
char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool empty(const char* text) { return text == nullptr || text[0] == '\0'; }

// Fills the first "%s" and copies everything else as it stands, so this is not printf formatting:
// a "%d" or "%%" would reach the screen. A pattern without a hole comes back unchanged.
std::string with(const char* pattern, const std::string& a) {
  std::string out;
  const char* hole = std::strstr(pattern, "%s");
  if (hole == nullptr) return pattern;
  out.append(pattern, hole);
  out += a;
  out += hole + 2;
  return out;
}

// Fills from left to right by running the single fill twice, so the arguments must come in the
// order of the holes. With only one hole, `b` is dropped.
std::string with(const char* pattern, const std::string& a, const std::string& b) {
  const std::string once = with(pattern, a);
  return with(once.c_str(), b);
}

// The dumping tool's address as the notes write it after its name: in parentheses, or nothing without one.
std::string dumping_tool_address() {
  const std::string address = launcher_setup::kDumpingToolAddress;
  return address.empty() ? std::string() : " (" + address + ")";
}

// A missing profile counts as no disc console, which switches off the disc checks in
// `image_needed` and `finish_blocker`.
bool disc_console(const LauncherModel& m) { return m.system_profile != nullptr && m.system_profile->disc_based == 1; }

}  // namespace

// Tries the needle at each position of the haystack; the terminator test keeps the inner loop from
// running past the end. A null or empty haystack never matches, while an empty needle matches any
// other haystack.
bool setup_plat_contains_ci(const char* haystack, const char* needle) {
  if (empty(haystack) || needle == nullptr) return false;
  const std::size_t n = std::strlen(needle);
  for (const char* h = haystack; *h != '\0'; ++h) {
    std::size_t i = 0;
    while (i < n && h[i] != '\0' && fold(h[i]) == fold(needle[i])) ++i;
    if (i == n) return true;
  }
  return false;
}

// Two nulls are equal, but null and "" are not.
bool lps_streq_ci(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (fold(*a) != fold(*b)) return false;
  }
  // At least one text has ended here, so this holds only when both have: ".bin" and ".bins"
  // differ.
  return *a == *b;
}

namespace launcher_setup {

// Looks for words inside the console's name, in any ASCII case, so "Sony PlayStation" and "psx"
// give the same answer. The first match wins, and a null or empty name falls through to `Other`.
// The other texts and choices here branch on this result, so a new word changes all of them
// together.
Platform platform(const LauncherModel& m) {
  const char* p = m.console_name;
  if (setup_plat_contains_ci(p, "PLAYSTATION") || setup_plat_contains_ci(p, "PSX") ||
      setup_plat_contains_ci(p, "PS1")) {
    return Platform::PlayStation;
  }
  if (setup_plat_contains_ci(p, "GAME BOY ADVANCE") || setup_plat_contains_ci(p, "GBA"))
    return Platform::GameBoyAdvance;
  if (setup_plat_contains_ci(p, "SUPER NINTENDO") || setup_plat_contains_ci(p, "SNES")) return Platform::SuperNintendo;
  return Platform::Other;
}

std::string game(const LauncherModel& m) { return empty(m.title) ? "this game" : m.title; }
std::string noun(const LauncherModel& m) { return empty(m.media_noun) ? "ROM" : m.media_noun; }

// Needs a toolchain already in place; without one `toolchain_heading` asks for a first install,
// even when a newer pack is known.
bool toolchain_update_offered(const LauncherModel& m) {
  return m.toolchain_ready && m.toolchain_update_available && !m.toolchain_update_skipped;
}

Text toolchain_heading(const LauncherModel& m) {
  if (toolchain_update_offered(m)) {
    return {"Toolchain update",
            with("%s found a newer portable cmake/clang pack. Update now (recommended), keep your current install "
                 "for this session, or install from an offline zip.",
                 game(m))};
  }
  return {"Build tools", with("%s builds game sources on your machine. Install the portable cmake/clang pack "
                              "(cmake-clang-v1), or provide a matching zip for offline setup.",
                              game(m))};
}

// Three cases in order of priority: a BIOS that needs a rebuild, a finished build whose files only
// need confirming, and a first setup. The first two return early, so a rebuild hides the confirm
// text even when both hold.
MediaHeading media_heading(const LauncherModel& m) {
  const bool confirm = launcher_model_setup_media_confirm_only(&m);
  const bool regen = launcher_model_setup_needs_bios_regen(&m);
  const bool callback = m.disc_prepare != nullptr || m.disc_prepare_progress != nullptr;
  const std::string g = game(m), n = noun(m);
  const Platform kind = platform(m);
  const bool openbios = launcher_model_bundled_bios_offered(&m);
  MediaHeading out;
  if (regen) {
    // This is the exact opposite of `prepare_offered`: either the prepare step is there to do the
    // rebuild, or this flag is set. Change the two conditions together.
    out.rebuild = confirm || !callback;
    if (launcher_model_bios_prepare_available(&m)) {
      out.text = {launcher_model_bios_prepare_title(&m), launcher_model_bios_prepare_note(&m)};
    } else {
      // Both wordings have one hole, for the game. Going back to OpenBIOS is suggested only when
      // the model offers it.
      const char* body = openbios ? "%s was built against a different BIOS. Keep your selection below and choose "
                                    "Generate & rebuild to compile this one in (you need a disc image for that), or "
                                    "switch back to OpenBIOS to play now."
                                  : "%s was built against a different BIOS. Keep your selection below and choose "
                                    "Generate & rebuild to compile this one in (you need a disc image for that).";
      out.text = {"Rebuild required for this BIOS", with(body, g)};
    }
    return out;
  }
  if (confirm) {
    out.text.heading = m.bios_applies ? with("Confirm BIOS and %s", n) : with("Confirm %s", n);
    if (kind == Platform::PlayStation && m.bios_applies) {
      out.text.body = with(openbios ? "This build is already generated. Select a PlayStation BIOS (or keep OpenBIOS) "
                                      "and a Redump-style .cue with sibling .bin tracks so %s can launch. Your "
                                      "previous disc/BIOS picks were cleared from settings."
                                    : "This build is already generated. Select a PlayStation BIOS and a Redump-style "
                                      ".cue with sibling .bin tracks so %s can launch. Your previous disc/BIOS picks "
                                      "were cleared from settings.",
                           g);
    } else if (!m.bios_applies) {
      // Reached by every platform without a BIOS, PlayStation included, so the text asks for the
      // image alone.
      out.text.body = with(
          "This build is already ready. Confirm a playable %s below \xE2\x80\x94 the previous pick was cleared from "
          "settings.",
          n);
    } else {
      out.text.body = with(
          "This build is already ready. Confirm a BIOS image and a playable %s below \xE2\x80\x94 previous picks "
          "were cleared from settings.",
          n);
    }
    return out;
  }
  out.text.heading = "Setup required";
  // The general wording, replaced below when a platform or a BIOS calls for a closer one. Each
  // replacement must keep two holes, the game first and the noun second, because one call fills
  // them all: "Alpha" and "ROM" give "Alpha needs a playable ROM before you can launch."
  const char* body =
      "%s needs a playable %s before you can launch. Pick your file below (you must legally own this "
      "dump).";
  // The platform tests must stay ahead of the plain `bios_applies` test, which would otherwise
  // catch PlayStation and Game Boy Advance and give them the general BIOS wording.
  if (kind == Platform::PlayStation && m.bios_applies) {
    body = "%s needs a %s to launch. You must legally own the dumps.";
  } else if (kind == Platform::GameBoyAdvance && m.bios_applies) {
    body =
        "%s needs a Game Boy Advance BIOS dump and a playable %s before you can launch. Pick both below (you must "
        "legally own these dumps).";
  } else if (kind == Platform::SuperNintendo) {
    body =
        "%s needs a playable Super Nintendo %s before you can launch. Pick your file below (you must legally own "
        "this dump).";
  } else if (m.bios_applies) {
    body =
        "%s needs a BIOS image and a playable %s before you can launch. Pick both below (you must legally own "
        "these dumps).";
  }
  out.text.body = with(body, g, n);
  return out;
}

// The heading carries a fixed "1.", and `prepare_text` counts on from it. The values are
// positional, so they must keep their order in every case.
BiosText bios_text(const LauncherModel& m) {
  switch (platform(m)) {
    case Platform::PlayStation:
      // With OpenBIOS on offer the BIOS becomes optional and the empty choice reads "OpenBIOS";
      // otherwise the same step is a demand and the choice reads "(none selected)".
      if (launcher_model_bundled_bios_offered(&m)) {
        return {"1. PlayStation BIOS (optional)",
                "Optional \xE2\x80\x94 OpenBIOS is used unless you browse for a retail dump (exactly 512 KB).",
                "OpenBIOS", "Select PlayStation BIOS"};
      }
      return {"1. PlayStation BIOS",
              "This build needs a PlayStation BIOS image (exactly 512 KB). Select your own dump.", "(none selected)",
              "Select PlayStation BIOS"};
    case Platform::GameBoyAdvance:
      // The digest's digits are a build constant that this build leaves empty.
      return {"1. GBA BIOS (required)",
              "Browse for your gba_bios.bin dump (16 KB, SHA-1 \xE2\x80\xA6 \xE2\x80\x94 dumped from a Game Boy "
              "Advance). Setup packages do not ship a redistributable GBA BIOS.",
              "(none selected)", "Select GBA BIOS (gba_bios.bin)"};
    default:
      return {"1. BIOS", "Browse for a BIOS image required by this console.", "(none selected)", "Select BIOS file"};
  }
}

std::string image_note(const LauncherModel& m) {
  switch (platform(m)) {
    case Platform::PlayStation:
      // The pieces join with `+` only because `dumping_tool_address` returns a `std::string`; two
      // bare literals could not be added.
      return "NOTE: ostrand games require a .cue + .bin dump of the disc, a .chd compressed dump, or an official "
             "re-release image (.car, e.g. from the Steam Special Edition). Note the number of tracks required by "
             "this project; multitrack discs are often Redump-formatted dumps. You can generate your own from the "
             "original disc with redumper" +
             dumping_tool_address() + ". You cannot convert a single-track .bin or .iso to multitrack.";
    case Platform::GameBoyAdvance: return "Select your verified Game Boy Advance ROM (.gba).";
    case Platform::SuperNintendo: return "Select your Super Nintendo ROM (.sfc / .smc).";
    default: return "Select your game ROM file.";
  }
}

std::string disc_set_help() {
  return "ostrand games require a .cue + .bin dump of the disc, a .chd compressed dump, or an official re-release "
         "image (.car, e.g. from the Steam Special Edition).\n\nA single-track .bin or .iso cannot be converted to "
         "multitrack. Redump-style dumps are the usual source; you can make your own from the original disc with "
         "redumper" +
         dumping_tool_address() + ".\n\nAlways point Generate at the .cue when one exists.";
}

// A size text of "--" counts as no image, even with `rom_loaded` set. After that the disc verdict
// matters on disc consoles only: verdict 3 still asks for an image there, verdict 1 does not, and
// a cartridge console never gets that far.
bool image_needed(const LauncherModel& m) {
  if (!m.rom_loaded || std::strcmp(m.rom_size_text, "--") == 0) return true;
  return disc_console(m) && (m.disc_verdict == 0 || m.disc_verdict == 3);
}

// Compares everything from the last dot of the path, in any case. "game (Track 1).BIN" is warned
// about with ".BIN" in the text, while a dot in a folder name does no harm, since ".bin/game" is
// not equal to ".bin".
std::string track_image_warning(const LauncherModel& m) {
  if (platform(m) != Platform::PlayStation || !m.rom_loaded) return {};
  const char* dot = std::strrchr(m.rom_path, '.');
  if (dot == nullptr || (!lps_streq_ci(dot, ".bin") && !lps_streq_ci(dot, ".img"))) return {};
  return with(
      "You picked a track image (%s). Prefer the matching .cue in the same folder so multitrack discs are "
      "handled correctly.",
      dot);
}

bool prepare_offered(const LauncherModel& m) {
  return !launcher_model_setup_media_confirm_only(&m) &&
         (m.disc_prepare != nullptr || m.disc_prepare_progress != nullptr);
}

Text prepare_text(const LauncherModel& m) {
  // The BIOS takes step 1 when it applies; without it the later steps move up by one, so this one
  // goes from 3 to 2.
  const char* number = m.bios_applies ? "3" : "2";
  const bool ps = platform(m) == Platform::PlayStation;
  Text out;
  if (!empty(m.media_name)) {
    out.heading = std::string(number) + ". " + m.media_name;
  } else {
    out.heading = std::string(number) + (ps ? ". Generate from disc" : ". Convert raw dump (optional)");
  }
  // The host's name and note are replaced independently, so a host that gives only a name still
  // gets the platform's own body under it.
  if (!empty(m.media_import_note)) {
    out.body = m.media_import_note;
  } else if (ps) {
    out.body =
        "Uses the selected disc image (.cue + track .bin files, or a single-file .bin/.car) with the local "
        "SDK, then verifies digests against the game identity. Always point Generate at the .cue when one "
        "exists.";
  } else {
    out.body =
        "If your disc image is a raw dump that this game cannot boot directly, convert it here. Output is "
        "written next to the game.";
  }
  return out;
}

// The host's caption wins. Generating is named only when it is both offered and has a callback, so
// the button never promises a rebuild that nothing would run.
std::string prepare_caption(const LauncherModel& m) {
  if (!empty(m.media_import_button)) return m.media_import_button;
  if (m.generate_offered && m.generate_callback != nullptr) return "Generate & rebuild\xE2\x80\xA6";
  return platform(m) == Platform::PlayStation ? "Prepare disc\xE2\x80\xA6" : "Convert raw dump\xE2\x80\xA6";
}

PreparePick prepare_pick(const LauncherModel& m) {
  if (platform(m) == Platform::PlayStation) {
    return {"Select disc (.cue/.bin/.car)", {"*.cue", "*.bin", "*.car"}, "PlayStation disc (.cue/.bin/.car)"};
  }
  // The list ends in a catch-all pattern, since a raw dump may carry any extension; the
  // PlayStation list has none.
  return {
      "Select raw disc dump to convert", {"*.cue", "*.iso", "*.bin", "*.img", "*.car", "*.chd", "*.*"}, "Disc dump"};
}

// Empty means that preparing may start. When the BIOS and the image are both missing, the BIOS is
// named first, and the image is asked for once that is settled.
std::string prepare_blocker(const LauncherModel& m) {
  const bool bios_blocks = launcher_model_setup_bios_blocks_generate(&m);
  if (m.rom_loaded && std::strcmp(m.rom_size_text, "--") != 0 && !bios_blocks) return {};
  return bios_blocks ? "Select a PlayStation BIOS first" : with("Select a verified %s first", noun(m));
}

// The confirm captions repeat the headings of `media_heading` word for word, so a change to one
// belongs in the other.
std::string finish_caption(const LauncherModel& m) {
  if (!launcher_model_setup_media_confirm_only(&m)) return "Continue to launcher";
  return m.bios_applies ? with("Confirm BIOS and %s", noun(m)) : with("Confirm %s", noun(m));
}

// The model alone decides whether setup can finish; the tests below only look for the first reason
// to show. Empty also comes back when none of them fits, so a caller must not read it as leave to
// finish.
std::string finish_blocker(const LauncherModel& m) {
  if (launcher_model_can_finish_setup(&m)) return {};
  // One ready disc of a set is enough to pass this test, even when no single image is loaded. It
  // comes before the job test, so with nothing chosen and a job running the missing image is
  // named.
  if (!m.rom_loaded && launcher_model_discs_ready_count(&m) == 0) return with("Select a %s first", noun(m));
  if (m.job_busy) return "Wait for the current job to finish";
  if (m.bios_applies) {
    const std::string openbios = launcher_model_bundled_bios_offered(&m) ? ", or switch to OpenBIOS" : "";
    if (m.bios_needs_prepare || launcher_model_setup_needs_bios_regen(&m)) {
      // The parentheses make the OpenBIOS hint follow both wordings; without them `+` would bind
      // to the second one only.
      return (launcher_model_bios_prepare_available(&m) ? "Prepare this BIOS first"
                                                        : "Generate & rebuild with this BIOS first") +
             openbios;
    }
    if (!m.bios_usable) return "BIOS check required";
  }
  // The track layout holds setup back only where netplay is available on a disc console.
  if (m.netplay_available && disc_console(m) && m.disc_tracks_ok == 0) return "Disc mount / track layout not accepted";
  return {};
}

// `found` leaves out the image the user picked: 2 gives "Located 2 more disc image(s)." Zero and
// below ask the user to browse.
std::string autofill_sentence(int found) {
  if (found > 0) return "Located " + std::to_string(found) + " more disc image(s).";
  return "No sibling disc images found next to the one you picked -- browse for them.";
}

}  // namespace launcher_setup
