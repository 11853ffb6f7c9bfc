#include "render3d/render3d.h"
