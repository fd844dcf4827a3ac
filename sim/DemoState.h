#pragma once
// The simulated devices' memory kept between runs of the command line, so that a demo tells
// one story: a map written by one command is the one the next command reads.
//
// The file holds the Live Tuner's memory blocks (the erased ones left out), its firmware
// version, its full-diagnostics setting and how far its log area is written; the pod's map
// memory; the ECU's program memory, its firmware version and type. Nothing that is under way
// is kept: the Live Tuner comes back idle. It lies in $XDG_RUNTIME_DIR/dornick (gone at
// logout), else $XDG_STATE_HOME/dornick (by default ~/.local/state/dornick), a folder of this
// user's alone (mode 0700, no link followed), and is written whole (mode 0600) and then renamed
// into place, so that a run killed half-way never leaves half a state.
#include <string>
#include <vector>

#include "sim/DemoWorld.h"

namespace dornick::sim {

inline constexpr const char* kDemoStateName = "simulator.state";

// The folder the state file lies in; empty when no folder is known.
std::string DemoStateFolder();

// The state of `world` as the file holds it, and back. Restore is all or nothing: false (and
// `world` untouched) for bytes that are not a whole state of devices of this geometry.
std::vector<unsigned char> SaveDemoState(DemoWorld& world);
bool RestoreDemoState(DemoWorld& world, const std::vector<unsigned char>& bytes);

// Reads the state file into `world`. False when there is none (or it was not ours or not
// whole: `problem` says so; the devices then start afresh).
bool LoadDemoStateFile(DemoWorld& world, std::string& problem);
// Writes the state file; false (with `problem`) when it cannot be written.
bool StoreDemoStateFile(DemoWorld& world, std::string& problem);
// Removes the state file; false (with `problem`) when one is there and cannot be removed.
bool RemoveDemoStateFile(std::string& problem);

}  // namespace dornick::sim
