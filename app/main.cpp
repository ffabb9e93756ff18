// Quendril: the bulletin-menu door.
#include "app/bulletin_menu.h"
#include "platform/runtime.h"

int main(int argc, char** argv) {
  platform::Initialize(argc, argv);
  quendril::RunDoor();
}
