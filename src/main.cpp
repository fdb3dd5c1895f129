#include "app/entry.h"

int main(int argc, char** argv) { msgbridge::run(argc, argv); }
