#pragma once
// Where the playback window shows each channel: its value field and the colour square beside
// it, by ChannelIndex (0, no channel, has neither).
#include "logdata/Channels.h"

namespace dornick {

inline constexpr int kChannelField[kChannelCount] = {
    0,    5042, 5045, 5025, 5026, 5027, 5028, 5029, 5030, 5020, 5024, 5031, 5021,
    5022, 5023, 5032, 5033, 5034, 5039, 5038, 5035, 5036, 5037, 5040, 5041,
};

inline constexpr int kChannelSquare[kChannelCount] = {
    0,    9042, 9043, 9025, 9026, 9027, 9028, 9029, 9030, 9020, 9024, 9031, 9021,
    9022, 9023, 9032, 9033, 9034, 9039, 9038, 9035, 9036, 9037, 9040, 9041,
};

}  // namespace dornick
