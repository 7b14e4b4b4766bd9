// The MS-DOS program's entry point: the start-up (platform/dos/start.cpp) has split the command
// tail into words.
#include "app/zurvodat.h"
#include "platform/dos/start.h"

extern "C" void dos_main(int argc, const char* const argv[]) {
    zurvodat(argc, argv);
}
