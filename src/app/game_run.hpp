// A game run: boots the title's program on a fresh machine, runs the slice loop to its end and shuts
// everything down in order, reporting one JSON line of statistics. The result is the exit status: 0 after
// a completed run, 1 when the processor's stop request ended it, 2 when start-up or the requested MEM1
// dump failed (one sentence naming the file and the reason is on standard error).
#pragma once

#include "app/command_line.hpp"

namespace sablon::app {

// `menu_return`, when given, is set when a run that watched for it ended on the guest's return to the
// System Menu.
int run_game(const GameRunArgs& args, bool* menu_return = nullptr);

}  // namespace sablon::app
