// The numbers of the program's own resources, shared by the resource script and the code.
#pragma once

#define SELVANE_ICON 1
