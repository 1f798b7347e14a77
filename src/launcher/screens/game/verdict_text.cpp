// The disc verdict's headline and checklist, read from the host's verification of the chosen disc.
#include "launcher/screens/game/verdict_text.hpp"

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/model/system_profile.hpp"

namespace launcher_verdict {

namespace {

constexpr const char* kDash = "\xE2\x80\x94";

// Fields of the verdict count only while a disc is loaded; the headline and the checklist both ask
// this first.
bool chosen(const LauncherModel& m) { return m.rom_loaded; }

}  // namespace

// The loaded check comes before the verdict number, so a number left from an earlier disc cannot
// show without a disc. Numbers other than 1, 2 and 3 read as "not recognized".
Headline headline(const LauncherModel& m) {
  if (!chosen(m)) return {"No disc selected", Image::None, Tone::Muted};
  switch (m.disc_verdict) {
    case 1: return {"Disc verified", Image::Ok, Tone::Good};
    case 2: return {"Disc verified (warnings)", Image::Warn, Tone::Warn};
    case 3: return {"Disc verification failed", Image::Bad, Tone::Failure};
    default: return {"Disc not recognized", Image::None, Tone::Warn};
  }
}

// Without a disc the main rows still appear, with a dash and no mark, so the table keeps its
// shape. The row for a refused image and the tracks row are added only when they apply.
std::vector<Row> checklist(const LauncherModel& m) {
  const bool disc = chosen(m);
  std::vector<Row> rows;
  const bool region = m.disc_region[0] != '\0';
  if (m.system_profile != nullptr && m.system_profile->region_checklist != 0) {
    rows.push_back({"Region", disc && region ? m.disc_region : kDash, disc, disc && region});
    rows.push_back(
        {"Disc image", disc ? (m.disc_header_ok ? "Matches" : "Mismatch") : kDash, disc, disc && m.disc_header_ok});
  } else {
    const bool serial = m.disc_serial[0] != '\0';
    Row serial_row{"Serial", disc && serial ? m.disc_serial : kDash, disc, launcher_model_disc_serial_ok(&m)};
    // The refusal is asked separately from `ok`: a serial can be not ok without being refused, and
    // then its cross does not take the failure colour.
    serial_row.failure = launcher_model_disc_serial_refused(&m);
    rows.push_back(serial_row);
    rows.push_back({"Region", disc && region ? m.disc_region : kDash, disc, region});
    rows.push_back({"ISO header", disc ? (m.disc_header_ok ? "OK" : "Mismatch") : kDash, disc, m.disc_header_ok});
    if (launcher_model_disc_refused_by_setup(&m)) {
      Row refused{"Disc image", "Not the image this build was made from", true, false, true, true};
      rows.push_back(refused);
    }
    Row sbi{"SBI File", kDash, false, false};
    if (disc) {
      // State 0 has nothing to check and shows "N/A" without a mark. An unknown state also shows
      // "N/A", but with a mark that is not ok.
      switch (m.disc_sbi_state) {
        case 2: sbi = {"SBI File", "OK", true, true}; break;
        case 1: sbi = {"SBI File", "Missing", true, false}; break;
        case 0: sbi = {"SBI File", "N/A", false, false}; break;
        default: sbi = {"SBI File", "N/A", true, false}; break;
      }
    }
    rows.push_back(sbi);
  }
  // Netplay compares tracks, so the row needs netplay and a disc. With no track counted, a check
  // note still brings the row, with a dash as its value; without a note it is left out.
  if (m.netplay_available && disc) {
    if (m.disc_track_count >= 1) {
      rows.push_back({"Tracks", std::to_string(m.disc_track_count), true, m.disc_tracks_ok != 0});
    } else if (m.disc_check_note[0] != '\0') {
      rows.push_back({"Tracks", kDash, true, m.disc_tracks_ok != 0});
    }
  }
  return rows;
}

}  // namespace launcher_verdict
