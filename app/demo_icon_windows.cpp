// On Windows the icon is the program's own resource (cube_demo.rc), which
// Explorer shows and the window class takes: nothing to decode here.
#include "app/demo_icon.h"

DemoIcon LoadDemoIcon() { return {}; }
