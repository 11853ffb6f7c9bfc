#include "wad/wad.h"
