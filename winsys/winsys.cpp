#include "winsys/winsys.h"
