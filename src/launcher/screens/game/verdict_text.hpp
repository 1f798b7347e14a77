// The verdict of the chosen disc as the verdict block shows it: its headline and the rows of its checklist.
#pragma once

#include <string>
#include <vector>

struct LauncherModel;

namespace launcher_verdict {

enum class Tone { Good, Warn, Failure, Muted };
enum class Image { Ok, Warn, Bad, None };

struct Headline {
  const char* text;
  Image image;
  Tone tone;
};
Headline headline(const LauncherModel& m);

struct Row {
  std::string key;
  std::string value;
  bool show_mark = false;
  bool ok = false;
  bool failure = false;   // the cross is drawn in the failure colour
  bool sentence = false;  // the value is a sentence of ours: translated, and wrapped at the table's edge
};
// The checklist rows, in order: the region form or the serial form, then the tracks row.
std::vector<Row> checklist(const LauncherModel& m);

}  // namespace launcher_verdict
