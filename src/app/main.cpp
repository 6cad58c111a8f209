// The scrivan program.
#include "gui/shell/start_up.h"

int main(int argc, char** argv) { return scrivan::runScrivan(argc, argv); }
