#include "mesh_tools/mesh_tools.h"
