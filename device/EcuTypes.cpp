/*
 * Looks up which status bits and live-tune buttons an ECU type code has. A fixed table of five
 * flags per code, indexed by the code, supplies the answer; codes without a row give the all-false
 * default.
 */
#include "device/EcuTypes.h"

namespace dornick {
namespace {

// pw1, pw2, ISC, speed limiter, cooling fan. Codes 10-15 are ignition units without fuel data:
// no capabilities.
constexpr EcuCapabilities kCapabilities[kEcuTypeCount] = {
    {true, false, true, false, false},  // 0
    {true, false, true, false, false},  // 1
    {true, false, true, false, false},  // 2
    {true, false, false, true, false},  // 3
    {true, true, true, false, false},   // 4
    {true, true, true, false, false},   // 5
    {true, false, false, true, true},   // 6
    {true, false, true, true, true},    // 7
    {true, false, true, true, true},    // 8
    {true, false, true, true, true},    // 9
    {},                                 // 10
    {},                                 // 11
    {},                                 // 12
    {},                                 // 13
    {},                                 // 14
    {},                                 // 15
    {true, false, true, true, true},    // 16
    {true, false, true, true, true},    // 17
};

}  // namespace

// The bound check comes first, so a code of 18 or more never indexes the table. For example, code
// 4 gives pw1 and pw2 tuning with ISC reported, while 12 or 40 give all false.
EcuCapabilities LookupEcuCapabilities(unsigned code) {
    return code < kEcuTypeCount ? kCapabilities[code] : EcuCapabilities{};
}

}  // namespace dornick
