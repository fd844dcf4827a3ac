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

// The parts of the state that change apart: the Live Tuner (its firmware, settings and
// memory), the pod's map memory, and the ECU behind both (its program, version and type).
enum DemoPart : unsigned {
    kDemoLiveTuner = 1,
    kDemoPod = 2,
    kDemoEcu = 4,
    kDemoAllParts = 7,
};

// The folder the state file lies in; empty when no folder is known.
std::string DemoStateFolder();
// That folder, open (created first with `create`) when it is this user's alone; -1 (with
// `problem`, unless it is only missing and not to be created) otherwise.
int OpenDemoStateFolder(bool create, std::string& problem);

// The state of `world` as the file holds it, and back. Restore is all or nothing: false (and
// `world` untouched) for bytes that are not a whole state of devices of this geometry; only
// the `parts` named are taken from them.
std::vector<unsigned char> SaveDemoState(DemoWorld& world);
bool RestoreDemoState(DemoWorld& world, const std::vector<unsigned char>& bytes,
                      unsigned parts = kDemoAllParts);
// One part of the state of `world`, to tell whether it changed.
std::vector<unsigned char> DemoPartState(DemoWorld& world, DemoPart part);
// What the devices did that they tell only when spoken to (the ECU's version after the pod
// programmed it), brought up to date before the state is kept.
void SettleDemoWorld(DemoWorld& world);

// Reads the state file: its bytes, false when there is none (or it was not ours or not whole:
// `problem` says so).
bool ReadDemoStateFile(std::vector<unsigned char>& bytes, std::string& problem);
// Reads the state file into `world`. False when there is none (or it was not ours or not
// whole: `problem` says so; the devices then start afresh).
bool LoadDemoStateFile(DemoWorld& world, std::string& problem);
// Writes the state file; false (with `problem`) when it cannot be written.
bool StoreDemoStateFile(DemoWorld& world, std::string& problem);
// Removes the state file; false (with `problem`) when one is there and cannot be removed.
bool RemoveDemoStateFile(std::string& problem);

}  // namespace dornick::sim
