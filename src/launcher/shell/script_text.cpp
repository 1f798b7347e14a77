/*
 * Turns script text into commands without running them: script_split cuts the text into strings,
 * and script_command_parse matches one against a constant name table and returns its operation
 * with the argument. script_view_index does the same lookup for page names. No state is kept
 * between calls. A parsed argument is a view into the command passed in, so that string must
 * outlive it.
 */
#include "launcher/shell/script_text.hpp"

#include <algorithm>

#include "launcher/api/view.hpp"

namespace sablon::launcher {
namespace {

struct Name {
  std::string_view text;  // ends in ':' when the command takes an argument
  ScriptOp op;
};

// The order does not matter, since at most one entry can match: the colon keeps "dlc:" apart from
// "dlcs:", and "play" has to match in full, so "player:1" does not reach it.
constexpr Name kNames[] = {
    {"media-key:", ScriptOp::kMediaKey},
    {"media-options:", ScriptOp::kMediaOptions},
    {"dlcs:", ScriptOp::kDlcs},
    {"media:", ScriptOp::kMedia},
    {"peripheral:", ScriptOp::kPeripheral},
    {"dlc:", ScriptOp::kDlc},
    {"view:", ScriptOp::kView},
    {"play", ScriptOp::kPlay},
    {"netplay:", ScriptOp::kNetplay},
    {"mod-select:", ScriptOp::kModSelect},
    {"mod-option:", ScriptOp::kModOption},
    {"resource-import:", ScriptOp::kResourceImport},
    {"import-save:", ScriptOp::kImportSave},
    {"import-save-source:", ScriptOp::kImportSaveSource},
    {"import-save-file:", ScriptOp::kImportSaveFile},
    {"import-save-review", ScriptOp::kImportSaveReview},
    {"import-save-confirm", ScriptOp::kImportSaveConfirm},
    {"import-save-cancel", ScriptOp::kImportSaveCancel},
    {"wait-ready", ScriptOp::kWaitReady},
    {"player:", ScriptOp::kPlayer},
    {"tab:", ScriptOp::kTab},
    {"start:", ScriptOp::kStart},
    {"disc:", ScriptOp::kDisc},
    {"cardtab:", ScriptOp::kCardTab},
    {"capbtn:", ScriptOp::kCapButton},
    {"cappad:", ScriptOp::kCapPad},
    {"padbutton:", ScriptOp::kPadButton},
    {"padaxis:", ScriptOp::kPadAxis},
    {"caphk:", ScriptOp::kCapHotkey},
    {"capassist:", ScriptOp::kCapAssist},
    {"size:", ScriptOp::kSize},
    {"click:", ScriptOp::kClick},
    {"key:", ScriptOp::kKey},
    {"text:", ScriptOp::kText},
    {"content-import:", ScriptOp::kContentImport},
    {"content-submit", ScriptOp::kContentSubmit},
    {"content-cancel", ScriptOp::kContentCancel},
    {"wait:", ScriptOp::kWait},
    {"shot:", ScriptOp::kShot},
    {"quit", ScriptOp::kQuit},
};

struct View {
  std::string_view name;
  int index;
};

constexpr View kViews[] = {
    {"dashboard", kViewDashboard},
    {"settings", kViewSettings},
    {"controller", kViewController},
    {"netplay", kViewNetplay},
    {"mods", kViewMods},
    {"assist_tools", kViewAssistTools},
    {"credits", kViewCredits},
    {"lobby", kViewLobby},
    {"netplay_mode", kViewNetplayMode},
    {"custom_content", kViewCustomContent},
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::vector<std::string> script_split(std::string_view text) {
  text = text.substr(0, std::min<std::size_t>(text.size(), kScriptTextRoom - 1));
  // The copy is a C text: a NUL ends it.
  text = text.substr(0, text.find('\0'));
  std::vector<std::string> commands;
  // The limit counts kept commands, so empty pieces such as those in "a;;b" do not use it up.
  while (commands.size() < kScriptMaxCommands) {
    const std::size_t semicolon = text.find(';');
    // Without a semicolon this takes the whole rest. Only leading blanks are removed below: "quit
    // ;" yields "quit ", which does not match "quit".
    std::string_view token = text.substr(0, semicolon);
    while (!token.empty() && is_blank(token.front())) token.remove_prefix(1);
    if (!token.empty()) commands.emplace_back(token);
    if (semicolon == std::string_view::npos) break;
    text.remove_prefix(semicolon + 1);
  }
  return commands;
}

ScriptCommand script_command_parse(std::string_view command) {
  for (const Name& name : kNames) {
    if (name.text.back() == ':') {
      // "click:40,25" gives kClick with "40,25"; the argument may be empty or hold further colons.
      if (command.starts_with(name.text)) return {name.op, command.substr(name.text.size())};
    } else if (command == name.text) {
      return {name.op, {}};
    }
  }
  // The whole command goes back as the argument, so that the driver can print it.
  return {ScriptOp::kUnknown, command};
}

bool script_op_is_window_level(ScriptOp op) {
  switch (op) {
    case ScriptOp::kSize:
    case ScriptOp::kClick:
    case ScriptOp::kKey:
    case ScriptOp::kText:
    case ScriptOp::kWait:
    case ScriptOp::kShot:
    case ScriptOp::kQuit: return true;
    // Everything else, kUnknown included, waits for a model.
    default: return false;
  }
}

int script_view_index(std::string_view name) {
  for (const View& view : kViews) {
    if (view.name == name) return view.index;
  }
  return -1;
}

}  // namespace sablon::launcher
