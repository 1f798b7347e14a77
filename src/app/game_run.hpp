// A game run: boots the title's program on a fresh machine, runs the slice loop to its end and shuts
// everything down in order, reporting one JSON line of statistics. The result is the exit status: 0 after
// a completed run, 1 when the processor's stop request ended it, 2 when start-up or the requested MEM1
// dump failed (one sentence naming the file and the reason is on standard error).
#pragma once

#include <string>

#include "app/command_line.hpp"

namespace sablon::app {

// Why a run did not get as far as the guest's first instruction, for the person who asked for it.
struct StartFailure {
  bool failed = false;
  // A sentence that says what failed and what to do, when that is known; empty otherwise.
  std::string sentence;
};

// `menu_return`, when given, is set when a run that watched for it ended on the guest's return to the
// System Menu; `failure`, when given, is filled when start-up failed.
int run_game(const GameRunArgs& args, bool* menu_return = nullptr, StartFailure* failure = nullptr);

}  // namespace sablon::app
