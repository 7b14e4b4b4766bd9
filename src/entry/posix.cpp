// The POSIX program's entry point.
#include "app/zurvodat.h"

int main(int argc, char* argv[]) {
    zurvodat(argc, argv);
}
