// The script driver's text: commands split at ";" and matched by name, apart from running them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sablon::launcher {

inline constexpr unsigned kScriptTextRoom = 2048;
inline constexpr unsigned kScriptMaxCommands = 64;

// The script's commands: cut to 2047 characters, split at ";", leading blanks dropped, empty ones
// skipped, at most 64 kept.
std::vector<std::string> script_split(std::string_view text);

enum class ScriptOp {
  kUnknown,
  kMediaKey,
  kMediaOptions,
  kDlcs,
  kMedia,
  kPeripheral,
  kDlc,
  kView,
  kPlay,
  kNetplay,
  kModSelect,
  kModOption,
  kResourceImport,
  kImportSave,
  kImportSaveSource,
  kImportSaveFile,
  kImportSaveReview,
  kImportSaveConfirm,
  kImportSaveCancel,
  kWaitReady,
  kPlayer,
  kTab,
  kStart,
  kDisc,
  kCardTab,
  kCapButton,
  kCapPad,
  kPadButton,
  kPadAxis,
  kCapHotkey,
  kCapAssist,
  kSize,
  kClick,
  kKey,
  kText,
  kContentImport,
  kContentSubmit,
  kContentCancel,
  kWait,
  kShot,
  kQuit,
};

struct ScriptCommand {
  ScriptOp op;
  std::string_view argument;  // the text after the name's ":", empty for a name without one
};

// A command by its exact name, or by its name's prefix up to and including ":".
ScriptCommand script_command_parse(std::string_view command);
// The commands that need no model: they may run while a job holds the loading screen.
bool script_op_is_window_level(ScriptOp op);
// The page a "view:" name opens, or -1 for a name the driver does not know.
int script_view_index(std::string_view name);

}  // namespace sablon::launcher
