#include "views/imagecontrol.h"
