#include "startup.h"
#include "system.h"

int main(int argc, char** argv) {
  sys::start_up(argc, argv);
  vorkap_main();
}
