// Calls an entry point of the installed library: which devices are attached.
#include <dornick/Dornick.h>

#include <cstdio>

int main() {
    int pod = -1, liveTuner = -1, bootloader = -1;
    const int result = CheckUSBConnected(&pod, &liveTuner, &bootloader);
    std::printf("result=%d pod=%d livetuner=%d bootloader=%d\n", result, pod, liveTuner,
                bootloader);
    return 0;
}
