/*
 * Comparing through operator[] writes each pending text before it is compared.
 */
#include "logdata/ChannelTexts.h"

namespace dornick {

bool operator==(const ChannelTexts& a, const ChannelTexts& b) {
    for (std::size_t ch = 0; ch < ChannelTexts::size(); ++ch)
        if (a[ch] != b[ch]) return false;
    return true;
}

}  // namespace dornick
