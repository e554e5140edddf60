#include "views/drawingsurface.h"
