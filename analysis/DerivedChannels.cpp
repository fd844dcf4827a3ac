/*
 * Handles derived channels defined as "name = expression". It checks each definition by compiling
 * it with muParser against every name an expression may use. It finds which decoded columns the
 * definitions read, and evaluates them over a log in chunks. A definition may read the ones before
 * it, so ColumnsUsedBy and EvaluateDerived both walk the list in order and grow `earlier` as they
 * go. EvaluateDerived appends each finished column to log.derived before starting the next.
 */
#include "analysis/DerivedChannels.h"

#include <muParser.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <map>

#include "analysis/ChannelCatalogue.h"

namespace dornick::analysis {
namespace {

// The rows evaluated per bulk call; each slot and the result buffer are sized to it.
constexpr std::size_t kChunk = 4096;

// "load2" and "_x" pass; "2load" and "lean-ve" do not.
bool IsName(const std::string& name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// `start` returns the offset of the first non-space character, so error positions can point into
// the original text.
std::string Trim(const std::string& s, std::size_t& start) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    start = b;
    return s.substr(b, e - b);
}

// A parser with every name an expression may use bound to one slot of `slots`.
struct BoundParser {
    mu::Parser parser;
    std::map<std::string, std::vector<double>> slots;

    // Every decoded channel, the time column and each earlier derived name is bound, so an
    // expression using any other name fails to compile.
    BoundParser(const std::vector<DerivedChannel>& earlier, std::size_t slotSize) {
        for (const ChannelInfo& c : DecodedChannels()) bind(ExpressionName(c.name), slotSize);
        bind(kTimeColumnName, slotSize);
        for (const DerivedChannel& d : earlier) bind(d.name, slotSize);
    }
    void bind(const std::string& name, std::size_t slotSize) {
        // DefineVar keeps a pointer into the slot's storage. That storage stays put only because
        // map nodes do not move and the vector is never resized after this assign.
        std::vector<double>& slot = slots[name];
        // Every slot starts at 1.0, which is the input the one-row trial evaluation in
        // ParseDerivedChannel sees.
        slot.assign(slotSize, 1.0);
        parser.DefineVar(name, slot.data());
    }
};

// The same set of names the parser binds; a new definition may not reuse one of them.
bool Known(const std::string& name, const std::vector<DerivedChannel>& earlier) {
    if (FindDecodedChannel(name) || name == kTimeColumnName) return true;
    for (const DerivedChannel& d : earlier)
        if (d.name == name) return true;
    return false;
}

}  // namespace

std::string DefinitionError::message() const {
    // Positions are stored 0-based and shown 1-based.
    return "at character " + std::to_string(position + 1) + ": " + reason;
}

bool ParseDerivedChannel(const std::string& text, const std::vector<DerivedChannel>& earlier,
                         DerivedChannel& out, DefinitionError& error) {
    // The text splits at the first '=', so "x = a==b" gives the name "x" and the expression
    // "a==b".
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) {
        error = {text.size(), "expected \"name = expression\""};
        return false;
    }
    std::size_t nameAt = 0, exprAt = 0;
    const std::string name = Trim(text.substr(0, eq), nameAt);
    const std::string expression = Trim(text.substr(eq + 1), exprAt);
    // exprAt becomes an offset in the whole text. For "load = map*tps", eq = 5 and the
    // expression's own offset is 1, so it starts at 7.
    exprAt += eq + 1;
    if (!IsName(name)) {
        error = {nameAt, name.empty() ? "the name is missing"
                                      : "\"" + name +
                                            "\" is not a name (letters, digits and _, not "
                                            "starting with a digit)"};
        return false;
    }
    if (Known(name, earlier)) {
        error = {nameAt, "\"" + name + "\" is already a channel"};
        return false;
    }
    if (expression.empty()) {
        error = {exprAt, "the expression is missing"};
        return false;
    }
    try {
        // One row with every input at 1.0 is enough to check the syntax and the names.
        BoundParser bound(earlier, 1);
        bound.parser.SetExpr(expression);
        bound.parser.Eval();
    } catch (const mu::Parser::exception_type& e) {
        // A position of -1 means the error has none, and maps to 0. The clamp keeps the reported
        // character inside the expression.
        const std::size_t pos = e.GetPos() == static_cast<decltype(e.GetPos())>(-1)
                                    ? 0
                                    : static_cast<std::size_t>(e.GetPos());
        error = {exprAt + std::min(pos, expression.size()), e.GetMsg()};
        return false;
    }
    out = {name, expression};
    return true;
}

ColumnMask ColumnsUsedBy(const std::vector<DerivedChannel>& definitions) {
    ColumnMask mask;
    std::vector<DerivedChannel> earlier;
    for (const DerivedChannel& d : definitions) {
        try {
            BoundParser bound(earlier, 1);
            bound.parser.SetExpr(d.expression);
            for (const auto& [name, unused] : bound.parser.GetUsedVar()) {
                if (const ChannelInfo* c = FindDecodedChannel(name))
                    mask.set(static_cast<std::size_t>(c->index));
                else if (name == kTimeColumnName)
                    mask.set(kTimeColumn);
            }
        } catch (const mu::Parser::exception_type&) {
            // Refused when it was defined; nothing to decode for it.
        }
        // The definition is appended even after a parse failure, so later definitions that read it
        // still bind.
        earlier.push_back(d);
    }
    return mask;
}

bool EvaluateDerived(const std::vector<DerivedChannel>& definitions, LogColumns& log,
                     std::string& error) {
    const std::size_t n = log.size();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    std::vector<DerivedChannel> earlier;
    for (const DerivedChannel& d : definitions) {
        // Each value starts as NaN, so a column whose inputs are missing stays NaN throughout.
        std::vector<float> values(n, static_cast<float>(kNaN));
        try {
            BoundParser bound(earlier, kChunk);
            bound.parser.SetExpr(d.expression);
            // The columns the expression reads; a missing one gives NaN throughout.
            std::vector<std::pair<std::vector<double>*, const std::vector<float>*>> inputs;
            bool missing = false;
            for (const auto& [name, unused] : bound.parser.GetUsedVar()) {
                // A name that log.find cannot resolve marks the whole column missing, and the loop
                // below never runs.
                const std::vector<float>* column = log.find(name);
                missing = missing || column == nullptr;
                // Every name GetUsedVar reports was bound by BoundParser, so this lookup finds an
                // existing slot.
                inputs.emplace_back(&bound.slots[name], column);
            }
            std::vector<double> result(kChunk);
            for (std::size_t at = 0; !missing && at < n; at += kChunk) {
                // With n = 10000 the chunks hold 4096, 4096 and 1808 rows.
                const std::size_t count = std::min(kChunk, n - at);
                for (auto& [slot, column] : inputs)
                    for (std::size_t i = 0; i < count; ++i) (*slot)[i] = (*column)[at + i];
                // Bulk evaluation computes `count` rows, reading row i from each bound slot.
                bound.parser.Eval(result.data(), static_cast<int>(count));
                for (std::size_t i = 0; i < count; ++i) {
                    const double v = result[i];
                    // Results that are not finite, such as a division by zero, are stored as NaN
                    // so the views leave them out.
                    values[at + i] = std::isfinite(v) ? static_cast<float>(v) : static_cast<float>(kNaN);
                }
            }
        } catch (const mu::Parser::exception_type& e) {
            error = d.name + ": " + e.GetMsg();
            return false;
        }
        // The column is added only once it is complete, so the next definition reads finished
        // values.
        log.derived.emplace_back(d.name, std::move(values));
        earlier.push_back(d);
    }
    return true;
}

}  // namespace dornick::analysis
