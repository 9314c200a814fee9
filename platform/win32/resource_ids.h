#pragma once

// The numbers of the Windows programs' resources (packaging/windows/resources.rc.in), read by
// the resource compiler and by the backend. The icon with the lowest number is the one
// Explorer shows for the program.
#define VELTRA_ICON_RESOURCE 1
