#include "views/editorgrid.h"
