// The TAMO executable: runs the model in the current working directory.
#include "control/tamo_main.hpp"

int main() { return tamo::run_program(); }
