/*
 * Gives every command its shared helpers and the table that names them. A command is found by name
 * in the table, which is built once, and its entry supplies the help text, the operand count, the
 * accepted long options and the function that receives a Context. Inside that function, say
 * carries the command's own output to standard output, and tell carries notes to standard error.
 * terminal builds the dialog settings so that progress and questions stay on the error stream, and
 * answers are read only from a real terminal.
 */
#include <unistd.h>

#include "cli/Command.h"
#include "platform/ui/terminal/LineBlock.h"

namespace dornick::cli {

// The command's output goes to the out stream, kept apart from the dialog, which writes to the
// error stream.
bool Context::say(const std::string& text) const {
    // With JSON asked for, the || stops before any write and the call returns true, so a command
    // that stops once its output is no longer read keeps going; its results go into the JSON
    // object instead of these lines.
    return invocation.json || ui::WriteToTerminal(io.out, text);
}

// Notes for the person at the terminal go to the error stream, so they never mix with output a
// script reads.
void Context::tell(const std::string& text) const {
    // Whatever the write reports is discarded: tell returns nothing, so a note that cannot be
    // written never ends a command through it.
    ui::WriteToTerminal(io.err, text);
}

// The returned settings are those of the dialog a command runs, and `unit` names what its progress
// counts.
ui::TerminalSettings Context::terminal(const std::string& unit) const {
    ui::TerminalSettings s;
    // Dialog text, progress and message boxes go to the error stream, leaving standard output to
    // the command's lines or its JSON.
    s.outFd = io.err;
    // -1 when standard input is not a terminal, so no question is read from a pipe or a file; the
    // answers can then come only from the invocation's answers.
    s.inFd = ::isatty(io.in) ? io.in : -1;
    s.answers = invocation.answers;
    // Redrawing in place is asked for only when the error stream is a terminal; redirected to a
    // file or pipe, progress is written without redraws.
    s.redraw = ::isatty(io.err) != 0;
    // The default width already in `s.columns` is passed as the fallback, used when the error
    // stream's width cannot be had.
    s.columns = ui::TerminalColumns(io.err, s.columns);
    // For example "bytes" for write-map and flash, "blocks" for download-logs, "records" for
    // export-csv.
    s.progressUnit = unit;
    return s;
}

// The function-local static is built on the first call only, and C++ guarantees that this start-up
// happens once even with several threads. The table is then returned by reference, so the entry
// pointers FindCommand hands out stay valid for the rest of the program.
const std::vector<CommandEntry>& Commands() {
    // Each entry reads: name, synopsis, summary, the details text of the help, the number of
    // operands, the long option names it takes, its run function and, last, readsFiles when given.
    // For example write-map takes 1 operand and the options to, name and pod-window, and its files
    // are checked before it runs; compare takes 2 operands but leaves readsFiles false.
    static const std::vector<CommandEntry> commands{
        {"devices",
         "devices",
         "list the attached devices and whether they can be used",
         "Lists every USB Interface (pod), Live Tuner and Live Tuner bootloader attached, with\n"
         "its device node, and for one that cannot be used, why (no permission, held by\n"
         "another program, an unknown version). A Live Tuner is asked for its firmware version.\n"
         "The first usable device of each kind is the one the operations take.\n",
         0,
         {},
         RunDevices},
        {"write-map",
         "write-map FILE --to pod|livetuner [--name NAME] [--pod-window N]",
         "write a map (1 to 2048 bytes) into the pod or the Live Tuner",
         "Writes the map in FILE into the USB Interface (pod) or into the Live Tuner. The Live\n"
         "Tuner also keeps the map's name (--name; the file's name when not given); the pod\n"
         "keeps no name.\n"
         "--pod-window N: requests the pod may have in flight at once (1 to 32; 32 unless\n"
         "DORNICK_POD_WINDOW says otherwise). 1 sends each one only after the one before was\n"
         "answered: slower, for a pod that misbehaves when asked ahead.\n",
         1,
         {"to", "name", "pod-window"},
         RunWriteMap,
         true},
        {"flash",
         "flash FIRMWARE.dud [--via pod|livetuner] [--pod-window N]",
         "flash ECU firmware through the pod (or copy it into the Live Tuner)",
         "Flashes the ECU firmware file into the ECU through the USB Interface (pod): the ECU\n"
         "goes into programming mode, is erased and written page by page, each page read\n"
         "back. Ctrl-C stops it the way Cancel does (as soon as pages are being written):\n"
         "the ECU is released, and left partly programmed until it is flashed whole.\n"
         "--pod-window N: instructions the pod may have in flight at once (1 to 32; 32 unless\n"
         "DORNICK_POD_WINDOW says otherwise). 1 sends each one only once the one before was\n"
         "answered, and the flash takes about twice as long: for a pod that misbehaves when\n"
         "asked ahead. Every byte is read back either way.\n"
         "--via livetuner copies the firmware into the Live Tuner instead, then asks whether\n"
         "to upgrade the ECU from it. After a Yes the remote console starts the upgrade and\n"
         "shows the Live Tuner's state until the upgrade has ended; the command then says how\n"
         "it ended and the ECU's new firmware version, and exits with 0 only when the ECU was\n"
         "upgraded successfully. After a No, the exit code tells whether the copy was made.\n",
         1,
         {"via", "pod-window"},
         RunFlash,
         true},
        {"update-livetuner",
         "update-livetuner FIRMWARE.dud",
         "replace the Live Tuner's firmware",
         "Restarts the Live Tuner into its bootloader, sends it the firmware file and restarts\n"
         "it into the new firmware. It takes a few seconds and cannot be stopped half-way:\n"
         "Ctrl-C is answered that it cannot be stopped, the update runs to its end, and the\n"
         "exit code is then the update's own (0 updated, 1 failed).\n",
         1,
         {},
         RunUpdateLiveTuner,
         true},
        {"download-logs",
         "download-logs [-o FILE.ltl]",
         "copy the Live Tuner's logs into a file",
         "Copies the Live Tuner's log memory into a .ltl file: FILE.ltl, or\n"
         "Live_Tuner_Log_DATE_TIME.ltl in the current folder. An existing file is replaced\n"
         "only after a Yes (--yes, or typed), and only once the Live Tuner has sent a block:\n"
         "until then it is left as it was. Ctrl-C stops the download the way Cancel does;\n"
         "the file then holds the whole blocks read so far.\n",
         0,
         {"output"},
         RunDownloadLogs},
        {"export-csv",
         "export-csv LOG.ltl [-o FILE.csv]",
         "export a log file as CSV text",
         "Writes the records of LOG.ltl as CSV text into FILE.csv (by default LOG.csv in the\n"
         "current folder); the progress counts the records converted.\n",
         1,
         {"output"},
         RunExportCsv,
         true},
        {"log-info",
         "log-info LOG.ltl",
         "show the logs a .ltl file holds (needs no device)",
         "Shows each log of the file: its record kind and count (and how many records are\n"
         "valid), its start and end time, and the ECU type and firmware of its first valid\n"
         "record. Logs are numbered from 1, as the playback window lists them; the CSV\n"
         "export's log number (from 0) is shown beside.\n",
         1,
         {},
         RunLogInfo,
         true},
        {"status",
         "status [--watch]",
         "show the Live Tuner's status lines",
         "Shows the remote console's status lines once, or with --watch as they change until\n"
         "Ctrl-C (or until nobody reads them: dornick status --watch | head): on a terminal\n"
         "the lines are drawn again in place; in a pipe or a file each line that changed is\n"
         "written again. Once: a Live Tuner that gives no status within 20 seconds is an\n"
         "error.\n",
         0,
         {"watch"},
         RunStatus},
        {"channels",
         "channels",
         "list the channels of a log by the names the analysis commands take",
         "Lists every channel a log record carries: its short name (rpm, tps, lean-ve, ...),\n"
         "its label and unit, and whether short records carry it or full ones only.\n",
         0,
         {},
         RunChannels},
        {"log-stats",
         "log-stats LOG.ltl [--log N] [--csv] [--define NAME=EXPR] [-o FILE]",
         "statistics of every channel of each log (needs no device)",
         "For each log (or log N, numbered from 1 as log-info shows them): per channel the\n"
         "count, minimum, maximum, mean, standard deviation, the mean weighted by sample time\n"
         "and the seconds spent in the channel's bands; the ECU error codes seen, with the\n"
         "first and last time. --csv prints one row per channel, --json one object; -o writes\n"
         "to FILE.\n"
         "--define NAME=EXPR (repeatable) adds a derived channel, for example\n"
         "--define 'lambda = analog1 / 14.7'.\n",
         1,
         {"log", "csv", "define", "output"},
         RunLogStats,
         true},
        {"plot",
         "plot LOG.ltl --x CH [--y CH [--color CH]] [--bins N] [--log N] --out FILE.png|svg",
         "draw a histogram (--x alone) or a scatter (--x and --y) as PNG or SVG",
         "With --x alone: a histogram of that channel (--bins N, else chosen from the data;\n"
         "--seconds counts time rather than samples). With --y too: a scatter of every sample,\n"
         "shaded by how many fall on a point, or coloured by the mean of --color there.\n"
         "Every log of the file, or --log N. --size WIDTHxHEIGHT (1000x700). Channels as\n"
         "\"dornick channels\" names them, \"time\", or --define NAME=EXPR.\n",
         1,
         {"x", "y", "color", "bins", "seconds", "log", "out", "size", "define"},
         RunPlot,
         true},
        {"cells",
         "cells LOG.ltl [--x rpm] [--y tps] [--value CH [--stat mean|min|max]] [--csv]",
         "the engine's time in map cells, with a channel's mean there",
         "A table of --x bins (RPM every 500 by default) by --y bins (throttle every 10 %,\n"
         "or --y map: every 10 kPa): the seconds spent in each cell and, with --value, the\n"
         "mean (--stat min or max) of that channel there. Cells never visited are blank.\n"
         "--x-edges/--y-edges 0,1000,2000 choose the edges. --csv, --json, -o FILE;\n"
         "--out FILE.png|svg draws it as a heat map. Every log of the file, or --log N.\n",
         1,
         {"x", "y", "value", "stat", "csv", "log", "out", "size", "x-edges", "y-edges",
          "define", "output"},
         RunCells,
         true},
        {"compare",
         "compare A.ltl[:LOG] B.ltl[:LOG] [--align EVENT] [--channels a,b] [--out FILE]",
         "two runs on one time axis, and the difference of their means",
         "Puts two logs (of one file or two; FILE:LOG names a log by its number from 1, as\n"
         "log-info shows it: needed when the file holds several) on one time axis, each\n"
         "aligned at --align: first (its first record, the default), a time (t=12.5) or the\n"
         "first sample of an event (tps>90, rpm>=6000). The\n"
         "channels of --channels are overlaid, one panel each, in --out FILE.png|svg; their\n"
         "time-weighted means and differences are printed. With --value CH, the difference\n"
         "(B minus A) of CH's mean per cell of --x by --y, where both runs were there.\n",
         2,
         {"align", "channels", "out", "size", "value", "stat", "x", "y", "x-edges", "y-edges",
          "define"},
         RunCompare},
    };
    // Every caller shares this one table, so adding a command means adding an entry here and
    // declaring its run function in Command.h.
    return commands;
}

// The search is a linear, exact and case-sensitive comparison of the std::string against each
// entry's C string, and the first match wins. "write-map" finds the second entry; "Write-Map" or
// an abbreviation finds nothing.
const CommandEntry* FindCommand(const std::string& name) {
    // The loop goes through the reference that Commands() returns, so the address taken is that of
    // the static table's own element.
    for (const CommandEntry& c : Commands())
        if (name == c.name) return &c;
    // An unknown name gives nullptr, which the caller has to check before it uses the entry.
    return nullptr;
}

}  // namespace dornick::cli
