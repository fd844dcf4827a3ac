/*
 * Maps an ECU type code to a fixed display text, using a table indexed by code. Codes at or past
 * the table size fall back to the unavailable text. Both public forms go through one
 * bounds-checked lookup: one returns an owned string, and the other copies into a caller's buffer,
 * cut to fit and always zero-terminated.
 */
#include "logdata/EcuCatalogue.h"

#include <cstring>

namespace dornick {
namespace {

constexpr const char* kCatalogue[kEcuTypeCount] = {
    "ECU Type: 2005-2007 Suzuki King Quad 700",
    "ECU Type: 2006-2009 Arctic Cat 700 EFI",
    "ECU Type: 2008-2013 Suzuki King Quad 750",
    "ECU Type: 2006-2010 Suzuki King Quad 450",
    "ECU Type: 2008-2011 Kawasaki Brute Force 750 EFI",
    "ECU Type: 2009 Kawasaki Teryx 750 EFI",
    "ECU Type: 2007-2008 Yamaha Grizzly 700",
    "ECU Type: 2009-2011 Yamaha Grizzly 700",
    "ECU Type: 2008-2011 Yamaha Rhino 700",
    "ECU Type: 2009-2011 Yamaha Grizzly 550",
    "CDI Type: 2008 Kawasaki Teryx 750",
    "CDI Type: 2002 Kawasaki Prairie 650, 2004+ V-Force 700",
    "CDI Type: 2003+ Kawasaki Prairie 650/700, Brute Force 650SRA",
    "CDI Type: 2005+ Kawasaki Brute Force 650i/750i",
    "CDI Type: 2007 Yamaha Rhino 700",
    "CDI Type: 2002-2007 Yamaha Grizzly 660, 2004-2006 Rhino 660",
    "ECU Type: 2014-2018 Suzuki King Quad 750",
    "ECU Type: 2019+ Suzuki King Quad 750",
};

const char* TextFor(unsigned code) {
    return code < kEcuTypeCount ? kCatalogue[code] : kEcuTypeUnavailable;
}

}  // namespace

std::string EcuTypeText(unsigned code) {
    return TextFor(code);
}

void EcuTypeText(unsigned code, char* dest, std::size_t destSize) {
    if (dest == nullptr || destSize == 0) return;
    const char* text = TextFor(code);
    std::size_t n = std::strlen(text);
    // Cuts to leave room for the terminator: with destSize 10, only 9 characters are copied, then
    // the zero.
    if (n > destSize - 1) n = destSize - 1;
    std::memcpy(dest, text, n);
    dest[n] = '\0';
}

}  // namespace dornick
