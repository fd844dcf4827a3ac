/*
 * Sorts the command line's words into an Invocation. The first word that is not an option becomes
 * the command and later ones become operands. Options are matched first against the table of those
 * taking a value, then against a fixed set of flags. A value option is kept under its table name,
 * except that --device values are appended to `devices` and every --define is joined into one
 * newline-separated entry. Any other value option given twice is refused. --yes and --no are
 * settled into `answers` only after every word is read. Whether the command accepts an option is
 * not checked here.
 */
#include "cli/Arguments.h"

#include <utility>

namespace dornick::cli {

namespace {

// Options that take a value, by every name they go by, and the name they are kept under.
const std::map<std::string, std::string>& ValueOptions() {
    // Two spellings may share one kept name ("-o" and "--output" both go to "output"), so giving
    // both counts as giving it twice.
    static const std::map<std::string, std::string> names{
        {"--device", "device"},
        {"--name", "name"},
        {"--to", "to"},
        {"--via", "via"},
        {"-o", "output"},
        {"--output", "output"},
        {"--pod-window", "pod-window"},
        // The log analysis commands.
        {"--log", "log"},
        {"--x", "x"},
        {"--y", "y"},
        {"--color", "color"},
        {"--colour", "color"},
        {"--value", "value"},
        {"--stat", "stat"},
        {"--bins", "bins"},
        {"--out", "out"},
        {"--align", "align"},
        {"--channels", "channels"},
        {"--define", "define"},
        {"--size", "size"},
        {"--x-edges", "x-edges"},
        {"--y-edges", "y-edges"},
    };
    return names;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, Invocation& inv, std::string& error) {
    bool optionsEnded = false;
    bool yes = false, no = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string word = args[i];
        // A lone "-" is not an option and becomes the command or an operand. After "--", every
        // word does, even one starting with '-'.
        const bool option = !optionsEnded && word.size() > 1 && word[0] == '-';
        if (!option) {
            if (inv.command.empty())
                inv.command = word;
            else
                inv.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // --name=VALUE as well as --name VALUE.
        std::string value;
        bool inlineValue = false;
        // Only long options split at their first '=': "--out=a=b" gives "--out" with value "a=b".
        // "-o=x" is not split and ends as an unknown option.
        if (const size_t eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = word.substr(eq + 1);
            word.resize(eq);
            inlineValue = true;
        }
        if (auto it = ValueOptions().find(word); it != ValueOptions().end()) {
            if (!inlineValue) {
                if (i + 1 >= args.size()) {
                    error = word + " needs a value";
                    return false;
                }
                // The next word is taken even if it starts with '-', so "--name --json" names the
                // value "--json".
                value = args[++i];
            }
            // Refuses both "--name=" and an empty next word.
            if (value.empty()) {
                error = word + " needs a value";
                return false;
            }
            if (it->second == "device") {
                inv.devices.push_back(value);
            } else if (it->second == "define") {
                // One derived channel per --define, kept one per line.
                std::string& all = inv.options["define"];
                all += (all.empty() ? "" : "\n") + value;
            } else if (inv.options.count(it->second)) {
                error = word + " is given twice";
                return false;
            } else {
                inv.options[it->second] = value;
            }
            continue;
        }
        // A flag written with '=' is refused, as in "--json=1".
        if (inlineValue) {
            error = word + " takes no value";
            return false;
        }
        if (word == "--simulator") {
            inv.simulator = true;
        } else if (word == "--simulator-reset") {
            inv.simulatorReset = true;
        } else if (word == "--json") {
            inv.json = true;
        } else if (word == "--help" || word == "-h") {
            inv.help = true;
        } else if (word == "--version") {
            inv.version = true;
        } else if (word == "--yes" || word == "-y") {
            yes = true;
        } else if (word == "--no" || word == "-n") {
            no = true;
        } else if (word == "--watch") {
            inv.options["watch"] = "1";
        } else if (word == "--csv") {
            inv.options["csv"] = "1";
        } else if (word == "--seconds") {
            inv.options["seconds"] = "1";
        } else {
            error = "unknown option " + word;
            return false;
        }
    }
    // Checked after all words, so the order does not matter and repeating one of them is allowed.
    if (yes && no) {
        error = "--yes and --no cannot both be given";
        return false;
    }
    inv.answers = yes ? ui::Answers::Yes : no ? ui::Answers::No : ui::Answers::Ask;
    return true;
}

}  // namespace dornick::cli
